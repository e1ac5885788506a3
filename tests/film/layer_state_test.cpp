// A layer's state at a film time: every verb of the walk with its own
// numbers, the steps after the walk, the small timing functions, and the
// guards that stop an orbit or a dial from running away.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "film/frames/layer_state.h"
#include "film/frames/render_state.h"
#include "frames_fixture.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using filmtest::addAction;
using filmtest::addLayer;
using filmtest::toNumber;
using filmtest::toPoint;
using Get = std::function<double(const sl::LayerState&)>;

// These readers turn each field into a double, so one table can compare them all. A flag becomes 1
// or 0.
const Get kVisible = [](const sl::LayerState& s) { return s.visible ? 1.0 : 0.0; };
const Get kAppear = [](const sl::LayerState& s) { return s.appear; };
const Get kAppearFor = [](const sl::LayerState& s) { return s.appearFor; };
const Get kLeave = [](const sl::LayerState& s) { return s.leave; };
const Get kDim = [](const sl::LayerState& s) { return s.dim; };
const Get kDx = [](const sl::LayerState& s) { return s.dx; };
const Get kDy = [](const sl::LayerState& s) { return s.dy; };
const Get kTurn = [](const sl::LayerState& s) { return s.turn; };
const Get kScale = [](const sl::LayerState& s) { return s.scale; };
const Get kPulse = [](const sl::LayerState& s) { return s.pulse; };

// A part with no entry reads as -1, which keeps "never cut away" apart from a real opening of 0.
// The name is captured by value because the reader outlives the argument.
Get cutaway(const std::string& part) {
  return [part](const sl::LayerState& s) {
    const auto f = s.cutaway.find(part);
    return f == s.cutaway.end() ? -1.0 : f->second;
  };
}

// A missing dial, a value that is not an array, an index past the end and an element that is not a
// number all read as -1. The size is tested before the element is fetched.
Get dialElement(const std::string& name, std::size_t i) {
  return [name, i](const sl::LayerState& s) {
    const sl::Json* m = s.dials.find(name);
    return m && m->isArray() && i < m->size() && m->at(i).isNumber() ? m->at(i).number : -1.0;
  };
}

struct Case {
  const char* name;
  std::function<void(sl::World&)> actions;  // on layer "a" at (960, 540), size 100
  double t;
  Get field;
  double want;
};

