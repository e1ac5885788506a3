#pragma once
// The film engine's small value types: a point, a 2x3 affine transform and a
// straight (not premultiplied) float colour.
#include <cmath>

namespace sl {

struct V2 {
  double x = 0, y = 0;
};

// Opaque black by default.
struct RGBA {
  float r = 0, g = 0, b = 0, a = 1;
};

// Maps (x, y) to (a·x + c·y + e, b·x + d·y + f); the identity by default.
struct Affine {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

  // A * B applies B first, then A.
  Affine operator*(const Affine& r) const {
    return {a * r.a + c * r.b, b * r.a + d * r.b, a * r.c + c * r.d,
            b * r.c + d * r.d, a * r.e + c * r.f + e, b * r.e + d * r.f + f};
  }
  V2 apply(V2 p) const { return {a * p.x + c * p.y + e, b * p.x + d * p.y + f}; }
  // The identity when the transform is (nearly) singular.
  Affine inverse() const;
  // Degrees; with y pointing down a positive angle turns clockwise on screen.
  // A far angle turns as it does modulo a whole turn (see farTurnReduced).
  static Affine rotation(double degrees);
  static Affine scaling(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
  static Affine translation(double tx, double ty) { return {1, 0, 0, 1, tx, ty}; }
  // The mean linear scale, for stroke widths and dash lengths.
  double scaleFactor() const { return std::sqrt(std::fabs(a * d - c * b)); }
};

// Degrees as given while they are near (below a million); a far angle taken
// modulo 360, exactly, so that it still turns and a sum of turns stays finite
// (a far angle times pi would overflow); 0 for an angle that is not finite.
double farTurnReduced(double degrees);

}  // namespace sl
