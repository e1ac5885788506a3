// What a film's texts may hold before they are lettered: each text's
// characters and lines, the outline points of all of them together, with the
// place of each refused text named and the text left empty; and what one
// component layer letters in a frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "component_test_film.h"
#include "film/document/film_reader.h"
#include "film/document/text_budget.h"
#include "film/vector/text_path.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

std::shared_ptr<sl::World> read(const std::string& text) {
  sl::Json json;
  std::string error;
  EXPECT_TRUE(sl::parseJson(text, json, error)) << error;
  return sl::buildWorld(json, "/no/such/folder/film.json", "");
}

std::string film(const std::string& layers, const std::string& rest = "") {
  return R"({"format": "storyloom/1", "meta": {"size": [640, 360], "duration": 2}, "layers": [)" + layers + "]" +
         rest + "}";
}

std::string textLayer(const std::string& id, const std::string& text) {
  return R"({"id": ")" + id + R"(", "text": ")" + text + R"(", "at": [320, 180]})";
}

std::string repeat(const std::string& piece, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += piece;
  return s;
}

std::vector<std::string> textErrors(const sl::World& w) {
  std::vector<std::string> found;
  for (const std::string& e : w.errors)
    if (e.find("the text") != std::string::npos || e.rfind("texts:", 0) == 0) found.push_back(e);
  return found;
}

}  // namespace

TEST(TextBudget, EachTextIsHeldToItsCharactersAndLines) {
  const std::string tooLong = "the text has 10001 characters, more than the 10000 one text may have";
  const std::string tooTall = "the text has 1001 lines, more than the 1000 one text may have";
  // The two dials' texts reach the layer's state by different roads.
  const std::string stations = R"({"id": "c", "component": "loop", "at": [320, 180], "dials": {"stations": [{"text": "a"},
      {"text": ")" + repeat("x", 10001) + R"("}]}})";
  const std::string setTo = R"(, "actions": [{"do": "set", "target": "c", "dial": "stations", "on": {"s": 0},
      "to": [{"text": ")" + repeat("x", 10001) + R"("}]}])";
  const std::string loop = R"({"id": "c", "component": "loop", "at": [320, 180]})";
  const std::string caption = R"({"format": "storyloom/1", "meta": {"size": [640, 360], "words": [
      {"word": "hello", "start": 0, "end": 0.5}, {"word": ")" + repeat("w", 10001) + R"(", "start": 0.5, "end": 1}]},
      "layers": []})";
  struct Case {
    const char* what;
    std::string film;
    std::string error;  // empty: none
  } cases[] = {
      {"a text at the limit", film(textLayer("t", repeat("a", 10000))), ""},
      {"one character more", film(textLayer("t", repeat("a", 10001))), "layer 0 \"t\": " + tooLong},
      // Characters, not bytes: two bytes each.
      {"accented letters", film(textLayer("t", repeat("\u00e9", 10000))), ""},
      {"lines at the limit", film(textLayer("t", repeat("a\\n", 999) + "a")), ""},
      {"one line more", film(textLayer("t", repeat("a\\n", 1000) + "a")), "layer 0 \"t\": " + tooTall},
      {"a label item", film("", R"(, "labels": {"items": [{"id": "n", "text": ")" + repeat("b", 10001) + R"(",
          "at": [1, 1]}]})"), "label 0 \"n\": " + tooLong},
      {"a text action", film(textLayer("t", "short"), R"(, "actions": [{"do": "text", "target": "t",
          "on": {"s": 0}, "text": ")" + repeat("c", 10001) + "\"}]"), "actions[0] (text t): " + tooLong},
      {"a text in a component's dial", film(stations), "layer 0 \"c\" dials.stations[1].text: " + tooLong},
      {"a text a \"set\" gives a dial", film(loop, setTo), "actions[0] (set c) to[0].text: " + tooLong},
      {"a caption of one long word", caption, "caption at 0.5 s: " + tooLong},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto w = read(c.film);
    const std::vector<std::string> errors = textErrors(*w);
    if (c.error.empty()) {
      EXPECT_TRUE(errors.empty()) << errors[0];
      continue;
    }
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], c.error);
    // Whatever held the text holds none now: nothing letters it later.
    for (const sl::Layer& l : w->layers) {
      EXPECT_LE(l.text.size(), 100u) << l.id;
      if (const sl::Json* s = l.dials.find("stations"); s && s->isArray()) {
        for (const sl::Json& station : s->items) EXPECT_LE(sl::jsonString(station, "text", "").size(), 100u);
      }
    }
    for (const sl::Action& a : w->actions) {
      EXPECT_LE(a.text.size(), 100u);
      for (const sl::Json& item : a.toValue.items) EXPECT_LE(sl::jsonString(item, "text", "").size(), 100u);
    }
    for (const sl::Caption& cap : w->captions) EXPECT_LE(cap.text.size(), 100u);
  }
}

// The film's texts come to kMaxFilmTextPoints at most: the first text past it
// is named with the counts, the later ones are counted in one message.
TEST(TextBudget, AllTheTextsOfAFilmShareOneBudget) {
  const std::string text = repeat("W", 10000);
  const std::uint64_t each = sl::textOutlinePoints(text);
  const int fit = int(sl::kMaxFilmTextPoints / each);
  std::string layers;
  for (int i = 0; i < fit + 3; ++i) layers += (i ? "," : "") + textLayer("t" + std::to_string(i), text);
  const auto w = read(film(layers));
  const std::vector<std::string> errors = textErrors(*w);
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0], "layer " + std::to_string(fit) + " \"t" + std::to_string(fit) + "\": the text comes to " +
                           std::to_string(each) + " outline points, and the texts before it to " +
                           std::to_string(each * fit) +
                           ", more than the 4000000 all the texts of a film may have; use shorter texts");
  EXPECT_EQ(errors[1], "texts: 2 more texts are left empty, past the 4000000 outline points all the texts of a film "
                       "may have");
  for (int i = 0; i < fit + 3; ++i) EXPECT_EQ(w->layers[std::size_t(i)].text.empty(), i >= fit) << i;
}

// A dial's text repeated on every bar of a chart: the layer letters up to
// its budget and no further, whatever the number of bars.
TEST(TextBudget, AComponentLayerLettersWithinItsBudget) {
  comptest::Drawn d;
  const std::string unit = repeat("W", 2000);
  std::string values;
  for (int i = 0; i < 500; ++i) values += (i ? "," : "") + std::to_string(i + 1);
  const std::vector<sl::DrawOp>& ops =
      d.draw("chart", comptest::dials("chart", R"({"values": [)" + values + R"(], "unit": ")" + unit + "\"}"), 10);
  // The bars' labels carry the unit (thousands of points); the default
  // category labels are a letter each.
  std::size_t labels = 0;
  for (const sl::DrawOp& op : ops) labels += op.glyph && !op.stroke && op.path->points.size() > 1000;
  // Each label is a number and the unit, counted at the unit's points and a
  // little more: as many as the budget takes, then none.
  const std::uint64_t each = sl::textOutlinePoints(unit);
  EXPECT_GE(labels, sl::kComponentTextPoints / (each + 400));
  EXPECT_LE(labels, sl::kComponentTextPoints / each);
}

}}  // namespace VELLORA_TEST_FILE