// Many rows sample a verb half way through, where its easing is exactly one half, so the wanted
// value can be worked out by hand. A move lasts 1 second, so one of 100 units reads 50 at 0.5. The
// rows therefore also pin the default durations.
TEST(LayerState, VerbTable) {
  // The swing fades by exp(-4.5 x time) once its hold ends at 0.7. A third of a second later that
  // is exp(-1.5), and the swing is on the opposite side, at about -8.9 degrees.
  const double swingBack = -40 * std::exp(-4.5 / 3);  // a half period after the hold
  const std::vector<Case> cases = {
      {"before appear hidden", [](sl::World& w) { addAction(w, "appear", "a", 2); }, 1.9, kVisible, 0},
      {"appear half way", [](sl::World& w) { addAction(w, "appear", "a", 2); }, 2.25, kAppear, 0.5},
      {"appear draw doubled", [](sl::World& w) { addAction(w, "appear", "a", 0).how = "draw"; }, 0, kAppearFor, 1.0},
      {"appear draw floor",
       [](sl::World& w) {
         // A drawn appearance takes twice the usual time, here 0.4 seconds, which is below the
         // minimum of 0.9. The row above has the default of 0.5 and doubles to 1.0.
         w.kit.appearSeconds = 0.2;
         addAction(w, "appear", "a", 0).how = "draw";
       },
       0, kAppearFor, 0.9},
      {"appear own for", [](sl::World& w) { addAction(w, "appear", "a", 0, 2); }, 1, kAppear, 0.5},
      {"leave fades", [](sl::World& w) { addAction(w, "leave", "a", 1); }, 1.2, kLeave, 0.5},
      {"leave ends hidden", [](sl::World& w) { addAction(w, "leave", "a", 1); }, 1.41, kVisible, 0},
      {"appear after leave",
       [](sl::World& w) {
         // The leave is over at 1.4 and has hidden the layer. The later appear must clear the
         // leave progress as well as show the layer again, so this row and the next check one half
         // each.
         addAction(w, "leave", "a", 1);
         addAction(w, "appear", "a", 2);
       },
       2.1, kLeave, 0},
      {"appear after leave shows",
       [](sl::World& w) {
         addAction(w, "leave", "a", 1);
         addAction(w, "appear", "a", 2);
       },
       2.1, kVisible, 1},
      {"dim linear", [](sl::World& w) { addAction(w, "dim", "a", 1); }, 1.2, kDim, 0.65},
      {"dim reaches 0.3", [](sl::World& w) { addAction(w, "dim", "a", 1); }, 1.4, kDim, 0.3},
      {"dim to", [](sl::World& w) { toNumber(addAction(w, "dim", "a", 1), 0.5); }, 2, kDim, 0.5},
      {"undim from where dim got",
       [](sl::World& w) {
         // The dim is half done at 1.2, at 0.65. The undim starts from that value, not from 0.3,
         // and half way back to 1 it reads 0.825.
         addAction(w, "dim", "a", 1);
         addAction(w, "undim", "a", 1.2);
       },
       1.4, kDim, 0.825},
      {"move eased", [](sl::World& w) { toPoint(addAction(w, "move", "a", 0), 1060, 540); }, 0.5, kDx, 50},
      {"move before start", [](sl::World& w) { toPoint(addAction(w, "move", "a", 1), 1060, 540); }, 0.5, kDx, 0},
      {"move without point", [](sl::World& w) { addAction(w, "move", "a", 0); }, 1, kDx, 0},
      {"second move from reached x",
       [](sl::World& w) {
         // At 0.5 the first move has reached 50. The second takes over from there towards a dx of
         // 0, so at 1.0, half way through, dx is 25. Starting from the first move's target would
         // give 50.
         toPoint(addAction(w, "move", "a", 0), 1060, 540);
         toPoint(addAction(w, "move", "a", 0.5), 960, 640);
       },
       1.0, kDx, 25},
      {"second move from reached y",
       [](sl::World& w) {
         toPoint(addAction(w, "move", "a", 0), 1060, 540);
         toPoint(addAction(w, "move", "a", 0.5), 960, 640);
       },
       1.5, kDy, 100},
      {"arc lifts the middle", [](sl::World& w) { toPoint(addAction(w, "move", "a", 0), 1060, 540).arc = 100; }, 0.5,
       kDy, -100},
      {"cutaway opens", [](sl::World& w) { addAction(w, "cutaway", "a/door", 0); }, 0.3, cutaway("door"), 0.5},
      {"cutaway to", [](sl::World& w) { toNumber(addAction(w, "cutaway", "a/door", 0), 0.4); }, 1, cutaway("door"),
       0.4},
      {"cutaway clamped", [](sl::World& w) { toNumber(addAction(w, "cutaway", "a/door", 0), 7); }, 1,
       cutaway("door"), 1},
      {"cutaway needs a part", [](sl::World& w) { addAction(w, "cutaway", "a", 0); }, 1, cutaway(""), -1},
      {"hop first", [](sl::World& w) { addAction(w, "hop", "a", 0).count = 3; }, 0.21, kDy, -30},
      {"hop third", [](sl::World& w) { addAction(w, "hop", "a", 0).count = 3; }, 0.84 + 0.21, kDy, -30},
      {"hop done", [](sl::World& w) { addAction(w, "hop", "a", 0).count = 3; }, 1.3, kDy, 0},
      {"hop to", [](sl::World& w) { toNumber(addAction(w, "hop", "a", 0), 80); }, 0.21, kDy, -80},
      {"swing rising", [](sl::World& w) { addAction(w, "swing", "a", 0); }, 0.09, kTurn, 35},
      {"swing holds", [](sl::World& w) { addAction(w, "swing", "a", 0); }, 0.5, kTurn, 40},
      {"swing back", [](sl::World& w) { addAction(w, "swing", "a", 0); }, 0.7 + 1 / 3.0, kTurn, swingBack},
      {"swing over", [](sl::World& w) { addAction(w, "swing", "a", 0); }, 1.7, kTurn, 0},
      {"turn eased", [](sl::World& w) { toNumber(addAction(w, "turn", "a", 0), 90); }, 0.4, kTurn, 45},
      {"turn from reached",
       [](sl::World& w) {
         // The first turn has reached 45 degrees when the second begins at 0.4. Half way from 45
         // back to 0 is 22.5.
         toNumber(addAction(w, "turn", "a", 0), 90);
         toNumber(addAction(w, "turn", "a", 0.4), 0);
       },
       0.8, kTurn, 22.5},
      {"scale eased", [](sl::World& w) { toNumber(addAction(w, "scale", "a", 0), 2); }, 0.3, kScale, 1.5},
      {"scale without number", [](sl::World& w) { addAction(w, "scale", "a", 0); }, 1, kScale, 1},
      {"pulse peak", [](sl::World& w) { addAction(w, "pulse", "a", 0); }, 0.45, kPulse, 1},
      {"pulses do not add",
       [](sl::World& w) {
         // At 0.45 the first pulse is at its peak and the second is already rising, yet the result
         // stays at 1.
         addAction(w, "pulse", "a", 0);
         addAction(w, "pulse", "a", 0.2);
       },
       0.45, kPulse, 1},
      {"pulse over", [](sl::World& w) { addAction(w, "pulse", "a", 0); }, 1, kPulse, 0},
      {"other verbs pass", [](sl::World& w) { toNumber(addAction(w, "shake", "a", 0), 5); }, 1, kTurn, 0},
      {"other layers pass", [](sl::World& w) { toNumber(addAction(w, "turn", "ab", 0), 90); }, 1, kTurn, 0},
      {"steps quantise",
       [](sl::World& w) {
         // With 12 steps a second, 1.04 falls back to 1.0, which is before the move starts at
         // 1.02. Without the steps the move, only 0.01 long, would be over and dx would be 100.
         w.kit.steps = 12;
         toPoint(addAction(w, "move", "a", 1.02, 0.01), 1060, 540);
       },
       1.04, kDx, 0},
      {"set element ramps",
       [](sl::World& w) {
         // The dial array starts with one element, so element 2 does not exist yet. It ramps up
         // from 0 and is at 2.5 half way.
         sl::Action& a = toNumber(addAction(w, "set", "a", 0), 5);
         a.toText = "bars[2]";
       },
       0.4, dialElement("bars", 2), 2.5},
      {"set element pads with zeros",
       [](sl::World& w) {
         // The dotted form addresses the same element as the brackets. Element 1 lies between the
         // given one and the new one and must exist as 0, since the reader would return -1 if it
         // were missing.
         sl::Action& a = toNumber(addAction(w, "set", "a", 0), 5);
         a.toText = "bars.2";
       },
       0.4, dialElement("bars", 1), 0},
  };
  for (const Case& c : cases) {
    // Each row gets a new world, so no action carries over to the next.
    sl::World w;
    addLayer(w, "a");
    // This layer's id begins with "a", so the "other layers pass" row would fail if targets were
    // matched by prefix.
    addLayer(w, "ab");
    c.actions(w);
    sl::Json dials = sl::Json::object();
    sl::Json bars = sl::Json::array();
    bars.items.push_back(sl::Json(1.0));
    dials.set("bars", bars);
    const sl::LayerState s = sl::layerStateAt(w, w.layers[0], c.t, &dials);
    EXPECT_NEAR(c.field(s), c.want, 1e-9) << c.name;
  }
}

