// The camera at a time: holds, moves, push and drift, overviews, box tests,
// focus pulls and the stage a stop shows; pure on one shared World.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "deduv/diag_hook.h"
#include "deduv/maths.h"
#include "scene/camera_view.h"
#include "scene/scene.h"
#include "scene/view_report.h"
#include "scene/world.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using namespace deduv;

constexpr double kWide = 16.0 / 9.0;
const double kNaN = std::nan("");

CameraStop stop(const std::string& name, double x, double y, double zoom, double arrive, double leave) {
  CameraStop s;
  s.name = name;
  s.x = x;
  s.y = y;
  s.zoom = zoom;
  s.arrive = arrive;
  s.leave = leave;
  return s;
}

void expectView(const CameraView& v, double x, double y, double zoom, double angle, const std::string& where) {
  EXPECT_NEAR(v.x, x, 1e-9) << where;
  EXPECT_NEAR(v.y, y, 1e-9) << where;
  EXPECT_NEAR(v.zoom, zoom, 1e-9) << where;
  EXPECT_NEAR(v.angle, angle, 1e-9) << where;
}

bool sameView(const CameraView& a, const CameraView& b) {
  return a.x == b.x && a.y == b.y && a.zoom == b.zoom && a.angle == b.angle;
}

TEST(CameraView, NoStops) {
  World w;
  for (const double t : {-1.0, 0.0, 2.5, 1e6}) {
    expectView(cameraViewAt(w, t, kWide), 0, 0, 1, 0, "t=" + std::to_string(t));
    EXPECT_EQ(focusAt(w, t), 0);
    EXPECT_EQ(w.stageAt(t), nullptr);
    EXPECT_EQ(cameraPlaceAt(w, t).stop, -1);
  }
  EXPECT_EQ(stopFocusAt(w, 0, 1), 0);
  w.subWorlds.push_back(std::make_shared<World>());
  EXPECT_EQ(w.stageAt(1), nullptr);
  // A World with its own stage is its own stage, stops or not.
  w.stage = std::make_shared<StageDef>();
  EXPECT_EQ(w.stageAt(1), &w);
}

TEST(CameraView, OneStopWithPushAndDrift) {
  World w;
  CameraStop s = stop("only", 0.5, -0.25, 2, 1, 3);
  s.rotation = 12;
  s.push = 1;
  s.driftX = 0.2;
  s.driftY = -0.1;
  w.stops.push_back(s);
  struct Case {
    double t, f;
  };
  // f = q²(3 − 2q) of the hold's progress q, clamped to 0..1.
  for (const Case c : {Case{-5, 0}, Case{0, 0}, Case{1, 0}, Case{1.5, 0.15625}, Case{2, 0.5}, Case{3, 1}, Case{9, 1}}) {
    expectView(cameraViewAt(w, c.t, kWide), 0.5 + 0.2 * c.f, -0.25 - 0.1 * c.f, 2 * (1 + c.f), 12,
               "t=" + std::to_string(c.t));
    EXPECT_FALSE(cameraPlaceAt(w, c.t).moving);
  }
  // A stop without push or drift is its own view at any progress.
  w.stops[0].push = w.stops[0].driftX = w.stops[0].driftY = 0;
  expectView(stopView(w.stops[0], kWide, 0.7), 0.5, -0.25, 2, 12, "still");
  expectView(stopView(w.stops[0], kWide, kNaN), 0.5, -0.25, 2, 12, "NaN progress");
  // A progress that is not a number counts as the start of the hold.
  expectView(stopView(s, kWide, kNaN), 0.5, -0.25, 2, 12, "NaN progress, push");
}

// Three stops: a holds 1..2, b holds 3..5, c holds 6..8; b pushes and drifts.
World threeStops() {
  World w;
  w.stops.push_back(stop("a", 0, 0, 1, 1, 2));
  CameraStop b = stop("b", 1, 0, 2, 3, 5);
  b.push = 0.5;
  b.driftY = 0.4;
  w.stops.push_back(b);
  w.stops.push_back(stop("c", 2, 1, 1, 6, 8));
  return w;
}

