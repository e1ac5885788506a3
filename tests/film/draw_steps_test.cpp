// Draw steps of a hand-drawn film: plan strokes of drawings drawn on, written
// characters, links drawn on, scribbled recolours and erases, their order,
// and the plans the reader builds before the film is shared.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "film/document/draw_plans.h"
#include "film/document/film_reader.h"
#include "film/frames/draw_steps.h"
#include "film/frames/layer_state.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

// A parse error is reported together with the text but doesn't stop the test, so buildWorld then
// runs on whatever the parser left in json.
std::shared_ptr<sl::World> read(const std::string& text) {
  sl::Json json;
  std::string error;
  EXPECT_TRUE(sl::parseJson(text, json, error)) << error << "\n" << text;
  return sl::buildWorld(json, "/no/such/folder/film.json", "");
}

// Two lines of equal length, drawn in the halves of the plan by their
// explicit window; a rigged figure; a word; a box and a plain link.
std::string film(const std::string& actions, const std::string& kit = "whiteboard") {
  return R"({"format": "storyloom/1", "meta": {"duration": 20}, "kit": ")" + kit + R"(",
    "drawings": {
      "lines": {"box": [0, 0, 100, 100], "parts": [
        {"name": "ab", "d": "M 0 0 L 50 0 M 0 50 L 50 50", "fill": "none", "drawOn": {"start": 0, "length": 1}}]},
      "kid": {"box": [-50, -200, 100, 200], "rig": "person", "parts": [{"name": "body", "rect": [-20, -150, 40, 150]}]},
      "box": {"box": [0, 0, 100, 100], "parts": [{"name": "lamp", "lantern": [50, 50, 40, 6, 80]}]}
    },
    "layers": [{"id": "lines", "draw": "lines", "at": [400, 400], "size": 100},
               {"id": "kid", "draw": "kid", "at": [800, 700], "size": 200},
               {"id": "word", "text": "ab cd", "at": [900, 200]},
               {"id": "one", "text": "x", "at": [900, 300]},
               {"id": "box", "draw": "box", "at": [1400, 400]},
               {"id": "hidden", "draw": "lines", "at": [400, 800], "hidden": true}],
    "model": {"links": [{"id": "wire", "from": "lines", "to": "box", "kind": "wire"},
                        {"id": "jump", "from": "lines", "to": "box", "kind": "air"}]},
    "actions": [)" + actions + "]}";
}

// A film without plans and one whose plans hold no steps both give an empty vector, so a test that
// must tell them apart looks at drawPlans itself. Any film error fails the test with the first
// message.
std::vector<sl::DrawStep> stepsOf(const sl::World& w) {
  EXPECT_TRUE(w.errors.empty()) << (w.errors.empty() ? "" : w.errors[0]);
  return w.drawPlans ? w.drawPlans->steps : std::vector<sl::DrawStep>{};
}

