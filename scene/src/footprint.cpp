#include <algorithm>
#include <cmath>

#include "scene/world.h"
#include "shared_helpers.h"

namespace deduv {
namespace {

// Width of one character, in text sizes: serif, sans, mono.
double charWidth(int32_t font) { return font == 1 ? 0.75 : font == 2 ? 0.95 : 0.72; }

}  // namespace

double Piece::footprint(double& cx, double& cy, double& halfWidth, double& halfHeight) const {
  const double s = textSize;
  const double n = static_cast<double>(text.size());
  const double r = flat.rotation * kPi14 / 180.0;
  const double ac = std::fabs(std::cos(r)), as = std::fabs(std::sin(r));
  const bool isText = !text.empty();

  if (isText && captionStyle != 0) {
    // A caption card holds every line of its text: each line piece reports
    // the whole card, centred on the text.
    const double h = ((lineCount - 1) * 1.35 * s + 1.45 * s + 1.1 * s) / 2.0;
    const double w = (s * charWidth(font) * longestLine + 1.4 * s) / 2.0;
    cx = x;
    cy = y;
    halfWidth = w * ac + h * as;
    halfHeight = h * ac + w * as;
    return cy;
  }

  double w = 0, h = 0;
  if (isText && letters) {
    w = (0.8 * n + 1.0) * 0.5 * s / 0.62;
    h = 0.675 * s / 0.62;
  } else if (isText) {
    w = charWidth(font) * 0.5 * s * n;
    h = 0.75 * s;
  } else if (pictureWidth > 0 && pictureHeight > 0) {
    // The piece's size is the picture's longer side.
    const double f = size / std::max(pictureWidth, pictureHeight);
    w = 0.5 * pictureWidth * f;
    h = 0.5 * pictureHeight * f;
  } else {
    w = h = size / 2.0;
  }
  halfWidth = ac * w + as * h;
  halfHeight = as * w + ac * h;

  // The lines of one text stack around the text's centre, turned with it.
  double o = 0;
  if (lineCount >= 2) {
    o = ((lineCount - 1) * 0.5 - line) * 1.35 * s;
    if (isText && letters) o /= 0.62;
  }
  cx = x - std::sin(r) * o;
  cy = y + std::cos(r) * o;
  return cy;
}

}  // namespace deduv
