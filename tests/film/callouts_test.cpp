// The callouts pass: which labels get a pointer, its opacity, the tail and
// its dot in callout films, the plain leader line elsewhere, and colours.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "film/document/world.h"
#include "film/frames/frame_values.h"
#include "film/frames/layer_state.h"
#include "film/frames/pass_hooks.h"
#include "frames_fixture.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using filmtest::addLayer;

// A label of size 34 whose box is 200 x 60 (a card drawing), centred at
// (500, 300), pointing at the leader given; layer 0 is a plain box it may
// ride on.
struct CalloutFilm {
  sl::World w;
  CalloutFilm(const std::string& leader, const std::string& style = "label") {
    w.kit.accent = {1, 0, 0, 1};
    w.kit.deduv = {0, 1, 0, 1};
    w.kit.ink = {0, 0, 1, 1};
    sl::KitRole hot;
    hot.base = {1, 1, 0, 1};
    w.kit.roles["hot"] = hot;
    sl::Drawing card;
    card.name = "card";
    card.boxWidth = 200;
    card.boxHeight = 60;
    w.drawings["card"] = card;
    addLayer(w, "base", 500, 300);
    sl::Layer& l = addLayer(w, "label", 500, 300, 34);
    l.draw = "card";
    l.text = "Pump";
    l.leader = leader;
    l.style = style;
  }
  sl::Layer& label() { return w.layers[1]; }
};

// The pass on its own: states at rest unless a test changes them, and the
// label's box placed with its centre at (500, 300).
struct Frame {
  sl::DrawList list;
  sl::FrameValues values;
  explicit Frame(const sl::World& w) : values(w, 1.0, 1920, 1080, 0, list) {
    values.states.assign(w.layers.size(), sl::LayerState{});
    values.transforms.assign(w.layers.size(), sl::Affine{});
    values.transforms[1] = sl::Affine::translation(400, 270);
  }
  const std::vector<sl::DrawOp>& draw() {
    sl::drawCallouts(values);
    return list.ops;
  }
};

sl::PathBounds boundsOf(const sl::DrawOp& op) { return op.path->bounds(op.xf); }

TEST(Callouts, NoPointerToATargetUnderTheLabel) {
  CalloutFilm f("@600,330");
  f.w.labelsStyle = "callout";
  Frame frame(f.w);
  EXPECT_TRUE(frame.draw().empty());
}

// The tail's tip stops 0.45 x 34 short of the target; the dot has radius
// 0.2 x 34, both of paint class 7 and tagged with the label.
TEST(Callouts, TailAndDotInACalloutFilm) {
  CalloutFilm f("@900,300");
  f.w.labelsStyle = "callout";
  Frame frame(f.w);
  const auto& ops = frame.draw();
  ASSERT_EQ(ops.size(), 2u);
  const sl::DrawOp& tail = ops[0];
  const sl::DrawOp& dot = ops[1];
  ASSERT_EQ(tail.path->points.size(), 5u);
  EXPECT_NEAR(tail.path->points[2].x, 900 - 15.3, 1e-9);
  EXPECT_NEAR(tail.path->points[2].y, 300, 1e-9);
  EXPECT_NEAR(tail.path->points[0].x, 500, 1e-9);  // the base is at the label's centre, 0.55 x 34 either side
  EXPECT_NEAR(std::abs(tail.path->points[0].y - 300), 18.7, 1e-9);
  const sl::PathBounds b = boundsOf(dot);
  EXPECT_NEAR(b.maxX - 900, 6.8, 1e-9);
  EXPECT_NEAR(b.maxY - 300, 6.8, 1e-9);
  for (const sl::DrawOp* op : {&tail, &dot}) {
    EXPECT_EQ(op->paintClass, sl::kPaintCallout);
    EXPECT_EQ(op->tag, 1);
    EXPECT_FALSE(op->stroke);
  }
  EXPECT_DOUBLE_EQ(tail.opacity, 0.95);
  EXPECT_DOUBLE_EQ(dot.opacity, 1);
  EXPECT_EQ(dot.color.r, 1);  // the accent
}

