// The reader's checks of references: time keys, voice words, layer names,
// link ends and leaders with ports, and the sign test of labels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "film/document/reader_checks.h"
#include "film/document/words.h"
#include "film/document/world.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using Lines = std::vector<std::string>;

// A text that doesn't parse is reported with the parser's message, but EXPECT_TRUE lets the case
// run on, so the caller then works with whatever parseJson left in j.
sl::Json json(const std::string& text) {
  sl::Json j;
  std::string error;
  EXPECT_TRUE(sl::parseJson(text, j, error)) << error;
  return j;
}

// The index is taken before push_back, while size() is still the position the new layer will get:
// the first layer gets 0. An id used twice would leave both layers in the list and the name
// pointing at the later one.
void addLayer(sl::World& film, const std::string& id, const std::string& draw = "") {
  sl::Layer l;
  l.id = id;
  l.draw = draw;
  film.layerIndex[id] = int(film.layers.size());
  film.layers.push_back(l);
}

TEST(FilmReaderChecks, WordTimes) {
  // A false return has two meanings, told apart by the list. "until" is missing but not required,
  // so nothing is written; "at" is missing and required, so a line is. A key that is there with an
  // unusable value gets its line even when it isn't required, as the null "stop" shows.
  const sl::Json entry = json(R"({"on": {"say": 1}, "start": 3, "stop": null})");
  Lines list;
  sl::TimeRef t;
  EXPECT_FALSE(sl::readWordTime(entry, "until", t, "sounds[0]", list, false));
  EXPECT_FALSE(sl::readWordTime(entry, "at", t, "shots[2]", list, true));
  EXPECT_FALSE(sl::readWordTime(entry, "on", t, "actions[1] (appear cup)", list, true));
  EXPECT_FALSE(sl::readWordTime(entry, "stop", t, "flows[0]", list, false));
  EXPECT_TRUE(sl::readWordTime(entry, "start", t, "flows[0]", list, false));
  // A bare number is a word index and not a time: 3 means the word at index 3.
  EXPECT_EQ(t.kind, sl::TimeRef::WordIndex);
  EXPECT_EQ(list, (Lines{R"(shots[2]: needs "at" (a word index, {"say": "word"} or {"s": seconds}))",
                         R"(actions[1] (appear cup): "on" must be a word index, {"say": "word", "nth": 1} or {"s": seconds})",
                         R"(flows[0]: "stop" must be a word index, {"say": "word", "nth": 1} or {"s": seconds})"}));
}

TEST(FilmReaderChecks, VoiceWords) {
  sl::World film;
  for (int i = 0; i < 12; ++i) {
    // Words 3 and 7 differ in case and comma but count as the same spoken word, so "tide" is said
    // twice: nth 2 is found and nth 3 gives the error below.
    const std::string w = i == 3 ? "Tide," : i == 7 ? "tide" : "w" + std::to_string(i);
    film.words.push_back({w, sl::nameKey(w), double(i), double(i) + 0.5});
  }
  // The film is captured by reference, so the later changes to its words and wordsPath reach this
  // check. The error list is new on every call, so no message carries over.
  const auto check = [&](const std::string& moment) {
    Lines errors;
    sl::TimeRef t;
    EXPECT_TRUE(sl::parseTimeRef(json(moment), t));
    sl::checkVoiceWords(int(film.words.size()), film, errors, t, "shots[0]");
    return errors;
  };
  EXPECT_EQ(check("12"), Lines{"shots[0]: word 12 doesn't exist (the voice has 12 words: 0..11)"});
  EXPECT_EQ(check("-1"), Lines{"shots[0]: word -1 doesn't exist (the voice has 12 words: 0..11)"});
  EXPECT_EQ(check("11"), Lines{});
  EXPECT_EQ(check(R"({"say": "tide", "nth": 2})"), Lines{});
  EXPECT_EQ(check(R"({"say": "Tide", "nth": 3})"), Lines{R"(shots[0]: the voice says "Tide" 2 time(s), not 3)"});
  // A time in seconds isn't held against the words: 400 passes although the last word ends at
  // 11.5.
  EXPECT_EQ(check(R"({"s": 400})"), Lines{});

  // No words: index 0 passes, any other fails; with a words file nothing is tested.
  film.words.clear();
  EXPECT_EQ(check("0"), Lines{});
  EXPECT_EQ(check("1"), Lines{"shots[0]: word 1 doesn't exist (the voice has 0 words: 0..-1)"});
  film.wordsPath = "voice.words.json";
  EXPECT_EQ(check("5"), Lines{});
  EXPECT_EQ(check(R"({"say": "x"})"), Lines{});
}

