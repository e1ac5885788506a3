// A display list written in the form `vellora-film draw` reads comes back as
// the same ops and draws the same picture.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "draw_list.h"
#include "film/document/film_options.h"
#include "film/document/world.h"
#include "film/frames/compose_frame.h"
#include "film/vector/path_data.h"
#include "film/vector/tile_frame.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

// A string that fails to parse marks the test failed but doesn't stop it, because EXPECT_TRUE is
// not fatal; the caller still gets a non-null path holding whatever the parser left in it.
std::shared_ptr<const sl::Path> pathOf(const char* data) {
  auto p = std::make_shared<sl::Path>();
  EXPECT_TRUE(sl::parsePathData(data, *p));
  return p;
}

// Prepares the ops through the view for a w by h frame, then rasterizes them into a zeroed buffer
// of four floats a pixel. Casting w first makes the size product std::size_t rather than int. For
// 160 by 90 that is 57600 floats.
std::vector<float> pixels(const sl::OpList& list, const sl::Affine& view, int w, int h) {
  sl::TileFrame frame;
  sl::prepDrawItems(list, view, w, h, frame);
  std::vector<float> out(std::size_t(w) * h * 4, 0.0f);
  sl::RasterWindow win;
  // The stride counts floats, not pixels or bytes: 160 pixels make 640.
  win.rowStride = w * 4;
  win.toX = w;
  win.toY = h;
  frame.rasterize(out.data(), win);
  return out;
}

// A frame of a film with a grid, border and vignette, and ops that use the
// rest of the form: dashes, gradients, blends, clips, pens, styles,
// textures, creases, edges and odd numbers.
sl::DrawList richList() {
  sl::World w;
  w.kit.gridStep = 30;
  w.kit.border = 12;
  w.kit.vignette = 0.7;
  w.kit.warm = 0.2;
  w.kit.backgroundGradient = 1;
  w.kit.backgroundBottom = {0.2f, 0.3f, 0.9f, 1};
  sl::DrawList list;
  // Composing comes first, so the ops pushed by hand below end up last in the list, after the ones
  // made from the kit.
  sl::composeFrame(w, 0, 160, 90, list);

  sl::DrawOp a;
  a.path = pathOf("M 100 100 Q 300 50 500 200 C 600 300 700 100 800 400 L 120 500 Z M 900 100 L 950 160 Z");
  // Values such as 0.9 and 1.1 have no exact binary form while 13.25 and -7.125 do, so the text
  // must carry enough digits for the first kind to survive an exact comparison.
  a.xf = {0.9, 0.1, -0.2, 1.1, 13.25, -7.125};
  a.stroke = true;
  a.width = 7.3;
  a.dashOn = 30;
  a.dashOff = 12.5;
  a.dashPhase = 3;
  a.color = {0.3f, 0.6f, 0.1f, 0.8f};
  a.opacity = 0.77;
  a.tag = 4;
  a.seed = 17;
  a.strokeStyle = 1;
  a.styleParams[0] = 0.4f;
  a.pen = 0.2f;
  a.penB = 0.1f;
  list.ops.push_back(a);

  sl::DrawOp b;
  b.path = pathOf("M 200 200 L 1700 250 L 1500 900 L 300 800 Z");
  // The outline doesn't cross itself, so both fill rules paint the same area; a lost flag shows in
  // the comparison of ops, not in the picture.
  b.evenOdd = true;
  b.paint = sl::kPaintLinear;
  b.color2 = {1, 0.5f, 0.25f, 0.5f};
  b.gradFrom = {200, 200};
  b.gradTo = {1500, 900};
  b.blend = sl::kBlendScreen;
  b.feather = 2.5;
  b.texAmount = 0.3;
  b.texScale = 0.02;
  b.texKind = 1;
  b.creaseAmount = 0.2;
  b.creaseScale = 0.7;
  b.edgeAmount = 0.5;
  b.edgeWidth = 3;
  // Built here instead of through pathOf, whose result is const and couldn't take the ellipse.
  auto clip = std::make_shared<sl::Path>();
  clip->addEllipse(900, 500, 500, 300);
  b.clipPath = clip;
  b.clipXf = sl::Affine::rotation(12);
  list.ops.push_back(b);
  return list;
}

// By value: a written -0 reads back as 0.
bool sameAffine(const sl::Affine& x, const sl::Affine& y) {
  // There is no tolerance, so a number rounded on its way through the text fails, and a NaN on
  // either side fails too.
  return x.a == y.a && x.b == y.b && x.c == y.c && x.d == y.d && x.e == y.e && x.f == y.f;
}