TEST(Callouts, TailColours) {
  struct Row {
    const char* name;
    const char* style;
    const char* role;
    sl::RGBA tail;
  };
  const std::vector<Row> rows = {
      {"a plain label: the deduv colour", "label", "", {0, 1, 0, 1}},
      {"a tag without a role: the accent", "tag", "", {1, 0, 0, 1}},
      {"a tag with a role: its body", "tag", "hot", {1, 1, 0, 1}},
      {"a label with a role: still the deduv", "label", "hot", {0, 1, 0, 1}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    CalloutFilm f("@900,300", r.style);
    f.label().role = r.role;
    f.w.labelsStyle = "callout";
    Frame frame(f.w);
    const auto& ops = frame.draw();
    ASSERT_EQ(ops.size(), 2u);
    EXPECT_EQ(ops[0].color.r, r.tail.r);
    EXPECT_EQ(ops[0].color.g, r.tail.g);
    EXPECT_EQ(ops[0].color.b, r.tail.b);
  }
}

// Tails in films that use callouts (by the film's labels style or the kit's
// labels look); a thin ink line from where it leaves the padded box, and a
// dot of 0.16 x 34, elsewhere.
TEST(Callouts, TailsOrLeaderLines) {
  struct Row {
    const char* name;
    const char* style;
    const char* look;
    bool tail;
  };
  const std::vector<Row> rows = {
      {"a list film (heading)", "heading", "leader", true},
      {"a diagram film (callout)", "callout", "leader", true},
      {"a story film (sign)", "sign", "leader", true},
      {"a plain film", "", "leader", false},
      {"a plain film with a callout kit", "", "callout", true},
      {"a plain film with a sign kit", "", "sign", true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    CalloutFilm f("@900,300");
    f.w.labelsStyle = r.style;
    f.w.kit.labelsLook = r.look;
    Frame frame(f.w);
    const auto& ops = frame.draw();
    ASSERT_EQ(ops.size(), 2u);
    EXPECT_EQ(ops[0].stroke, !r.tail);
    if (r.tail) continue;
    const sl::DrawOp& line = ops[0];
    EXPECT_DOUBLE_EQ(line.width, 0.08 * 34);
    EXPECT_EQ(line.color.b, 1);
    EXPECT_EQ(line.paintClass, sl::kPaintContent);
    ASSERT_EQ(line.path->points.size(), 2u);
    // k = (0.6 x 34 + 100) / 400: the line starts 120.4 right of the centre.
    EXPECT_NEAR(line.path->points[0].x, 620.4, 1e-9);
    EXPECT_NEAR(line.path->points[1].x, 900, 1e-9);
    const sl::PathBounds dot = boundsOf(ops[1]);
    EXPECT_NEAR(dot.maxX - 900, 5.44, 1e-9);
    EXPECT_EQ(ops[1].paintClass, sl::kPaintContent);
  }
}

// Full half-way through the appear, fading with the leave; nothing under a
// parent that is not shown, nothing for a hidden, invisible, sign or
// textless label, nor for a leader that names nothing.
TEST(Callouts, OpacityAndWhoGetsOne) {
  struct Row {
    const char* name;
    std::function<void(CalloutFilm&, Frame&)> set;
    double opacity;  // of the dot; -1: no callout
  };
  const std::vector<Row> rows = {
      {"at rest", [](CalloutFilm&, Frame&) {}, 1},
      {"half-way through the appear", [](CalloutFilm&, Frame& fr) { fr.values.states[1].appear = 0.5; }, 1},
      {"a quarter through the appear", [](CalloutFilm&, Frame& fr) { fr.values.states[1].appear = 0.25; }, 0.5},
      {"leaving", [](CalloutFilm&, Frame& fr) { fr.values.states[1].leave = 0.25; }, 0.75},
      {"dimmed, and at half opacity",
       [](CalloutFilm& f, Frame& fr) {
         fr.values.states[1].dim = 0.5;
         f.label().opacity = 0.5;
       },
       0.25},
      {"a dimmed parent",
       [](CalloutFilm& f, Frame& fr) {
         f.label().parentIndex = 0;
         fr.values.states[0].dim = 0.5;
       },
       0.5},
      {"a parent not shown",
       [](CalloutFilm& f, Frame& fr) {
         f.label().parentIndex = 0;
         fr.values.states[0].visible = false;
       },
       -1},
      {"not visible", [](CalloutFilm&, Frame& fr) { fr.values.states[1].visible = false; }, -1},
      {"hidden", [](CalloutFilm& f, Frame&) { f.label().hidden = true; }, -1},
      {"on a sign", [](CalloutFilm& f, Frame&) { f.label().signStyle = "sign"; }, -1},
      {"without text", [](CalloutFilm& f, Frame&) { f.label().text.clear(); }, -1},
      {"a leader to nothing", [](CalloutFilm& f, Frame&) { f.label().leader = "nowhere"; }, -1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    CalloutFilm f("@900,300");
    f.w.labelsStyle = "callout";
    Frame frame(f.w);
    r.set(f, frame);
    const auto& ops = frame.draw();
    if (r.opacity < 0) {
      EXPECT_TRUE(ops.empty());
      continue;
    }
    ASSERT_EQ(ops.size(), 2u);
    EXPECT_NEAR(ops[1].opacity, r.opacity, 1e-12);
    EXPECT_NEAR(ops[0].opacity, 0.95 * r.opacity, 1e-12);
  }
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
