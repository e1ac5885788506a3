// How each text layer is shown, settled once the model is read and before
// the actions: its style, the board it stands on, its kind, the automatic
// side of a callout, the labels size, and whether its leader points at
// something that exists.
#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "film/document/film_small.h"
#include "film/document/reader_checks.h"
#include "film_reader_steps.h"

namespace sl {

namespace {

bool oneOf(const std::string& word, std::initializer_list<std::string_view> words) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

bool knownStyle(const std::string& style) {
  static constexpr std::array<std::string_view, 12> kStyles = {
      "label", "title", "tag", "note", "number", "sign", "banner", "flag", "plaque", "painted", "scroll", "callout"};
  return std::find(kStyles.begin(), kStyles.end(), style) != kStyles.end();
}

bool boardStyle(const std::string& style) {
  return oneOf(style, {"sign", "banner", "flag", "plaque", "painted", "scroll"});
}

// A label that points at something and was given no place of its own is
// placed beside its target when the film is laid out.
void placeAutomatically(Layer& l) {
  if (!l.leader.empty() && !l.screenFixed && l.side == 0 && !l.atGiven) l.side = 5;
}

// Boards a diagram film keeps: signposts naming a place. Signs naming a part
// become callouts.
void calloutFilmBoard(World& f, Layer& l) {
  const bool post = oneOf(l.style, {"sign", "banner", "flag", "scroll"});
  if (post && (l.kind == "place" || (l.kind.empty() && l.leader.empty()))) {
    l.signStyle = l.style;
    return;
  }
  if (post) {
    f.warnings.push_back("layer \"" + l.id + "\": style \"" + l.style +
                         "\" naming a part in a diagram film: shown as a callout (a signpost names a place: leave "
                         "out \"names\" or say \"kind\": \"place\")");
    l.style = "label";
  }
  if (l.style == "painted" || l.style == "plaque") l.signStyle = l.style;
  if (oneOf(l.style, {"label", "tag"}) && l.labelItem == 1) placeAutomatically(l);
}

// A name on a plain drawing with no leader of its own is painted on it.
bool paintedOnParent(const World& f, const Layer& l) {
  if (l.parentIndex < 0 || std::size_t(l.parentIndex) >= f.layers.size() || !l.leader.empty()) return false;
  const Layer& parent = f.layers[std::size_t(l.parentIndex)];
  if (parent.character || parent.draw.empty()) return false;
  const auto drawing = f.drawings.find(parent.draw);
  return drawing != f.drawings.end() && drawing->second.rig.empty();
}

void otherFilmBoard(const World& f, Layer& l, bool wasCallout) {
  if (boardStyle(l.style)) {
    l.signStyle = l.style;
    return;
  }
  const bool signsOn = f.labelsStyle == "sign" || (f.labelsStyle.empty() && f.kit.labelsLook == "sign");
  if (oneOf(l.style, {"label", "tag"}) && !wasCallout) {
    if (signsOn && namesPlace(l, f)) {
      l.signStyle = "sign";
      if (l.kind.empty()) l.kind = "place";
      if (paintedOnParent(f, l)) l.signStyle = "painted";
    }
    return;
  }
  if (l.style == "title" && f.kit.titleLook == "banner") l.signStyle = "banner";
}

void styleTextLayer(World& f, Layer& l) {
  if (!knownStyle(l.style))
    f.warnings.push_back("layer \"" + l.id + "\": style \"" + l.style +
                         "\" (use label, title, tag, note, callout, sign, banner, flag, plaque, painted or scroll)");
  l.textLabel = true;
  const bool wasCallout = l.style == "callout";
  if (wasCallout) {
    l.style = "label";
    placeAutomatically(l);
  }
  if (f.labelsStyle == "heading" && (l.kind == "heading" || !l.numberText.empty())) {
    l.style = "tag";
    l.screenFixed = true;
    l.kind = "heading";
    if (!l.numberText.empty() && l.text.rfind(l.numberText, 0) != 0) l.text = l.numberText + "   " + l.text;
  } else if (f.calloutLabels()) {
    calloutFilmBoard(f, l);
  } else {
    otherFilmBoard(f, l, wasCallout);
  }
  if (l.kind.empty()) {
    if (l.style == "title")
      l.kind = "title";
    else
      l.kind = !l.signStyle.empty() && l.leader.empty() ? "place" : "part";
  }
  if (!l.signStyle.empty() && !l.leader.empty())
    if (const auto at = f.layerIndex.find(refHead(l.leader)); at != f.layerIndex.end()) l.leaderTarget = at->second;
}

// Text sizes follow the labels size, never beyond a fifth or four times.
void scaleTextSizes(World& f) {
  if (!(std::abs(f.labelSize - 1) > 1e-9)) return;
  const double factor = std::clamp(f.labelSize, 0.2, 4.0);
  for (Layer& l : f.layers)
    if (l.textLabel) l.size *= factor;
}

// A leader points at a layer (and a port or a part of its drawing), a link
// or a point. A part named with a full stop in it ("arm.L") is no port.
void checkLeaders(World& f) {
  for (const Layer& l : f.layers) {
    if (l.leader.empty() || l.leader[0] == '@') continue;
    const std::string head = refHead(l.leader);
    if (f.layerIndex.count(head)) {
      const std::string where = "layer \"" + l.id + "\" leader";
      if (l.leader.size() > head.size() && l.leader[head.size()] == '/')
        resolvePart(f, f.errors, l.leader, where);
      else
        resolvePort(f, f.errors, l.leader, where);
    } else if (!f.linkIndex.count(l.leader)) {
      f.errors.push_back("layer \"" + l.id + "\": leader to \"" + l.leader + "\": no layer or link by that name");
    }
  }
}

}  // namespace

void applyLabelStyles(FilmRead& read) {
  World& f = read.film;
  for (Layer& l : f.layers)
    if (l.draw.empty() && l.component.empty()) styleTextLayer(f, l);
  scaleTextSizes(f);
  checkLeaders(f);
}

}  // namespace sl
