// With the earlier rule (SL_BEFORE48) no counter waits to land: a share
// counts up from the start like any other number.
#include <gtest/gtest.h>

#include <cstdlib>

#include "film/document/components.h"
#include "film/document/world.h"
#include "film/frames/component_canvas.h"
#include "film/frames/draw_list.h"
#include "film/frames/stage_space.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

TEST(CounterBefore48, NothingWaits) {
  ASSERT_NE(std::getenv("SL_BEFORE48"), nullptr) << "run with SL_BEFORE48 set";
  ASSERT_FALSE(sl::useChange48());
  for (const char* show : {"", "land"}) {
    sl::World film;
    sl::DrawList list;
    sl::ComponentCanvas canvas{film, list, 0, 1, sl::Affine(),
                               [](const std::string&, const std::string&) { return sl::RGBA{}; }};
    sl::Json p = sl::Json::object();
    p.set("progress", sl::Json(0.5));
    p.set("suffix", sl::Json("%"));
    p.set("show", sl::Json(show));
    sl::drawComponent("counter", p, 0, canvas);
    EXPECT_EQ(list.ops.size(), 2u) << "show \"" << show << "\"";
  }
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