TEST(LayerState, TextsRecoloursAndStyles) {
  sl::World w;
  addLayer(w, "a");
  addAction(w, "appear", "a", 0);
  // The layer is long gone at time 3, but the text, recolour and dial actions after this one still
  // count: the walk does not stop at a leave.
  addAction(w, "leave", "a", 0.5);
  addAction(w, "text", "a", 1).text = "hello";
  addAction(w, "recolor", "a/shade", 1).toText = "red";
  sl::Action& second = addAction(w, "recolor", "a/shade", 2, 1);
  second.toText = "blue";
  second.how = "scribble";
  addAction(w, "recolor", "a", 2).toText = "green";
  sl::Action& set = addAction(w, "set", "a", 2);
  set.toText = "label";
  set.toValue = sl::Json("on");
  const sl::LayerState s = sl::layerStateAt(w, w.layers[0], 3, nullptr);
  EXPECT_EQ(s.appearHow, "pop");
  EXPECT_EQ(s.leaveHow, "fade");
  EXPECT_EQ(s.text, "hello");
  EXPECT_TRUE(s.textSet);
  // Recolours are kept per part, and the one aimed at the whole layer is stored under an empty
  // part name. The two for "shade" share one entry.
  ASSERT_EQ(s.recolor.size(), 2u);
  const sl::RecolorEntry& shade = s.recolor.at("shade");
  // The earlier recolour's target becomes the colour the later one starts from.
  EXPECT_EQ(shade.from, "red");
  EXPECT_EQ(shade.to, "blue");
  EXPECT_EQ(shade.start, 2);
  EXPECT_EQ(shade.duration, 1);
  EXPECT_FALSE(shade.scribble);  // scribbling needs a drawing look
  EXPECT_EQ(s.recolor.at("").to, "green");
  EXPECT_EQ(s.recolor.at("").duration, 0.5);
  ASSERT_NE(s.dials.find("label"), nullptr);
  EXPECT_EQ(s.dials.find("label")->text, "on");
}

