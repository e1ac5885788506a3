// Every JSON example of the film guide (docs/films.md) reads without an error
// where the guide says it goes. The words after "json" on a block's fence say
// how it is pasted; without them a block that begins with "{" is a whole film
// and one that begins with a key is a set of top-level members:
//   layer  one or more layer objects, put among the film's layers
//   part   one part of a drawing, drawn by a layer of its own
//   wrong  a mistake the guide shows on purpose: it must give an error, and
//          the prose after it quotes that error's message
// A film's members replace those of guide/base.json (layers by their id), a
// film that says what the examples name without defining: their words, the
// layers their actions and leaders point at, the model's links; the files the
// examples name are written beside it. A whole film is read alone, in a
// folder of its own, and checks clean or the text after it quotes each
// warning it keeps. A figure an example stands by its feet stays on its
// ground when it walks.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "film/document/film_reader.h"
#include "film/document/json.h"
#include "film/document/world.h"
#include "film/frames/position_expr.h"
#include "film_pictures.h"
#include "guide_blocks.h"
#include "json_text.h"
#include "sound/sound_test_files.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

namespace fs = std::filesystem;

using filmtest::parsed;

// An array whose elements are objects with an "id": merged element by element.
bool idList(const sl::Json& value) {
  return value.isArray() && !value.items.empty() &&
         std::all_of(value.items.begin(), value.items.end(), [](const sl::Json& e) { return e.find("id"); });
}

void upsertById(sl::Json& list, const sl::Json& items) {
  for (const sl::Json& item : items.items) {
    const std::string id = sl::jsonString(item, "id", "");
    const auto same = std::find_if(list.items.begin(), list.items.end(),
                                   [&](const sl::Json& e) { return sl::jsonString(e, "id", "") == id; });
    if (same != list.items.end())
      *same = item;
    else
      list.items.push_back(item);
  }
}

// Objects merge member by member, lists of things with ids by id; anything
// else the example gives replaces the base's.
void pasteInto(sl::Json& base, const sl::Json& members) {
  for (const auto& [key, value] : members.members) {
    sl::Json* old = base.find(key);
    if (old && old->isObject() && value.isObject())
      pasteInto(*old, value);
    else if (old && idList(*old) && idList(value))
      upsertById(*old, value);
    else
      base.set(key, value);
  }
}

// The folder the films are read in: the base film's files beside them.
struct GuideFolder {
  filmtest::ScratchFolder dir;
  sl::Json base;

  GuideFolder() {
    std::string error;
    EXPECT_TRUE(sl::readJsonFile(std::string(VELLORA_FILM_TEST_DATA) + "/guide/base.json", base, error)) << error;
    std::ofstream(dir / "voice.wav", std::ios::binary) << soundtest::sineWav(0.5, 0.3, 220);
    std::ofstream(dir / "door.wav", std::ios::binary) << soundtest::sineWav(0.3, 0.3, 440);
    sl::Json words = sl::Json::object();
    words.set("script", sl::Json("The kettle boils the water."));
    words.set("words", *base.find("meta")->find("words"));
    std::ofstream(dir / "voice.words.json") << sl::jsonText(words);
    std::ofstream(dir / "script.txt") << "The kettle boils the water.\n";
    filmtest::writeJpeg(dir / "harbour.jpg", 64, 40);
    fs::create_directories(dir / "waves");
    for (const char* frame : {"waves/0001.png", "waves/0002.png"})
      filmtest::writePng(dir / frame, 32, 16, filmtest::opaqueGrey);
  }

  std::shared_ptr<sl::World> read(const sl::Json& film) const { return sl::buildWorld(film, dir / "world.json", ""); }
};