TEST(CameraView, HoldsAndTheirEnds) {
  const World w = threeStops();
  // Before the first arrival: the first stop's plain view.
  expectView(cameraViewAt(w, 0, kWide), 0, 0, 1, 0, "before");
  EXPECT_LT(cameraPlaceAt(w, 0).progress, 0);

  // The first hold includes its leave; a later hold ends just before it.
  const CameraPlace atFirstLeave = cameraPlaceAt(w, 2);
  EXPECT_FALSE(atFirstLeave.moving);
  EXPECT_EQ(atFirstLeave.stop, 0);
  const CameraPlace justBefore = cameraPlaceAt(w, std::nextafter(5.0, 0.0));
  EXPECT_FALSE(justBefore.moving);
  EXPECT_EQ(justBefore.stop, 1);
  const CameraPlace atLaterLeave = cameraPlaceAt(w, 5);
  EXPECT_TRUE(atLaterLeave.moving);
  EXPECT_EQ(atLaterLeave.stop, 2);
  EXPECT_EQ(atLaterLeave.progress, 0);

  // The move away from b starts from its pushed, drifted view.
  expectView(cameraViewAt(w, 5, kWide), 1, 0.4, 3, 0, "leaving b");
  // It reaches c's plain view on arrival and holds there after the end.
  expectView(cameraViewAt(w, 6, kWide), 2, 1, 1, 0, "at c");
  expectView(cameraViewAt(w, 100, kWide), 2, 1, 1, 0, "after the end");
  EXPECT_GT(cameraPlaceAt(w, 100).progress, 1);

  // Moving into b lands on b's plain view (progress 0), not its pushed one.
  const CameraView nearB = cameraViewAt(w, std::nextafter(3.0, 0.0), kWide);
  EXPECT_NEAR(nearB.zoom, 2, 1e-9);
  EXPECT_NEAR(nearB.y, 0, 1e-9);
}

TEST(CameraView, ZeroLengthHoldJumpsToItsPushedView) {
  World w;
  CameraStop a = stop("a", 0, 0, 1, 0, 0);
  a.push = 1;
  a.driftX = 0.5;
  w.stops.push_back(a);
  CameraStop b = stop("b", 1, 0, 1, 2, 2);
  b.push = 1;
  w.stops.push_back(b);
  w.stops.push_back(stop("c", 2, 0, 1, 4, 6));

  // The first stop's plain view up to its instant, then the move starts from
  // the pushed view.
  expectView(cameraViewAt(w, 0, kWide), 0, 0, 1, 0, "a at its instant");
  const CameraView after = cameraViewAt(w, 1e-9, kWide);
  EXPECT_NEAR(after.zoom, 2, 1e-6);
  EXPECT_NEAR(after.x, 0.5, 1e-6);

  // A later stop: its plain view while arriving, already pushed at its leave.
  EXPECT_NEAR(cameraViewAt(w, std::nextafter(2.0, 0.0), kWide).zoom, 1, 1e-9);
  EXPECT_TRUE(cameraPlaceAt(w, 2).moving);
  EXPECT_NEAR(cameraViewAt(w, 2, kWide).zoom, 2, 1e-12);
}

