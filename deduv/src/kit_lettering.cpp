#include "deduv/kit_lettering.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <mutex>

namespace deduv {

namespace {

bool readDouble(std::string_view s, double& out) {
  if (s.empty()) return false;
  if (s.front() == '+') s.remove_prefix(1);
  const auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return r.ec == std::errc() && r.ptr == s.data() + s.size() && std::isfinite(out);
}

}  // namespace

const std::map<char, std::string>& kitGlyphTable() {
  static std::once_flag once;
  static std::map<char, std::string> table;
  std::call_once(once, [] {
    table = {
        {'A', "0,0 3,10 6,0 | 1.1,3.5 4.9,3.5"},
        {'B', "0,5 3.6,5 a:3.6,7.5,2.2,2.5,-90,90 0,10 0,0 3.8,0 a:3.8,2.5,2.4,2.5,-90,90 3.6,5"},
        {'C', "a:3.1,5,3,5,40,320"},
        {'D', "0,0 0,10 2.6,10 a:2.6,5,3.2,5,90,-90 0,0"},
        {'E', "6,10 0,10 0,0 6,0 | 0,5 4.5,5"},
        {'F', "6,10 0,10 0,0 | 0,5 4.5,5"},
        {'G', "a:3.1,5,3,5,40,360 3.4,5"},
        {'H', "0,0 0,10 | 6,0 6,10 | 0,5 6,5"},
        {'I', "3,0 3,10 | 1.8,10 4.2,10 | 1.8,0 4.2,0"},
        {'J', "5,10 5,2.5 a:2.6,2.5,2.4,2.5,0,-180"},
        {'K', "0,0 0,10 | 6,10 0,3.5 | 2,5.3 6,0"},
        {'L', "0,10 0,0 6,0"},
        {'M', "0,0 0,10 3,3.5 6,10 6,0"},
        {'N', "0,0 0,10 6,0 6,10"},
        {'O', "a:3,5,3,5,90,450"},
        {'P', "0,0 0,10 3.6,10 a:3.6,7.5,2.4,2.5,90,-90 0,5"},
        {'Q', "a:3,5,3,5,90,450 | 3.6,2.4 6.2,-0.4"},
        {'R', "0,0 0,10 3.6,10 a:3.6,7.5,2.4,2.5,90,-90 0,5 | 3.2,5 6,0"},
        {'S', "a:3,7.5,2.8,2.5,30,270 a:3,2.5,3,2.5,90,-150"},
        {'T', "0,10 6,10 | 3,10 3,0"},
        {'U', "0,10 0,3 a:3,3,3,3,180,360 6,10"},
        {'V', "0,10 3,0 6,10"},
        {'W', "0,10 1.5,0 3,6 4.5,0 6,10"},
        {'X', "0,0 6,10 | 0,10 6,0"},
        {'Y', "0,10 3,5 6,10 | 3,5 3,0"},
        {'Z', "0,10 6,10 0,0 6,0"},
        {'0', "a:3,5,2.8,5,90,450"},
        {'1', "1.5,8 3.5,10 3.5,0 | 1.5,0 5.5,0"},
        {'2', "a:3,7.2,2.7,2.8,160,-10 0,0 6,0"},
        {'3', "a:3,7.6,2.6,2.4,150,-90 2,5.2 | 2,5.2 a:3,2.6,2.9,2.6,90,-160"},
        {'4', "4.5,0 4.5,10 0,3 6,3"},
        {'5', "5.6,10 1,10 a:3,3,2.9,3,125,-155"},
        {'6', "4.8,10 0.49,4.5 a:3,3,2.9,3,150,510"},
        {'7', "0,10 6,10 2,0"},
        {'8', "a:3,7.6,2.5,2.4,270,630 a:3,2.6,3,2.6,90,450"},
        {'9', "a:3,7,2.9,3,-30,330 1.2,0"},
        {'.', "a:3,0.4,0.4,0.4,0,360"},
        {',', "3.2,0.6 2.4,-1.2"},
        {'-', "1,5 5,5"},
        {':', "a:3,0.4,0.4,0.4,0,360 | a:3,6,0.4,0.4,0,360"},
        {'/', "0,0 6,10"},
        {'(', "a:5.5,5,3,6,120,240"},
        {')', "a:0.5,5,3,6,60,-60"},
        {'\'', "3,10 3,7.5"},
        {'"', "2,10 2,7.5 | 4,10 4,7.5"},
        {'%', "0,0 6,10 | a:1.3,8.5,1.1,1.3,0,360 | a:4.7,1.5,1.1,1.3,0,360"},
        {'+', "3,2 3,8 | 0.5,5 5.5,5"},
        {'=', "0.5,6.5 5.5,6.5 | 0.5,3.5 5.5,3.5"},
        {'?', "a:3,7.5,2.5,2.5,160,-60 3,3.2 | a:3,0.4,0.4,0.4,0,360"},
        {'!', "3,10 3,3 | a:3,0.4,0.4,0.4,0,360"},
        {'#', "1.5,0 2.5,10 | 3.5,0 4.5,10 | 0,3.5 6,3.5 | 0,6.5 6,6.5"},
        {'<', "6,9 0,5 6,1"},
        {'>', "0,9 6,5 0,1"},
        {'*', "3,8 3,2 | 0.5,6.5 5.5,3.5 | 0.5,3.5 5.5,6.5"},
        {'&', "6,0 1,7.4 a:2.6,8,1.7,2,200,-20 0.6,2.6 a:2.6,2.4,2,2.4,180,330 6,4"},
    };
  });
  return table;
}

std::vector<LetterStroke> parseGlyphStrokes(std::string_view glyph) {
  std::vector<LetterStroke> out(1);
  std::size_t pos = 0;
  while (pos < glyph.size()) {
    while (pos < glyph.size() && std::isspace(static_cast<unsigned char>(glyph[pos]))) ++pos;
    std::size_t end = pos;
    while (end < glyph.size() && !std::isspace(static_cast<unsigned char>(glyph[end]))) ++end;
    const std::string_view token = glyph.substr(pos, end - pos);
    pos = end;
    if (token.empty()) continue;
    if (token == "|") {
      if (!out.back().empty()) out.emplace_back();
      continue;
    }
    if (token.size() >= 2 && token.substr(0, 2) == "a:") {
      double v[6] = {0, 0, 0, 0, 0, 0};
      std::string_view rest = token.substr(2);
      for (int k = 0; k < 6 && !rest.empty(); ++k) {
        const std::size_t comma = rest.find(',');
        double x = 0;
        if (readDouble(rest.substr(0, comma), x)) v[k] = x;
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
      }
      int n = int(std::ceil(std::abs(v[5] - v[4]) / 15.0));
      if (n < 5) n = 4;
      for (int i = 0; i <= n; ++i) {
        const double angle = (v[4] + (v[5] - v[4]) * i / n) * 3.14159265358979 / 180.0;
        out.back().push_back({v[0] + v[2] * std::cos(angle), v[1] + v[3] * std::sin(angle)});
      }
      continue;
    }
    const std::size_t comma = token.find(',');
    double x = 0, y = 0;
    if (comma != std::string_view::npos && readDouble(token.substr(0, comma), x) &&
        readDouble(token.substr(comma + 1), y))
      out.back().push_back({x, y});
  }
  if (out.back().empty()) out.pop_back();
  return out;
}

std::vector<LetterStroke> kitLetteringStrokes(const std::string& text, double capHeight, bool leftAligned) {
  const auto& table = kitGlyphTable();
  const double a = capHeight / 10.0;
  const std::size_t lineCount = std::size_t(std::count(text.begin(), text.end(), '\n')) + 1;
  std::vector<LetterStroke> result;
  std::size_t start = 0;
  for (std::size_t j = 0; j < lineCount; ++j) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::vector<LetterStroke> line;
    double cursor = 0;
    for (std::size_t b = start; b < end; ++b) {
      char c = text[b];
      if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
      if (c == ' ') {
        cursor += 5 * a;
        continue;
      }
      const auto it = table.find(c);
      if (it == table.end()) continue;
      std::vector<LetterStroke> glyph = parseGlyphStrokes(it->second);
      double minX = 0, maxX = 0;
      bool any = false;
      for (const auto& stroke : glyph)
        for (const auto& p : stroke) {
          minX = any ? std::min(minX, p[0]) : p[0];
          maxX = any ? std::max(maxX, p[0]) : p[0];
          any = true;
        }
      if (!any) continue;
      for (auto& stroke : glyph) {
        for (auto& p : stroke) p = {(p[0] - minX) * a + cursor, p[1] * a};
        line.push_back(std::move(stroke));
      }
      cursor += (maxX - minX + 2.8) * a;
    }
    const double dx = leftAligned ? 0.0 : -0.5 * std::max(cursor - 2.8 * a, 0.0);
    const double dy = -0.5 * capHeight - (double(j) - double(lineCount - 1) / 2.0) * 1.6 * capHeight;
    for (auto& stroke : line) {
      for (auto& p : stroke) p = {p[0] + dx, p[1] + dy};
      result.push_back(std::move(stroke));
    }
    start = end + 1;
  }
  return result;
}

}  // namespace deduv
