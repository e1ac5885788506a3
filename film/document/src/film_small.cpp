/*
 * Small calculations that other film code builds on: cutting references, telling whether a layer
 * shows at a moment, placing things beside a layer, sizing the frame, and converting text, colours
 * and numbers. Most stand alone and depend on their arguments. The layer check also reads the
 * film's actions and relies on their order by start time, and the boil default is fixed at its
 * first call.
 */
#include "film/document/film_small.h"

#include <algorithm>
#include <charconv>
#include <memory>

#include "film/document/drawing.h"
#include "film/document/layer.h"
#include "film/document/world.h"
#include "platform/paths.h"

namespace sl {

// Without a "." or "/" the whole text comes back; "house.door/knob" gives "house".
std::string refHead(std::string_view reference) {
  return std::string(reference.substr(0, reference.find_first_of("./")));
}

// With an appear at 4 and a leave at 9, the layer is hidden before 4, shown from 4 and hidden from
// 9 on. A layer with just a leave starts out shown. Layer::hidden plays no part here.
bool World::layerShownAt(int layer, double time) const {
  if (layer < 0 || layer >= int(layers.size())) return false;
  if (actions.empty()) return true;
  const std::string& id = layers[std::size_t(layer)].id;
  // A layer that appears somewhere is hidden until it does.
  bool shown = true;
  for (const Action& a : actions)
    if (a.target == id && a.verb == "appear") shown = false;
  for (const Action& a : actions) {
    if (a.start > time) break;  // sorted by start
    if (a.target != id) continue;
    if (a.verb == "appear") shown = true;
    if (a.verb == "leave") shown = false;
  }
  return shown;
}

bool World::calloutLabels() const { return labelsStyle == "callout" || labelsStyle == "heading"; }

V2 besideLayer(V2 p, const Layer& layer, double gapX, double gapY) {
  // The distance has a floor of 10: size 100 gives 70, size 10 gives 10 rather than 7.
  const double d = std::max(0.7 * layer.size, 10.0);
  switch (layer.side) {
    case 1: return {p.x + d + gapX, p.y};
    case 2: return {p.x - d - gapX, p.y};
    case 3: return {p.x, p.y - d - gapY};
    case 4: return {p.x, p.y + d + gapY};
    default: return p;
  }
}

double boilDefault() {
  // Read once, so changing the variable later in the run has no effect.
  static const double value = [] {
    const auto today = platform::getEnv("SL_BOIL_TODAY");
    return today && !today->empty() && (*today)[0] == '1' ? 1.0 : 0.22;
  }();
  return value;
}

V2 namedPointOr(const std::map<std::string, V2>& points, const std::string& name, V2 fallback) {
  const auto it = points.find(name);
  return it != points.end() ? it->second : fallback;
}

void warpPartPath(const std::function<V2(V2)>& warp, DPart& part) {
  if (!part.path) return;
  // The path may be shared with other copies of the part, so a new one is warped and swapped in.
  // Child parts are left alone.
  auto warped = std::make_shared<Path>(*part.path);
  for (V2& p : warped->points) p = warp(p);
  part.path = std::move(warped);
}

std::string lowerText(std::string_view text) {
  std::string out(text);
  // Changes A to Z alone; the bytes of other UTF-8 letters stay as they are.
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return out;
}

bool endsClause(std::string_view text) {
  if (text.empty()) return false;
  const char last = text.back();
  return last == ',' || last == '-' || last == ':' || last == ';';
}

// The shorter side counts as 1080 units: 1280 by 720 pixels gives 1920 wide and 1080 high.
double frameWidthUnits(const World& film) {
  if (film.width < film.height) return 1080;
  return film.width * 1080.0 / (film.height < 2 ? 1 : film.height);
}

double frameHeightUnits(const World& film) {
  if (film.width < film.height) return film.height * 1080.0 / (film.width < 2 ? 1 : film.width);
  return 1080;
}

namespace {

double hueChannel(double p, double q, double t) {
  // One wrap is enough for a hue in 0..1, as callers shift it by a third at most.
  if (t < 0) t += 1;
  if (t > 1) t -= 1;
  if (t < 1.0 / 6) return p + (q - p) * 6 * t;
  if (t < 0.5) return q;
  if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
  return p;
}

}  // namespace

// Hue is a share of a full turn, not degrees. Hue 0, saturation 1, lightness 0.5 gives q = 1 and p
// = 0, which is pure red.
RGBA hslToRgba(double h, double s, double l, float alpha) {
  if (s < 1e-9) return {float(l), float(l), float(l), alpha};
  const double q = l < 0.5 ? l * (1 + s) : l + s - l * s;
  const double p = 2 * l - q;
  return {float(hueChannel(p, q, h + 1.0 / 3)), float(hueChannel(p, q, h)), float(hueChannel(p, q, h - 1.0 / 3)),
          alpha};
}

std::string fixedText(double x, int decimals) {
  decimals = std::max(decimals, 0);
  // The largest double has 309 digits before the point.
  std::string out(std::size_t(330 + decimals), '\0');
  const auto result = std::to_chars(out.data(), out.data() + out.size(), x, std::chars_format::fixed, decimals);
  // Cuts off the unused zero bytes after the digits.
  out.resize(std::size_t(result.ptr - out.data()));
  return out;
}

}  // namespace sl