TEST(CameraView, MovesAreEvenOnALogZoomScale) {
  World w;
  CameraStop a = stop("a", 0, 0, 1, 0, 1);
  a.rotation = 350;
  w.stops.push_back(a);
  CameraStop b = stop("b", 1, -1, 4, 3, 4);
  b.rotation = 10;
  b.smooth = false;
  w.stops.push_back(b);

  // Linear: e = (t − 1) / 2.
  struct Case {
    double t, e;
  };
  for (const Case c : {Case{1.5, 0.25}, Case{2, 0.5}, Case{2.5, 0.75}}) {
    // The angle is a plain number: 350 → 10 turns back through 180.
    expectView(cameraViewAt(w, c.t, kWide), c.e, -c.e, std::pow(4.0, c.e), 350 - 340 * c.e,
               "linear t=" + std::to_string(c.t));
    EXPECT_NEAR(cameraPlaceAt(w, c.t).progress, c.e, 1e-12);
  }
  EXPECT_NEAR(cameraViewAt(w, 2, kWide).zoom, 2, 1e-12);

  // Eased: the same middle, eased elsewhere.
  w.stops[1].smooth = true;
  EXPECT_NEAR(cameraViewAt(w, 2, kWide).zoom, 2, 1e-12);
  const double e = easeInOutCubic(0.25);
  expectView(cameraViewAt(w, 1.5, kWide), e, -e, std::pow(4.0, e), 350 - 340 * e, "eased");
}

TEST(CameraView, OverviewFramesItsBox) {
  CameraStop o = stop("overview", 0.3, 0.4, 7, 0, 1);
  o.overview = true;
  o.rotation = 30;  // an overview is never turned
  o.push = 2;       // nor pushed or drifted
  o.driftX = 1;
  // A box of no size meets the 0.001 floors.
  expectView(stopView(o, 1.0, 0.5), 0.3, 0.4, 1000, 0, "empty box");
  struct Case {
    double w, h, aspect, zoom;
  };
  for (const Case c : {Case{2, 0.5, kWide, 0.5}, Case{1, 1, kWide, 9.0 / 16.0}, Case{0.5, 0.1, kWide, 2},
                       Case{0.5, 0.5, 1, 2}}) {
    o.boxWidth = c.w;
    o.boxHeight = c.h;
    expectView(stopView(o, c.aspect, 1), 0.3, 0.4, c.zoom, 0, "box " + std::to_string(c.w) + "x" + std::to_string(c.h));
  }
  // The camera view at an overview stop is the same whole-box view.
  World w;
  w.stops.push_back(o);
  expectView(cameraViewAt(w, 0.5, 1), 0.3, 0.4, 2, 0, "camera at the overview");
}

TEST(CameraView, BoxInView) {
  // Zoom 1 at 16:9: half extents 0.5 across and 0.28125 up and down.
  const CameraStop s = stop("s", 1, 1, 5, 0, 1);  // its own zoom plays no part
  struct Case {
    const char* what;
    double x0, x1, y0, y1;
    double rotation;
    bool inside, notCut;
  };
  const Case cases[] = {
      {"inside", 0.6, 1.4, 0.8, 1.2, 0, true, true},
      {"touching the edges", 0.5, 1.5, 1 - 0.28125, 1 + 0.28125, 0, true, true},
      {"across the right edge", 1.3, 1.7, 0.9, 1.1, 0, false, false},
      {"across the top edge", 0.9, 1.1, 1.2, 1.4, 0, false, false},
      {"beyond the left edge", -1, 0.4, 0.9, 1.1, 0, false, true},
      {"beyond the bottom edge", 0.9, 1.1, 0, 0.7, 0, false, true},
      {"beyond, on the edge line", 1.5, 2, 0.9, 1.1, 0, false, true},
      {"wide box, turned a quarter", 0.6, 1.4, 0.9, 1.1, 90, false, false},
      {"tall box, turned a quarter", 0.9, 1.1, 0.6, 1.4, 90, true, true},
  };
  for (const Case& c : cases) {
    CameraStop t = s;
    t.rotation = c.rotation;
    EXPECT_EQ(boxInView(c.x0, c.x1, c.y0, c.y1, t, 1, kWide, false), c.inside) << c.what;
    EXPECT_EQ(boxInView(c.x0, c.x1, c.y0, c.y1, t, 1, kWide, true), c.notCut) << c.what;
  }
  // The zoom passed in sets the view: zoom 2 halves it.
  EXPECT_FALSE(boxInView(0.6, 1.4, 0.9, 1.1, s, 2, kWide, false));
  EXPECT_TRUE(boxInView(0.8, 1.2, 0.9, 1.1, s, 2, kWide, false));
}

