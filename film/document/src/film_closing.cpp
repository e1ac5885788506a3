// The passes that finish a film once every section is read: the stage under
// lying scenery, word checks and start times, the order of the timeline, the
// model check, layer marks and references, standing surfaces, the back depth
// and the lettering scale. The set-ups are film_setups.cpp's.
#include <algorithm>
#include <string_view>

#include "film/document/draw_plans.h"
#include "film/document/film_small.h"
#include "film/document/label_layout_hook.h"
#include "film/document/reader_checks.h"
#include "film_reader_steps.h"

namespace sl {

namespace {

const Drawing* drawingOf(const World& f, const Layer& l) {
  if (l.draw.empty()) return nullptr;
  const auto at = f.drawings.find(l.draw);
  return at == f.drawings.end() ? nullptr : &at->second;
}

// No drawing, or one that is not a rigged figure.
bool unrigged(const World& f, const Layer& l) {
  const Drawing* d = drawingOf(f, l);
  return !d || d->rig.empty();
}

bool contains(const std::string& text, std::string_view word) { return text.find(word) != std::string::npos; }

// Stage units in front of the stage plane: z when given, else the depth
// as the kit's depth unit sees it.
double distanceOf(const World& f, const Layer& l) { return l.zGiven ? l.z : -l.depth * f.kit.depthUnit; }

// A flat stage grows downward so that lying scenery in front stays on it.
void stageUnderLyingScenery(World& f) {
  if (f.usesPerspective() || f.layers.empty()) return;
  double m = 0;
  for (const Layer& l : f.layers)
    if (l.parentIndex < 0 && l.lie) m = std::max(m, std::max(-distanceOf(f, l), 0.0) * 0.22 + 88);
  if (m > 0)
    f.stageBottom = std::max(f.ground + std::min((f.stageBottom - f.stageTop) * 0.5, m), f.stageBottom);
}

// A label item's appear and leave are told by the label and its key; other
// actions by their place in "actions".
std::string actionWhere(const Action& a) {
  if (a.index >= 0) return "actions[" + std::to_string(a.index) + "]";
  return "label \"" + a.target + "\": \"" + (a.verb == "leave" ? "off" : "on") + "\"";
}

// Every reference to a voice word, then the start times and the order.
void checkWordsAndTimes(World& f) {
  const int words = static_cast<int>(f.words.size());
  for (const Action& a : f.actions) checkVoiceWords(words, f, f.errors, a.on, actionWhere(a));
  for (const Shot& s : f.shots)
    checkVoiceWords(words, f, f.errors, s.on, "shots[" + std::to_string(s.index) + "]");
  for (const Flow& flow : f.flows) {
    checkVoiceWords(words, f, f.errors, flow.start, "flow \"" + flow.id + "\" start");
    checkVoiceWords(words, f, f.errors, flow.stop, "flow \"" + flow.id + "\" stop");
  }
  for (const Sound& s : f.sounds)
    checkVoiceWords(words, f, f.errors, s.on, "sounds[" + std::to_string(s.index) + "]");
  for (const Action& a : f.actions)
    if (a.until.kind != TimeRef::None) checkVoiceWords(words, f, f.errors, a.until, actionWhere(a) + " until");
  resolveStartTimes(f);
}

void warnUnjoinedParts(World& f) {
  if (f.links.empty()) return;
  for (const std::string& part : f.modelParts) {
    const bool joined = std::any_of(f.links.begin(), f.links.end(),
                                    [&](const Link& l) { return refHead(l.from) == part || refHead(l.to) == part; });
    if (!joined) f.warnings.push_back("model part \"" + part + "\" isn't joined to anything (no link from or to it)");
  }
}

// Labels with an automatic side go beside their targets; the pass is the
// frame code's (label_layout_hook.h).
void layoutLabels(World& f) {
  if (const LabelLayoutPass pass = installedLabelLayout()) pass(f);
}

// Draw-on plans, built here so that the film is never changed once shared;
// the frame library installs the builder (without it the film keeps none).
void planDrawing(World& f) {
  if (const DrawPlanBuilder build = drawPlanBuilder()) build(f);
}

bool isBodyVerb(const std::string& verb) {
  static const char* const kVerbs[] = {"stretch", "bend", "squash", "fold", "wobble",
                                       "squeeze", "flex", "hop",    "travel"};
  return std::find(std::begin(kVerbs), std::end(kVerbs), verb) != std::end(kVerbs);
}

void markLayers(World& f) {
  f.layerMarks.assign(f.layers.size(), 0);
  for (std::size_t i = 0; i < f.layers.size(); ++i) {
    const Layer& l = f.layers[i];
    if (l.squash == 1 || (l.squash < 0 && l.character && unrigged(f, l) && f.kit.squash > 0)) f.layerMarks[i] |= 1;
  }
  for (const Action& a : f.actions) {
    const auto at = f.layerIndex.find(refHead(a.target));
    if (at == f.layerIndex.end()) continue;
    std::uint8_t& mark = f.layerMarks[std::size_t(at->second)];
    if (isBodyVerb(a.verb)) mark |= 1;
    if ((a.verb == "carry" && !a.by.empty()) || a.verb == "drop") mark |= 2;
  }
}

void resolveClocks(World& f) {
  for (Layer& l : f.layers) {
    if (l.clock.empty()) continue;
    if (const auto at = f.layerIndex.find(l.clock); at != f.layerIndex.end())
      l.clockIndex = at->second;
    else
      f.warnings.push_back("layer \"" + l.id + "\": \"clock\": no layer \"" + l.clock + "\"");
  }
}

// A layer placed by its feet is held by its centre from here on.
void placeByFeet(World& f) {
  for (Layer& l : f.layers) {
    if (!l.feetGiven) continue;
    const Drawing* d = drawingOf(f, l);
    if (d && d->boxWidth > 0) l.y -= d->boxHeight * 0.5 * l.size / d->boxWidth;
  }
}

// The layers something stands "on". A label item's "on" is the moment it
// appears (read as an action), never a layer to stand on.
std::vector<bool> resolveStandsOn(World& f) {
  std::vector<bool> stoodOn(f.layers.size(), false);
  for (Layer& l : f.layers) {
    if (l.on.empty() || l.labelItem) continue;
    if (const auto at = f.layerIndex.find(l.on); at != f.layerIndex.end()) {
      l.onIndex = at->second;
      stoodOn[std::size_t(at->second)] = true;
    } else {
      f.warnings.push_back("layer \"" + l.id + "\": \"on\": \"" + l.on + "\" isn't a layer");
    }
  }
  return stoodOn;
}

bool namesPlatform(const std::string& name) {
  static const char* const kWords[] = {"bema",   "step",   "stair",   "stage",  "platform", "podium", "plinth", "dock",
                                       "pier",   "jetty",  "stool",   "stone",  "rock",     "cart",   "wagon",  "deck",
                                       "boat",   "ship",   "trireme", "bench",  "chair",    "box",    "crate",  "wall",
                                       "ledge",  "bridge", "table",   "bed",    "sofa",     "couch",  "rostrum"};
  return std::any_of(std::begin(kWords), std::end(kWords), [&](const char* w) { return contains(name, w); });
}

void findStandingSurfaces(World& f, const std::vector<bool>& stoodOn) {
  f.supportLayers.clear();
  for (std::size_t i = 0; i < f.layers.size(); ++i) {
    const Layer& l = f.layers[i];
    if (l.parentIndex >= 0 || l.lie || isTextLayer(l) || !l.text.empty() || l.hidden || !unrigged(f, l)) continue;
    const std::string name = lowerText(l.id + " " + l.draw);
    if (stoodOn[i] || (namesPlatform(name) && !contains(name, "tree") && !contains(name, "roof")))
      f.supportLayers.push_back(int(i));
  }
}

void findBackDepth(World& f) {
  f.backDepth = 0;
  for (const Layer& l : f.layers) {
    if (l.parentIndex >= 0 || l.lie || isTextLayer(l) || l.hidden || !(l.stand || l.popup)) continue;
    const std::string name = lowerText(l.id + " " + l.draw + " " + l.role);
    if (contains(name, "sky") || contains(name, "cloud") || contains(name, "sun")) continue;
    f.backDepth = std::max(f.backDepth, distanceOf(f, l));
  }
}

// In a drawing look, text drawn as part of the picture (painted, or written
// on by an action) follows the picture's scale when its leader points into
// a drawing; all other text keeps its own.
void chooseTextScale(World& f) {
  if (!f.kit.drawing.on || !f.kit.drawing.lettering) return;
  for (Layer& l : f.layers) {
    if (l.text.empty() || l.hidden || l.screenFixed) continue;
    const bool painted = l.signStyle == "painted";
    const bool written = painted || std::any_of(f.actions.begin(), f.actions.end(), [&](const Action& a) {
                           return a.verb == "appear" && a.target == l.id && a.how == "write";
                         });
    if (l.leader.empty())
      l.fixedTextScale = true;
    else if (painted || written)
      l.fixedTextScale = !(l.signStyle != "painted" && l.leader.find('/') != std::string::npos);
  }
}

}  // namespace

bool isTextLayer(const Layer& layer) { return layer.textLabel || (layer.draw.empty() && layer.component.empty()); }

void runClosingPasses(FilmRead& read, const Json& doc) {
  World& f = read.film;
  stageUnderLyingScenery(f);
  checkWordsAndTimes(f);
  warnUnjoinedParts(f);
  if (f.errors.empty()) layoutLabels(f);
  markLayers(f);
  resolveClocks(f);
  placeByFeet(f);
  findStandingSurfaces(f, resolveStandsOn(f));
  findBackDepth(f);
  chooseTextScale(f);
  if (f.errors.empty() && f.kit.drawing.on) planDrawing(f);
  if (const Json* setups = doc.find("setups"); setups && setups->isObject() && f.errors.empty())
    readSetups(read, *setups);
}

}  // namespace sl
