// The page turn: the previous shot's last frame laid over the new one as a
// sheet cut along a moving fold (at the start, the middle and near the end of
// the turn), its shadow and curl, which ops go onto the sheet and where they
// land, a clip of the sheet's own cut by the fold, the cases that turn no page,
// and the thread's state after the nested composition.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "film/document/world.h"
#include "film/frames/compose_frame.h"
#include "film/frames/page_turn.h"
#include "film/frames/pass_hooks.h"
#include "film/frames/render_state.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

constexpr int kW = 640, kH = 360;

// A hand-drawn film with a grid (the sheet's content), a vignette and a warm
// tint (screen-fixed, kept off the sheet); the second shot turns the page at 2
// onto a closer framing.
sl::World turningFilm() {
  sl::World w;
  w.duration = 6;
  w.captionsMode = 0;
  w.kit.drawing.on = true;
  w.kit.gridStep = 100;
  w.kit.vignette = 0.3;
  w.kit.warm = 0.2;
  w.kit.cameraDrift = 0;
  w.kit.backgroundTop = {0.9f, 0.8f, 0.7f, 1};
  for (int i = 0; i < 2; ++i) {
    sl::Shot s;
    s.start = 2.0 * i;
    s.areaGiven = true;
    s.areaLeft = i ? 800 : 0;
    s.areaTop = i ? 400 : 0;
    s.areaRight = i ? 1200 : 1920;
    s.areaBottom = i ? 625 : 1080;
    s.index = i;
    w.shots.push_back(s);
  }
  w.shots[1].enter = "page-turn";
  w.shots[1].cut = true;
  return w;
}

// The frame at t as the composer leaves it after the turn, and how many ops
// the frame had before it.
struct Turned {
  sl::DrawList list;
  std::size_t own = 0;
};
Turned turnedAt(const sl::World& w, double t) {
  Turned out;
  {
    const sl::DepthRaise page(sl::renderState().pageTurnDepth);  // the frame without its own turn
    sl::composeFrame(w, t, kW, kH, out.list);
  }
  out.own = out.list.ops.size();
  sl::drawPageTurn(w, t, kW, kH, out.list);
  return out;
}

sl::DrawList oldPage(const sl::World& w) {
  sl::DrawList page;
  const sl::DepthRaise raise(sl::renderState().pageTurnDepth);
  sl::composeFrame(w, 2 - 1 / 24.0, kW, kH, page);
  return page;
}

TEST(PageTurn, FoldShadowAndCurlOverTheTurn) {
  const sl::World w = turningFilm();
  const sl::DrawList page = oldPage(w);
  std::size_t carried = 0;
  for (const sl::DrawOp& op : page.ops)
    if (op.paintClass == sl::kPaintContent) ++carried;
  ASSERT_GT(carried, 0u);
  ASSERT_LT(carried, page.ops.size()) << "the page has screen-fixed ops to leave behind";

  struct Case {
    double c;      // share of the turn
    double fold;   // l / W
    double shadow; // alpha
    double curl;   // k / W, 0: none
  };
  const Case cases[] = {{0, 1.08, 0, 0}, {0.5, 0.43, 0.35, 0.65 * 0.42}, {0.999, 1.08 - 1.3 * (1 - 2e-6), 0, 0.32}};
  for (const Case& c : cases) {
    const Turned turned = turnedAt(w, 2 + 0.9 * c.c);
    const std::vector<sl::DrawOp>& ops = turned.list.ops;
    const std::size_t curlOps = c.curl > 0 ? 2 : 0;
    ASSERT_EQ(ops.size(), turned.own + 1 + carried + curlOps) << c.c;
    const double l = c.fold * kW, s = 0.14 * kW;

    const sl::DrawOp& shadow = ops[turned.own];
    EXPECT_NEAR(shadow.opacity, c.shadow, 2e-3) << c.c;
    EXPECT_NEAR(shadow.feather, 360 * 28 / 1080.0, 1e-9);
    EXPECT_EQ(shadow.tag, -1);
    EXPECT_NEAR(shadow.path->points[0].x, l + s, 1e-6) << c.c;
    EXPECT_NEAR(shadow.path->points[1].x, l + s + 60, 1e-6);

    // The sheet: the page's content ops in order, each landing where it was
    // in the old frame, cut by the fold.
    std::size_t k = turned.own + 1;
    for (const sl::DrawOp& old : page.ops) {
      if (old.paintClass != sl::kPaintContent) continue;
      const sl::DrawOp& op = ops[k++];
      for (const sl::V2 p : {sl::V2{0, 0}, sl::V2{500, 300}}) {
        const sl::V2 was = page.view.apply(old.xf.apply(p));
        const sl::V2 now = turned.list.view.apply(op.xf.apply(p));
        EXPECT_NEAR(now.x, was.x, 1e-6);
        EXPECT_NEAR(now.y, was.y, 1e-6);
      }
      ASSERT_TRUE(op.clipPath);
      const sl::V2 top = turned.list.view.apply(op.clipXf.apply(op.clipPath->points[1]));
      const sl::V2 bottom = turned.list.view.apply(op.clipXf.apply(op.clipPath->points[2]));
      EXPECT_NEAR(top.x, l + s, 1e-6) << c.c;
      EXPECT_NEAR(bottom.x, l - s, 1e-6) << c.c;
      EXPECT_NEAR(bottom.y, kH + 4, 1e-6);
    }
    if (!curlOps) continue;
    const sl::DrawOp& curl = ops[k];
    const double kk = c.curl * kW;
    EXPECT_EQ(curl.paint, sl::kPaintLinear);
    EXPECT_NEAR(curl.gradFrom.x, l - kk, 1e-3) << c.c;
    EXPECT_NEAR(curl.gradTo.x, l, 1e-6);
    EXPECT_NEAR(curl.path->points[1].x, l + s - 1.05 * kk, 1e-3);
    EXPECT_FLOAT_EQ(curl.color.r, 0.9f + 0.1f * 0.35f) << "the sheet's back is paler";
    EXPECT_FLOAT_EQ(curl.color2.r, 0.9f + (0.3f - 0.9f) * 0.28f);
    const sl::DrawOp& rim = ops[k + 1];
    EXPECT_TRUE(rim.stroke);
    EXPECT_EQ(rim.paint, sl::kPaintSolid);
    EXPECT_NEAR(rim.width, 2 * 360 / 1080.0, 1e-9);
    EXPECT_NEAR(rim.opacity, 0.5, 1e-12);
  }
  // A curl of 2 pixels or less is not drawn: at c = 0.05 it is 0.42 x 1.3 x 0.005 x 640 = 1.7 pixels.
  const Turned early = turnedAt(w, 2 + 0.9 * 0.05);
  EXPECT_EQ(early.list.ops.size(), early.own + 1 + carried);
}