TEST(LayerState, OrbitLapsClockwiseAndBack) {
  sl::World w;
  addLayer(w, "a");
  addLayer(w, "loop", 960, 540, 600).component = "no-such-component";  // a 600 x 400 box, fitted 1:1
  sl::Action& o = addAction(w, "orbit", "a", 0, 8);
  // Two laps in 8 seconds make 4 seconds a lap, so the times 0, 1, 2 and 4 fall at the top, the
  // right, the bottom and the top again. The ring stays inside the box: 216 of its half width of
  // 300 and 136 of its half height of 200.
  o.count = 2;
  o.route = {"loop"};
  struct Case {
    double t, dx, dy;
  };
  for (const Case c : {Case{0, 0, -136}, Case{1, 216, 0}, Case{2, 0, 136}, Case{4, 0, -136}}) {
    const sl::LayerState s = sl::layerStateAt(w, w.layers[0], c.t, nullptr);
    EXPECT_NEAR(s.dx, c.dx, 1e-9) << c.t;
    EXPECT_NEAR(s.dy, c.dy, 1e-9) << c.t;
  }
  w.actions[0].how = "back";
  // Going back mirrors the lap, so after a quarter the layer is on the left.
  EXPECT_NEAR(sl::layerStateAt(w, w.layers[0], 1, nullptr).dx, -216, 1e-9);
}

// Without the per-thread orbit guard both overflow the stack.
TEST(LayerState, OrbitsThatFeedOnThemselvesStop) {
  sl::World w;
  addLayer(w, "self");
  addLayer(w, "p");
  addLayer(w, "q");
  // One layer circles itself, and the next two circle each other, so finding the centre of an
  // orbit leads back to the same orbit either directly or through a second layer.
  addAction(w, "orbit", "self", 0).route = {"self"};
  addAction(w, "orbit", "p", 0).route = {"q"};
  addAction(w, "orbit", "q", 0).route = {"p"};
  for (int i = 0; i < 3; ++i) {
    const sl::LayerState s = sl::layerStateAt(w, w.layers[std::size_t(i)], 1, nullptr);
    EXPECT_TRUE(std::isfinite(s.dx) && std::isfinite(s.dy)) << w.layers[std::size_t(i)].id;
  }
  // The depth count has to be back at 0 after the guard has stepped in. A leftover count would
  // outlive this test and affect later orbits evaluated on the thread.
  EXPECT_EQ(sl::renderState().orbitDepth, 0);
}

// Without the cap the first grows the array to two thousand million zeros.
TEST(LayerState, DialIndexIsBounded) {
  sl::World w;
  addLayer(w, "a");
  toNumber(addAction(w, "set", "a", 0), 5).toText = "bars[2000000000]";
  // This index does not fit in a 64-bit integer, so it tests the reading of the number as well as
  // the limit.
  toNumber(addAction(w, "set", "a", 0), 5).toText = "bars[99999999999999999999999]";
  toNumber(addAction(w, "set", "a", 0), 5).toText = "bars[4095]";
  sl::Json dials = sl::Json::object();
  dials.set("bars", sl::Json::array());
  const sl::LayerState s = sl::layerStateAt(w, w.layers[0], 1, &dials);
  const sl::Json* bars = s.dials.find("bars");
  ASSERT_NE(bars, nullptr);
  // Index 4095 is accepted and grows the empty array to 4096 elements. The two larger indices must
  // leave no trace, or the size would differ.
  EXPECT_EQ(bars->size(), 4096u);
  EXPECT_EQ(bars->at(4095).number, 5);
}