// The film a block makes, or a null value when the guide doesn't say how it
// is pasted.
sl::Json filmOf(const guidetest::GuideBlock& block, const sl::Json& base) {
  const std::size_t first = block.text.find_first_not_of(" \t\n");
  if (first == std::string::npos) return {};
  const char opening = block.text[first];
  sl::Json film = base;
  if (block.has("layer")) {
    sl::Json layers = sl::Json::object();
    layers.set("layers", parsed("[" + block.text + "]"));
    pasteInto(film, layers);
  } else if (block.has("part")) {
    sl::Json drawing = parsed(R"({"box": [-200, -200, 400, 400], "parts": [)" + block.text + "]}");
    sl::Json members = parsed(R"({"drawings": {}, "layers": [{"id": "guide-part", "draw": "guide-part",
                                  "at": [960, 540], "size": 400}]})");
    members.find("drawings")->set("guide-part", drawing);
    pasteInto(film, members);
  } else if (opening == '{') {
    film = parsed(block.text);
    if (!film.find("format")) return {};
  } else if (opening == '"') {
    pasteInto(film, parsed("{" + block.text + "}"));
  } else {
    return {};
  }
  return film;
}

// A figure the examples stand by its "feet" stays on its ground when they
// walk it, and a walk given by the feet ends with the feet there: the
// walkers' feet at the film's start and end. A stock figure's feet port
// stands a few hundredths of its size above its box's bottom, where "feet"
// puts the box.
void expectWalkersStayOnTheirGround(const sl::World& film) {
  for (const sl::Action& a : film.actions) {
    const auto layer = film.layerIndex.find(a.target);
    if (a.verb != "walk" || !a.hasPoint || layer == film.layerIndex.end()) continue;
    const sl::Layer& walker = film.layers[std::size_t(layer->second)];
    if (!walker.feetGiven) continue;
    SCOPED_TRACE("the walk of \"" + a.target + "\"");
    const double near = 0.06 * walker.size;
    sl::V2 first, last;
    ASSERT_TRUE(sl::evalPositionExpr(film, a.target + ".feet", 0, first));
    ASSERT_TRUE(sl::evalPositionExpr(film, a.target + ".feet", film.duration, last));
    EXPECT_NEAR(last.y, first.y, near) << "the walk ends off the ground it started on";
    if (a.feet) {
      EXPECT_NEAR(last.x, a.pointX, near);
    }
  }
}

TEST(GuideSnippets, EveryExampleReadsWhereTheGuideSaysItGoes) {
  const std::string guide = guidetest::readGuideFile(VELLORA_FILMS_GUIDE);
  const std::vector<guidetest::GuideBlock> blocks = guidetest::jsonBlocks(guide);
  ASSERT_GT(blocks.size(), 20u) << VELLORA_FILMS_GUIDE;
  GuideFolder folder;
  ASSERT_TRUE(folder.read(folder.base)->errors.empty()) << "guide/base.json must read cleanly";
  for (const guidetest::GuideBlock& block : blocks) {
    SCOPED_TRACE("docs/films.md line " + std::to_string(block.line));
    const sl::Json film = filmOf(block, folder.base);
    if (!film.isObject()) {
      ADD_FAILURE() << "say after \"```json\" how this block is pasted (layer, part)\n" << block.text;
      continue;
    }
    // A whole film is pasted alone, into a folder of its own.
    const std::size_t first = block.text.find_first_not_of(" \t\n");
    const bool whole = block.text[first] == '{' && block.words.empty();
    filmtest::ScratchFolder alone;
    const auto world = whole ? sl::buildWorld(film, alone / "world.json", "") : folder.read(film);
    if (block.has("wrong")) {
      EXPECT_TRUE(guidetest::quotesOneOf(block, world->errors))
          << "the text after the block quotes none of its errors:\n" << guidetest::listed(world->errors);
      continue;
    }
    EXPECT_TRUE(world->errors.empty()) << guidetest::listed(world->errors);
    if (world->errors.empty()) expectWalkersStayOnTheirGround(*world);
    // A whole film checks clean, or the text after it quotes each warning
    // it keeps (and says why it stays).
    std::vector<std::string> warnings = world->warnings;
    if (whole)
      std::erase_if(warnings, [&](const std::string& w) { return guidetest::quotesOneOf(block, {w}); });
    EXPECT_TRUE(warnings.empty()) << guidetest::listed(warnings);
  }
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
