/*
 * Checks a film without rendering it to a file and prints what was found: error lines, warning
 * lines, then a JSON summary of the film as loaded. checkCommand reads the arguments, loads the
 * film, probes its frames and gathers extra warnings, which filmCheckReport puts after the film's
 * own. The summary is built from small functions, one for each kind of item, which mostly leave
 * out members that hold their empty or default value. setFilmLookOption fills the look options and
 * must run before the load, since a film with look options is loaded with them.
 */
#include "film_check.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "command_line.h"
#include "film/document/film_cache.h"
#include "film/document/json.h"
#include "film/frames/layer_transform.h"
#include "film/frames/stage_reach.h"
#include "film_check_model.h"
#include "frame_probe.h"
#include "platform/printable.h"

namespace sl {

namespace {

Json number(double x) { return Json(x); }

Json pair(double a, double b) {
  Json j = Json::array();
  j.items = {Json(a), Json(b)};
  return j;
}

// The name alone: the folder a fixture was read from differs between machines.
std::string baseName(const std::string& path) {
  // Both separators count, so a path written on Windows gives the same name elsewhere:
  // "a\b/c.json" gives "c.json". A path that ends in a separator gives an empty name.
  const std::size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

Json texts(const std::vector<std::string>& list) {
  Json j = Json::array();
  for (const std::string& t : list) j.items.push_back(Json(t));
  return j;
}

// Turns layer i into JSON. Members at their empty or default value are mostly left out, so a
// missing member means the default and a summary shows what sets a layer apart. The index is
// needed as well as the layer because the marks are kept in a list beside the layers.
Json layerSummary(const World& f, std::size_t i) {
  const Layer& l = f.layers[i];
  Json j = Json::object();
  j.set("id", Json(l.id));
  // The key tells which kind of item the number counts, so "label": 2 and "layer": 2 are different
  // items.
  j.set(l.labelItem ? "label" : "layer", Json(l.number));
  if (!l.image.empty()) j.set("image", Json(l.image));
  if (!l.video.empty()) j.set("video", Json(l.video));
  if (!l.draw.empty()) j.set("draw", Json(l.draw));
  if (!l.component.empty()) j.set("component", Json(l.component));
  if (!l.component.empty() && l.dials.isObject()) j.set("dials", l.dials);
  if (!l.text.empty()) j.set("text", Json(l.text));
  if (l.style != "label") j.set("style", Json(l.style));
  if (!l.leader.empty()) j.set("leader", Json(l.leader));
  j.set("at", pair(l.x, l.y));
  if (l.feetGiven) j.set("feet", Json(true));
  if (l.screenFixed) j.set("screen", pair(l.screenX, l.screenY));
  if (l.side) j.set("side", Json(l.side));
  if (l.sidePlaced) j.set("leaderEnd", pair(l.anchorX, l.anchorY));
  if (!l.signStyle.empty()) j.set("board", Json(l.signStyle));
  // Index 0 is a real target, so only a negative index means none.
  if (l.leaderTarget >= 0) j.set("leaderTarget", Json(l.leaderTarget));
  j.set("size", number(l.size));
  if (!l.parent.empty()) {
    j.set("parent", Json(l.parent));
    j.set("parentIndex", Json(l.parentIndex));
  }
  if (!l.role.empty()) j.set("role", Json(l.role));
  if (l.depth != 0) j.set("depth", number(l.depth));
  if (l.pivot) j.set("pivot", Json(l.pivot));
  if (l.facing != 0) j.set("facing", number(l.facing));
  if (!l.material.empty()) j.set("material", Json(l.material));
  if (l.character) j.set("character", Json(true));
  if (!l.face.empty()) j.set("face", Json(l.face));
  if (!l.idle.empty()) j.set("idle", Json(l.idle));
  if (l.drawOn) j.set("drawOnPace", number(l.drawOn->pace));
  if (l.hidden) j.set("hidden", Json(true));
  if (!l.clock.empty()) j.set("clock", Json(l.clock));
  // The test is on the index and not on the name: a name whose index is negative isn't reported.
  if (l.onIndex >= 0) j.set("on", Json(l.on));
  // The marks list may be shorter than the layers, so the index is checked first. A count of zero
  // is left out.
  if (i < f.layerMarks.size() && f.layerMarks[i]) j.set("marks", Json(int(f.layerMarks[i])));
  if (l.fixedTextScale) j.set("fixedTextScale", Json(true));
  return j;
}

// The set-up timeline: each run of shots with its set-up, what the set-up
// hides and places, and how many actions its copy keeps.
Json setupsSummary(const World& f) {
  Json j = Json::array();
  for (const SetupChange& change : f.setupChanges) {
    Json s = Json::object();
    s.set("setup", Json(change.setup.empty() ? "stage" : change.setup));
    // A time of -1e9 or lower stands for a run with no start of its own, so "from" is left out.
    if (change.time > -1e9) s.set("from", number(change.time));
    // Without a world of its own, a change reports just its set-up and perhaps its start.
    if (change.world) {
      std::vector<std::string> hidden;
      for (const Layer& l : change.world->layers)
        if (l.hidden) hidden.push_back(l.id);
      s.set("hidden", texts(hidden));
      // texts takes a vector, so the names are copied into one from the container that holds them.
      s.set("placed", texts({change.world->setupLayerNames.begin(), change.world->setupLayerNames.end()}));
      s.set("actions", Json(int(change.world->actions.size())));
    }
    j.items.push_back(std::move(s));
  }
  return j;
}

// A moment as the film gives it: {"word": i}, {"say": "w", "nth": n} or
// {"s": x}, with its offset; null for none.
Json momentSummary(const TimeRef& m) {
  Json j = Json::object();
  if (m.kind == TimeRef::WordIndex) j.set("word", Json(m.wordIndex));
  if (m.kind == TimeRef::SaidWord) {
    j.set("say", Json(m.word));
    // A missing "nth" means the first time the word is said; the second is written as "nth": 2.
    if (m.nth > 1) j.set("nth", Json(m.nth));
  }
  if (m.kind == TimeRef::Seconds) j.set("s", number(m.seconds));
  if (m.kind == TimeRef::None) return Json();
  if (m.offset != 0) j.set("offset", number(m.offset));
  return j;
}

// Turns one action into JSON, with its cue as the film gives it under "on" and the time worked out
// for it under "start". Optional members appear only when the action has them.
Json actionSummary(const Action& a) {
  Json j = Json::object();
  j.set("do", Json(a.verb));
  if (!a.target.empty()) j.set("target", Json(a.target));
  // Entries and labels share one index: entries count up from 0 and labels down from -1. So 3 is
  // reported as entry 3, -1 as label 0 and -3 as label 2.
  j.set(a.index < 0 ? "label" : "entry", Json(a.index < 0 ? -1 - a.index : a.index));
  j.set("on", momentSummary(a.on));
  j.set("start", number(a.start));
  if (a.until.kind != TimeRef::None) j.set("until", momentSummary(a.until));
  if (!a.how.empty()) j.set("how", Json(a.how));
  // A negative length means none was given, while a length of 0 is reported.
  if (a.forSeconds >= 0) j.set("for", number(a.forSeconds));
  // For "set" the text names the dial, which leaves "to" free for the number on the next line. For
  // other verbs the text is itself the "to".
  if (!a.toText.empty()) j.set(a.verb == "set" ? "dial" : "to", Json(a.toText));
  if (a.toIsNumber) j.set("to", number(a.toNumber));
  if (a.hasPoint) j.set(a.feet ? "feet" : "to", pair(a.pointX, a.pointY));
  if (a.pour) j.set("pour", Json(true));
  if (!a.with.empty()) j.set("with", Json(a.with));
  if (!a.by.empty()) j.set("by", Json(a.by));
  if (a.hasSpan) j.set("span", pair(a.spanStart, a.spanEnd));
  if (!a.route.empty()) {
    Json along = Json::array();
    for (const std::string& link : a.route) along.items.push_back(Json(link));
    j.set("along", std::move(along));
  }
  if (!a.flow.empty()) j.set("flow", Json(a.flow));
  if (!a.bones.empty()) {
    Json pose = Json::object();
    for (const auto& [name, value] : a.bones) pose.set(name, number(value));
    j.set("pose", std::move(pose));
  }
  return j;
}

// The stage in the film's own form, [x, y, width, height]: meta.stage's
// numbers as written when they give the stage the film uses (sums of edges
// may round), else the stage it uses instead (the first frame for a stage
// less than a unit wide, a flat stage grown under lying scenery).
Json stageSummary(const World& f) {
  const Json* meta = f.source.find("meta");
  return boxAsWritten(meta ? meta->find("stage") : nullptr, f.stageLeft, f.stageTop, f.stageRight, f.stageBottom);
}

// The times a layer's place is looked at for the stage: the start, the end,
// each shot's start and where each action starts and ends; at most
// kPlaceTimes of them, spread over the film.
constexpr std::size_t kPlaceTimes = 32;

// Returns the times sorted, without repeats and held within the film. The list is never empty,
// because 0 is in it from the start.
std::vector<double> placeTimes(const World& f) {
  std::vector<double> times{0.0, f.duration};
  for (const Shot& s : f.shots) times.push_back(s.start);
  for (const Action& a : f.actions) {
    times.push_back(a.start);
    // An action with no positive length is looked at one second after its start, so that a move it
    // makes has a chance to show.
    times.push_back(a.start + (a.forSeconds > 0 ? a.forSeconds : 1));
  }
  std::vector<double> kept;
  // Times that aren't finite are dropped before the sort, which needs values it can put in order.
  // The upper bound is kept from going below 0 because std::clamp needs its low bound no greater
  // than its high one.
  for (const double t : times)
    if (std::isfinite(t)) kept.push_back(std::clamp(t, 0.0, std::max(f.duration, 0.0)));
  std::sort(kept.begin(), kept.end());
  // std::unique removes only neighbours that are equal, so the sort has to come first.
  kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
  if (kept.size() <= kPlaceTimes) return kept;
  std::vector<double> spread;
  // Integer steps from the first time to the last, both included. With 100 times, k = 0 takes
  // index 0, k = 1 takes 99 / 31 = 3 and k = 31 takes 99.
  for (std::size_t k = 0; k < kPlaceTimes; ++k) spread.push_back(kept[k * (kept.size() - 1) / (kPlaceTimes - 1)]);
  return spread;
}

// The layer, or the top of its parent chain, is pinned to the screen.
bool onTheScreen(const World& f, std::size_t i) {
  std::size_t r = i;
  // The step limit ends the walk even if parents form a loop. A parent index outside the list ends
  // it too, and the layer reached by then counts as the top.
  for (int step = 0; step < 64; ++step) {
    const int p = f.layers[r].parentIndex;
    if (p < 0 || std::size_t(p) >= f.layers.size()) break;
    r = std::size_t(p);
  }
  return pinnedToScreen(f.layers[r]);
}

// Writes the box on one line for use inside a warning, such as "[0, 0, 1920, 1080]".
std::string boxText(const Json& box) {
  std::string out = "[";
  for (std::size_t i = 0; i < box.items.size(); ++i)
    out += (i ? ", " : "") + formatJsonNumber(box.items[i].number);
  return out + "]";
}

// Builds the whole report object from the loaded film. It doesn't look at the errors, so a film
// that failed in part is still summed up from what was loaded.
Json summary(const World& f) {
  Json j = Json::object();
  j.set("file", Json(baseName(f.path)));
  j.set("size", pair(f.width, f.height));
  j.set("fps", number(f.fps));
  j.set("duration", number(f.duration));
  if (!f.voice.empty()) j.set("voice", Json(f.voice));
  if (!f.wordsPath.empty()) j.set("wordsFile", Json(baseName(f.wordsPath)));
  j.set("words", Json(int(f.words.size())));
  if (!f.scriptPath.empty()) j.set("script", Json(baseName(f.scriptPath)));
  j.set("stage", stageSummary(f));
  j.set("kit", Json(f.kitName));
  if (!f.filmKind.empty()) j.set("kind", Json(f.filmKind));
  j.set("captions", Json(f.captionsMode));
  Json labels = Json::object();
  labels.set("style", Json(f.labelsStyle));
  labels.set("show", Json(f.labelsShow));
  labels.set("size", number(f.labelSize));
  labels.set("opacity", number(f.labelOpacity));
  labels.set("onStage", Json(f.labelsOnStage));
  j.set("labels", std::move(labels));
  j.set("perspective", Json(f.usesPerspective()));
  // A focus of exactly -2 and a horizon of exactly -1e9 stand for "none", so those values are left
  // out while others, 0 included, are written.
  if (f.focus != -2) j.set("focus", number(f.focus));
  if (f.horizon != -1e9) j.set("horizon", number(f.horizon));
  j.set("ground", number(f.ground));
  if (f.motionBlur) j.set("motionBlur", Json(f.motionBlur));
  if (f.book || f.bookLook) {
    Json book = Json::object();
    book.set("given", Json(f.book));
    book.set("automatic", Json(f.bookLook));
    book.set("depth", number(f.bookDepth));
    j.set("book", std::move(book));
  }
  // Each drawing with the number of its top-level parts.
  Json drawings = Json::object();
  // The names are the map's, each once: no member to look for first.
  for (const auto& [name, d] : f.drawings) drawings.members.emplace_back(name, Json(int(d.parts.size())));
  j.set("drawings", std::move(drawings));
  Json layers = Json::array();
  layers.items.reserve(f.layers.size());
  for (std::size_t i = 0; i < f.layers.size(); ++i) layers.items.push_back(layerSummary(f, i));
  j.set("layers", std::move(layers));
  if (!f.supportLayers.empty()) {
    std::vector<std::string> ids;
    // The list holds indexes into the layers; the report gives ids.
    for (const int i : f.supportLayers) ids.push_back(f.layers[std::size_t(i)].id);
    j.set("standLayers", texts(ids));
  }
  if (f.backDepth != 0) j.set("backDepth", number(f.backDepth));
  if (const Json model = modelReport(f); model.size()) j.set("model", model);
  if (!f.shots.empty()) j.set("shots", shotsReport(f));
  if (!f.actions.empty()) {
    Json actions = Json::array();
    actions.items.reserve(f.actions.size());
    for (const Action& a : f.actions) actions.items.push_back(actionSummary(a));
    j.set("actions", std::move(actions));
  }
  if (!f.setupChanges.empty()) j.set("setups", setupsSummary(f));
  return j;
}

// Takes the text only if all of it is one number. Empty text, trailing characters as in "0.5x" and
// values out of range are refused, and out then keeps its old value.
bool readDouble(const char* text, double& out) {
  char* end = nullptr;
  // strtod sets errno on a range error but never clears it, so a value left by an earlier call
  // would look like a failure.
  errno = 0;
  const double x = std::strtod(text, &end);
  if (end == text || *end || errno) return false;
  out = x;
  return true;
}

bool readInt(const char* text, int& out) {
  char* end = nullptr;
  errno = 0;
  const long x = std::strtol(text, &end, 10);
  // The limits keep the value well inside an int, so the cast below can't change it.
  if (end == text || *end || errno || x < -1000000 || x > 1000000) return false;
  out = int(x);
  return true;
}

const char* const kUsage = "usage: vellora-film check FILM [--kit NAME] [--look key=value ...] [--resources DIR]\n";

}  // namespace

// Returns the message for a kit option that names no kit, or empty text if there's nothing to say.
// It relies on the exact start of the reader's error, so the two wordings must change together.
// substr(5) drops "kit: ": with "--kit " and "foo", the message begins "--kit foo: there's no kit
// called".
std::string kitOptionMistake(const World& film, const std::string& kit, const char* option) {
  if (kit.empty()) return {};
  // The reader says so as its kit error; a kit found but unreadable is the
  // film's own error, not a name that names nothing.
  const std::string noKit = "kit: there's no kit called";
  for (const std::string& e : film.errors)
    if (e.rfind(noKit, 0) == 0) return option + kit + ": " + e.substr(5);
  return {};
}

// Puts the film's errors first, then its warnings, then the caller's, and ends with the JSON
// summary, which is there even when the film has errors.
std::string filmCheckReport(const World& film, const std::vector<std::string>& more) {
  std::string out;
  // One line each, whatever a name in the message holds.
  for (const std::string& e : film.errors) out.append("E: ").append(platform::printable(e)).push_back('\n');
  for (const std::string& w : film.warnings) out.append("W: ").append(platform::printable(w)).push_back('\n');
  for (const std::string& w : more) out.append("W: ").append(platform::printable(w)).push_back('\n');
  return out + jsonText(summary(film));
}

// Returns a warning if no layer overlaps the stage at the times looked at, or empty text. One
// overlap at one time is enough to end the search. Otherwise the boxes seen are joined into one,
// so the message can say where the layers are.
std::string stageWithoutLayersWarning(const World& film) {
  if (!film.errors.empty()) return {};
  const StageBox stage = drawnStageBox(film);
  FilmBox where;
  for (const double t : placeTimes(film))
    for (std::size_t i = 0; i < film.layers.size(); ++i) {
      // A layer pinned to the screen has no place on the stage to compare.
      if (onTheScreen(film, i)) continue;
      const FilmBox b = layerWorldBoxAt(film, int(i), t);
      // Written as a negated test so that a box with a NaN edge is skipped along with an inverted
      // one.
      if (!b.valid || !(b.maxX >= b.minX && b.maxY >= b.minY)) continue;
      // The comparisons are strict, so touching isn't overlapping: with a stage from 0 to 100, a
      // layer that starts at x = 100 is still off it.
      if (b.minX < stage.x1 && b.maxX > stage.x0 && b.minY < stage.y1 && b.maxY > stage.y0) return {};
      where.minX = std::min(where.minX, b.minX), where.minY = std::min(where.minY, b.minY);
      where.maxX = std::max(where.maxX, b.maxX), where.maxY = std::max(where.maxY, b.maxY);
      where.valid = true;
    }
  // With no usable box, as when the layers are all pinned to the screen, there's no place to
  // report and so no warning.
  if (!where.valid) return {};
  const Json* meta = film.source.find("meta");
  const Json* written = meta && meta->isObject() ? meta->find("stage") : nullptr;
  const std::string named =
      written ? "\"stage\": " + boxText(stageSummary(film))
              : "the first frame, " + boxText(stageSummary(film)) + " (the film gives no \"stage\")";
  // Whole units, reaching out to the layers' edges.
  const double x0 = std::floor(where.minX), y0 = std::floor(where.minY);
  // Edges become position and size. Layers from x = 10.4 to 99.2 give x = 10 and width 100 - 10 =
  // 90.
  Json box = Json::array();
  box.items = {Json(x0), Json(y0), Json(std::ceil(where.maxX) - x0), Json(std::ceil(where.maxY) - y0)};
  return "no layer stands on the stage, " + named + ": the layers stand within " + boxText(box) +
         " (x, y, width, height); move the stage or the layers so they meet";
}

// Applies one "key=value" to the look options. Returns false for a missing "=", an unknown key or
// a value of the wrong kind, and the options are then unchanged. The tables pair each key with a
// pointer to its field, so a new option of a known kind needs just one more row.
bool setFilmLookOption(FilmLook& o, const std::string& assignment) {
  // The split is at the first "=", so a value may hold more of them.
  const std::size_t eq = assignment.find('=');
  if (eq == std::string::npos) return false;
  const std::string key = assignment.substr(0, eq);
  const std::string value = assignment.substr(eq + 1);
  const char* v = value.c_str();
  struct {
    const char* name;
    double* field;
  } const numbers[] = {{"wash", &o.wash},
                       {"tintAmount", &o.tintAmount},
                       {"texture", &o.texture},
                       {"deduvAmount", &o.deduvAmount},
                       {"marks", &o.marks},
                       {"boil", &o.boil},
                       {"restate", &o.restate},
                       {"fillBoil", &o.fillBoil},
                       {"captionSize", &o.captionSize},
                       {"captionPosition", &o.captionPosition},
                       {"depthOfField", &o.depthOfField},
                       {"vignette", &o.vignette},
                       {"grain", &o.grain},
                       {"zoom", &o.zoom},
                       {"panX", &o.panX},
                       {"panY", &o.panY},
                       {"panx", &o.panX},
                       {"pany", &o.panY},
                       {"slip", &o.slip},
                       {"labelSize", &o.labelSize},
                       {"labelOpacity", &o.labelOpacity},
                       {"edge", &o.edge}};
  // A matching key settles the answer: a bad number returns false at once and the later tables
  // aren't tried.
  for (const auto& n : numbers)
    if (key == n.name) return readDouble(v, *n.field);
  struct {
    const char* name;
    std::string* field;
  } const texts[] = {{"kit", &o.kit}, {"tint", &o.tint}, {"deduv", &o.deduv}, {"crease", &o.crease}};
  for (const auto& t : texts)
    if (key == t.name) {
      *t.field = value;
      // Text is taken as it stands, even when empty; a kit name is checked only once the film is
      // loaded.
      return true;
    }
  struct {
    const char* name;
    int* field;
  } const ints[] = {{"captions", &o.captions}, {"shot", &o.shot}, {"layer", &o.layer}, {"labels", &o.labels}};
  for (const auto& i : ints)
    if (key == i.name) return readInt(v, *i.field);
  if (key == "draft" || key == "transparent") {
    bool& flag = key == "draft" ? o.draft : o.transparent;
    // Only "0" and "1" are accepted, so "true" is refused and not read as off.
    if (value != "0" && value != "1") return false;
    flag = value == "1";
    return true;
  }
  return false;
}

// Runs the check command with the film's path in argv[2] and options from argv[3] on. Returns 0 if
// the film has no errors, even when there are warnings, and 1 if it has some; mistakes in the
// arguments return early with no report.
int checkCommand(int argc, char** argv) {
  if (argc < 3) return usageMistake("missing arguments to check", kUsage);
  FilmLook options;
  bool look = false;
  std::string kit;
  for (int i = 3; i < argc; ++i) {
    // An option that needs a value matches only if an argument follows it. As the last argument it
    // falls through to unknownOption, which is told whether anything follows.
    if (std::strcmp(argv[i], "--kit") == 0 && i + 1 < argc) {
      kit = argv[++i];
    } else if (std::strcmp(argv[i], "--look") == 0 && i + 1 < argc) {
      if (!setFilmLookOption(options, argv[++i]))
        return usageMistake(std::string("--look ") + argv[i] + ": not a look option (or not its kind of value)",
                            kUsage);
      look = true;
    } else if (std::strcmp(argv[i], "--resources") == 0 && i + 1 < argc) {
      // Steps over the folder so that it isn't taken for an option itself.
      ++i;
    } else {
      return unknownOption(argv[i], i + 1 < argc, kUsage);
    }
  }
  // The panel's kit choice wins over a kit given among the look options.
  if (!kit.empty()) options.kit = kit;
  if (const std::string mistake = inputMistake(argv[2]); !mistake.empty()) return commandFailed(mistake);
  // The cached load is given just a kit, so a film with look options takes the other path.
  const auto film = look ? loadWorld(argv[2], options) : loadWorldCached(argv[2], kit, nullptr);
  // The prefix names the option the kit came from. If both were given, --kit has already replaced
  // the other, so it's the one to blame.
  if (const std::string mistake = kitOptionMistake(*film, options.kit, kit.empty() ? "--look kit=" : "--kit ");
      !mistake.empty())
    return usageMistake(mistake, kUsage);
  // What a render would refuse follows the file's warnings: it is counted,
  // not read from the file.
  FrameProbe probe = probeFilmFrames(*film, look ? &options : nullptr);
  // Numbers the stage pass and the drawing hold to what a frame can show, said once each.
  std::vector<std::string> more = stageHeldWarnings(*film);
  // This warning follows the stage's own and comes before the probe's, and the report keeps that
  // order.
  if (std::string offStage = stageWithoutLayersWarning(*film); !offStage.empty()) more.push_back(std::move(offStage));
  more.insert(more.end(), probe.held.begin(), probe.held.end());
  for (std::string& r : probe.refusals) more.push_back(r + "; render writes no picture of it");
  const std::string report = filmCheckReport(*film, more);
  std::fwrite(report.data(), 1, report.size(), stdout);
  return film->errors.empty() ? 0 : 1;
}

}  // namespace sl
