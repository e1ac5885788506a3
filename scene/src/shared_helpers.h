#pragma once
// Small helpers and constants that several of the reader's files use: one
// copy of each, so files compiled together in one batch see one meaning of
// each name.
#include <locale.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "deduv/pixel/stage_blocks.h"
#include "deduv/v3.h"
#include "scene/drawing_strokes.h"
#include "scene/json.h"
#include "scene/world.h"

namespace deduv {

inline constexpr double kPi = 3.14159265358979323846;
inline constexpr double kDegree = kPi / 180.0;
// Pi to 14 places: what the camera views, footprints, path marks and titles
// were written with. Their figures keep it.
inline constexpr double kPi14 = 3.14159265358979;

inline constexpr double kNever = std::numeric_limits<double>::infinity();
inline constexpr double kWide = 16.0 / 9.0;
inline const V3 kYAxis{0, 1, 0};

// Smoothstep of x clamped to 0..1.
inline double smooth(double x) {
  x = std::clamp(x, 0.0, 1.0);
  return x * x * (3 - 2 * x);
}

inline double lerp(double a, double b, double f) { return a + (b - a) * f; }

// lround with 0 for what does not fit an int (the minimums then apply).
inline int roundToInt(double v) {
  if (!(std::fabs(v) < double(std::numeric_limits<int>::max()))) return 0;
  return int(std::lround(v));
}

// The larger of 1 and the nearest integer to 1000 * side / longest.
inline int32_t pictureSide(double side, double longest) {
  return std::max(1, int32_t(std::lround(side * 1000 / longest)));
}

// 0..1 to a byte, rounded; NaN gives 0.
inline uint8_t toByte(float v) {
  const float c = v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
  return uint8_t(int(c * 255.0f + 0.5f));
}

inline V3 v3(const StageF3& f) { return V3{f.x, f.y, f.z}; }

// A stop whose leave is negative never moves on.
inline double leaveOf(const CameraStop& s) {
  return s.leave < 0 ? std::numeric_limits<double>::infinity() : s.leave;
}

// The "C" locale, for number text that must not follow the host's.
inline locale_t classicLocale() {
  static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return loc;
}

// "%f" of v.
inline std::string fixed(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%f", v);
  return text;
}

inline std::string boolText(bool v) { return v ? "true" : "false"; }

inline std::string index(std::size_t i) { return std::to_string(i); }

using Members = std::vector<std::pair<std::string, JsonValue>>;

inline bool isFiniteNumber(const JsonValue& v) { return v.kind == JsonNumber && std::isfinite(v.number); }

inline const std::string* textOf(const JsonValue& object, const char* key) {
  const JsonValue* v = object.find(key);
  return v && v->kind == JsonText ? &v->text : nullptr;
}

// A figure's verbs that move it along the ground.
inline bool isTravel(const std::string& verb) { return verb == "walk" || verb == "run" || verb == "march"; }

// True when the text's first letter (after blanks) begins an outline path.
inline bool startsOutline(const std::string& text) {
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
    return c == 'M' || c == 'm';
  }
  return false;
}

struct Bounds {
  double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
  void add(double x, double y) {
    minX = std::min(minX, x), maxX = std::max(maxX, x);
    minY = std::min(minY, y), maxY = std::max(maxY, y);
  }
  double width() const { return maxX - minX; }
  double height() const { return maxY - minY; }
};

inline Bounds boundsOf(const std::vector<std::vector<std::array<double, 2>>>& outline) {
  Bounds b;
  for (const auto& line : outline)
    for (const auto& p : line) b.add(p[0], p[1]);
  return b;
}

inline uint64_t pointCount(const DrawingLines& lines) {
  uint64_t n = 0;
  for (const DrawingLine& line : lines) n += line.size();
  return n;
}

// Adds lines when the drawing may still take their points.
inline bool addFitting(World& w, DrawingReadContext& c, const std::string& path, DrawingLines&& lines, double width,
                       double at, double seconds) {
  if (!drawingPointsFit(w, c, path, pointCount(lines))) return false;
  addStrokes(c, std::move(lines), width, at, seconds);
  return true;
}

}  // namespace deduv