TEST(CameraView, StopShowsItsPieces) {
  World w;
  // Piece 2: a two-line text, each line 10 bytes at 0.04, reaching 0.144
  // either side of its centre.
  for (int line = 0; line < 2; ++line) {
    Piece p;
    p.index = 2;
    p.text = "0123456789";
    p.lineCount = 2;
    p.line = line;
    p.x = 1;
    p.y = 0;
    w.pieces.push_back(p);
  }
  Piece picture;  // piece 3 has no text
  picture.index = 3;
  picture.size = 5;
  w.pieces.push_back(picture);

  CameraStop s = stop("s", 1, 0, 1, 0, 1);
  EXPECT_TRUE(w.stopShowsItsPieces(2, s, kWide));
  // Cut across beyond zoom 0.5 / 0.144 = 3.47.
  s.zoom = 3.45;
  EXPECT_TRUE(w.stopShowsItsPieces(2, s, kWide));
  s.zoom = 3.5;
  EXPECT_FALSE(w.stopShowsItsPieces(2, s, kWide));
  // Up and down the lines stack to 0.027 + 0.03 either side: a stop turned
  // a quarter is cut beyond 0.28125 / 0.144 = 1.95 already.
  s.rotation = 90;
  s.zoom = 1.9;
  EXPECT_TRUE(w.stopShowsItsPieces(2, s, kWide));
  s.zoom = 2;
  EXPECT_FALSE(w.stopShowsItsPieces(2, s, kWide));
  s.rotation = 0;
  // A push only acts over the hold: the plain zoom decides.
  s.zoom = 1;
  s.push = 10;
  EXPECT_TRUE(w.stopShowsItsPieces(2, s, kWide));
  // Far away: not shown (a cut-free look away is still not showing it).
  CameraStop away = stop("away", -3, 0, 1, 0, 1);
  EXPECT_FALSE(w.stopShowsItsPieces(2, away, kWide));
  // Nothing to show: no text, or no such piece.
  EXPECT_TRUE(w.stopShowsItsPieces(3, away, kWide));
  EXPECT_TRUE(w.stopShowsItsPieces(7, away, kWide));
}

TEST(CameraView, FocusPulls) {
  World w;
  CameraStop a = stop("a", 0, 0, 1, 0, 4);
  a.focus = 1;
  a.rackTo = 3;
  a.rackAt = 2;
  a.rackSeconds = 1;
  w.stops.push_back(a);
  w.stops.push_back(stop("b", 0, 0, 1, 6, 8));  // no focus: starts from a's pull
  CameraStop c = stop("c", 0, 0, 1, 9, 10);
  c.focus = 2;
  w.stops.push_back(c);
  CameraStop d = stop("d", 0, 0, 1, 11, 12);  // no focus, rack of no length
  d.rackTo = 5;
  d.rackAt = 11.5;
  d.rackSeconds = 0;
  w.stops.push_back(d);

  struct Case {
    double t, focus;
  };
  for (const Case k : {Case{0, 1}, Case{2, 1}, Case{2.5, 2}, Case{2.25, 1 + 2 * easeInOutCubic(0.25)}, Case{3, 3},
                       Case{4, 3}, Case{7, 3}, Case{9.5, 2}, Case{11, 2}, Case{11.5, 2}, Case{11.501, 5},
                       Case{20, 5}}) {
    EXPECT_NEAR(focusAt(w, k.t), k.focus, 1e-9) << "t=" << k.t;
  }
  // Between two stops the focus blends the end of one with the start of the
  // next: a → b has 3 at both ends, b → c goes 3 → 2.
  EXPECT_NEAR(focusAt(w, 5), 3, 1e-12);
  EXPECT_NEAR(focusAt(w, 8.5), 2.5, 1e-12);
  // Base with nothing given anywhere.
  World none;
  none.stops.push_back(stop("x", 0, 0, 1, 0, 1));
  none.stops.push_back(stop("y", 0, 0, 1, 2, 3));
  EXPECT_EQ(focusAt(none, 2.5), 0);
  EXPECT_EQ(stopFocusAt(none, 5, 1), 0);
  EXPECT_EQ(stopFocusAt(none, -1, 1), 0);
}