// Goes all the way through text, from ops to Json to string and back, so a digit lost in writing
// or parsing shows up as an unequal field.
TEST(DrawListWrite, ReadsBackAsTheSameOps) {
  const sl::DrawList list = richList();
  const sl::Json doc = sl::drawListJson(list, list.view, nullptr);
  sl::Json reread;
  std::string error;
  ASSERT_TRUE(sl::parseJson(sl::jsonText(doc), reread, error)) << error;
  sl::DrawListFile back;
  ASSERT_TRUE(sl::readDrawList(reread, nullptr, back, error)) << error;
  // Fatal, because the loop below indexes both lists up to the size of the first.
  ASSERT_EQ(back.list.ops.size(), list.ops.size());
  EXPECT_TRUE(sameAffine(back.view, list.view));
  // Compares bits, so unlike sameAffine it tells -0 from 0.
  EXPECT_EQ(std::memcmp(&back.list.background, &list.background, sizeof list.background), 0);
  for (std::size_t i = 0; i < list.ops.size(); ++i) {
    SCOPED_TRACE(i);
    const sl::DrawOp& x = list.ops[i];
    const sl::DrawOp& y = back.list.ops[i];
    EXPECT_EQ(x.path->verbs, y.path->verbs);
    // Also fatal, to keep the point loop inside both vectors.
    ASSERT_EQ(x.path->points.size(), y.path->points.size());
    for (std::size_t k = 0; k < x.path->points.size(); ++k) {
      EXPECT_EQ(x.path->points[k].x, y.path->points[k].x);
      EXPECT_EQ(x.path->points[k].y, y.path->points[k].y);
    }
    EXPECT_TRUE(sameAffine(x.xf, y.xf));
    EXPECT_EQ(x.stroke, y.stroke);
    EXPECT_EQ(x.evenOdd, y.evenOdd);
    EXPECT_EQ(x.width, y.width);
    EXPECT_EQ(x.dashOn, y.dashOn);
    EXPECT_EQ(x.dashOff, y.dashOff);
    EXPECT_EQ(x.dashPhase, y.dashPhase);
    EXPECT_EQ(x.paint, y.paint);
    EXPECT_EQ(std::memcmp(&x.color, &y.color, sizeof x.color), 0);
    EXPECT_EQ(std::memcmp(&x.color2, &y.color2, sizeof x.color2), 0);
    EXPECT_EQ(x.gradFrom.x, y.gradFrom.x);
    EXPECT_EQ(x.gradTo.x, y.gradTo.x);
    EXPECT_EQ(x.gradTo.y, y.gradTo.y);
    EXPECT_EQ(x.opacity, y.opacity);
    EXPECT_EQ(x.tag, y.tag);
    EXPECT_EQ(x.feather, y.feather);
    EXPECT_EQ(x.blend, y.blend);
    EXPECT_EQ(x.seed, y.seed);
    EXPECT_EQ(x.texAmount, y.texAmount);
    EXPECT_EQ(x.texScale, y.texScale);
    EXPECT_EQ(x.texKind, y.texKind);
    EXPECT_EQ(x.creaseAmount, y.creaseAmount);
    EXPECT_EQ(x.edgeAmount, y.edgeAmount);
    EXPECT_EQ(x.edgeWidth, y.edgeWidth);
    EXPECT_EQ(x.pen, y.pen);
    EXPECT_EQ(x.penB, y.penB);
    EXPECT_EQ(x.strokeStyle, y.strokeStyle);
    EXPECT_EQ(std::memcmp(x.styleParams, y.styleParams, sizeof x.styleParams), 0);
    // The reread op owns a path of its own, so the pointers can't be equal; what is compared is
    // whether each op has a clip at all.
    EXPECT_EQ(bool(x.clipPath), bool(y.clipPath));
    EXPECT_TRUE(sameAffine(x.clipXf, y.clipXf));
    EXPECT_EQ(x.aliased, y.aliased);
  }
}

TEST(DrawListWrite, DrawsTheSamePicture) {
  const sl::DrawList list = richList();
  sl::Json reread;
  std::string error;
  ASSERT_TRUE(sl::parseJson(sl::jsonText(sl::drawListJson(list, list.view, nullptr)), reread, error));
  sl::DrawListFile back;
  ASSERT_TRUE(sl::readDrawList(reread, nullptr, back, error)) << error;
  // Vector equality is exact for each float, so this holds only if the reread ops, drawn through
  // the reread view, rasterize to identical values.
  EXPECT_EQ(pixels(back.list, back.view, 160, 90), pixels(list, list.view, 160, 90));
}

TEST(DrawListWrite, PathDataText) {
  // An empty path still gives text with a move in it, here without the space that follows the M of
  // other paths.
  EXPECT_EQ(sl::pathDataText(sl::Path{}), "M0 0");
  sl::Path p;
  p.lineTo(1.5, 2);  // no move first: one is made at its point
  p.close();
  // The made move and the line share one point, and the line is written even though its length is
  // zero.
  EXPECT_EQ(sl::pathDataText(p), "M 1.5 2 L 1.5 2 Z");
  sl::Path tiny;
  // One very small and one very large number bring out the exponent form, with its two-digit
  // exponent and explicit plus sign, which the parser must accept as well.
  tiny.moveTo(1e-7, -3e22);
  EXPECT_EQ(sl::pathDataText(tiny), "M 1e-07 -3e+22");
  sl::Path back;
  ASSERT_TRUE(sl::parsePathData(sl::pathDataText(tiny), back));
  EXPECT_EQ(back.points[0].x, 1e-7);
  EXPECT_EQ(back.points[0].y, -3e22);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
