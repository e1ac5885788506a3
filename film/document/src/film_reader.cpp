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
#include "film/sound/sound_file.h"
#include "platform/number_text.h"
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
  if (const Json* horizon = meta.find("horizon")) f.horizon = horizon->isNumber() ? horizon->number : -1e9;
  if (const Json* focus = meta.find("focus")) {
    if (focus->isNumber())
      f.focus = std::clamp(focus->number, 0.0, 1.0);
    else if ((focus->isString() && focus->text == "off") || (focus->kind == JsonKind::Bool && !focus->boolean))
      f.focus = -1;
    else
      f.focus = 0.35;
  }
  f.motionBlur = std::clamp(truncatedInt(jsonNumber(meta, "motionBlur", 0)), 0, 16);
  f.autoSounds = jsonBool(meta, "autoSounds", false);
  f.place = jsonString(meta, "place", "");
  f.era = jsonString(meta, "era", "");
  f.filmKind = filmKind(meta.find("kind"));
  if (!f.filmKind.empty() && f.filmKind != "diagram" && f.filmKind != "story" && f.filmKind != "list")
    read.warn("meta: kind \"" + f.filmKind + "\" (use diagram, story, list or story+diagram)");
  if (jsonString(meta, "paths", "") == "always") f.pathsAuto = false;
  f.labelsOnStage = jsonString(meta, "labels", "screen") == "stage";
  if (const Json* lens = meta.find("lens")) f.lens = lens->isString() && lens->text == "perspective" ? 1 : 0;
  if (jsonHas(meta, "ground")) {
    f.ground = jsonNumber(meta, "ground", 0);
    f.groundGiven = true;
  }
  if (const Json* book = meta.find("book")) {
    f.book = true;
    if (book->isObject()) f.bookDepth = jsonNumber(*book, "deep", 1200);
  }
}

// A size that is no pair of numbers changes nothing and says nothing.
void readMetaSize(FilmRead& read, const Json& meta) {
  World& f = read.film;
  double w = 0, h = 0;
  if (!jsonXY(meta.find("size"), w, h)) return;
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
  // An element that is not a number counts as 0.
  const auto n = [&](std::size_t i) { return stage->at(i).isNumber() ? stage->at(i).number : 0.0; };
  // A stage whose far edges overflow to infinity is no stage either.
  if (!stage->isArray() || stage->size() != 4 || !std::isfinite(n(0) + n(2)) || !std::isfinite(n(1) + n(3))) {
    read.error("meta.stage must be [x, y, w, h] (units; the frame at zoom 1 is 1920 x 1080, or 1080 x 1920 in a "
               "tall film)");
    return;
  }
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
    f.wordsPath = joinPath(f.folder, words->text);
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
  if (!list || !list->isArray()) return;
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

// The voice: a sound file named as the mix will open it. One it can't read
// is said; the mix goes on without it, and frames never read it.
void readMetaVoice(FilmRead& read, const Json& meta) {
  World& f = read.film;
  f.voice = jsonString(meta, "voice", "");
  warnOfSoundFile(f, f.voice, "meta.voice", "the voice file");
}

void readMetaCaptions(FilmRead& read, const Json& meta) {
  World& f = read.film;
  const Json* captions = meta.find("captions");
  if (!captions) return;
  if (captions->kind == JsonKind::Bool) {
    f.captionsMode = captions->boolean ? 1 : 0;
  } else if (captions->isString()) {
    const std::string& c = captions->text;
    f.captionsMode = c == "off" ? 0 : c == "srt" ? 2 : 1;
    if (c != "off" && c != "srt" && c != "burned" && c != "on")
      read.warn("meta.captions: \"" + c + "\" (use burned, srt or off)");
  }
}

// Frames a second: any rate above 0; 0 or less would divide by zero where
// frames become times, and a rate past kMaxFilmFps overflows frame numbers.
void readMetaFps(FilmRead& read, const Json& meta) {
  World& f = read.film;
  const double fps = jsonNumber(meta, "fps", 24);
  if (fps > 0 && fps <= kMaxFilmFps) {
    f.fps = fps;
    return;
  }
  read.error("meta.fps: " + platform::numberText(fps) + " is out of range (above 0, up to " +
             platform::numberText(kMaxFilmFps) + ")");
}

void readMeta(FilmRead& read, const Json& meta) {
  World& f = read.film;
  warnUnknownKeys(meta, metaKeys(), "meta", f.warnings);
  readMetaLooks(read, meta);
  readMetaSize(read, meta);
  readMetaFps(read, meta);
  readMetaVoice(read, meta);
  readMetaStage(read, meta);
  readMetaWords(read, meta);
  // Any length is taken: the sound of a film of no length is a tenth of a
  // second long, and the mix says it can't make a film's past an hour.
  f.duration = jsonNumber(meta, "duration", f.words.empty() ? 10.0 : f.words.back().end + 1.5);
  readMetaCaptions(read, meta);
  if (const Json* script = meta.find("script"); script && script->isString())
    f.scriptPath = joinPath(f.folder, script->text);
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
  // Any kind turns the drawing look on; only a word or an object says more.
  if (const Json* drawing = doc.find("drawing")) readDrawingLook(*drawing, f.kit.drawing, &f.warnings, "drawing");
  // Each number replaces the kit's, as written: the vignette is drawn at
  // most 1 strong, the others are free.
  if (const Json* finish = meta ? meta->find("finish") : nullptr) {
    warnUnknownKeys(*finish, metaFinishKeys(), "meta.finish", f.warnings);
    f.kit.bloom = jsonNumber(*finish, "bloom", f.kit.bloom);
    f.kit.vignette = jsonNumber(*finish, "vignette", f.kit.vignette);
    f.kit.finishGrain = jsonNumber(*finish, "grain", f.kit.finishGrain);
    f.kit.blurFar = jsonNumber(*finish, "blurFar", f.kit.blurFar);
    f.kit.blurNear = jsonNumber(*finish, "blurNear", f.kit.blurNear);
  }
  if (meta && jsonHas(*meta, "floor")) f.kit.floor = jsonString(*meta, "floor", "");
  readLook(f, meta ? meta->find("look") : nullptr, f.warnings);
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
    readDrawingEntry(name, value, drawing, read.film.errors, &read.film.warnings);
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
      f.labelsStyle = jsonString(*labels, "style", "");
      const std::string& s = f.labelsStyle;
      if (!s.empty() && s != "callout" && s != "sign" && s != "heading")
        read.warn("labels: style \"" + s + "\" (use callout, sign or heading)");
      f.labelsShow = jsonBool(*labels, "show", true);
      f.labelSize = jsonNumber(*labels, "size", 1);
      f.labelOpacity = jsonNumber(*labels, "opacity", 1);
      if (const Json* list = labels->find("items"); list && list->isArray()) items = list;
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

  // A section of the wrong kind reads as one without members.
  const Json* meta = doc.find("meta");
  if (meta)
    readMeta(read, *meta);
  else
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
  if (const Json* model = doc.find("model")) readFilmModel(read, *model);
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