TEST(PageTurn, NoPageToTurn) {
  struct Case {
    const char* what;
    double t;
    void (*change)(sl::World&);
  };
  const Case cases[] = {
      {"before the turn", 1.9, [](sl::World&) {}},
      {"after the turn", 2.9001, [](sl::World&) {}},
      {"without drawing", 2.3, [](sl::World& w) { w.kit.drawing.on = false; }},
      {"perspective", 2.3, [](sl::World& w) { w.lens = 1; }},
      {"the first shot", 0.3, [](sl::World& w) {
         w.shots[0].enter = "page-turn";
         w.shots[1].enter.clear();
       }},
  };
  for (const Case& c : cases) {
    sl::World w = turningFilm();
    c.change(w);
    sl::DrawList list;
    sl::drawPageTurn(w, c.t, kW, kH, list);
    EXPECT_TRUE(list.ops.empty()) << c.what;
  }
}

TEST(PageTurn, LeavesTheThreadStateOfTheFrame) {
  const sl::World w = turningFilm();
  sl::DrawList list;
  {
    const sl::DepthRaise page(sl::renderState().pageTurnDepth);
    sl::composeFrame(w, 2.3, kW, kH, list);
  }
  const double strokeScale = sl::renderState().strokeScale;
  ASSERT_GT(strokeScale, 0);
  sl::drawPageTurn(w, 2.3, kW, kH, list);
  EXPECT_EQ(sl::renderState().pageTurnDepth, 0);
  EXPECT_EQ(sl::renderState().strokeScale, strokeScale) << "the old page's camera does not stay behind";
  EXPECT_FALSE(sl::renderState().stageMode);
  sl::renderState().strokeScale = 0;
}

// Winding number of a closed polyline path around p.
int winding(const sl::Path& path, sl::V2 p) {
  std::vector<std::vector<sl::V2>> lines;
  path.flatten(sl::Affine{}, 0.1, lines);
  int w = 0;
  for (const auto& line : lines)
    for (std::size_t i = 0; i < line.size(); ++i) {
      const sl::V2 a = line[i], b = line[(i + 1) % line.size()];
      if (a.y <= p.y && b.y > p.y && (b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y) > 0) ++w;
      if (a.y > p.y && b.y <= p.y && (b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y) < 0) --w;
    }
  return w;
}

TEST(PageTurn, OwnClipCutByTheFold) {
  // A square ring (a hole under even-odd), half across a level-slanted fold.
  sl::Path ring;
  ring.addRect(0, 0, 100, 100);
  ring.addRect(30, 30, 40, 40);
  const sl::Affine toPixels = sl::Affine::translation(10, 20) * sl::Affine::scaling(2, 2);
  const sl::V2 top{150, -4}, bottom{110, 404};
  auto cut = sl::cutClipToFold(ring, toPixels, top, bottom, 400);
  ASSERT_TRUE(cut);
  EXPECT_EQ(winding(*cut, {20, 30}), 1) << "inside the ring, left of the fold";
  EXPECT_EQ(winding(*cut, {100, 100}), 2) << "the hole: winding 2, empty under even-odd";
  EXPECT_EQ(winding(*cut, {180, 200}), 0) << "right of the fold";
  const sl::PathBounds b = cut->bounds();
  EXPECT_LE(b.maxX, 150 + 1e-9);
  EXPECT_GE(b.minX, 10 - 1e-9);
  // A clip wholly past the fold leaves nothing; the frame's margin cuts too.
  sl::Path far;
  far.addRect(500, 0, 50, 50);
  EXPECT_TRUE(sl::cutClipToFold(far, sl::Affine{}, top, bottom, 400)->verbs.empty());
  sl::Path left;
  left.addRect(-100, -100, 150, 600);
  const sl::PathBounds lb = sl::cutClipToFold(left, sl::Affine{}, top, bottom, 400)->bounds();
  EXPECT_EQ(lb.minX, -4);
  EXPECT_EQ(lb.minY, -4);
  EXPECT_EQ(lb.maxY, 404);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
