/*
 * Works out the stage's light at a given time and how it colours surfaces. A named preset gives
 * direction, tint, intensity and sky colours; the film's light actions then blend from one preset
 * to the next, and the kit's warmth is laid over the result. The shading functions turn that light
 * and a surface normal into a brightness factor, and that factor into a final colour.
 */
#include "film/frames/stage_light.h"

#include <algorithm>
#include <cmath>

#include "deduv/maths.h"
#include "film/document/world.h"
#include "film/frames/stage_space.h"
#include "film/vector/path_data.h"
#include "paint_shapes.h"

namespace sl {

namespace {

using frame_helpers::mixColorDouble;

// The way the light travels from elevation e and azimuth a (degrees).
deduv::V3 lightDirection(double elevation, double azimuth) {
  // Positive y points down to the ground. Elevation 50 and azimuth -30 give about (0.32, 0.77,
  // 0.56).
  const double e = elevation * M_PI / 180, a = azimuth * M_PI / 180;
  return normalize3({-std::sin(a) * std::cos(e), std::sin(e), std::cos(a) * std::cos(e)});
}

}  // namespace

StageLight lightPreset(const World& film, std::string_view name) {
  StageLight L;
  const RGBA top = film.kit.backgroundTop, bottom = film.kit.backgroundBottom;
  const RGBA black{0, 0, 0, 1};
  L.tint = {1, 1, 1, 1};
  L.intensity = 1;
  L.skyTop = top;
  L.skyBottom = bottom;
  // These angles and the kit's own background stay in force for a name that matches no branch.
  double elevation = 50, azimuth = -30;
  if (name == "morning") {
    L.tint = {1, 0.97f, 0.9f, 1};
    L.skyTop = mixColorDouble(top, parseColor("#ffe9c8"), 0.3);
    L.skyBottom = mixColorDouble(bottom, parseColor("#fff2dc"), 0.35);
    L.intensity = 0.98;
    elevation = 28;
    azimuth = -50;
  } else if (name == "afternoon") {
    L.tint = {1, 0.95f, 0.86f, 1};
    L.skyTop = mixColorDouble(top, parseColor("#ffe1b0"), 0.25);
    L.skyBottom = mixColorDouble(bottom, parseColor("#ffe9c8"), 0.3);
    L.intensity = 0.98;
    elevation = 35;
    azimuth = 40;
  } else if (name == "dawn") {
    L.tint = {1, 0.82f, 0.68f, 1};
    L.skyTop = parseColor("#a9b7dc");
    L.skyBottom = parseColor("#f9c9a2");
    L.intensity = 0.88;
    elevation = 8;
    azimuth = -70;
  } else if (name == "dusk" || name == "evening") {
    L.tint = {1, 0.86f, 0.76f, 1};
    L.skyTop = mixColorDouble(top, parseColor("#8a86b8"), 0.6);
    L.skyBottom = mixColorDouble(bottom, parseColor("#f4b08a"), 0.6);
    L.intensity = 0.92;
    elevation = 9;
    azimuth = 70;
  } else if (name == "night") {
    L.tint = {0.62f, 0.7f, 1, 1};
    L.skyTop = parseColor("#0f1a33");
    L.skyBottom = parseColor("#2a3a62");
    L.intensity = 0.55;
    elevation = 30;
    azimuth = 20;
  } else if (name == "lamp") {
    L.tint = {1, 0.9f, 0.76f, 1};
    L.skyTop = mixColorDouble(top, black, 0.4);
    L.skyBottom = mixColorDouble(bottom, black, 0.3);
    L.intensity = 0.85;
    elevation = 45;
    azimuth = -20;
  }
  L.direction = lightDirection(elevation, azimuth);
  return L;
}

StageLight stageLightAt(const World& film, double t) {
  StageLight L = lightPreset(film, film.kit.lightTime);
  for (const Action& a : film.actions) {
    if (a.verb != "light") continue;
    // Stopping here relies on the actions being in order of start time.
    if (a.start > t) break;
    const StageLight target = lightPreset(film, a.toText);
    const double length = a.forSeconds > 0 ? a.forSeconds : 1.5;
    // Each action blends from what the earlier ones left. With no length given, 1.5 seconds apply,
    // so 0.75 seconds in, m is 0.5.
    const double m = deduv::easeInOutCubic((t - a.start) / length);
    // A blend of two unit vectors is shorter than one, and shadeFactor needs unit length.
    L.direction = normalize3(L.direction * (1 - m) + target.direction * m);
    L.tint = mixColorDouble(L.tint, target.tint, m);
    L.intensity = L.intensity * (1 - m) + target.intensity * m;
    L.skyTop = mixColorDouble(L.skyTop, target.skyTop, m);
    L.skyBottom = mixColorDouble(L.skyBottom, target.skyBottom, m);
  }
  const double w = film.kit.warmth;
  if (w > 0) {
    const RGBA& key = film.kit.keyLight;
    // At w = 1 the channel is fully multiplied by the key light. With c 0.8, k 0.9 and w 0.5 it
    // becomes 0.76.
    const auto warm = [w](float c, float k) { return float(c + (double(c) * k - c) * w); };
    L.tint = {warm(L.tint.r, key.r), warm(L.tint.g, key.g), warm(L.tint.b, key.b),
              float(L.tint.a + (1.0 - L.tint.a) * w)};
  }
  return L;
}

RGBA litColor(const RGBA& colour, double factor, const RGBA& tint) {
  const auto lit = [factor](float c, float k) { return float(std::min(double(c) * factor * k, 1.0)); };
  return {lit(colour.r, tint.r), lit(colour.g, tint.g), lit(colour.b, tint.b), colour.a};
}

double shadeFactor(const deduv::V3& normal, const deduv::V3& forward, const StageLight& light, double shade) {
  // The normal is turned towards the viewer, so both sides of a sheet shade alike.
  const deduv::V3 n = deduv::dot(normal, forward) > 0 ? normal * -1.0 : normal;
  const double lambert = std::max(-deduv::dot(light.direction, n), 0.0);
  // A lambert of 0.55 is neutral. At shade 0.5, full light gives 1.45 and none gives 0.45, before
  // intensity.
  return ((lambert - 0.55) * shade * 2 + 1) * light.intensity;
}

}  // namespace sl