TEST(CameraView, ChapterTransitionHoldsThePreviousView) {
  World w;
  CameraStop a = stop("a", 0, 0, 1, 0, 2);
  a.push = 1;
  a.focus = 1;
  w.stops.push_back(a);
  CameraStop b = stop("b", 3, 3, 4, 4, 6);
  b.transition = 1;  // curtain
  b.focus = 3;
  w.stops.push_back(b);
  w.subWorlds.push_back(std::make_shared<World>());
  w.stops[1].stageIndex = 0;

  for (const double t : {2.01, 2.5, 3.0, 3.99}) {
    EXPECT_TRUE(cameraPlaceAt(w, t).moving);
    expectView(cameraViewAt(w, t, kWide), 0, 0, 2, 0, "t=" + std::to_string(t));
    EXPECT_EQ(w.stageAt(t), nullptr);  // no stage while the camera moves
  }
  EXPECT_NEAR(focusAt(w, 3), 2, 1e-12);  // the focus still blends
  expectView(cameraViewAt(w, 4, kWide), 3, 3, 4, 0, "arrived");
  EXPECT_EQ(w.stageAt(4), w.subWorlds[0].get());
}

TEST(CameraView, StageAtAStop) {
  World w;
  w.subWorlds = {std::make_shared<World>(), std::make_shared<World>()};
  const int32_t stages[] = {1, -1, 2, 0};
  for (int i = 0; i < 4; ++i) {
    std::string name = "s";  // built by appending: g++ 12 warns (-Wrestrict) on "s" + to_string(i) here
    name += std::to_string(i);
    CameraStop s = stop(name, i, 0, 1, 2 * i, 2 * i + 1);
    s.stageIndex = stages[i];
    w.stops.push_back(s);
  }
  EXPECT_EQ(w.stageAt(0), w.subWorlds[1].get());
  EXPECT_EQ(w.stageAt(1.5), nullptr);  // moving
  EXPECT_EQ(w.stageAt(2), nullptr);    // -1
  EXPECT_EQ(w.stageAt(4), nullptr);    // out of range
  EXPECT_EQ(w.stageAt(6), w.subWorlds[0].get());
  EXPECT_EQ(w.stageAt(100), w.subWorlds[0].get());
}

TEST(CameraView, NeverLeavingStopHolds) {
  // A leave below 0 means the stop never moves on.
  World w;
  w.stops.push_back(stop("a", 0, 0, 1, 0, 2));
  CameraStop b = stop("b", 1, 0, 2, 3, -1);
  b.push = 1;
  w.stops.push_back(b);
  w.stops.push_back(stop("c", 5, 0, 1, 4, 5));
  for (const double t : {3.0, 4.5, 1e6}) {
    EXPECT_FALSE(cameraPlaceAt(w, t).moving);
    EXPECT_EQ(cameraPlaceAt(w, t).stop, 1);
    expectView(cameraViewAt(w, t, kWide), 1, 0, 2, 0, "t=" + std::to_string(t));
  }
}

