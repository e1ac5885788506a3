#pragma once
// Small paths and colour mixes that several painters build their marks from.
#include <initializer_list>
#include <memory>

#include "film/vector/geometry.h"
#include "film/vector/path.h"

namespace sl::frame_helpers {

inline std::shared_ptr<Path> rect(double x, double y, double w, double h) {
  auto p = std::make_shared<Path>();
  p->addRect(x, y, w, h);
  return p;
}

inline std::shared_ptr<Path> roundRect(double x, double y, double w, double h, double r) {
  auto p = std::make_shared<Path>();
  p->addRoundRect(x, y, w, h, r);
  return p;
}

inline std::shared_ptr<Path> ellipse(double cx, double cy, double rx, double ry) {
  auto p = std::make_shared<Path>();
  p->addEllipse(cx, cy, rx, ry);
  return p;
}

inline std::shared_ptr<Path> polygon(std::initializer_list<V2> points) {
  auto p = std::make_shared<Path>();
  p->addPolygon(points);
  return p;
}

// 0xRRGGBB, opaque.
inline RGBA hex(unsigned v) {
  return {float((v >> 16) & 255) / 255.0f, float((v >> 8) & 255) / 255.0f, float(v & 255) / 255.0f, 1.0f};
}

// a to b by share k, each channel's difference taken in float.
inline RGBA mixColor(const RGBA& a, const RGBA& b, double k) {
  const auto m = [k](float x, float y) { return float(x + (y - x) * k); };
  return {m(a.r, b.r), m(a.g, b.g), m(a.b, b.b), m(a.a, b.a)};
}

// As mixColor with the difference taken in double (the stage's lighting).
inline RGBA mixColorDouble(const RGBA& a, const RGBA& b, double k) {
  const auto m = [k](float x, float y) { return float(x + (double(y) - x) * k); };
  return {m(a.r, b.r), m(a.g, b.g), m(a.b, b.b), m(a.a, b.a)};
}

// As mixColor all in float.
inline RGBA mixColorFloat(const RGBA& a, const RGBA& b, float k) {
  return {a.r + (b.r - a.r) * k, a.g + (b.g - a.g) * k, a.b + (b.b - a.b) * k, a.a + (b.a - a.a) * k};
}

}  // namespace sl::frame_helpers
