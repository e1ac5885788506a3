// Every header of per-pixel code in one file. The plug-in links all of them
// into one module, so two inline functions of one name and signature in
// different headers link as one: wherever a call is not inlined (debug
// builds, a compiler's choice) a caller runs the other body. Here such a pair
// is a compile error instead.
#include <gtest/gtest.h>

#include "deduv/blur_pixel.h"
#include "deduv/coverage_cell.h"
#include "deduv/edge_wipe_pixel.h"
#include "deduv/keyer_pixel.h"
#include "deduv/move_pixel.h"
#include "deduv/noise.h"
#include "deduv/piece_edges.h"
#include "deduv/piece_shading.h"
#include "deduv/pixel/camera_pixel.h"
#include "deduv/pixel/canvas_move_pixel.h"
#include "deduv/pixel/letters_pixel.h"
#include "deduv/pixel/rig_pixel.h"
#include "deduv/pixel/text_pixel.h"
#include "deduv/print_pixel.h"
#include "deduv/sampling.h"
#include "deduv/scene_pixel.h"
#include "deduv/shading.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

// The sheet's overlay texture picks its branch by the layer, the tearing
// transition's by the base; on a light base under a dark layer they differ.
TEST(PixelHeaders, SheetAndTransitionOverlaysKeepTheirOwnBranch) {
  EXPECT_FLOAT_EQ(deduv::hardLightBlend(0.6f, 0.25f), 2.0f * 0.6f * 0.25f);
  EXPECT_FLOAT_EQ(deduv::overlayBlend(0.6f, 0.25f), 1.0f - 2.0f * 0.4f * 0.75f);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
