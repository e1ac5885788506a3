// The pen's sound events of a hand-drawn film: one per draw step, with what
// is drawn and the stroke's length in film units.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "film/document/draw_plans.h"
#include "film/document/film_reader.h"
#include "film/document/film_sounds.h"
#include "film/frames/drawing_sound_events.h"
#include "film/frames/sound_clock.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

// Builds one whiteboard film from JSON and checks that its sound events run in step with the
// world's draw plan, entry for entry. The reader helper parses the text, builds the world and
// reports parse or build errors as failures without stopping the test. The film mixes a stroked
// drawing, written text, an arrow link and an erase, so each way of naming and measuring an event
// is met. The same events must then reach the film's sound once its layer clocks are attached.
std::shared_ptr<sl::World> read(const std::string& text) {
  sl::Json json;
  std::string error;
  EXPECT_TRUE(sl::parseJson(text, json, error)) << error << "\n" << text;
  auto w = sl::buildWorld(json, "/no/such/folder/film.json", "");
  EXPECT_TRUE(w->errors.empty()) << (w->errors.empty() ? "" : w->errors[0]);
  return w;
}

TEST(DrawingSoundEvents, OnePerStepWithNamesAndLengths) {
  const auto w = read(R"({"format": "storyloom/1", "meta": {"duration": 20}, "kit": "whiteboard",
    "drawings": {"lines": {"box": [0, 0, 100, 100], "parts": [
      {"name": "ab", "d": "M 0 0 L 50 0 M 0 50 L 50 50", "fill": "none"}]}},
    "layers": [{"id": "lines", "draw": "lines", "at": [400, 400], "size": 400},
               {"id": "word", "text": "hi", "at": [900, 200], "size": 34},
               {"id": "box", "draw": "crate", "at": [1400, 400], "size": 400}],
    "model": {"links": [{"id": "wire", "from": "@100,900", "to": "@500,900", "kind": "arrow"}]},
    "actions": [{"on": {"s": 0}, "do": "appear", "target": "lines", "how": "draw", "for": 2},
                {"on": {"s": 3}, "do": "appear", "target": "word", "how": "write"},
                {"on": {"s": 5}, "do": "appear", "target": "wire"},
                {"on": {"s": 7}, "do": "erase", "target": "box"}]})");
  const auto events = sl::drawingSoundEvents(*w);
  ASSERT_TRUE(w->drawPlans);
  // The loop below reads both lists by the same index, so a size mismatch has to end the test
  // here.
  ASSERT_EQ(events.size(), w->drawPlans->steps.size());
  int letters = 0, strokes = 0, links = 0, erases = 0;
  for (std::size_t i = 0; i < events.size(); ++i) {
    const sl::DrawSoundEvent& e = events[i];
    const sl::DrawStep& s = w->drawPlans->steps[i];
    EXPECT_EQ(e.start, s.start);
    EXPECT_EQ(e.end, s.end);
    EXPECT_EQ(e.kind, s.kind);
    EXPECT_EQ(e.layer, s.layer);
    // Links are told apart by their index before the kind is looked at.
    if (s.link >= 0) {
      ++links;
      EXPECT_EQ(e.name, "wire");
      EXPECT_GE(e.length, 400);  // the route's length, never less than the straight line
      EXPECT_LT(e.length, 440);
    } else if (s.kind == 5) {
      ++letters;
      EXPECT_EQ(e.name, "word");
      // The expected length is 2.2 times the text size: 34 * 2.2 = 74.8 for each letter.
      EXPECT_NEAR(e.length, 74.8, 1e-9);
    } else if (s.kind == 7) {
      ++erases;
      EXPECT_EQ(e.name, "box (erase)");
      // Three times the layer's size: 3 * 400 = 1200.
      EXPECT_NEAR(e.length, 1200, 1e-9);
    } else {
      ++strokes;
      EXPECT_EQ(e.name, "lines");
      EXPECT_NEAR(e.length, 200, 1e-6);  // 50 drawing units of a 100-wide box at size 400
    }
  }
  // The totals prove that each branch above ran: "hi" gives two letters, and the path's two M...L
  // pieces give two strokes.
  EXPECT_EQ(letters, 2);
  EXPECT_EQ(strokes, 2);
  EXPECT_EQ(links, 1);
  EXPECT_EQ(erases, 1);

  // The sound gets them with the layer clocks.
  sl::FilmSound sound = sl::filmSound(*w);
  // The sound starts without draw events; attaching the clocks fills them in.
  EXPECT_TRUE(sound.drawEvents.empty());
  sl::attachLayerClocks(sound, w);
  EXPECT_EQ(sound.drawEvents.size(), events.size());

  // No plans, no events.
  sl::World plain;
  EXPECT_TRUE(sl::drawingSoundEvents(plain).empty());
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