TEST(FilmReaderChecks, LayerNamesAndPorts) {
  sl::World film;
  sl::Drawing pump;
  pump.ports = {{"out", {1, 0}}, {"in", {0, 0}}};
  film.drawings["pump"] = pump;
  film.drawings["blank"] = sl::Drawing();
  addLayer(film, "p", "pump");
  addLayer(film, "b", "blank");
  addLayer(film, "t");
  Lines errors;
  EXPECT_TRUE(sl::checkLayerName(film, errors, "setups.night", "p"));
  EXPECT_FALSE(sl::checkLayerName(film, errors, "setups.night", "moon"));
  // The first five pass: a stage point, a bare layer, a known port, a part path, and a port on
  // "t", which has no drawing to look it up in. The other five give one message each, in this
  // order. "p." differs from "p": the dot asks for a port, and its name is empty.
  for (const char* ref : {"@120,40.5", "p", "p.in", "p/arm", "t.anything", "q.x", "", "p.", "p.top", "b.top"})
    sl::resolvePort(film, errors, ref, "links[0] from");
  EXPECT_EQ(errors, (Lines{R"(setups.night: no layer "moon")", R"(links[0] from: no layer "q")",
                           R"(links[0] from: no layer "")",
                           R"(links[0] from: drawing "pump" (layer "p") has no port "" (ports: in, out))",
                           R"(links[0] from: drawing "pump" (layer "p") has no port "top" (ports: in, out))",
                           R"(links[0] from: drawing "blank" (layer "b") has no port "top" (it has no ports))"}));
}

TEST(FilmReaderChecks, EndpointText) {
  const sl::Json link = json(R"({"from": [120, 40.5], "to": "pump.in", "via": [1], "at": 3, "odd": ["a", 1]})");
  EXPECT_EQ(sl::endpointText(link, "from"), "@120,40.5");
  EXPECT_EQ(sl::endpointText(link, "to"), "pump.in");
  // A list gives a point when it holds two numbers. One number, a mixed pair, a bare number and a
  // missing key all give the empty text.
  EXPECT_EQ(sl::endpointText(link, "via"), "");
  EXPECT_EQ(sl::endpointText(link, "at"), "");
  EXPECT_EQ(sl::endpointText(link, "odd"), "");
  EXPECT_EQ(sl::endpointText(link, "none"), "");
}

TEST(FilmReaderChecks, SignsNamePlaces) {
  sl::World film;
  film.filmKind = "diagram";
  film.modelParts = {"valve"};
  sl::Drawing rigged;
  rigged.rig = "person";
  film.drawings["walker"] = rigged;
  film.drawings["hill"] = sl::Drawing();
  addLayer(film, "guide", "walker");
  addLayer(film, "mound", "hill");
  addLayer(film, "owl", "hill");
  // Index 2 is "owl", the third layer added. It shares its drawing with "mound", so the character
  // flag alone makes their answers differ.
  film.layers[2].character = true;
  struct Row {
    const char* kind;
    const char* leader;
    bool place;
  } const rows[] = {{"place", "valve", true}, {"thing", "guide", true}, {"part", "", false},
                    {"", "", true},           {"", "mound.top", false}, {"", "a/b", false},
                    {"", "valve", false},     {"", "guide", false},     {"", "owl", false},
                    {"", "mound", true},      {"", "nowhere", true}};
  // A kind that is set decides first: "place" wins over the model part "valve", "thing" over the
  // rigged "guide". With an empty kind the leader decides. A port, a part path, a model part, a
  // rigged drawing or a character is no place; a plain drawing, an unknown name or no leader is.
  for (const Row& r : rows) {
    sl::Layer label;
    label.kind = r.kind;
    label.leader = r.leader;
    EXPECT_EQ(sl::namesPlace(label, film), r.place) << r.kind << " / " << r.leader;
  }
  // In a story film a model part's name is a place again.
  film.filmKind = "story";
  sl::Layer label;
  label.leader = "valve";
  EXPECT_TRUE(sl::namesPlace(label, film));
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