TEST(CameraView, EightThreadsAgreeOnOneWorld) {
  auto shared = std::make_shared<World>(threeStops());
  World& w = *shared;
  w.stops[1].rackTo = 4;
  w.stops[1].rackAt = 3.5;
  w.stops[2].transition = 4;
  w.stops[2].stageIndex = 0;
  w.subWorlds.push_back(std::make_shared<World>());
  CameraStop o = stop("overview", 1, 0.5, 1, 9, 10);
  o.overview = true;
  o.boxWidth = 3;
  o.boxHeight = 2;
  w.stops.push_back(o);
  Piece p;
  p.text = "label";
  w.pieces.push_back(p);

  struct Answer {
    CameraView view;
    double focus;
    const World* stage;
    bool shows;
  };
  const int kTimes = 4000;
  auto answers = [&](std::vector<Answer>& out) {
    out.resize(kTimes);
    for (int i = 0; i < kTimes; ++i) {
      const double t = -1 + i * 0.003;
      out[i] = {cameraViewAt16x9(w, t), focusAt(w, t), w.stageAt(t), w.stopShowsItsPieces(0, w.stops[i % 4], kWide)};
    }
  };
  std::vector<Answer> expected;
  answers(expected);
  std::vector<std::vector<Answer>> got(8);
  std::vector<std::thread> threads;
  for (auto& g : got) threads.emplace_back([&] { answers(g); });
  for (auto& t : threads) t.join();
  for (std::size_t k = 0; k < got.size(); ++k) {
    for (int i = 0; i < kTimes; ++i) {
      ASSERT_TRUE(sameView(got[k][i].view, expected[i].view)) << "thread " << k << " time " << i;
      ASSERT_EQ(got[k][i].focus, expected[i].focus);
      ASSERT_EQ(got[k][i].stage, expected[i].stage);
      ASSERT_EQ(got[k][i].shows, expected[i].shows);
    }
  }
}

TEST(CameraView, ChaptersSceneFromItsFile) {
  const auto w = loadWorld(std::string(VELLORA_SCENES_DIR) + "/chapters.json");
  ASSERT_GE(w->stops.size(), 2u);
  // A sane camera all through the scene.
  for (double t = -1; t <= w->duration + 1; t += 0.05) {
    const CameraView v = cameraViewAt16x9(*w, t);
    ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.angle)) << t;
    ASSERT_TRUE(std::isfinite(v.zoom) && v.zoom > 0) << t;
    ASSERT_TRUE(std::isfinite(focusAt(*w, t))) << t;
  }
  // Every chapter transition holds the view of the end of the stop before.
  int transitions = 0;
  for (std::size_t i = 1; i < w->stops.size(); ++i) {
    const CameraStop& from = w->stops[i - 1];
    const CameraStop& to = w->stops[i];
    if (to.transition == 0 || !(to.arrive > from.leave)) continue;
    ++transitions;
    const CameraView held = stopView(from, kWide, 1);
    for (const double e : {0.1, 0.5, 0.9})
      EXPECT_TRUE(sameView(cameraViewAt16x9(*w, from.leave + (to.arrive - from.leave) * e), held)) << to.name;
    EXPECT_TRUE(sameView(cameraViewAt16x9(*w, to.arrive), stopView(to, kWide, 0))) << to.name;
  }
  EXPECT_GE(transitions, 1);
}

TEST(ViewReport, TimesArgument) {
  double a = 0, b = 0, s = 0;
  std::string error;
  ASSERT_TRUE(parseViewTimes("0:20:0.5", a, b, s, error));
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 20);
  EXPECT_EQ(s, 0.5);
  for (const char* bad : {"", "0:20", "0:20:0.5:1", "a:2:1", "0:2:0", "0:2:-1", "3:2:1", "0:nan:1", "0:inf:1",
                          "0:1e300:1", "0:1000:0.001", "0:2:1x", ":2:1", "-3:1:1", "-1:-1:1"}) {
    EXPECT_FALSE(parseViewTimes(bad, a, b, s, error)) << bad;
    EXPECT_FALSE(error.empty()) << bad;
  }
}

