// Every JSON example of the scene guide (docs/scenes.md) reads without an
// error, and without a warning of its own, where the guide says it goes. The
// words after "json" on a block's fence say how it is pasted; without them a
// block that begins with "{" is a whole scene and one that begins with a key
// is a set of top-level members:
//   piece       one or more pieces, put among the scene's pieces
//   piece:NAME  keys of the piece NAME
//   stop        one or more stops of the camera
//   stop:NAME   keys of the stop NAME
//   stage       keys of a stage whose surfaces are a floor and a table "desk"
//   wrong       a mistake shown on purpose: it must give an error, and the
//               prose after it quotes that error's message
// The scene's members replace those of base.json (lists of named things by
// name), a scene that holds what the examples name without defining: the
// voiceover's words, the stops, the pieces they point at; the files the
// examples name are written beside it. Warnings the base scene gets by
// itself, and the director's advice on framing, are not the example's.
// A whole scene is read alone, as a user pastes it into a file of its own,
// and gets no warning at all: not the framing lints, not the director's
// advice.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "deduv/asset_root.h"
#include "guide_blocks.h"
#include "platform/picture_codec.h"
#include "scene/director_checks.h"
#include "scene/framing_lints.h"
#include "scene/json.h"
#include "scene/json_text.h"
#include "scene/scene.h"

namespace deduv {
namespace { namespace VELLORA_TEST_FILE {
namespace {

namespace fs = std::filesystem;

JsonValue parsed(const std::string& text) {
  JsonValue value;
  JsonReader reader(text);
  EXPECT_TRUE(reader.readValue(value, 0)) << reader.error() << "\n" << text;
  return value;
}

bool namedList(const JsonValue& value) {
  return value.kind == JsonList && value.items.size() > 0 &&
         std::all_of(value.items.begin(), value.items.end(), [](const JsonValue& e) { return e.find("name"); });
}

std::string nameOf(const JsonValue& value) {
  const JsonValue* name = value.find("name");
  return name && name->kind == JsonText ? name->text : std::string();
}

void upsertByName(JsonValue& list, const JsonValue& items) {
  for (const JsonValue& item : items.items) {
    auto same = std::find_if(list.items.begin(), list.items.end(),
                             [&](const JsonValue& e) { return nameOf(e) == nameOf(item); });
    if (same != list.items.end())
      *same = item;
    else
      list.items.push_back(item);
  }
}

// Objects merge member by member, lists of named things by name; anything
// else the example gives replaces the base's.
void pasteInto(JsonValue& base, const JsonValue& members) {
  for (const auto& [key, value] : members.members) {
    JsonValue* old = nullptr;
    for (auto& m : base.members)
      if (m.first == key) old = &m.second;
    if (old && old->kind == JsonObject && value.kind == JsonObject)
      pasteInto(*old, value);
    else if (old && namedList(*old) && namedList(value))
      upsertByName(*old, value);
    else
      base.set(key, value);
  }
}

JsonValue* named(JsonValue* list, const std::string& name) {
  if (!list) return nullptr;
  for (JsonValue& e : list->items)
    if (nameOf(e) == name) return &e;
  return nullptr;
}

JsonValue* memberOf(JsonValue& object, const std::string& key) {
  for (auto& m : object.members)
    if (m.first == key) return &m.second;
  return nullptr;
}

struct ScratchFolder {
  std::string path;
  ScratchFolder() {
    std::string tmpl = ::testing::TempDir() + "scene_guide_XXXXXX";
    if (::mkdtemp(tmpl.data())) path = tmpl;
  }
  ~ScratchFolder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  std::string operator/(const std::string& name) const { return path + "/" + name; }
};

void writePicture(const std::string& path) {
  fs::create_directories(fs::path(path).parent_path());
  std::vector<unsigned char> rgba(32 * 24 * 4, 200);
  std::string error;
  ASSERT_TRUE(codec::writePngFile(path, rgba.data(), 32, 24, 4, 8, &error)) << error;
}

// The folder the scenes are read in: the base scene's files beside them.
struct GuideFolder {
  ScratchFolder dir;
  std::string baseText;
  JsonValue base;
  std::vector<std::string> baseWarnings;

