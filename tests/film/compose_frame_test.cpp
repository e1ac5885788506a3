// The frame entry and composer: film time from host time, the set-up on
// screen, the stage or flat composition and the fixed order of the passes
// (recorded as the composer calls them), the page underneath a page turn,
// the look handed to one composition only, the per-thread state left as it
// was found, and the vignette and warm tint ops.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "film/document/film_options.h"
#include "film/document/world.h"
#include "film/frames/compose_frame.h"
#include "film/frames/frame_finish.h"
#include "film/frames/pass_trace.h"
#include "film/frames/render_state.h"
#include "frames_fixture.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using filmtest::addLayer;
using Passes = std::vector<std::string>;

// Builds a film from bare shot starts. The index is taken from the list's size before the push, so
// the shots count from 0 in the order given, and starts must come in ascending order to make sense
// as a film.
sl::World withShots(std::initializer_list<double> starts, double duration) {
  sl::World w;
  w.duration = duration;
  for (const double s : starts) {
    sl::Shot shot;
    shot.start = s;
    shot.index = int(w.shots.size());
    w.shots.push_back(shot);
  }
  return w;
}

// The look counts shots from 1, with 0 for the whole film, while the shots themselves are indexed
// from 0. With starts 0, 4 and 9, shot 2 is therefore the one that starts at 4.
TEST(FilmTime, SlipAndChosenShot) {
  const sl::World three = withShots({0, 4, 9}, 20);
  const sl::World two = withShots({0, 12}, 20);
  struct Case {
    const sl::World* film;
    int shot;
    double slip, t, want;
    const char* what;
  };
  // The film time is the shot's start plus host time plus slip, held inside the shot. Shot 2 at
  // host time 10 gives 4 + 10 = 14, which is held at 9 - 0.001 = 8.999. In the two-shot film 12 +
  // 30 = 42 is held at 20 - 0.001 = 19.999. An ignored shot still takes the slip: 2 - 5 = -3
  // becomes 0.
  const Case cases[] = {
      {&three, 2, 0, 1, 5, "shot 2 starts at 4"},
      {&three, 2, 0, 10, 8.999, "held just before shot 3"},
      {&three, 2, 0.5, 1, 5.5, "slip moves within the shot"},
      {&two, 2, 0, 30, 19.999, "the last shot ends with the film"},
      {&three, 5, 0, 7, 7, "a shot past the last is ignored"},
      {&three, 5, -5, 2, 0, "never before 0"},
      {&three, 0, 1.5, 2, 3.5, "the whole film, slipped"},
      {&three, 1, -3, 1, 0, "shot 1 slipped before its start"},
  };
  for (const Case& c : cases) {
    sl::FilmLook look;
    look.shot = c.shot;
    look.slip = c.slip;
    EXPECT_NEAR(sl::filmTimeAt(*c.film, c.t, &look), c.want, 1e-9) << c.what;
  }
  EXPECT_EQ(sl::filmTimeAt(three, 2.5, nullptr), 2.5) << "no look";
  EXPECT_EQ(sl::filmTimeAt(three, -1, nullptr), 0);
  const sl::World none = withShots({}, 10);
  sl::FilmLook look;
  look.shot = 1;
  EXPECT_EQ(sl::filmTimeAt(none, 3, &look), 3) << "a film without shots ignores the shot";
}

// Set-up C hangs under set-up B, which hangs under the film, so one lookup may have to go down two
// levels. The first span starts at -1e9 so that every time tested falls in some span.
TEST(SetupSpans, TheFilmOnScreenAtATime) {
  auto setupB = std::make_shared<sl::World>();
  auto setupC = std::make_shared<sl::World>();
  setupB->setupChanges.push_back({3, "c", setupC});
  sl::World film;
  film.setupChanges.push_back({-1e9, "", nullptr});
  film.setupChanges.push_back({2, "b", setupB});
  film.setupChanges.push_back({6, "", nullptr});
  EXPECT_EQ(&sl::filmShownAt(film, 1), &film);
  EXPECT_EQ(&sl::filmShownAt(film, 2 - 1e-10), setupB.get()) << "a span starts within 1e-9";
  EXPECT_EQ(&sl::filmShownAt(film, 2.5), setupB.get());
  // The nested lookup keeps the film's own time. At 4 the film shows B, and B's change at 3 has
  // passed, so C is shown; a time counted from B's start at 2 would be 2 and would still give B.
  EXPECT_EQ(&sl::filmShownAt(film, 4), setupC.get()) << "a set-up's own set-ups are followed";
  EXPECT_EQ(&sl::filmShownAt(film, 7), &film) << "a span without a film of its own is the film";

  // Set-ups that name each other (possible only in a film built by hand) stop.
  sl::World a, b;
  // The deleter does nothing because a and b live on the stack. An owning pointer would delete
  // them a second time.
  a.setupChanges.push_back({0, "b", std::shared_ptr<const sl::World>(&b, [](const sl::World*) {})});
  b.setupChanges.push_back({0, "a", std::shared_ptr<const sl::World>(&a, [](const sl::World*) {})});
  const sl::World& shown = sl::filmShownAt(a, 1);
  // Either film is accepted, since the point is that the lookup ends and returns one of the two.
  EXPECT_TRUE(&shown == &a || &shown == &b);
}

