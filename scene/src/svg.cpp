/*
 * Turns SVG path data into polylines: each M begins a new one, straight commands add a point and
 * curves add sampled points. One cursor runs through the text, and the number reader and separator
 * skipper both move it forward, so a command finds its numbers where the last read stopped. The
 * current point and the subpath's start carry over between commands. The first bad command or
 * number ends the parse with a message. Work is done in SVG's downward y, and the sign is flipped
 * once at the end.
 */
#include "scene/svg.h"
#include "shared_helpers.h"

#include <locale.h>

#include <cctype>
#include <cmath>
#include <cstdlib>

namespace deduv {
namespace {

enum class Number { Ok, Missing, NotFinite };

// strtod needs a terminated text; numbers are short, so copy at most a
// bounded run of the characters a number can hold.
Number readSvgNumber(SvgCursor& c, double& out, std::string& written) {
  skipSvgSeparators(c);
  if (c.pos >= c.text.size()) return Number::Missing;
  std::size_t end = c.pos;
  while (end < c.text.size() && end - c.pos < 400) {
    const unsigned char ch = static_cast<unsigned char>(c.text[end]);
    if (std::isspace(ch) || ch == ',' || ch == 0) break;
    ++end;
  }
  const std::string run(c.text.substr(c.pos, end - c.pos));
  char* stop = nullptr;
  // strtod_l takes its locale as an argument, so the program's current locale doesn't decide what
  // counts as a decimal point.
  const double x = strtod_l(run.c_str(), &stop, classicLocale());
  const std::size_t used = std::size_t(stop - run.c_str());
  if (used == 0) return Number::Missing;
  written = run.substr(0, used);
  // Moves past just the characters strtod used, so numbers may touch: "10-5" gives 10 here and
  // leaves "-5" for the next read.
  c.pos += used;
  // "inf", "nan" and overflowing exponents would carry into sizes and
  // bounds downstream.
  if (!std::isfinite(x)) return Number::NotFinite;
  out = x;
  return Number::Ok;
}

}  // namespace

void skipSvgSeparators(SvgCursor& cursor) {
  while (cursor.pos < cursor.text.size()) {
    const unsigned char ch = static_cast<unsigned char>(cursor.text[cursor.pos]);
    if (!std::isspace(ch) && ch != ',') break;
    ++cursor.pos;
  }
}

// The closing flip runs over everything in `out`, so it should arrive empty. Text without any
// command returns false and leaves `message` as it was.
bool parseSvgPath(std::string_view text, std::vector<SvgPolyline>& out, std::string& message) {
  SvgCursor c{text, 0};
  char command = 0;
  bool relative = false;
  double curX = 0, curY = 0, startX = 0, startY = 0;

  while (true) {
    skipSvgSeparators(c);
    if (c.pos >= c.text.size()) break;
    const unsigned char ch = static_cast<unsigned char>(c.text[c.pos]);
    if (std::isalpha(ch)) {
      command = char(std::toupper(ch));
      relative = std::islower(ch) != 0;
      ++c.pos;
      if (command != 'M' && command != 'L' && command != 'H' && command != 'V' && command != 'C' &&
          command != 'Q' && command != 'Z') {
        message = std::string("svg: \"") + char(ch) + "\" isn't supported (use M, L, H, V, C, Q, Z)";
        return false;
      }
    } else if (command == 0) {
      message = "svg: path data must start with M";
      return false;
    }

    // Reads n numbers; relative ones are offset from the current point,
    // x and y alternating unless `axis` says which one a lone number is.
    double v[6] = {};
    auto readNumbers = [&](int n, const std::string& failure, int axis = -1) {
      for (int i = 0; i < n; ++i) {
        std::string written;
        const Number r = readSvgNumber(c, v[i], written);
        if (r == Number::NotFinite) {
          message = "svg: numbers should be finite, not \"" + written + "\"";
          return false;
        }
        if (r == Number::Missing) {
          message = failure;
          return false;
        }
        const int which = axis >= 0 ? axis : i % 2;
        // The current point doesn't move until the command has read its numbers, so every point of
        // a relative curve is offset from the curve's start.
        if (relative) v[i] += which == 0 ? curX : curY;
      }
      return true;
    };
    auto ensurePolyline = [&] {
      if (out.empty()) out.push_back({{curX, curY}});
    };

    switch (command) {
      case 'M':
        if (!readNumbers(2, "svg: M needs x y")) return false;
        out.push_back({{v[0], v[1]}});
        curX = startX = v[0];
        curY = startY = v[1];
        // Further pairs after an M are lines, and `relative` is kept: "m 1 1 2 0" gives (1, 1) and
        // then (3, 1).
        command = 'L';
        break;
      case 'L':
      case 'H':
      case 'V': {
        double x = curX, y = curY;
        if (command == 'L') {
          if (!readNumbers(2, "svg: L needs x y")) return false;
          x = v[0];
          y = v[1];
        } else if (command == 'H') {
          if (!readNumbers(1, "svg: H needs x", 0)) return false;
          x = v[0];
        } else {
          if (!readNumbers(1, "svg: V needs y", 1)) return false;
          y = v[0];
        }
        ensurePolyline();
        out.back().push_back({x, y});
        curX = x;
        curY = y;
        break;
      }
      case 'C':
      case 'Q': {
        const bool cubic = command == 'C';
        if (!readNumbers(cubic ? 6 : 4, cubic ? "svg: C needs 6 numbers" : "svg: Q needs 4 numbers")) return false;
        ensurePolyline();
        const double x0 = curX, y0 = curY;
        // Starts at 1 because the start point is already in the polyline; k = 16 lands on the end
        // point. For Q from (0, 0) by (8, 8) to (16, 0), k = 8 gives (8, 4).
        for (int k = 1; k <= 16; ++k) {
          const double t = k / 16.0, u = 1 - t;
          double x, y;
          if (cubic) {
            const double a = u * u * u, b = 3 * u * u * t, d = 3 * u * t * t, e = t * t * t;
            x = a * x0 + b * v[0] + d * v[2] + e * v[4];
            y = a * y0 + b * v[1] + d * v[3] + e * v[5];
          } else {
            const double a = u * u, b = 2 * u * t, d = t * t;
            x = a * x0 + b * v[0] + d * v[2];
            y = a * y0 + b * v[1] + d * v[3];
          }
          out.back().push_back({x, y});
        }
        curX = cubic ? v[4] : v[2];
        curY = cubic ? v[5] : v[3];
        break;
      }
      case 'Z':
        if (!out.empty() && !out.back().empty()) out.back().push_back({startX, startY});
        curX = startX;
        curY = startY;
        // Z reads no numbers, so if it stayed current a digit after it would never be consumed and
        // the loop wouldn't end.
        command = 0;
        break;
    }
  }

  for (auto& line : out)
    for (auto& p : line) p.y = -p.y;
  return !out.empty();
}

}  // namespace deduv
