// The frame's deduv surface: which ops take the film's deduv and crease
// texture and with what values, the stage pass's refresh, and a texture that
// can't be made. Textures are cached for the whole process: these cases use
// deduv and crease names no other case loads.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../environment.h"
#include "../frames_fixture.h"
#include "film/document/world.h"
#include "film/frames/pass_hooks.h"
#include "platform/picture_codec.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using filmtest::addLayer;
using filmtest::Environment;
using filmtest::TempFolder;

sl::DrawOp fill(int tag, std::int32_t paint = sl::kPaintSolid) {
  sl::DrawOp op;
  auto p = std::make_shared<sl::Path>();
  p->addRect(0, 0, 10, 10);
  op.path = p;
  op.tag = tag;
  op.paint = paint;
  return op;
}

class DeduvSurface : public ::testing::Test {
 protected:
  void SetUp() override {
    env_.set("SL_PAPERS", papers_.path().c_str());
    const std::uint8_t grey[4 * 4] = {120, 120, 120, 255, 136, 136, 136, 255, 128, 128, 128, 255, 128, 128, 128, 255};
    std::string error;
    ASSERT_TRUE(codec::writePngFile(papers_.path() + "/crinkle2_photo5.png", grey, 2, 2, 4, 8, &error)) << error;
  }

  // Layer 0 a picture without "deduv", layer 1 one with it; a deduv that is
  // nowhere (so its layer is flat) with the crease that is in SL_PAPERS.
  static sl::World film() {
    sl::World w;
    addLayer(w, "photo");
    addLayer(w, "print").deduv = true;
    w.lookDeduv = "surface-test-nowhere";
    w.lookDeduvAmount = 0.7;
    w.lookTexture = "crease-2";
    w.lookTextureAmount = 0.5;
    return w;
  }

  // 0 a fill, 1 a stroke, 2 a frame overlay, 3 a picture without deduv,
  // 4 a picture with it, 5 an op without a path, 6 a screen-fixed fill.
  static sl::DrawList list() {
    sl::DrawList l;
    l.view = sl::Affine::translation(-100, -50) * sl::Affine::scaling(0.5, 0.5);
    l.ops = {fill(-1), fill(2), fill(-1), fill(0, sl::kPaintPicture), fill(1, sl::kPaintPicture), fill(3), fill(-1)};
    l.ops[1].stroke = true;
    l.ops[2].paintClass = sl::kPaintFrameOverlay;
    l.ops[5].path = nullptr;
    l.ops[6].paintClass = sl::kPaintScreenFixed;
    return l;
  }

 private:
  Environment env_;
  TempFolder papers_;
};

TEST_F(DeduvSurface, FilledOpsTakeTheTextureFixedToTheStage) {
  const sl::World w = film();
  sl::DrawList l = list();
  sl::applyDeduvSurface(w, l, false);
  ASSERT_TRUE(l.deduv);
  EXPECT_EQ(l.deduvSize, 1024);
  const sl::Affine screen = l.view.inverse();
  const double rows[9] = {screen.a, screen.c, screen.e, screen.b, screen.d, screen.f, 0, 0, 1};
  const bool takes[] = {true, false, false, false, true, false, true};
  for (std::size_t i = 0; i < l.ops.size(); ++i) {
    const sl::DrawOp& op = l.ops[i];
    EXPECT_EQ(op.texKind == 2, takes[i]) << i;
    EXPECT_EQ(op.texAnchored, takes[i]) << i;
    if (!takes[i]) {
      EXPECT_EQ(op.texAmount, 0) << i;
      EXPECT_EQ(op.creaseAmount, 0) << i;
      continue;
    }
    for (int k = 0; k < 9; ++k) EXPECT_DOUBLE_EQ(op.texMatrix[k], rows[k]) << i << " " << k;
    EXPECT_DOUBLE_EQ(op.texAmount, 0.7);
    EXPECT_DOUBLE_EQ(op.texScale, 1024 / (1080 * 1.8963));
    EXPECT_DOUBLE_EQ(op.creaseScale, 1024 / (1080 * 1.242));
    EXPECT_DOUBLE_EQ(op.creaseAmount, 0.3153 * 0.5);
    EXPECT_EQ(op.creaseMode, 1);
  }
}

TEST_F(DeduvSurface, RefreshOnlyUpdatesOpsThatAlreadyCarryIt) {
  sl::World w = film();
  sl::DrawList l = list();
  l.ops[0].texKind = 2;  // as the stage pass leaves its ops
  for (int k = 0; k < 9; ++k) l.ops[0].texMatrix[k] = k;
  sl::applyDeduvSurface(w, l, true);
  EXPECT_DOUBLE_EQ(l.ops[0].texAmount, 0.7);
  EXPECT_DOUBLE_EQ(l.ops[0].creaseAmount, 0.3153 * 0.5);
  EXPECT_EQ(l.ops[0].texMatrix[4], 4) << "its own placement stays";
  EXPECT_FALSE(l.ops[0].texAnchored);
  for (std::size_t i = 1; i < l.ops.size(); ++i) EXPECT_EQ(l.ops[i].texKind, 0) << i;
  // Only the crease: the deduv's amount is 0 on the ops.
  w.lookDeduvAmount = 0;
  sl::applyDeduvSurface(w, l, true);
  EXPECT_EQ(l.ops[0].texAmount, 0);
  EXPECT_DOUBLE_EQ(l.ops[0].creaseAmount, 0.3153 * 0.5);
}

TEST_F(DeduvSurface, NoAmountsOrNoTextureLeaveTheFrameAlone) {
  sl::World off = film();
  off.lookDeduvAmount = 0;
  off.lookTextureAmount = 0;
  sl::World missing = film();
  missing.lookTexture = "crease-4";  // not in SL_PAPERS
  sl::World none = film();
  none.lookTexture = "none";  // and the deduv is nowhere
  for (const sl::World* w : {&off, &missing, &none}) {
    sl::DrawList l = list();
    sl::applyDeduvSurface(*w, l, false);
    EXPECT_FALSE(l.deduv);
    for (const sl::DrawOp& op : l.ops) EXPECT_EQ(op.texKind, 0);
  }
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