// Returns the passes one 320 x 180 frame ran at time 1. With a look it goes through the frame
// entry, without one straight to the composer. Neither call is handed the trace, so the trace must
// be alive before the frame starts.
Passes compose(const sl::World& film, bool look) {
  sl::PassTrace trace;
  sl::DrawList list;
  sl::FilmLook options;
  if (look)
    sl::renderFilmFrame(film, 1, 320, 180, &options, list);
  else
    sl::composeFrame(film, 1, 320, 180, list);
  return trace.passes;
}

// Compares the whole list, so a pass that is added, dropped or moved fails here. The one layer
// gives "layer 0", between the links and flows below and those above.
TEST(Composer, FlatPassOrder) {
  sl::World w;
  addLayer(w, "a");
  w.kit.vignette = 0.4;
  w.kit.warm = 0.3;
  const Passes want = {"build", "focus", "links below", "flows below", "layer 0", "links above", "flows above",
                       "callouts", "label filter", "deduv surface", "vignette", "warm tint", "page turn",
                       "shot overlay", "camera actions", "hand", "grain", "captions"};
  EXPECT_EQ(compose(w, true), want);

  // Without a look (as the page underneath is composed) there is no shot
  // overlay; without a vignette or warmth, no such ops.
  w.kit.vignette = 0;
  w.kit.warm = 0;
  // Starts from the full list and takes out the three passes that must vanish, which also proves
  // that the others keep their order.
  Passes bare = want;
  std::erase(bare, "shot overlay");
  std::erase(bare, "vignette");
  std::erase(bare, "warm tint");
  EXPECT_EQ(compose(w, false), bare);
}

TEST(Composer, PageUnderneathStopsAfterTheTint) {
  sl::World w;
  w.kit.vignette = 0.4;
  w.kit.warm = 0.3;
  Passes passes;
  {
    // The raised depth tells the composer that it draws the page underneath. The inner block ends
    // the raise before the depth is checked to be 0 again.
    const sl::DepthRaise turning(sl::renderState().pageTurnDepth);
    sl::FilmLook look;
    sl::renderState().renderLook = &look;  // taken and ignored past the stop
    passes = compose(w, false);
    // The look is a local of this block, so the thread's pointer to it must be cleared before the
    // block ends or it would dangle for the next frame.
    sl::renderState().renderLook = nullptr;
  }
  // Everything from "page turn" on is missing compared with a full flat frame, and there is no
  // layer pass because this film has no layers.
  const Passes want = {"build", "focus", "links below", "flows below", "links above", "flows above", "callouts",
                       "label filter", "deduv surface", "vignette", "warm tint"};
  EXPECT_EQ(passes, want);
  EXPECT_EQ(sl::renderState().pageTurnDepth, 0);
}

TEST(Composer, StageOrFlatByLens) {
  // The stage pass runs the frame builder as a layout run (no focus, no
  // callouts), then the stage order's passes close the frame.
  const Passes stage = {"stage",        "links below",   "flows below",    "links above", "flows above",
                        "label filter", "deduv surface", "shot overlay",   "camera actions", "hand",
                        "grain",        "captions"};
  struct Case {
    int filmLens;
    bool kitPerspective;
    bool staged;
  };
  // The film's lens decides first: 1 forces the stage and 0 forces the flat order, whatever the
  // kit says. Only -1 leaves the choice to the kit's perspective flag.
  const Case cases[] = {{-1, true, true}, {1, false, true}, {0, true, false}, {-1, false, false}};
  for (const Case& c : cases) {
    sl::World w;
    w.lens = c.filmLens;
    w.kit.perspectiveLens = c.kitPerspective;
    const Passes passes = compose(w, true);
    sl::DrawList list;
    // Composes a second time, now without a look, because compose() keeps its draw list to itself
    // and the stage flag has to be read from one.
    sl::composeFrame(w, 1, 320, 180, list);
    if (c.staged) {
      EXPECT_EQ(passes, stage) << "lens " << c.filmLens;
      EXPECT_TRUE(list.stage) << "lens " << c.filmLens;
    } else {
      // Only the first pass is compared here, as the full flat order has its own test.
      EXPECT_EQ(passes.front(), "build") << "lens " << c.filmLens;
      EXPECT_FALSE(list.stage) << "lens " << c.filmLens;
    }
  }
}

