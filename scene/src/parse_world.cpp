// The top level of a scene file, read in a fixed order: later steps and the
// order of the messages depend on it.
#include <cmath>

#include "deduv/tiles.h"
#include "end_steps.h"
#include "figure_steps.h"
#include "scene/camera.h"
#include "scene/depth_scene.h"
#include "scene/fields.h"
#include "scene/framing_lints.h"
#include "scene/json.h"
#include "scene/json_tree.h"
#include "scene/looks.h"
#include "scene/pieces.h"
#include "scene/scene.h"
#include "scene/times.h"
#include "stage_steps.h"

namespace deduv {
namespace {

using LampColour = std::array<double, 3>;

// What the top level hands the pieces reader: every caption starts from it.
const KeyNames kTopKeys{keys::kTop};

void readData(World& w, const JsonValue& root) {
  const JsonValue* data = root.find("data");
  if (!data) return;
  if (data->kind != JsonObject) {
    addError(w, "data", "should be { \"cop\": 3, \"electricity\": 1 } (names and numbers)");
    return;
  }
  for (const auto& [key, value] : data->members) {
    if (key == "note") continue;
    if (value.kind != JsonNumber || !std::isfinite(value.number)) {
      addError(w, "data." + key, value.kind == JsonNumber ? "should be a finite number" : "should be a number");
      continue;
    }
    w.data[key] = value.number;
  }
}

void readLettering(World& w, const JsonValue& root) {
  std::string lettering;
  if (!readText(w, root, "lettering", lettering, "")) return;
  const std::string low = lowerCase(lettering);
  if (low == "heavy") w.lettering = "heavy";
  else if (low == "kit") w.lettering.clear();
  else addError(w, "lettering", "should be \"heavy\" (solid, bold labels) or \"kit\"");
}

struct InkName {
  const char* name;
  const char* colour;
};
const InkName kInks[] = {
    {"fluorescent pink", "#ff48b0"}, {"pink", "#ff48b0"},   {"blue", "#0078bf"},  {"medium blue", "#3255a4"},
    {"yellow", "#ffe800"},           {"teal", "#00838a"},   {"red", "#ff665e"},   {"mint", "#82d8d5"},
    {"bright red", "#f15060"},       {"green", "#00a95c"},  {"orange", "#ff6c2f"}, {"purple", "#765ba7"},
    {"black", "#1a1a1a"},            {"brown", "#925f52"},  {"burgundy", "#914e72"}, {"aqua", "#5ec8e5"},
};

bool inkByName(const std::string& name, LampColour& out) {
  for (const InkName& ink : kInks)
    if (name == ink.name) return parseHexColour(ink.colour, out);
  return false;
}

void readInks(World& w, const JsonValue& print) {
  PrintSettings& p = w.print;
  const JsonValue* inks = print.find("inks");
  if (!inks) {
    inkByName("fluorescent pink", p.inks[0]);
    inkByName("blue", p.inks[1]);
    p.inkCount = 2;
    return;
  }
  if (inks->kind != JsonList || inks->items.empty() || inks->items.size() > 3) {
    addError(w, "print.inks",
             "should be a list of 1 to 3 inks: names (\"fluorescent pink\", \"blue\", \"yellow\", \"teal\", \"red\", "
             "\"green\", \"orange\", \"purple\", \"black\"...) or colours like \"#ff48b0\"");
    return;
  }
  p.inkCount = 0;
  for (std::size_t i = 0; i < inks->items.size(); ++i) {
    const JsonValue& item = inks->items[i];
    LampColour c{};
    bool ok = item.kind == JsonText && inkByName(item.text, c);
    if (!ok) {
      const JsonValue holder(std::vector<std::pair<std::string, JsonValue>>{{"ink", item}});
      ok = readColour(w, holder, "ink", c, "print.inks[" + std::to_string(i) + "]");
    }
    if (ok) p.inks[p.inkCount++] = c;
  }
}

void readPrint(World& w, const JsonValue& root) {
  const JsonValue* print = root.find("print");
  if (!print) return;
  if (print->kind != JsonObject) {
    addError(w, "print", "should be { \"inks\": [\"fluorescent pink\", \"blue\"], \"dots\": 5, \"offset\": 2 }");
    return;
  }
  PrintSettings& p = w.print;
  warnUnknownKeys(w, *print, "print", keys::kPrint);
  p.on = true;
  readBool(w, *print, "on", p.on, "print");
  readInks(w, *print);
  readColour(w, *print, "deduv", p.deduv, "print");
  readNumber(w, *print, "dots", p.dots, "print", 0, 60, " (px across a halftone dot's cell at 1080; 0 = flat ink)");
  readNumber(w, *print, "offset", p.offset, "print", 0, 30, " (px off register at 1080)");
  readNumber(w, *print, "grain", p.grain, "print", 0, 1);
  readNumber(w, *print, "deduvGrain", p.deduvGrain, "print", 0, 1);
  readNumber(w, *print, "amount", p.amount, "print", 0, 1);
  double levels = 0;
  if (readNumber(w, *print, "levels", levels, "print", 0, 16)) p.levels = int32_t(levels);
  bool plates = false;
  readBool(w, *print, "plates", plates, "print");
  if (plates) {
    p.solid = 0.7;
    readNumber(w, *print, "solid", p.solid, "print", 0.3, 1, " (the coverage from which an ink prints solid)");
  }
  if (const JsonValue* angles = print->find("angles")) {
    if (angles->kind != JsonList) {
      addError(w, "print.angles", "should be a list of degrees, one per ink, like [15, 75, 45]");
    } else {
      for (std::size_t i = 0; i < angles->items.size() && i < 3; ++i) {
        const JsonValue& a = angles->items[i];
        if (a.kind == JsonNumber && std::isfinite(a.number)) p.angles[i] = a.number;
      }
    }
  }
}

void readLamp(World& w, const JsonValue& root) {
  const JsonValue* lamp = root.find("lamp");
  if (!lamp) return;
  if (lamp->kind != JsonObject) {
    addError(w, "lamp",
             "should be { \"x\": -0.4, \"y\": 0.5, \"radius\": 0.6, \"strength\": 0.6, \"warmth\": 0.5 }");
    return;
  }
  warnUnknownKeys(w, *lamp, "lamp", keys::kLamp);
  FlatFrame& f = w.frame;
  f.lightStrength = 0.6;
  readNumber(w, *lamp, "x", w.lampX, "lamp", -1000, 1000, " (screens)");
  readNumber(w, *lamp, "y", w.lampY, "lamp", -1000, 1000, " (screens)");
  readNumber(w, *lamp, "radius", f.lightRadius, "lamp", 0.05, 10, " (screen heights: the pool of light)");
  readNumber(w, *lamp, "strength", f.lightStrength, "lamp", 0, 1);
  readNumber(w, *lamp, "warmth", f.lightWarmth, "lamp", 0, 1);
}

void readSmallKeys(World& w, const JsonValue& root, CaptionDefaults& captions) {
  readBool(w, root, "multiplane", w.multiplane, "");
  readLamp(w, root);
  readNumber(w, root, "sheetDepth", w.frame.deduvParallax, "", -10, 0,
             " (0 = as before; below 0 the sheet sits farther back)");
  readBool(w, root, "draft", w.draft, "");
  readNumber(w, root, "fps", w.fps, "", 12, 120, " (frames a second)");
  std::string titleStyle;
  if (readText(w, root, "titleStyle", titleStyle, "")) {
    const std::string low = lowerCase(titleStyle);
    if (low == "letters" || low == "plain") w.letterTitles = low == "letters";
    else addError(w, "titleStyle", "\"" + titleStyle + "\" isn't a title style; use \"plain\" or \"letters\"");
  }
  readCaptionStyle(w, root, "", captions.style, captions.tape, captions.tapeAt, captions.colour);
}

void readFormatAndLook(World& w, const JsonValue& root) {
  const JsonValue* format = root.find("format");
  if (!format) {
    addError(w, "", "the file needs \"format\": \"velloraworld/0\" at the top");
  } else if (readText(w, root, "format", w.format, "") && w.format != "velloraworld/0") {
    addError(w, "format",
             "this file says \"" + printableText(w.format) + "\"; this plugin reads \"velloraworld/0\"");
  }
  std::string look;
  if (readText(w, root, "look", look, "")) {
    const std::string low = lowerCase(look);
    if (low == "deduv" || low == "whiteboard") {
      w.look = low;
    } else {
      addError(w, "look", "\"" + look + "\" isn't a look; use \"deduv\" or \"whiteboard\"");
      w.look = "deduv";
    }
  }
}

// Why the word-timings file named by "words" can't be read.
std::string wordsFileProblem(const std::string& name, const FileReading& read) {
  switch (read.fault) {
    case FileFault::notRegular:
      return "\"" + name + "\" is " + read.what + ", not a regular file (word timings are a JSON file)";
    case FileFault::tooLarge:
      return "\"" + name + "\" is larger than 64 MB, too large for word timings";
    case FileFault::unreadable:
      return "can't read \"" + name + "\" (" + read.what + ")";
    default:
      return "can't open \"" + name + "\" (it should be next to the scene file)";
  }
}

void readVoiceoverAndWords(World& w, const JsonValue& root) {
  if (readText(w, root, "voiceover", w.voiceover, "") && !w.voiceover.empty()) {
    w.voiceoverPath = resolveScenePath(w.folder, w.voiceover);
    if (!fileExists(w.voiceoverPath))
      addWarning(w, "voiceover", "\"" + printableText(w.voiceover) + "\" isn't next to the scene file");
  }
  const JsonValue* words = root.find("words");
  if (!words) return;
  if (words->kind != JsonText) {
    readWordTimes(w, *words, "words");
    return;
  }
  w.wordsPath = resolveScenePath(w.folder, words->text);
  w.files.push_back(w.wordsPath);  // listed before reading: the cache notices it appearing later
  std::string text;
  const FileReading read = readFileChecked(w.wordsPath, text);
  if (read.fault != FileFault::none) {
    addError(w, "words", wordsFileProblem(printableText(words->text), read));
    return;
  }
  // A /proc or /sys file lands here too: its size reads as 0.
  if (text.empty()) {
    addError(w, "words", "\"" + printableText(words->text) + "\" is empty (word timings are a JSON file)");
    return;
  }
  const std::string path = "words (" + printableText(words->text) + ")";
  JsonReader reader(text);
  JsonValue timings;
  if (!reader.readValue(timings, 0)) {
    addError(w, path, reader.error());
    return;
  }
  readWordTimes(w, timings, path);
}

int32_t lookupName(const std::string& name, std::initializer_list<const char*> names) {
  int32_t i = 0;
  for (const char* n : names) {
    if (name == n) return i;
    ++i;
  }
  return -1;
}

std::string deduvTypeKey(const std::string& text) {
  std::string s = lowerCase(text);
  for (char& c : s)
    if (c == ' ' || c == '_') c = '-';
  return s;
}

// The deduv look's keys, in the order they are read.
void readDeduvSection(World& w, const JsonValue& d, double& edge) {
  const std::string P = "deduv";
  warnUnknownKeys(w, d, P, keys::kDeduvLook);
  FlatFrame& f = w.frame;
  SceneStyle& s = f.style;
  readColour(w, d, "sheetColor", s.deduvColor, P);
  std::string name;
  if (readText(w, d, "deduvType", name, P)) {
    const int index = deduvTypeIndex(deduvTypeKey(name));
    if (index >= 0) {
      s.deduvType = index;
      if (!d.find("sheetColor")) s.deduvColor = {1, 1, 1};
    } else {
      addError(w, P + ".deduvType",
               "\"" + name +
                   "\" isn't a deduv type; use white, canvas, card-stock, construction, copy, copy-2, kraft or heavy-brown");
    }
  }
  if (readText(w, d, "lines", name, P)) {
    const int32_t lines = lookupName(lowerCase(name), {"none", "ruled", "blue-lined", "grid", "dot-grid", "graph",
                                                       "double-margin", "header-line", "handwriting", "music-staff",
                                                       "graph-10"});
    if (lines >= 0) s.lineKind = lines;
    else
      addError(w, P + ".lines",
               "\"" + name +
                   "\" isn't a kind of lines; use none, ruled, blue-lined, grid, dot-grid, graph, double-margin, "
                   "header-line, handwriting, music-staff or graph-10");
  }
  readNumber(w, d, "lineSpacing", s.lineSpacing, P, 0.01, 0.5, " (frame heights)");
  readColour(w, d, "lineColor", s.lineColor, P);
  readNumber(w, d, "lineOpacity", s.lineOpacity, P, 0, 1);
  readBool(w, d, "margin", s.margin, P);
  readColour(w, d, "marginColor", s.marginColor, P);
  readNumber(w, d, "stains", s.stains, P, 0, 1);
  if (readText(w, d, "stainStyle", name, P)) {
    const int32_t style = lookupName(name, {"light", "tea", "big-tea", "rings"});
    if (style >= 0) s.stainStyle = style;
    else addError(w, P + ".stainStyle", "\"" + name + "\" isn't a stain style; use light, tea, big-tea or rings");
  }
  readNumber(w, d, "scratches", s.scratches, P, 0, 1);
  readNumber(w, d, "dust", s.dust, P, 0, 1);
  readNumber(w, d, "sheetTexture", s.textureAmount, P, 0, 2);
  if (readText(w, d, "deduvTexture", name, P)) {
    const int32_t texture = lookupName(lowerCase(name), {"crinkled-1", "crinkled-2", "crinkled-3"});
    if (texture >= 0) s.deduvTexture = texture;
    else
      addError(w, P + ".deduvTexture",
               "\"" + name + "\" isn't a deduv texture; use crinkled-1, crinkled-2 or crinkled-3");
  }
  readNumber(w, d, "vignetteSoftness", f.vignetteSoftness, P, 0, 1);
  readNumber(w, d, "mottle", s.mottle, P, 0, 1);
  readNumber(w, d, "edge", edge, P, 0, 0.1, " (screen widths)");
  readNumber(w, d, "roughness", f.edgeRoughness, P, 0, 2);
  readNumber(w, d, "pieceTexture", f.textureAmount, P, 0, 3);
  readNumber(w, d, "grain", f.grain, P, 0, 2);
  readNumber(w, d, "waviness", f.edgeWaviness, P, 0, 2);
  readNumber(w, d, "textureSize", f.textureSize, P, 0.5, 4);
  readNumber(w, d, "wiggle", f.wiggle, P, 0, 10, " (degrees)");
  readNumber(w, d, "wander", f.wander, P, 0, 1);
  readNumber(w, d, "stopMotion", f.stopMotion, P, 1, 24, " (frames at 24 fps)");
  readNumber(w, d, "clipStopMotion", f.spareHold, P, 1, 24, " (frames at 24 fps)");
  readBool(w, d, "boil", f.cameraBoil, P);
  readNumber(w, d, "vignette", f.vignette, P, 0, 1);
  double crinkle = 0;
  if (readNumber(w, d, "crinkle", crinkle, P, 1, 9)) f.deduvTexture = int32_t(crinkle);
  readNumber(w, d, "shadow", f.shadowStrength, P, 0, 1);
  readNumber(w, d, "textureFlicker", f.textureFlicker, P, 0, 24, " (frames at 24 fps)");
  readNumber(w, d, "shadowAngle", f.shadowAngle, P, -180, 180, " (degrees)");
  readNumber(w, d, "shadowDistance", f.shadowDistance, P, 0, 0.2);
  readNumber(w, d, "shadowBlur", f.shadowBlur, P, 0, 1);
  readFold(w, d, P, w.fold);
  readBool(w, d, "wiggleOn", w.wiggleOn, P);
  readBool(w, d, "textureFlickerOn", w.textureFlickerOn, P);
}

void readWhiteboard(World& w, const JsonValue& b) {
  const std::string P = "whiteboard";
  warnUnknownKeys(w, b, P, keys::kWhiteboard);
  std::string hand;
  if (readText(w, b, "hand", hand, P)) {
    hand = lowerCase(hand);
    if (hand == "right" || hand == "left" || hand == "none") {
      w.hand = hand;
    } else {
      addError(w, P + ".hand", "should be \"right\", \"left\" or \"none\"");
      w.hand = "right";
    }
  }
  readColour(w, b, "marker", w.markerColor, P);
  readNumber(w, b, "drawSpeed", w.drawSpeed, P, 0.01, 100, " (screen widths per second)");
  readNumber(w, b, "width", w.markerWidth, P, 0.0005, 0.1, " (screen widths)");
}

void readStyle(World& w, const JsonValue& s) {
  warnUnknownKeys(w, s, "style", keys::kStyle);
  readText(w, s, "preset", w.stylePreset, "style");
  // Every name after "preset" is a number from 0 to 1.
  for (const std::string_view name : KeyList(keys::kStyle).subspan(1)) {
    double value = 0;
    if (readNumber(w, s, name, value, "style", 0, 1)) w.styleValues.emplace_back(std::string(name), value);
  }
}

void readLookSections(World& w, const JsonValue& root) {
  // The deduv look's own starting values.
  FlatFrame& f = w.frame;
  f.style.deduvColor = {28 / 255.0, 28 / 255.0, 30 / 255.0};
  f.style.textureAmount = 0.35;
  f.style.mottle = 0.3;
  double edge = 0.008;
  if (const JsonValue* d = root.find("deduv")) {
    if (d->kind == JsonObject) readDeduvSection(w, *d, edge);
    else addError(w, "deduv", "should be an object { ... }");
  }
  if (const JsonValue* b = root.find("whiteboard")) {
    if (b->kind == JsonObject) readWhiteboard(w, *b);
    else addError(w, "whiteboard", "should be an object { ... }");
    if (w.look == "deduv") addWarning(w, "whiteboard", "whiteboard settings are only used with \"look\": \"whiteboard\"");
  }
  if (const JsonValue* s = root.find("style")) {
    if (s->kind == JsonObject) readStyle(w, *s);
    else addError(w, "style", "should be an object { \"energy\": 0.5, ... }");
  }
  if (w.look == "whiteboard") {
    f.style.deduvColor = {0.985, 0.985, 0.985};
    f.style.textureAmount = 0;
    f.style.mottle = 0.03;
    f.style.grain = 0.12;  // the canvas amount
    f.textureAmount = 0;
    f.grain = 0;
    f.wiggle = 0;
    f.wander = 0;
    f.edgeRoughness = 0;
    f.edgeWaviness = 0;
    f.shadowStrength = 0.15;
    f.vignette = 0;
    edge = 0;
  }
  f.edgeThickness = edge;
}

// The end steps, in a fixed order: each may lean on the ones before it.
void runEndSteps(World& w, const JsonValue& root, const CameraReading& camera, const PieceReading& pieces) {
  // 1. Turn targets.
  resolveTurnTargets(w, root.find("stage") || root.find("stages"));
  // 2-6. Stages, their draft switches, the stage at each stop, card marks.
  readStages(w, root, camera);
  // 7. The flat sheet's layer budget.
  checkLayerBudget(w);
  // 8. Depth scenes.
  readStopDepthScenes(w, camera);
  // 9. Depth off the canvas.
  flattenStrayDepth(w);
  // 10. The chapter list.
  buildChapterList(w, camera);
  // 11-16. Routes, the cut-text lint, travel and the overviews that take
  // travel in.
  settlePathsAndTravel(w, camera, pieces);
  // 17. The framing lints that look through the camera over time.
  lintFraming(w);
}

}  // namespace

std::shared_ptr<World> parseWorld(const std::string& text, const std::string& path) {
  auto world = std::make_shared<World>();
  World& w = *world;
  w.path = path;
  const std::size_t cut = path.find_last_of("/\\");
  w.folder = cut == std::string::npos ? "." : path.substr(0, cut);
  w.files.push_back(path);

  // Only looked at from here on: freed without a walk through its values.
  JsonReader reader(text);
  const FrozenJson tree(reader);
  const JsonValue& root = tree.root();
  if (!tree.ok()) {
    addError(w, "", reader.error());
    w.problemText = w.errors.back();
    w.unread = true;
    return world;
  }
  reader.skipSpace();
  if (reader.pos < text.size()) {
    reader.fail("extra text after the end of the main { ... }");
    addError(w, "", reader.error());
  }
  if (root.kind != JsonObject) {
    addError(w, "", "the file should be one { ... } object");
    w.problemText = w.errors.back();
    w.unread = true;
    return world;
  }
  warnUnknownKeys(w, root, "", kTopKeys);

  CaptionDefaults captions;
  readData(w, root);
  readLettering(w, root);
  readPrint(w, root);
  readSmallKeys(w, root, captions);
  readFormatAndLook(w, root);
  readVoiceoverAndWords(w, root);
  readLookSections(w, root);
  const PieceReading pieces = readPieces(w, root, captions);
  const CameraReading camera = readCamera(w, root, pieces);
  runEndSteps(w, root, camera, pieces);

  std::size_t problemBytes = 0;
  for (const std::string& e : w.errors) problemBytes += e.size() + 1;
  w.problemText.reserve(problemBytes);
  for (std::size_t i = 0; i < w.errors.size(); ++i) {
    if (i) w.problemText += "\n";
    w.problemText += w.errors[i];
  }
  return world;
}

}  // namespace deduv
