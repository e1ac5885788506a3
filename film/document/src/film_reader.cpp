// The film reader's frame, top level, "meta", kit, look, film options,
// "drawings" and "labels", in the order a film is read; the layer entries
// are film_layers.cpp's.
#include "film/document/film_reader.h"

#include <algorithm>
#include <cmath>

#include "film/document/captions.h"
#include "film/document/drawing_budget.h"
#include "film/document/drawing_look.h"
#include "film/document/drawing_read.h"
#include "film/document/film_file.h"
#include "film/document/film_folder.h"
#include "film/document/film_look.h"
#include "film/document/film_options.h"
#include "film/document/film_sounds.h"
#include "film/document/film_small.h"
#include "film/document/kit_lookup.h"
#include "film/document/scatter.h"
#include "film/document/text_budget.h"
#include "film/document/whole_number.h"
#include "film/document/words.h"
#include "field_read.h"
#include "film_reader_steps.h"

namespace sl {

namespace {

// The frame of a film: where its names resolve. A saved version in
// "versions" beside the main film resolves against the main folder.
std::string filmFolder(const std::string& path) {
  const std::string folder = folderOf(path);
  const std::size_t cut = folder.find_last_of("/\\");
  const std::string last = cut == std::string::npos ? folder : folder.substr(cut + 1);
  if (last != "versions") return folder;
  std::string parent = cut == std::string::npos ? "." : folder.substr(0, cut);
  if (parent.empty()) parent = "/";
  FileStamp stamp;
  const std::string main = parent == "/" ? "/world.json" : parent + "/world.json";
  return fileStamp(main, stamp) ? parent : folder;
}

// A section of the wrong kind reads as absent (checkSectionKinds names it).
const Json* ofKind(const Json* value, JsonKind kind) { return value && value->kind == kind ? value : nullptr; }

std::string filmKind(const Json* value) {
  std::string kind;
  if (!value) return kind;
  if (value->isString()) {
    kind = value->text;
  } else if (value->isArray()) {
    for (const Json& part : value->items)
      if (part.isString()) kind.append(kind.empty() ? "" : "+").append(part.text);
  }
  if (kind == "how-it-works" || kind == "cross-section" || kind == "system" || kind == "process") return "diagram";
  if (kind == "place" || kind == "journey" || kind == "history") return "story";
  if (kind == "story+diagram" || kind == "diagram+story" || kind == "mixed") return "story";
  return kind;
}

void readMetaLooks(FilmRead& read, const Json& meta) {
  World& f = read.film;
  auto& errors = f.errors;
  if (jsonHas(meta, "horizon")) f.horizon = fieldNumber(meta, "horizon", -1e9, -kFarUnits, kFarUnits, "meta", errors);
  if (const Json* focus = meta.find("focus")) {
    if (focus->isNumber() && std::isfinite(focus->number))
      f.focus = std::clamp(focus->number, 0.0, 1.0);
    else if ((focus->isString() && focus->text == "off") || (focus->kind == JsonKind::Bool && !focus->boolean))
      f.focus = -1;
    else if (focus->isString() || focus->kind == JsonKind::Bool)
      f.focus = 0.35;
    else
      read.error(wrongKindText("meta.focus", "a number from 0 to 1, text or false", *focus));
  }
  if (const Json* blur = meta.find("motionBlur"); blur && !blur->isNumber())
    read.error(wrongKindText("meta.motionBlur", "a number (0 to 16)", *blur));
  f.motionBlur = std::clamp(truncatedInt(jsonNumber(meta, "motionBlur", 0)), 0, 16);
  f.autoSounds = fieldBool(meta, "autoSounds", false, "meta", errors);
  f.place = fieldText(meta, "place", "", "meta", errors);
  f.era = fieldText(meta, "era", "", "meta", errors);
  fieldText(meta, "title", "", "meta", errors);
  if (const Json* kind = meta.find("kind"); kind && !kind->isString() && !kind->isArray())
    read.error(wrongKindText("meta.kind", "text or a list of texts", *kind));
  f.filmKind = filmKind(meta.find("kind"));
  if (!f.filmKind.empty() && f.filmKind != "diagram" && f.filmKind != "story" && f.filmKind != "list")
    read.warn("meta: kind \"" + f.filmKind + "\" (use diagram, story, list or story+diagram)");
  if (fieldText(meta, "paths", "", "meta", errors) == "always") f.pathsAuto = false;
  f.labelsOnStage = fieldText(meta, "labels", "screen", "meta", errors) == "stage";
  if (const Json* lens = meta.find("lens")) {
    f.lens = lens->isString() && lens->text == "perspective" ? 1 : 0;
    fieldText(meta, "lens", "", "meta", errors);
  }
  if (jsonHas(meta, "ground")) {
    f.ground = fieldNumber(meta, "ground", 0, -kFarUnits, kFarUnits, "meta", errors);
    f.groundGiven = true;
  }
  if (const Json* book = meta.find("book")) {
    f.book = true;
    if (book->isObject()) f.bookDepth = fieldNumber(*book, "deep", 1200, 1, kFarUnits, "meta.book", errors);
  }
}

void readMetaSize(FilmRead& read, const Json& meta) {
  World& f = read.film;
  const Json* size = meta.find("size");
  if (!size) return;
  if (!size->isArray()) {
    read.error(wrongKindText("meta.size", "[width, height] in pixels", *size));
    return;
  }
  double w = 0, h = 0;
  if (!jsonXY(size, w, h)) w = h = 0;  // refused as out of range below
  if (!(w >= 16 && w <= 16384 && h >= 16 && h <= 16384)) {
    read.error(
        "meta.size must be [width, height] in pixels (1920 x 1080 wide, 1080 x 1920 tall, 1080 x 1080 square)");
    return;
  }
  f.width = truncatedInt(w);
  f.height = truncatedInt(h);
  if (f.width % 2 || f.height % 2)
    read.warn("meta.size: " + std::to_string(f.width) + " x " + std::to_string(f.height) +
              " has an odd side (videos need even sides: 1920 x 1080 wide, 1080 x 1920 tall)");
}

void readMetaStage(FilmRead& read, const Json& meta) {
  World& f = read.film;
  const Json* stage = meta.find("stage");
  if (!stage) {
    if (f.height >= f.width) {
      f.stageLeft = f.stageTop = 0;
      f.stageRight = frameWidthUnits(f);
      f.stageBottom = frameHeightUnits(f);
    }
    return;
  }
  if (!stage->isArray() || stage->size() != 4) {
    read.error("meta.stage must be [x, y, w, h] (units; the frame at zoom 1 is 1920 x 1080, or 1080 x 1920 in a "
               "tall film)");
    return;
  }
  // Each element a number, and not so far out that its sums overflow.
  for (const Json& e : stage->items) {
    if (!e.isNumber() || !(std::fabs(e.number) <= kFarUnits)) {
      read.error(e.isNumber() ? outOfRangeText("meta.stage", e.number, -kFarUnits, kFarUnits)
                              : wrongKindText("meta.stage", "[x, y, w, h] of numbers", e));
      return;
    }
  }
  const auto n = [&](std::size_t i) { return stage->at(i).number; };
  f.stageLeft = n(0);
  f.stageTop = n(1);
  f.stageRight = n(0) + n(2);
  f.stageBottom = n(1) + n(3);
}

// meta.words: a words file's name, or the word list (or object) itself.
void readMetaWords(FilmRead& read, const Json& meta) {
  World& f = read.film;
  const Json* words = meta.find("words");
  if (!words) return;
  Json fromFile;
  if (words->isString()) {
    // Refused before anything is opened or watched.
    std::string path;
    if (const FolderPlace place = placeInFilmFolder(f.folder, words->text, path); place != FolderPlace::inside) {
      read.error("meta.words: " + refusedFileText(place, "the words file", words->text));
      return;
    }
    f.wordsPath = path;
    std::string message;
    if (!readJsonFile(f.wordsPath, fromFile, message)) {
      read.error("meta.words: " + message);
      return;
    }
    words = &fromFile;
  }
  const Json* list = words;
  if (words->isObject()) {
    list = words->find("words");
    if (const Json* script = words->find("script"); script && script->isString()) f.scriptText = script->text;
  }
  if (!list) return;
  if (!list->isArray()) {
    read.error(wrongKindText(list == words ? "meta.words" : "meta.words.words",
                             list == words ? "a words file's name, a list or an object" : "a list", *list));
    return;
  }
  f.words.reserve(list->size());
  for (const Json& entry : list->items) {
    Word w;
    w.text = jsonString(entry, "word", jsonString(entry, "text", ""));
    w.key = nameKey(w.text);
    w.start = jsonNumber(entry, "start", 0);
    w.end = jsonNumber(entry, "end", w.start);
    f.words.push_back(std::move(w));
  }
}

// The voice: a sound file in the film's folder. A refused one is dropped, so
// that nothing reads it.
void readMetaVoice(FilmRead& read, const Json& meta) {
  World& f = read.film;
  f.voice = fieldText(meta, "voice", "", "meta", f.errors);
  if (f.voice.empty()) return;
  if (const std::string fault = filmFileFault(f.folder, f.voice, "the voice file"); !fault.empty()) {
    read.error("meta.voice: " + fault);
    f.voice.clear();
  }
}

void readMetaCaptions(FilmRead& read, const Json& meta) {
  World& f = read.film;
  const Json* captions = meta.find("captions");
  if (!captions) return;
  if (!captions->isString() && captions->kind != JsonKind::Bool) {
    read.error(wrongKindText("meta.captions", "burned, srt, off, true or false", *captions));
  } else if (captions->kind == JsonKind::Bool) {
    f.captionsMode = captions->boolean ? 1 : 0;
  } else if (captions->isString()) {
    const std::string& c = captions->text;
    f.captionsMode = c == "off" ? 0 : c == "srt" ? 2 : 1;
    if (c != "off" && c != "srt" && c != "burned" && c != "on")
      read.warn("meta.captions: \"" + c + "\" (use burned, srt or off)");
  }
}

void readMeta(FilmRead& read, const Json& meta) {
  World& f = read.film;
  warnUnknownKeys(meta, metaKeys(), "meta", f.warnings);
  readMetaLooks(read, meta);
  readMetaSize(read, meta);
  f.fps = fieldNumber(meta, "fps", 24, kMinFilmFps, kMaxFilmFps, "meta", f.errors);
  readMetaVoice(read, meta);
  readMetaStage(read, meta);
  readMetaWords(read, meta);
  // Only a duration the film gives is checked; one from the words stands.
  const double spoken = f.words.empty() ? 10.0 : f.words.back().end + 1.5;
  f.duration = jsonHas(meta, "duration")
                   ? fieldNumber(meta, "duration", spoken, kMinFilmSeconds, kMaxFilmSeconds, "meta", f.errors)
                   : spoken;
  readMetaCaptions(read, meta);
  if (fieldText(meta, "script", "", "meta", f.errors).empty()) return;
  if (const Json* script = meta.find("script")) {
    std::string path;
    if (const FolderPlace place = placeInFilmFolder(f.folder, script->text, path); place != FolderPlace::inside)
      read.warn("meta.script: " + refusedFileText(place, "the script file", script->text));
    else
      f.scriptPath = path;
  }
}

void readKitAndLook(FilmRead& read, const Json& doc, const Json* meta, const std::string& kitOverride) {
  World& f = read.film;
  f.kitName = !kitOverride.empty() ? kitOverride : jsonString(doc, "kit", "flat-infographic");
  std::string message;
  if (!loadKit(f.kitName, f.folder, f.kit, message)) {
    read.error("kit: " + message);
    f.kit = Kit();
    f.kit.name = f.kitName;
  }
  if (const Json* drawing = doc.find("drawing")) {
    if (drawing->isString() || drawing->isObject())
      readDrawingLook(*drawing, f.kit.drawing, &f.warnings, "drawing", &f.errors);
    else
      read.error(wrongKindText("drawing", "a tool's name or an object (the film's drawing look)", *drawing));
  }
  if (const Json* finish = meta ? meta->find("finish") : nullptr; finish && !finish->isObject())
    read.error(wrongKindText("meta.finish", "an object {\"bloom\": ..., \"vignette\": ...}", *finish));
  if (const Json* finish = meta ? ofKind(meta->find("finish"), JsonKind::Object) : nullptr) {
    warnUnknownKeys(*finish, metaFinishKeys(), "meta.finish", f.warnings);
    auto& errors = f.errors;
    f.kit.bloom = fieldNumber(*finish, "bloom", f.kit.bloom, 0, 4, "meta.finish", errors);
    f.kit.vignette = fieldNumber(*finish, "vignette", f.kit.vignette, 0, 1, "meta.finish", errors);
    f.kit.finishGrain = fieldNumber(*finish, "grain", f.kit.finishGrain, 0, 1, "meta.finish", errors);
    // Pixels of blur a step of depth: beyond 100 a layer is a smear.
    f.kit.blurFar = fieldNumber(*finish, "blurFar", f.kit.blurFar, 0, 100, "meta.finish", errors);
    f.kit.blurNear = fieldNumber(*finish, "blurNear", f.kit.blurNear, 0, 100, "meta.finish", errors);
  }
  if (meta && jsonHas(*meta, "floor")) f.kit.floor = fieldText(*meta, "floor", "", "meta", f.errors);
  const Json* look = meta ? meta->find("look") : nullptr;
  if (look && !look->isObject()) read.error(wrongKindText("meta.look", "an object", *look));
  readLook(f, ofKind(look, JsonKind::Object), f.warnings);
}

// The effect's look page over the kit and the look.
void applyFilmOptions(World& f, const FilmLook& o) {
  f.kit.depthOfField *= std::max(0.0, o.depthOfField);
  if (o.vignette >= 0) f.kit.vignette = o.vignette;
  f.kit.finishGrain = std::max(f.kit.finishGrain, std::clamp(o.grain, 0.0, 1.0));
  f.kit.captionsSize *= std::clamp(o.captionSize, 0.3, 3.0);
  f.kit.captionsPosition = std::clamp(o.captionPosition, 0.0, 1.0);
  if (o.edge >= 0) f.lookEdge = o.edge;
  if (o.draft) {
    f.kit.depthOfField = 0;
    f.kit.materialTexture = 0;
    f.lookTextureAmount = 0;
    f.lookDeduvAmount = 0;
  }
}

void readDrawings(FilmRead& read, const Json& doc) {
  const Json* drawings = doc.find("drawings");
  if (!drawings) return;
  if (!drawings->isObject()) {
    read.error("\"drawings\" must be an object: {\"name\": {\"box\": [...], \"parts\": [...]}}");
    return;
  }
  DrawingBudget budget;
  for (const auto& [name, value] : drawings->members) {
    Drawing drawing;
    readDrawingEntry(name, value, drawing, read.film.errors);
    budget.admit(drawing, read.film.errors);
    read.film.drawings[name] = std::move(drawing);
  }
}

// "labels"; gives its "items" when it has a list of them.
const Json* readLabels(FilmRead& read, const Json& doc) {
  World& f = read.film;
  const Json* items = nullptr;
  if (const Json* labels = doc.find("labels")) {
    if (labels->isObject()) {
      warnUnknownKeys(*labels, labelsKeys(), "labels", f.warnings);
      f.labelsStyle = fieldText(*labels, "style", "", "labels", f.errors);
      const std::string& s = f.labelsStyle;
      if (!s.empty() && s != "callout" && s != "sign" && s != "heading")
        read.warn("labels: style \"" + s + "\" (use callout, sign or heading)");
      f.labelsShow = fieldBool(*labels, "show", true, "labels", f.errors);
      f.labelSize = fieldNumber(*labels, "size", 1, 0.01, 10, "labels", f.errors, " (1 = the kit's size)");
      f.labelOpacity = fieldNumber(*labels, "opacity", 1, 0, 1, "labels", f.errors);
      if (const Json* list = labels->find("items"); list && list->isArray())
        items = list;
      else if (list)
        read.error(wrongKindText("labels.items", "a list of labels [ {\"text\": ...}, ... ]", *list));
    } else {
      read.warn("\"labels\" must be an object: { \"style\": ..., \"items\": [ ... ] }");
    }
  }
  if (f.labelsStyle.empty()) {
    if (f.filmKind == "diagram") f.labelsStyle = "callout";
    if (f.filmKind == "story") f.labelsStyle = "sign";
    if (f.filmKind == "list") f.labelsStyle = "heading";
  }
  return items;
}

// The sections whose kind is wrong: named, and then read as if absent.
// "drawings" and "labels" say so themselves, "notes" and "treatment" are
// free; "meta" and "layers" are the film's frame and are reported first.
void checkSectionKinds(FilmRead& read, const Json& doc) {
  struct Section {
    const char* key;
    JsonKind kind;
    const char* expected;
  };
  static const Section kSections[] = {
      {"meta", JsonKind::Object, "an object {\"size\": [1920, 1080], \"fps\": 24, ...}"},
      {"layers", JsonKind::Array, "a list of layer entries [ {...}, ... ]"},
      {"kit", JsonKind::String, "a kit's name"},
      {"model", JsonKind::Object, "an object {\"parts\": [...], \"links\": [...], ...}"},
      {"actions", JsonKind::Array, "a list of actions [ {...}, ... ]"},
      {"shots", JsonKind::Array, "a list of shots [ {...}, ... ]"},
      {"setups", JsonKind::Object, "an object {\"name\": {...}, ...}"},
  };
  for (const Section& s : kSections)
    if (const Json* v = doc.find(s.key); v && v->kind != s.kind) read.error(wrongKindText(s.key, s.expected, *v));
}

// Reads the film from its own copy of the document (source).
std::shared_ptr<World> readFilm(Json document, const std::string& path, const std::string& kitOverride) {
  auto world = std::make_shared<World>();
  World& f = *world;
  FilmRead read{f, {}, {}};
  f.path = path;
  f.folder = filmFolder(path);
  f.source = std::move(document);
  const Json& doc = f.source;
  if (!doc.isObject()) {
    read.error("the file must be one JSON object");
    return world;
  }
  if (jsonString(doc, "format", "") != "storyloom/1") read.error("\"format\" must be \"storyloom/1\"");
  warnUnknownKeys(doc, filmKeys(), "world", f.warnings);
  checkSectionKinds(read, doc);

  const Json* meta = ofKind(doc.find("meta"), JsonKind::Object);
  if (meta)
    readMeta(read, *meta);
  else if (!doc.find("meta"))
    read.error("needs \"meta\": {\"size\": [1920, 1080], \"fps\": 24, \"voice\": ..., \"words\": ...}");
  if (f.stageRight - f.stageLeft < 1) {
    f.stageLeft = f.stageTop = 0;
    f.stageRight = 1920;
    f.stageBottom = 1080;
  }
  if (meta && !jsonHas(*meta, "ground")) f.ground = f.stageBottom;

  const FilmLook* options = currentFilmOptions;
  if (options && options->captions >= 0) f.captionsMode = options->captions;
  buildCaptions(f, f.warnings);
  // A caption is one word when its word is long: the script's or the word
  // list's, of any length. One shows at a time, so each is held on its own.
  for (Caption& c : f.captions) {
    std::string problem = textLengthProblem(c.text, "caption at " + formatJsonNumber(c.start) + " s");
    if (problem.empty()) continue;
    read.error(std::move(problem));
    c.text.clear();
  }
  readKitAndLook(read, doc, meta, kitOverride);
  if (options) applyFilmOptions(f, *options);
  if (f.kit.setKind == "book" && !f.book && f.usesPerspective()) {
    f.bookLook = true;
    f.bookDepth = std::max(0.42 * (f.stageRight - f.stageLeft), 1200.0);
  }
  readDrawings(read, doc);
  const Json* labelItems = readLabels(read, doc);
  if (options) {
    if (options->labels >= 0) f.labelsShow = options->labels == 1;
    f.labelSize *= options->labelSize;
    f.labelOpacity *= options->labelOpacity;
  }
  if (const Json* layers = doc.find("layers"))
    readLayerEntries(read, *layers, labelItems);
  else
    read.error("needs \"layers\": [ ... ]");
  if (const Json* model = ofKind(doc.find("model"), JsonKind::Object)) readFilmModel(read, *model);
  applyLabelStyles(read);
  // Actions name layers, links and flows: they follow the model and the label styles.
  readActions(read, doc);
  read.texts.finish(f.errors);
  readFilmShots(read, doc.find("shots"));
  // Sounds and music come after the shots; their follow names need the layers.
  readFilmSounds(f, doc);
  runClosingPasses(read, doc);
  return world;
}

}  // namespace

std::shared_ptr<World> buildWorld(const Json& film, const std::string& path, const std::string& kitOverride) {
  return buildWorld(Json(film), path, kitOverride);
}

std::shared_ptr<World> buildWorld(Json&& film, const std::string& path, const std::string& kitOverride) {
  Json expanded;
  std::vector<int> origin;
  std::vector<std::string> problems;
  if (!readScatter(film, expanded, origin, problems)) return readFilm(std::move(film), path, kitOverride);
  auto world = readFilm(std::move(expanded), path, kitOverride);
  world->source = std::move(film);
  for (Layer& layer : world->layers)
    if (!layer.labelItem && layer.number >= 0 && std::size_t(layer.number) < origin.size())
      layer.number = origin[std::size_t(layer.number)];
  world->errors.insert(world->errors.end(), problems.begin(), problems.end());
  return world;
}

}  // namespace sl