TEST(Composer, LeavesTheThreadStateAsItFoundIt) {
  sl::World w;
  addLayer(w, "a").idle = "bob";
  w.kit.perspectiveLens = false;
  sl::RenderState& rs = sl::renderState();
  // An arbitrary marker that the frame must put back. A frame that reset the scale to a default
  // instead would fail the check for 7.
  rs.strokeScale = 7;
  sl::DrawList list;
  sl::FilmLook look;
  sl::renderFilmFrame(w, 1, 640, 360, &look, list);
  EXPECT_EQ(rs.renderLook, nullptr);
  EXPECT_EQ(rs.evalDepth, 0);
  EXPECT_EQ(rs.pageTurnDepth, 0);
  EXPECT_FALSE(rs.stageMode);
  EXPECT_EQ(rs.strokeScale, 7) << "the frame's stroke scale goes with the frame";
  // The state belongs to the thread and outlives this test, so the marker is cleared for whatever
  // runs next.
  rs.strokeScale = 0;

  // Every way out, exceptions included.
  try {
    // The scope saves the state when it is built and restores it when the exception unwinds the
    // block, so it has to come before the first change below.
    const sl::RenderStateScope keep;
    rs.evalDepth = 3;
    rs.orbitDepth = 2;
    rs.stageMode = true;
    rs.renderLook = &look;
    throw std::runtime_error("out");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(rs.evalDepth, 0);
  EXPECT_EQ(rs.orbitDepth, 0);
  EXPECT_FALSE(rs.stageMode);
  EXPECT_EQ(rs.renderLook, nullptr);
  // The adjustment adds to the depth, so equal and opposite calls cancel out.
  sl::adjustEvalDepth(4);
  sl::adjustEvalDepth(-4);
  EXPECT_EQ(rs.evalDepth, 0);
}

TEST(FrameFinish, VignetteAndWarmTint) {
  sl::DrawList list;
  // The view halves everything, so an op meant in output pixels has to carry the inverse, a scale
  // of 2. With the identity as view a missing inverse would go unnoticed.
  list.view = sl::Affine::scaling(0.5, 0.5);
  sl::appendVignette(list, 200, 100, 2.5);
  // The strength 0.4 is expected in the op's opacity, while the tint colour passes through
  // unchanged.
  sl::appendWarmTint(list, 200, 100, sl::RGBA{1, 0.9f, 0.7f, 1}, 0.4);
  ASSERT_EQ(list.ops.size(), 2u);
  const sl::DrawOp& v = list.ops[0];
  EXPECT_EQ(v.paint, sl::kPaintRadial);
  EXPECT_EQ(v.paintClass, sl::kPaintScreenFixed);
  EXPECT_EQ(v.tag, -1);
  EXPECT_FLOAT_EQ(v.color.a, -0.55f) << "the inner stop stays negative; the amount is limited to 1";
  EXPECT_FLOAT_EQ(v.color2.a, 1.0f);
  EXPECT_FLOAT_EQ(v.color.r, 0.05f);
  EXPECT_EQ(v.gradFrom.x, 100);
  EXPECT_EQ(v.gradFrom.y, 50);
  // The gradient runs from the centre (100, 50) to the right by 0.62 of the diagonal: 0.62 x
  // 223.607 = 138.636, so it ends at x = 238.636.
  EXPECT_NEAR(v.gradTo.x, 100 + 0.62 * std::hypot(200.0, 100.0), 1e-9);
  EXPECT_EQ(v.xf.a, 2) << "the op lies in output pixels";
  const sl::PathBounds vb = v.path->bounds();
  EXPECT_EQ(vb.maxX, 200);
  EXPECT_EQ(vb.maxY, 100);

  const sl::DrawOp& warm = list.ops[1];
  EXPECT_EQ(warm.blend, sl::kBlendMultiply);
  EXPECT_EQ(warm.opacity, 0.4);
  EXPECT_FLOAT_EQ(warm.color.g, 0.9f);
  EXPECT_EQ(warm.paintClass, sl::kPaintScreenFixed);
  const sl::PathBounds wb = warm.path->bounds();
  // The tint reaches 2 units past the frame on the sides checked, unlike the vignette, whose
  // outline ends at the frame.
  EXPECT_EQ(wb.minX, -2);
  EXPECT_EQ(wb.maxX, 202);
  EXPECT_EQ(wb.maxY, 102);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