// The two lines are equally long and share the 2 seconds evenly, so from t = 3 the first takes 3
// to 4 and the second 4 to 5.
TEST(DrawSteps, PlanStrokesOfADrawingDrawnOn) {
  const auto given = read(film(R"({"on": {"s": 3}, "do": "appear", "target": "lines", "how": "draw", "for": 2})"));
  const auto steps = stepsOf(*given);
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_DOUBLE_EQ(steps[0].start, 3);
  EXPECT_DOUBLE_EQ(steps[0].end, 4);
  EXPECT_DOUBLE_EQ(steps[1].start, 4);
  EXPECT_DOUBLE_EQ(steps[1].end, 5);
  for (int k = 0; k < 2; ++k) {
    EXPECT_EQ(steps[std::size_t(k)].layer, 0);
    // The drawing has a single part, "ab", yet the steps are numbered 0 and 1: the number counts
    // strokes of the plan, not parts of the drawing.
    EXPECT_EQ(steps[std::size_t(k)].part, k);
    EXPECT_EQ(steps[std::size_t(k)].link, -1);
    EXPECT_EQ(steps[std::size_t(k)].index, -1);
    EXPECT_DOUBLE_EQ(steps[std::size_t(k)].weight, 1.0);
  }
  EXPECT_EQ(steps[0].kind, given->drawPlans->layers[0]->strokes[0].kind);

  // Without "for" the plan's own duration; the kit's default style is "draw".
  const auto natural = read(film(R"({"on": {"s": 3}, "do": "appear", "target": "lines"})"));
  // The expected time is read from the plan instead of written out, so the check doesn't depend on
  // how that duration is worked out.
  const double duration = sl::planOf(*natural, 0)->duration;
  EXPECT_DOUBLE_EQ(sl::drawPlanTotal(*natural, 0), duration);
  const auto naturalSteps = stepsOf(*natural);
  ASSERT_EQ(naturalSteps.size(), 2u);
  EXPECT_DOUBLE_EQ(naturalSteps[1].end, 3 + duration);
  // ...and so long the layer takes to appear.
  const sl::LayerState state = sl::layerStateAt(*natural, natural->layers[0], 3 + duration / 2, nullptr);
  // Halfway through the plan's duration the layer has half appeared, which ties the layer's own
  // timing to that of the steps.
  EXPECT_NEAR(state.appear, 0.5, 1e-9);

  // Other styles, hidden layers and plain drawings add nothing.
  const auto none = read(film(R"({"on": {"s": 1}, "do": "appear", "target": "lines", "how": "fade"},
                                 {"on": {"s": 1}, "do": "appear", "target": "hidden", "how": "draw"},
                                 {"on": {"s": 1}, "do": "appear", "target": "box", "how": "draw"})"));
  // Each action drops out for its own reason: the first fades, the second aims at a hidden layer,
  // and the third at a box whose lantern gives no strokes to draw.
  EXPECT_TRUE(stepsOf(*none).empty());
}

// With no plan to take strokes from, each appear becomes a single step over the whole time, with
// part -1. The first runs from 2 to 3.4, the second takes its "for" and runs from 6 to 9.
TEST(DrawSteps, RiggedDrawingsAreDrawnWhole) {
  const auto w = read(film(R"({"on": {"s": 2}, "do": "appear", "target": "kid", "how": "draw"},
                              {"on": {"s": 6}, "do": "appear", "target": "kid", "how": "draw", "for": 3})"));
  EXPECT_EQ(sl::planOf(*w, 1), nullptr);
  const auto steps = stepsOf(*w);
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_EQ(steps[0].kind, 9);
  EXPECT_EQ(steps[0].layer, 1);
  EXPECT_EQ(steps[0].part, -1);
  EXPECT_DOUBLE_EQ(steps[0].end, 2 + 1.4) << "twice the kit's 0.7 s";
  EXPECT_DOUBLE_EQ(steps[1].end, 9);
}

TEST(DrawSteps, WrittenCharacters) {
  const auto w = read(film(R"({"on": {"s": 1}, "do": "appear", "target": "word", "how": "write", "for": 1.0},
                              {"on": {"s": 5}, "do": "appear", "target": "one", "how": "write", "for": 2})"));
  const auto steps = stepsOf(*w);
  std::vector<int> indices;
  for (const sl::DrawStep& s : steps) {
    if (s.layer != 2) continue;
    EXPECT_EQ(s.kind, 5);
    // The space counts here and keeps its index and its slot, which leaves a pause between the
    // words.
    EXPECT_EQ(s.count, 5);
    indices.push_back(s.index);
    if (s.index == 3) {
      EXPECT_NEAR(s.start, 1.6, 1e-12);
      EXPECT_NEAR(s.end, 1.784, 1e-12);
    }
  }
  EXPECT_EQ(indices, (std::vector<int>{0, 1, 3, 4})) << "the space gets no step";
  ASSERT_FALSE(steps.empty());
  // Steps are ordered by start time, so the single letter at t = 5 follows the whole word.
  EXPECT_EQ(steps.back().layer, 3);
  EXPECT_DOUBLE_EQ(steps.back().start, 5);
  EXPECT_NEAR(steps.back().end, 5 + 0.92 * 2, 1e-12) << "one letter: d = 1";

  // Characters, not bytes; without "for" the layer's writing time.
  auto letters = read(film(R"({"on": {"s": 0}, "do": "appear", "target": "word", "how": "write"})"));
  const sl::Layer& word = letters->layers[2];
  const double t = sl::textWriteDuration(*letters, word);
  const auto written = stepsOf(*letters);
  ASSERT_EQ(written.size(), 4u);
  // The last character has index 4, so it ends after 4 + 0.92 slots of t / 5.
  EXPECT_NEAR(written.back().end, 4.92 * t / 5, 1e-12);
  std::string text = film(R"({"on": {"s": 0}, "do": "appear", "target": "word", "how": "write", "for": 1})");
  // The replacement is five bytes long, just like "ab cd", but holds three characters, so counting
  // bytes would give 5 again instead of 3. If the text weren't found, replace would throw.
  text.replace(text.find("ab cd"), 5, "\xc3\xa9t\xc3\xa9");
  const auto accents = read(text);
  const auto accented = stepsOf(*accents);
  ASSERT_EQ(accented.size(), 3u);
  EXPECT_EQ(accented[0].count, 3);
  EXPECT_NEAR(accented[2].start, 2.0 / 3, 1e-12);
}

// Eight actions give five steps. The link of kind "air", the faded wire and the recolour without a
// "how" add nothing, while "scribble" and "draw" both give kind 8.
TEST(DrawSteps, LinksRecoloursAndErases) {
  const auto w = read(film(R"({"on": {"s": 1}, "do": "appear", "target": "wire"},
                              {"on": {"s": 1}, "do": "appear", "target": "jump"},
                              {"on": {"s": 2}, "do": "appear", "target": "wire", "how": "fade"},
                              {"on": {"s": 3}, "do": "appear", "target": "wire", "for": 0.5},
                              {"on": {"s": 4}, "do": "recolor", "target": "lines/ab", "to": "accent", "how": "scribble"},
                              {"on": {"s": 5}, "do": "recolor", "target": "lines", "to": "accent", "how": "draw", "for": 2},
                              {"on": {"s": 6}, "do": "recolor", "target": "lines", "to": "accent"},
                              {"on": {"s": 7}, "do": "erase", "target": "lines/ab"})"));
  const auto steps = stepsOf(*w);
  // Rows follow start time. Those without "for" show the default lengths: 1.4 s for a link, 0.5 s
  // for a recolour and 0.9 s for an erase. A link step has layer -1, the others have link -1, and
  // a target such as "lines/ab" is reported under its layer.
  struct Want {
    int kind;
    double start, end;
    int layer, link;
    double weight;
  } want[] = {{6, 1, 2.4, -1, 0, 1},  {6, 3, 3.5, -1, 0, 1},  {8, 4, 4.5, 0, -1, 0.8},
              {8, 5, 7, 0, -1, 0.8},  {7, 7, 7.9, 0, -1, 1}};
  // Fatal, because the loop indexes the fixed table by the number of steps.
  ASSERT_EQ(steps.size(), std::size(want));
  for (std::size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(steps[i].kind, want[i].kind);
    EXPECT_NEAR(steps[i].start, want[i].start, 1e-12);
    EXPECT_NEAR(steps[i].end, want[i].end, 1e-12);
    EXPECT_EQ(steps[i].layer, want[i].layer);
    EXPECT_EQ(steps[i].link, want[i].link);
    EXPECT_DOUBLE_EQ(steps[i].weight, want[i].weight);
  }
}

TEST(DrawSteps, StepsStartingTogetherKeepTheirOrder) {
  // An erase, a drawing and a written word all at t = 2: appears first (in
  // film order), then recolours, then erases.
  const auto w = read(film(R"({"on": {"s": 2}, "do": "erase", "target": "box"},
                              {"on": {"s": 2}, "do": "appear", "target": "word", "how": "write", "for": 1},
                              {"on": {"s": 2}, "do": "appear", "target": "lines", "for": 1},
                              {"on": {"s": 1}, "do": "recolor", "target": "box", "to": "accent", "how": "scribble"})"));
  std::vector<int> kinds;
  // The filter drops the word's later letters, from 2.2 on, and the second line, from 2.5, leaving
  // the first step of each action.
  for (const sl::DrawStep& s : stepsOf(*w))
    if (s.start <= 2) kinds.push_back(s.kind);
  ASSERT_GE(kinds.size(), 4u);
  // Last in the film but first in time: the start decides before the kind of action does.
  EXPECT_EQ(kinds.front(), 8);
  // The word comes before the drawing though its layer number is higher, 2 against 0, so ties
  // between appears follow the order of the actions, not of the layers.
  EXPECT_EQ(kinds[1], 5);
  EXPECT_EQ(kinds[2], 1) << "the drawing's first stroke";
  // The erase is the first action in the film and still comes last of those at t = 2.
  EXPECT_EQ(kinds.back(), 7);
}

TEST(DrawSteps, TheReaderBuildsPlansOnlyForADrawingLookWithoutErrors) {
  const std::string appear = R"({"on": {"s": 0}, "do": "appear", "target": "lines", "how": "draw"})";
  EXPECT_TRUE(read(film(appear))->drawPlans);
  EXPECT_FALSE(read(film(appear, "toon"))->drawPlans) << "no drawing look";
  // The second action waits for a word the film doesn't have, which is an error. The result is
  // checked directly because stepsOf would fail on any error.
  const auto broken = read(film(appear + R"(, {"on": {"word": 9}, "do": "appear", "target": "box"})"));
  EXPECT_FALSE(broken->errors.empty());
  EXPECT_FALSE(broken->drawPlans);

  sl::World bare;
  EXPECT_EQ(sl::planOf(bare, 0), nullptr);
  // A negative total stands for "no plan", so callers must test the sign before using it as a
  // duration.
  EXPECT_LT(sl::drawPlanTotal(bare, 0), 0);
  const auto w = read(film(appear));
  EXPECT_NE(sl::planOf(*w, 0), nullptr);
  EXPECT_EQ(sl::planOf(*w, 4), nullptr) << "a drawing without parts";
  // Indices outside the layers, below or above, give null instead of reading past the end.
  EXPECT_EQ(sl::planOf(*w, -1), nullptr);
  EXPECT_EQ(sl::planOf(*w, 99), nullptr);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