TEST(ViewReport, OneLinePerTime) {
  World w = threeStops();
  w.stops[2].transition = 1;
  const std::string out = cameraViewReport(w, 0, 2, 0.1);  // 21 times, the last on 2
  std::vector<std::string> lines;
  for (std::size_t at = 0, nl; (nl = out.find('\n', at)) != std::string::npos; at = nl + 1)
    lines.push_back(out.substr(at, nl - at));
  ASSERT_EQ(lines.size(), 22u);
  EXPECT_EQ(lines[0].rfind("time", 0), 0u);
  EXPECT_EQ(lines.back().rfind("2.000 ", 0), 0u);
  EXPECT_NE(lines.back().find("hold \"a\""), std::string::npos);

  w.stops[1].name = "b\nnext";
  const std::string moving = cameraViewReport(w, 5.5, 5.5, 1);
  EXPECT_NE(moving.find("move \"b?next\" -> \"c\" 50% (curtain, view held)"), std::string::npos) << moving;
  EXPECT_NE(moving.find("   1.000    0.400    3.000"), std::string::npos) << moving;
}

std::mutex gDiagLock;
std::vector<std::string> gDiag;
void keepDiag(const char* line) {
  std::lock_guard<std::mutex> lock(gDiagLock);
  gDiag.emplace_back(line);
}

TEST(CameraView, AnAspectNotAboveZeroIsRefusedWithAProblemLine) {
  // An overview stop whose box is taller than a 16:9 frame: its zoom is the
  // one place a stop's view depends on the aspect.
  CameraStop o = stop("whole", 0.3, 0.4, 1, 0, 2);
  o.overview = true;
  o.boxWidth = 1;
  o.boxHeight = 1;
  World w;
  w.stops.push_back(stop("a", 0, 0, 1, 0, 1));
  w.stops.push_back(o);
  const CameraView wide = stopView(o, kWide, 0);
  EXPECT_NEAR(wide.zoom, 9.0 / 16.0, 1e-12);

  setDiagSink(keepDiag);
  struct Case {
    double aspect;
    const char* shown;
  };
  const Case refused[] = {{0, "0"}, {-0.0, "-0"}, {-1.5, "-1.5"}, {kNaN, "nan"},
                          {std::numeric_limits<double>::infinity(), "inf"}};
  for (const Case& c : refused) {
    // Built in steps: g++ 12 warns falsely on a literal plus a pointer here.
    std::string want = "aspect: should be a number above 0 (the frame's width divided by its height), not ";
    want.append(c.shown);
    EXPECT_EQ(aspectProblem(c.aspect), want);
    {
      std::lock_guard<std::mutex> lock(gDiagLock);
      gDiag.clear();
    }
    // Every view is the 16:9 one: no negative zoom, no view without height.
    EXPECT_TRUE(sameView(stopView(o, c.aspect, 0), wide)) << c.shown;
    EXPECT_TRUE(sameView(cameraViewAt(w, 5, c.aspect), cameraViewAt16x9(w, 5))) << c.shown;
    EXPECT_TRUE(sameView(cameraViewAt(w, 1.5, c.aspect), cameraViewAt16x9(w, 1.5))) << c.shown;  // moving
    // A box taller than the 16:9 view is not in it, whatever the aspect asked.
    EXPECT_FALSE(boxInView(0.2, 0.4, -0.1, 0.9, o, 1, c.aspect, false)) << c.shown;
    EXPECT_TRUE(boxInView(0.2, 0.4, 0.2, 0.6, o, 1, c.aspect, false)) << c.shown;
    std::lock_guard<std::mutex> lock(gDiagLock);
    ASSERT_EQ(gDiag.size(), 5u) << c.shown;  // one line for each call
    for (const std::string& line : gDiag) EXPECT_EQ(line, want + "; the camera uses 16:9");
  }
  for (double fine : {kWide, 1.0, 1e-9, 1e9}) EXPECT_EQ(aspectProblem(fine), "") << fine;
  {
    std::lock_guard<std::mutex> lock(gDiagLock);
    gDiag.clear();
  }
  stopView(o, 1.0, 0);
  setDiagSink(nullptr);
  EXPECT_TRUE(gDiag.empty());
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