  GuideFolder() {
    baseText = guidetest::readGuideFile(std::string(VELLORA_SCENE_GUIDE_BASE));
    base = parsed(baseText);
    for (const char* picture : {"van.png", "pictures/bulb.png"}) writePicture(dir / picture);
    std::ofstream(dir / "words.json") << jsonValueText(*base.find("words"));
    baseWarnings = read(base)->warnings;
  }

  std::shared_ptr<World> read(const JsonValue& scene) const {
    return parseWorld(jsonValueText(scene), dir / "world.json");
  }
};

bool wholeScene(const guidetest::GuideBlock& block) {
  const std::size_t first = block.text.find_first_not_of(" \t\n");
  return first != std::string::npos && block.text[first] == '{' && block.words.empty();
}

// The scene a block makes, or a null value when the guide doesn't say how
// it is pasted.
JsonValue sceneOf(const guidetest::GuideBlock& block, const JsonValue& base) {
  const std::size_t first = block.text.find_first_not_of(" \t\n");
  if (first == std::string::npos) return {};
  const char opening = block.text[first];
  JsonValue scene = base;
  const auto into = [&](const std::string& holder) -> JsonValue* {
    for (const std::string& w : block.words)
      if (w.rfind(holder + ":", 0) == 0) {
        JsonValue* camera = memberOf(scene, "camera");
        JsonValue* list = holder == "piece" ? memberOf(scene, "pieces") : camera ? memberOf(*camera, "stops") : nullptr;
        return named(list, w.substr(holder.size() + 1));
      }
    return nullptr;
  };
  if (JsonValue* piece = into("piece")) {
    pasteInto(*piece, parsed("{" + block.text + "}"));
  } else if (JsonValue* stop = into("stop")) {
    pasteInto(*stop, parsed("{" + block.text + "}"));
  } else if (block.has("piece")) {
    pasteInto(scene, parsed(R"({"pieces": [)" + block.text + "]}"));
  } else if (block.has("stop")) {
    pasteInto(scene, parsed(R"({"camera": {"stops": [)" + block.text + "]}}"));
  } else if (block.has("stage")) {
    pasteInto(scene, parsed(R"({"stage": {"surfaces": [{"kind": "floor"},
                                {"kind": "table", "name": "desk", "height": 0.75, "size": [2.4, 1.3]}]}})"));
    pasteInto(*memberOf(scene, "stage"), parsed("{" + block.text + "}"));
  } else if (opening == '{' && block.words.empty()) {
    scene = parsed(block.text);
    if (!scene.find("format")) return {};
  } else if (opening == '"' && block.words.empty()) {
    pasteInto(scene, parsed("{" + block.text + "}"));
  } else {
    return {};
  }
  return scene;
}

// The director's advice on the stage's shots and the framing lints (empty
// frames, cut labels, a model never seen whole) speak of the whole film an
// example is pasted into, not of the example.
std::vector<std::string> adviceOf(const World& world) {
  World framed = world;
  framed.warnings.clear();
  lintFraming(framed);
  std::vector<std::string> advice = framed.warnings;
  for (const std::string& note : runDirectorChecks(world)) advice.push_back("stage: " + note);
  return advice;
}


TEST(SceneGuideSnippets, EveryExampleReadsWhereTheGuideSaysItGoes) {
  setAssetRoot(std::string(VELLORA_RESOURCES) + "/tiles");
  const std::string guide = guidetest::readGuideFile(VELLORA_SCENES_GUIDE);
  const std::vector<guidetest::GuideBlock> blocks = guidetest::jsonBlocks(guide);
  ASSERT_GT(blocks.size(), 20u) << VELLORA_SCENES_GUIDE;
  GuideFolder folder;
  ASSERT_TRUE(folder.read(folder.base)->errors.empty()) << guidetest::listed(folder.read(folder.base)->errors);
  for (const guidetest::GuideBlock& block : blocks) {
    SCOPED_TRACE("docs/scenes.md line " + std::to_string(block.line));
    const JsonValue scene = sceneOf(block, folder.base);
    if (scene.kind != JsonObject) {
      ADD_FAILURE() << "say after \"```json\" how this block is pasted (piece, piece:NAME, stop, stage ...)\n"
                    << block.text;
      continue;
    }
    if (wholeScene(block)) {
      ScratchFolder alone;
      const auto world = parseWorld(block.text, alone / "world.json");
      EXPECT_TRUE(world->errors.empty()) << guidetest::listed(world->errors);
      std::vector<std::string> warnings = world->warnings;
      for (const std::string& note : runDirectorChecks(*world)) warnings.push_back("stage: " + note);
      EXPECT_TRUE(warnings.empty()) << guidetest::listed(warnings);
      continue;
    }
    const auto world = folder.read(scene);
    if (block.has("wrong")) {
      EXPECT_TRUE(guidetest::quotesOneOf(block, world->errors))
          << "the text after the block quotes none of its errors:\n" << guidetest::listed(world->errors);
      continue;
    }
    EXPECT_TRUE(world->errors.empty()) << guidetest::listed(world->errors);
    const std::vector<std::string> advice = adviceOf(*world);
    std::vector<std::string> own;
    for (const std::string& w : world->warnings)
      if (std::find(folder.baseWarnings.begin(), folder.baseWarnings.end(), w) == folder.baseWarnings.end() &&
          std::find(advice.begin(), advice.end(), w) == advice.end())
        own.push_back(w);
    EXPECT_TRUE(own.empty()) << guidetest::listed(own);
  }
}

// The quoted names in the second cell of a key's row ("| `head` | ...") in
// the figure keys' table, in order.
std::vector<std::string> namesInRow(const std::string& guide, const std::string& key) {
  const std::string head = "| `" + key + "` |";
  const std::size_t at = guide.find("\n" + head, guide.find("The figure keys of a piece"));
  if (at == std::string::npos) return {};
  const std::size_t from = at + 1 + head.size();
  const std::string cell = guide.substr(from, guide.find('|', from) - from);
  std::vector<std::string> names;
  for (std::size_t q = cell.find('"'); q != std::string::npos; q = cell.find('"', q)) {
    const std::size_t end = cell.find('"', q + 1);
    if (end == std::string::npos) break;
    names.push_back(cell.substr(q + 1, end - q - 1));
    q = end + 1;
  }
  return names;
}

// The figure keys' rows name what the figure kit has, all of it, and each
// name reads without a word.
TEST(SceneGuideSnippets, TheFigureRowsNameWhatTheKitHas) {
  setAssetRoot(std::string(VELLORA_RESOURCES) + "/tiles");
  const std::string guide = guidetest::readGuideFile(VELLORA_SCENES_GUIDE);
  const JsonValue kit = parsed(guidetest::readGuideFile(std::string(VELLORA_RESOURCES) + "/figures/figures.json"));
  GuideFolder folder;
  const struct {
    const char* key;
    const char* section;
  } rows[] = {{"figure", "bodies"}, {"head", "heads"}, {"face", "faces"},
              {"beard", "beards"},  {"hat", "hats"},   {"prop", "props"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.key);
    const std::vector<std::string> listed = namesInRow(guide, row.key);
    ASSERT_FALSE(listed.empty()) << "no names in the row of `" << row.key << "`";
    const JsonValue* section = kit.find(row.section);
    ASSERT_TRUE(section) << row.section;
    for (const auto& [name, value] : section->members)
      EXPECT_NE(std::find(listed.begin(), listed.end(), name), listed.end()) << "the kit's \"" << name
                                                                             << "\" is not listed";
    for (const std::string& name : listed) {
      JsonValue scene = folder.base;
      JsonValue piece = parsed(R"({"name": "ann", "figure": "adult", "x": 1.1, "y": -0.06, "size": 0.3})");
      piece.set(row.key, parsed("\"" + name + "\""));
      JsonValue pieces;
      pieces.kind = JsonList;
      pieces.items.push_back(piece);
      JsonValue members = parsed("{}");
      members.set("pieces", pieces);
      pasteInto(scene, members);
      const auto world = folder.read(scene);
      EXPECT_TRUE(world->errors.empty()) << name << "\n" << guidetest::listed(world->errors);
      const std::vector<std::string> advice = adviceOf(*world);
      for (const std::string& w : world->warnings)
        EXPECT_TRUE(std::find(folder.baseWarnings.begin(), folder.baseWarnings.end(), w) != folder.baseWarnings.end() ||
                    std::find(advice.begin(), advice.end(), w) != advice.end())
            << name << ": " << w;
    }
  }
}

}  // namespace
}}  // namespace VELLORA_TEST_FILE
}  // namespace deduv
