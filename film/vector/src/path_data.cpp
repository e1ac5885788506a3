// SVG path data and "#" colours. Numbers are read in the classic locale
// whatever the host set, and a number that is not finite counts as missing:
// it would reach the flattening's segment counts.
#include <locale.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "film/vector/path_data.h"

namespace sl {

namespace {

// The function-local static makes the locale once, on the first call, and keeps it for the life of
// the process. strtod_l takes it as an argument, so the host's own locale is neither read nor
// changed.
locale_t classicLocale() {
  static const locale_t loc = newlocale(LC_ALL_MASK, "C", locale_t(0));
  return loc;
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

class PathDataReader {
 public:
  PathDataReader(std::string_view text, Path& path, std::string* error) : text_(text), path_(path), error_(error) {}

  // Each turn handles one segment. A letter sets command_; without one the numbers repeat the last
  // command. So "M0 0 10 10" makes a moveTo(0, 0), then a lineTo(10, 10), because step() leaves
  // 'L' behind after 'M'.
  bool run() {
    for (;;) {
      skipSeparators();
      if (pos_ >= text_.size()) return true;
      const char c = text_[pos_];
      if (isLetter(c)) {
        command_ = c;
        ++pos_;
      } else if (command_ == 0) {
        return fail("path data must start with M");
      }
      if (!step()) return false;
    }
  }

 private:
  void skipSeparators() {
    while (pos_ < text_.size() && (isSpace(text_[pos_]) || text_[pos_] == ',')) ++pos_;
  }

  bool fail(const std::string& message) {
    if (error_) *error_ = message;
    return false;
  }

  bool missing() {
    // Built with += : GCC 12 warns falsely (-Warray-bounds) on a chain of + here once inlined with its neighbours.
    std::string message = "path command '";
    message += command_;
    message += "' is missing numbers (near character ";
    message += std::to_string(pos_);
    message += ")";
    return fail(message);
  }

  // On failure out keeps its old value and pos_ has moved past separators only, so missing()
  // reports the place where the number was expected.
  bool number(double& out) {
    skipSeparators();
    if (pos_ >= text_.size()) return false;
    // strtod wants a terminated text; a number is never longer than this.
    char buffer[512];
    // At most 511 bytes are copied, and never past the end of the view, which need not be
    // terminated.
    const size_t n = std::min(text_.size() - pos_, sizeof buffer - 1);
    std::memcpy(buffer, text_.data() + pos_, n);
    buffer[n] = '\0';
    char* end = nullptr;
    const double v = strtod_l(buffer, &end, classicLocale());
    // strtod stops at the first character that cannot continue the number, so no separator is
    // needed: "10-5" reads as 10 then -5, and "1.5.5" as 1.5 then .5.
    if (end == buffer || !std::isfinite(v)) return false;
    pos_ += size_t(end - buffer);
    out = v;
    return true;
  }

  // Takes exactly one character, because arc flags may be packed against what follows: in "a5 5 0
  // 0110 10" the flags are 0 and 1 and the end point is 10, 10. number() would swallow "0110"
  // whole.
  bool flag(bool& out) {
    skipSeparators();
    if (pos_ >= text_.size() || (text_[pos_] != '0' && text_[pos_] != '1')) return false;
    out = text_[pos_++] == '1';
    return true;
  }

  bool numbers(double* out, int count) {
    for (int i = 0; i < count; ++i)
      if (!number(out[i])) return false;
    return true;
  }

  bool step() {
    const bool rel = command_ >= 'a' && command_ <= 'z';
    const char upper = rel ? char(command_ - 'a' + 'A') : command_;
    // The offset is taken before the segment moves cur_, so every point of a relative curve is
    // measured from the curve's start, not from the point before it.
    const double ox = rel ? cur_.x : 0, oy = rel ? cur_.y : 0;
    double v[7];
    switch (upper) {
      case 'M':
        if (!numbers(v, 2)) return missing();
        cur_ = start_ = {v[0] + ox, v[1] + oy};
        path_.moveTo(cur_.x, cur_.y);
        command_ = rel ? 'l' : 'L';
        prev_ = 'M';
        return true;
      case 'L':
        if (!numbers(v, 2)) return missing();
        lineTo({v[0] + ox, v[1] + oy});
        return true;
      case 'H':
        if (!numbers(v, 1)) return missing();
        lineTo({v[0] + ox, cur_.y});
        return true;
      case 'V':
        if (!numbers(v, 1)) return missing();
        lineTo({cur_.x, v[0] + oy});
        return true;
      case 'C':
        if (!numbers(v, 6)) return missing();
        cubic({v[0] + ox, v[1] + oy}, {v[2] + ox, v[3] + oy}, {v[4] + ox, v[5] + oy});
        return true;
      case 'S': {
        if (!numbers(v, 4)) return missing();
        // The first control point mirrors the last one through the current point: with cur_ (10,
        // 10) and ctrl_ (8, 6) it is (12, 14). After anything but a cubic, ctrl_ does not apply
        // and the current point stands in.
        const V2 c1 = prev_ == 'C' ? V2{2 * cur_.x - ctrl_.x, 2 * cur_.y - ctrl_.y} : cur_;
        cubic(c1, {v[0] + ox, v[1] + oy}, {v[2] + ox, v[3] + oy});
        return true;
      }
      case 'Q':
        if (!numbers(v, 4)) return missing();
        quad({v[0] + ox, v[1] + oy}, {v[2] + ox, v[3] + oy});
        return true;
      case 'T': {
        if (!numbers(v, 2)) return missing();
        // quad() stores this mirrored point as the new ctrl_, so a run of T commands goes on
        // mirroring from one to the next.
        const V2 c = prev_ == 'Q' ? V2{2 * cur_.x - ctrl_.x, 2 * cur_.y - ctrl_.y} : cur_;
        quad(c, {v[0] + ox, v[1] + oy});
        return true;
      }
      case 'A': {
        bool large = false, sweep = false;
        if (!numbers(v, 3) || !flag(large) || !flag(sweep) || !numbers(v + 3, 2)) return missing();
        const V2 end{v[3] + ox, v[4] + oy};
        path_.arcTo(cur_.x, cur_.y, v[0], v[1], v[2], large, sweep, end.x, end.y);
        cur_ = end;
        prev_ = 'A';
        return true;
      }
      case 'Z':
        path_.close();
        cur_ = start_;
        // Z reads no numbers. Were command_ left as 'Z', a number after it would run this case
        // again and again without pos_ advancing; with 0, run() fails instead.
        command_ = 0;
        prev_ = 'Z';
        return true;
      default: {
        std::string message = "unknown path command '";
        message += command_;
        message += "'";
        return fail(message);
      }
    }
  }

  void lineTo(V2 p) {
    path_.lineTo(p.x, p.y);
    cur_ = p;
    prev_ = 'L';
  }

  void cubic(V2 c1, V2 c2, V2 e) {
    path_.cubicTo(c1.x, c1.y, c2.x, c2.y, e.x, e.y);
    ctrl_ = c2;
    cur_ = e;
    prev_ = 'C';
  }

  void quad(V2 c, V2 e) {
    path_.quadTo(c.x, c.y, e.x, e.y);
    ctrl_ = c;
    cur_ = e;
    prev_ = 'Q';
  }

  std::string_view text_;
  Path& path_;
  std::string* error_;
  size_t pos_ = 0;
  char command_ = 0;
  // Upper-case kind of the last segment. It tells S and T whether ctrl_ came from a cubic or a
  // quadratic, or is stale.
  char prev_ = 0;
  V2 cur_, start_, ctrl_;
};

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// Segments read before a failure stay in path. error may be null, and is written only on failure.
bool parsePathData(std::string_view text, Path& path, std::string* error) {
  return PathDataReader(text, path, error).run();
}

// Accepts 3, 6 or 8 hex digits after '#'. A failure returns a default RGBA, which only ok tells
// apart from a parsed colour.
RGBA parseColor(std::string_view text, bool* ok) {
  if (ok) *ok = false;
  if (text.empty() || text[0] != '#') return {};
  const std::string_view digits = text.substr(1);
  if (digits.size() != 3 && digits.size() != 6 && digits.size() != 8) return {};
  int v[8] = {};
  for (size_t i = 0; i < digits.size(); ++i)
    if ((v[i] = hexDigit(digits[i])) < 0) return {};
  RGBA c;
  if (digits.size() == 3) {
    // Times 17 doubles the digit: 'f' is 15 and gives 255, '8' gives 136, which is 0x88.
    c.r = float(v[0] * 17) / 255.0f;
    c.g = float(v[1] * 17) / 255.0f;
    c.b = float(v[2] * 17) / 255.0f;
  } else {
    const auto pair = [&](int i) { return float(16 * v[2 * i] + v[2 * i + 1]) / 255.0f; };
    c.r = pair(0);
    c.g = pair(1);
    c.b = pair(2);
    // With 3 or 6 digits alpha keeps the default of RGBA.
    if (digits.size() == 8) c.a = pair(3);
  }
  if (ok) *ok = true;
  return c;
}

int fontKindByName(std::string_view name) {
  if (name == "hand") return 1;
  if (name == "round") return 2;
  if (name == "display" || name == "storybook") return 3;
  return 0;
}

}  // namespace sl
