#pragma once
// A 3D point or direction of three doubles, shared by the scene stage and the
// film stage. Each names its own axes (see their headers); the operations
// here do not depend on them.
#include <cmath>

namespace deduv {

struct V3 {
  double x = 0, y = 0, z = 0;
};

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

// The named forms of the same operations.
inline V3 v3Add(const V3& a, const V3& b) { return a + b; }
inline V3 v3Sub(const V3& a, const V3& b) { return a - b; }
inline V3 v3Scale(const V3& a, double k) { return a * k; }
inline double v3Dot(const V3& a, const V3& b) { return dot(a, b); }
inline V3 v3Cross(const V3& a, const V3& b) { return cross(a, b); }
inline double v3Length(const V3& a) { return length(a); }
// a / |a|, or (0, 0, 1) when a has next to no length.
inline V3 v3Normalize(const V3& a) {
  const double l = length(a);
  return l > 1e-12 ? a * (1.0 / l) : V3{0, 0, 1};
}
// v turned by angle radians about the unit axis k (right-handed).
inline V3 rotateAbout(const V3& v, const V3& k, double angle) {
  const double c = std::cos(angle), s = std::sin(angle);
  return v * c + cross(k, v) * s + k * (dot(k, v) * (1 - c));
}

}  // namespace deduv
