// Text writers of generated figures. Numbers go through fixedText, which
// ignores the process locale (a host may have set a comma decimal point).
#include "film/document/film_small.h"
#include "film/document/json.h"
#include "film/document/stock_part_writer.h"

#include <charconv>
#include <cmath>

namespace sl {

namespace {

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
// No exponents: an "e" counts as a letter, so path numbers must be in plain notation, as fixed1
// writes them.
bool isNumberChar(char c) { return (c >= '0' && c <= '9') || c == '.' || c == '-'; }

// Starts with a comma, so it can only follow another member. The key goes in as it stands and must
// need no escaping; the value is quoted.
void appendMember(std::string& out, const char* key, const std::string& value) {
  out.append(", \"").append(key).append("\": ").append(jsonQuoted(value));
}

}  // namespace

// JSON has no NaN or infinity, so a value that is not finite is written as zero.
std::string fixed1(double x) { return fixedText(std::isfinite(x) ? x : 0.0, 1); }

std::string pointText(double x, double y) { return fixed1(x).append(" ").append(fixed1(y)); }

// Returns a bare member without braces, ready to be the shape argument of writePartJson.
std::string writePathPart(std::string_view data) { return std::string("\"d\": ").append(jsonQuoted(data)); }

std::string writeEllipsePart(double cx, double cy, double rx, double ry) {
  return std::string("\"ellipse\": [")
      .append(fixed1(cx))
      .append(", ")
      .append(fixed1(cy))
      .append(", ")
      .append(fixed1(rx))
      .append(", ")
      .append(fixed1(ry))
      .append("]");
}

// A tapered limb, w0 wide at the start and w1 at the end, with a rounded cap past each end. From
// (0, 0) to (40, 0) with widths 20 and 10, the sides run from (0, 10) to (40, 5) and back from
// (40, -5) to (0, -10), and the caps' control points are (47.5, 0) and (-15, 0).
std::string writeLimbPart(double x0, double y0, double x1, double y1, double w0, double w1) {
  // Going through the angle keeps a limb of no length valid: atan2(0, 0) is 0, so it points right,
  // where dividing by the length would fail.
  const double theta = std::atan2(y1 - y0, x1 - x0);
  const double ux = std::cos(theta), uy = std::sin(theta);
  const double nx = -std::sin(theta), ny = std::cos(theta);
  const double p1x = x0 + nx * w0 / 2, p1y = y0 + ny * w0 / 2;
  const double p2x = x1 + nx * w1 / 2, p2y = y1 + ny * w1 / 2;
  // A quadratic curve gets only halfway to its control point, so the cap sticks out by 0.375 of
  // the width: 3.75 units for a width of 10.
  const double p3x = x1 + ux * 0.75 * w1, p3y = y1 + uy * 0.75 * w1;
  const double p4x = x1 - nx * w1 / 2, p4y = y1 - ny * w1 / 2;
  const double p5x = x0 - nx * w0 / 2, p5y = y0 - ny * w0 / 2;
  const double p6x = x0 - ux * 0.75 * w0, p6y = y0 - uy * 0.75 * w0;
  std::string d = "M";
  d.append(pointText(p1x, p1y))
      .append(" L")
      .append(pointText(p2x, p2y))
      .append(" Q")
      .append(pointText(p3x, p3y))
      .append(" ")
      .append(pointText(p4x, p4y))
      .append(" L")
      .append(pointText(p5x, p5y))
      .append(" Q")
      .append(pointText(p6x, p6y))
      .append(" ")
      .append(pointText(p1x, p1y))
      .append(" Z");
  return writePathPart(d);
}

// Mirrors a path about x = 100 by turning each x into 200 - x: "M10 20" moves to x 190 and keeps y
// 20. This holds for absolute commands whose numbers come in x y pairs, such as M, L, Q and C.
std::string mirrorPathData(std::string_view data) {
  std::string out;
  out.reserve(data.size() + data.size() / 2);
  bool nextIsX = true;
  std::size_t i = 0;
  while (i < data.size()) {
    const char c = data[i];
    if (isLetter(c)) {
      out += c;
      // Every command starts again with an x, so the pairing does not depend on the command before
      // it.
      nextIsX = true;
      ++i;
    } else if (isNumberChar(c)) {
      std::size_t end = i;
      while (end < data.size() && isNumberChar(data[end])) ++end;
      // The longest leading part that reads as a number; none reads as 0.
      double value = 0;
      std::from_chars(data.data() + i, data.data() + end, value, std::chars_format::fixed);
      if (nextIsX) value = 200 - value;
      out += fixed1(value);
      nextIsX = !nextIsX;
      // Skips the whole run, not just the part that was read: "10-20" counts as the single number
      // 10, so coordinates need a space or comma between them.
      i = end;
    } else {
      out += c;
      ++i;
    }
  }
  return out;
}

// Adds one object to text, which viewText later sets between the brackets of a "parts" list. The
// first flag keeps a comma from leading the list. shape must already be a valid JSON member, since
// it goes in unquoted; an empty role or stroke and a z of 0 are left out.
void PartWriter::writePartJson(const std::string& name, const std::string& shape, const std::string& fill,
                               const std::string& role, const std::string& bone, double z,
                               const std::string& stroke) {
  text += first ? "\n" : ",\n";
  first = false;
  text.append("{\"name\": ").append(jsonQuoted(name)).append(", ").append(shape);
  appendMember(text, "fill", fill);
  if (!role.empty()) appendMember(text, "role", role);
  appendMember(text, "bone", bone);
  if (z != 0) text.append(", \"z\": ").append(fixed1(z));
  if (!stroke.empty()) appendMember(text, "stroke", stroke);
  text += '}';
}

}  // namespace sl