TEST(LayerState, WalkingFiguresIgnoreMoves) {
  sl::World w;
  sl::Drawing d;
  d.rig = "person";
  w.drawings["kid"] = d;
  addLayer(w, "kid").draw = "kid";
  addLayer(w, "dog").draw = "kid";
  addLayer(w, "box").draw = "kid";
  addLayer(w, "plain");
  // The target names a part, but the walk still counts for the layer "kid".
  addAction(w, "walk", "kid.feet", 0);
  // The led figure is the one named in "with", again with its part cut off. "dog" therefore walks,
  // while "plain", the target of the action, does not.
  addAction(w, "lead", "plain", 0).with = "dog/hand";
  toPoint(addAction(w, "move", "kid", 0), 1060, 540);
  toPoint(addAction(w, "move", "box", 0), 1060, 540);
  EXPECT_TRUE(sl::isWalkingFigure(w, 0));
  EXPECT_TRUE(sl::isWalkingFigure(w, 1));
  // "box" uses the same rigged drawing as the other two, so a rig without a walk or a lead is not
  // enough.
  EXPECT_FALSE(sl::isWalkingFigure(w, 2));
  EXPECT_FALSE(sl::isWalkingFigure(w, 3));  // led by nobody, and not rigged
  // There is no layer 9, and an index out of range gives false.
  EXPECT_FALSE(sl::isWalkingFigure(w, 9));
  // The walk replays the figure's move itself; the state does not add it again.
  EXPECT_EQ(sl::layerStateAt(w, w.layers[0], 2, nullptr).dx, 100);
  // "box" does not walk, so its 100 comes from the ordinary move. The same figure for "kid" shows
  // that its move was counted once, since adding it twice would give 200.
  EXPECT_EQ(sl::layerStateAt(w, w.layers[2], 2, nullptr).dx, 100);
}

TEST(LayerState, IdleMotionsAreOutOfStepAndOnlyAtTheTop) {
  sl::World w;
  addLayer(w, "a").idle = "bob";
  addLayer(w, "b").idle = "bob";
  addLayer(w, "c").idle = "breathe";
  const double a = sl::layerStateAt(w, w.layers[0], 1.3, nullptr).dy;
  const double b = sl::layerStateAt(w, w.layers[1], 1.3, nullptr).dy;
  EXPECT_NE(a, 0);
  // The two layers have the same motion, size and place and are read at the same time, so a
  // difference can only come from a phase of their own.
  EXPECT_GT(std::fabs(a - b), 1e-6);
  // The bob stays within 3 % of the layer's size, here 3 units.
  EXPECT_LE(std::fabs(a), 0.03 * 100 + 1e-9);
  EXPECT_NE(sl::layerStateAt(w, w.layers[2], 1.3, nullptr).scale, 1);
  {
    // While this object lives the evaluation counts as nested, and idle motion is left out. The
    // inner block ends its life, which puts the depth back to 0 for the check after it.
    const sl::DepthRaise nested(sl::renderState().evalDepth);
    EXPECT_EQ(sl::layerStateAt(w, w.layers[0], 1.3, nullptr).dy, 0);
  }
  EXPECT_EQ(sl::renderState().evalDepth, 0);
}

TEST(LayerState, SmallTimingFunctions) {
  sl::World w;
  sl::Layer l;
  struct Case {
    const char* text;
    double pace;
    double want;
  };
  // Writing takes 0.12 seconds a letter, divided by the pace. Spaces do not count, and an accented
  // letter of two bytes counts once, so both mixed texts have 7 letters and take 0.84. An empty
  // text still takes 0.5. The pace of 0.01 gives 8.4 seconds, as a pace of 0.1 would, instead of
  // 84.
  for (const Case c : {Case{"abcd efg", 1, 0.84}, Case{"", 1, 0.5}, Case{"\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9 abc", 1, 0.84},
                       Case{"abcdefghijklmn", 2, 0.84}, Case{"abcdefg", 0.01, 8.4}}) {
    l.text = c.text;
    w.kit.drawing.pace = c.pace;
    EXPECT_NEAR(sl::textWriteDuration(w, l), c.want, 1e-9) << c.text;
  }
  w.kit.steps = 12;
  EXPECT_DOUBLE_EQ(sl::quantizeTime(w, 1.04), 1.0);
  // Zero steps means that time is not quantised at all.
  w.kit.steps = 0;
  EXPECT_DOUBLE_EQ(sl::quantizeTime(w, 1.04), 1.04);
  EXPECT_DOUBLE_EQ(sl::easeOutCubic(0.5), 0.875);
  // Input outside 0 to 1 is clamped first. The bare cubic 1 - (1 - x)^3 would give -7 here and 9
  // for an input of 3.
  EXPECT_DOUBLE_EQ(sl::easeOutCubic(-1), 0);
  EXPECT_DOUBLE_EQ(sl::easeOutCubic(3), 1);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
