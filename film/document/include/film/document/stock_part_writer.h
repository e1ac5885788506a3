#pragma once
// Writers of drawing text for generated figures: one part object appended to
// a growing part list, the shape members of a part, numbers with one decimal
// (always a point, whatever the process locale), a tapered limb outline and
// the left-right mirror of path data about x = 100.
#include <string>
#include <string_view>

namespace sl {

struct FigureLook;

// The part objects written so far, each after a line break, separated by
// commas; the caller puts the text between "[" and "]".
struct PartWriter {
  std::string text;
  bool first = true;

  // shape is member text as composed by the caller ("d": ..., "ellipse": ...,
  // or several members). role and stroke are left out when empty, z when 0;
  // the bone is always written. Every word is written as a JSON string.
  void writePartJson(const std::string& name, const std::string& shape, const std::string& fill,
                     const std::string& role, const std::string& bone, double z, const std::string& stroke);

  // The tail pieces of a figure for the view word "front", "back" or "side"
  // (stock_animal.cpp).
  void tailArt(const FigureLook& look, const std::string& view);
};

// "%.1f" in the C locale: "-0.0" kept for a negative value that rounds to
// zero. A value that is not finite prints as 0.0.
std::string fixed1(double x);
// fixed1(x), a space, fixed1(y).
std::string pointText(double x, double y);

// "d": "<data>".
std::string writePathPart(std::string_view data);
// "ellipse": [cx, cy, rx, ry], each with one decimal.
std::string writeEllipsePart(double cx, double cy, double rx, double ry);
// A closed outline around the segment (x0, y0) -> (x1, y1), w0 wide at the
// start and w1 at the end, each end bulging 0.75 of its width beyond it.
std::string writeLimbPart(double x0, double y0, double x1, double y1, double w0, double w1);
// Path data mirrored about x = 100; numbers alternate x, y after each
// command letter, so only whole x y pairs (M, L, Q, C, Z) mirror right.
std::string mirrorPathData(std::string_view data);

}  // namespace sl
