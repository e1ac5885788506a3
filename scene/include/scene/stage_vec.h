#pragma once
// A point or direction on the 3D stage: x right, y up, z towards the
// audience, in stage units.
#include <array>
#include <cmath>

namespace deduv {

struct V3 {
  double x = 0, y = 0, z = 0;
};

// A stage colour: red, green, blue, each 0..1, stored sRGB-encoded.
using StageColour = std::array<double, 3>;

}  // namespace deduv

namespace deduv {

inline V3 operator+(const V3& a, const V3& b) { return V3{a.x + b.x, a.y + b.y, a.z + b.z}; }
inline V3 operator-(const V3& a, const V3& b) { return V3{a.x - b.x, a.y - b.y, a.z - b.z}; }
inline V3 operator*(const V3& a, double k) { return V3{a.x * k, a.y * k, a.z * k}; }
inline double dot(const V3& a, const V3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline V3 cross(const V3& a, const V3& b) {
  return V3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double length(const V3& a) { return std::sqrt(dot(a, a)); }
// a / |a|, or a itself when it has no length.
inline V3 normalize(const V3& a) {
  const double l = length(a);
  return l > 0 ? a * (1.0 / l) : a;
}

}  // namespace deduv
