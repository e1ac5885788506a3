/*
 * Turns a print look into the parameter block for the print shading: linear paper colour, each
 * ink's transmittance and density, screen angles, and the matrices that recover ink coverages from
 * a colour's densities. Colours are made linear and divided by the paper, and the negative log of
 * that ratio is the density. The unmixing rows are then solved from those densities by least
 * squares, once for all the inks and once for each non-empty subset. Lengths scale with the output
 * height relative to 1080.
 */
#include "deduv/print_params.h"

#include <algorithm>
#include <cmath>

namespace deduv {

namespace {

constexpr double kScreenPi = 3.14159265358979;

// Misregistration direction of each ink, in units of the look's misregister.
constexpr double kShiftX[3] = {0, 1, -0.7};
constexpr double kShiftY[3] = {0, -0.6, 0.55};

double linearOf(double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); }

// Inverse of a symmetric n x n matrix (n = 1..3) in closed form; false when
// it is singular.
bool invert(int n, const double (&g)[3][3], double (&inv)[3][3]) {
  if (n == 1) {
    if (g[0][0] == 0) return false;
    inv[0][0] = 1 / g[0][0];
    return true;
  }
  if (n == 2) {
    const double det = g[0][0] * g[1][1] - g[0][1] * g[1][0];
    if (det == 0) return false;
    inv[0][0] = g[1][1] / det;
    inv[0][1] = -g[0][1] / det;
    inv[1][0] = -g[1][0] / det;
    inv[1][1] = g[0][0] / det;
    return true;
  }
  double c[3][3];
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      const int i1 = (i + 1) % 3, i2 = (i + 2) % 3, j1 = (j + 1) % 3, j2 = (j + 2) % 3;
      // Cyclic indices give each cofactor its sign without a separate factor: for i = 0, j = 1
      // this is g12 * g20 - g10 * g22, already negated.
      c[i][j] = g[i1][j1] * g[i2][j2] - g[i1][j2] * g[i2][j1];
    }
  }
  const double det = g[0][0] * c[0][0] + g[0][1] * c[0][1] + g[0][2] * c[0][2];
  if (det == 0) return false;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) inv[i][j] = c[j][i] / det;  // adjugate is the transposed cofactors
  return true;
}

// Least-squares unmixing rows of the given inks: row r (the r-th ink of the
// list) weighs each channel's density into that ink's coverage.
bool unmixRows(const double (&density)[3][3], const int* inks, int n, double ridge, double (&rows)[3][3]) {
  double g[3][3] = {}, inv[3][3] = {};
  for (int a = 0; a < n; ++a) {
    for (int b = 0; b < n; ++b) {
      double s = 0;
      for (int c = 0; c < 3; ++c) s += density[inks[a]][c] * density[inks[b]][c];
      // The ridge keeps the matrix invertible when inks have equal or zero densities; an ink
      // identical to the paper gets a row of zeros instead of failing the solve.
      g[a][b] = s + (a == b ? ridge : 0);
    }
  }
  if (!invert(n, g, inv)) return false;
  for (int a = 0; a < n; ++a) {
    for (int c = 0; c < 3; ++c) {
      double s = 0;
      for (int b = 0; b < n; ++b) s += inv[a][b] * density[inks[b]][c];
      rows[a][c] = s;
    }
  }
  return true;
}

}  // namespace

pk::PrintU makePrintParams(const PrintLook& look, int /*width*/, int height) {
  pk::PrintU u{};
  // Here the block goes back as initialised, with on never set to 1.
  if (!look.on || look.inkCount <= 0) return u;
  const int n = std::min(look.inkCount, 3);
  const double hs = height / 1080.0;

  double paper[3];
  for (int c = 0; c < 3; ++c) {
    // The floor keeps the division by paper below away from zero.
    paper[c] = std::max(linearOf(look.deduvColor[c]), 0.001);
    u.deduvLinear[c] = float(paper[c]);
  }
  u.on = 1;
  u.inkCount = n;
  u.levels = look.levels;
  u.seed = 7;
  u.strength = float(look.strength);

  double density[3][3] = {};  // [ink][channel]
  for (int j = 0; j < n; ++j) {
    double t[3];
    for (int c = 0; c < 3; ++c) {
      // An ink channel brighter than the paper counts as fully clear (density 0); the lower bound
      // caps density at about 6.9.
      t[c] = std::min(std::max(linearOf(look.inks[j][c]) / paper[c], 0.001), 1.0);
      density[j][c] = -std::log(t[c]);
      u.density[3 * c + j] = float(density[j][c]);
    }
    u.inkR[j] = float(t[0]);
    u.inkG[j] = float(t[1]);
    u.inkB[j] = float(t[2]);
    const double a = look.screenAngles[j] * kScreenPi / 180.0;
    u.screenCos[j] = float(std::cos(a));
    u.screenSin[j] = float(std::sin(a));
  }

  const int all[3] = {0, 1, 2};
  double rows[3][3];
  if (unmixRows(density, all, n, 0.02, rows)) {
    for (int j = 0; j < n; ++j)
      for (int c = 0; c < 3; ++c) u.unmix[3 * j + c] = float(rows[j][c]);
  }
  // Bit j of k means ink j is in the subset, so k = 5 is inks 0 and 2.
  for (int k = 1; k < (1 << n); ++k) {
    int inks[3], m = 0;
    for (int j = 0; j < n; ++j)
      if (k & (1 << j)) inks[m++] = j;
    if (!unmixRows(density, inks, m, 0.005, rows)) continue;
    // Rows are stored by ink number, not list position: for k = 5, row 1 belongs to ink 2 and
    // fills entries 42 to 44. Absent inks' rows are not written.
    for (int r = 0; r < m; ++r)
      for (int c = 0; c < 3; ++c) u.subsetUnmix[9 * (k - 1) + 3 * inks[r] + c] = float(rows[r][c]);
  }

  for (int j = 0; j < n; ++j) {
    u.shiftX[j] = float(look.misregister * kShiftX[j] * hs);
    u.shiftY[j] = float(look.misregister * kShiftY[j] * hs);
  }
  double dot = std::max(look.dotSize, 0.0) * hs;
  // Zero stays zero, but a small positive dot is raised: size 2 at height 540 scales to 1, then
  // becomes 1.5.
  if (dot > 0 && dot < 1.5) dot = 1.5;
  u.dotSize = float(dot);
  u.mottle = float(look.mottle);
  u.grain = float(look.grain);
  u.dotCurve = float(look.dotCurve);
  return u;
}

}  // namespace deduv
