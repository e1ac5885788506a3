// Build-time generator of the lettering's outline fonts: the Latin-1 glyphs
// and a few more of three TrueType faces, read through assets' checked font
// loader, scaled to each font's units per em and written as a C++ source
// file of glyph records, command strings (M, L, Q, Z) and 16-bit points.
//   vellora-lettering-font-gen OUT.cpp DEFAULT.ttf ROUND.ttf DISPLAY.ttf
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "assets/fonts.h"

namespace {

struct FontPlan {
  const char* name;  // of the generated font, "Default" gives kDefaultFont
  std::int32_t unitsPerEm;
  std::vector<std::uint32_t> extras;  // after the Latin-1 run, in this order
  // Advances that films rely on, in the generated units; the outline is
  // centred in the new advance.
  std::map<std::uint32_t, std::int32_t> advances;
};

struct Glyph {
  std::uint32_t code = 0;
  std::int32_t advance = 0, firstCommand = 0, commandCount = 0, firstPoint = 0;
};

struct Tables {
  std::vector<Glyph> glyphs;
  std::string commands;
  std::vector<std::int32_t> points;  // x, y pairs
};

std::vector<std::uint32_t> codesOf(const FontPlan& plan) {
  std::vector<std::uint32_t> codes;
  for (std::uint32_t c = 0x20; c <= 0x7E; ++c) codes.push_back(c);
  for (std::uint32_t c = 0xA0; c <= 0xFF; ++c)
    if (c != 0xAD) codes.push_back(c);
  codes.insert(codes.end(), plan.extras.begin(), plan.extras.end());
  return codes;
}

bool fail(const std::string& what) {
  std::fprintf(stderr, "vellora-lettering-font-gen: %s\n", what.c_str());
  return false;
}

std::string hex(std::uint32_t code) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "U+%04X", unsigned(code));
  return buf;
}

// Scales one glyph (advance already scaled) into the tables, dropping segments that rounding made
// empty and contours left with no segment.
bool addGlyph(const std::string& path, std::uint32_t code, const std::string& commands,
              const std::vector<std::int32_t>& points, std::int32_t advance, double scale, std::int32_t shift,
              Tables& out) {
  Glyph g;
  g.code = code;
  g.advance = advance;
  g.firstCommand = std::int32_t(out.commands.size());
  g.firstPoint = std::int32_t(out.points.size() / 2);
  std::size_t p = 0;
  std::int32_t cx = 0, cy = 0;
  bool moved = false;  // a move not yet written
  auto take = [&](std::int32_t& x, std::int32_t& y) {
    const long sx = std::lround(points[p] * scale) + shift, sy = std::lround(points[p + 1] * scale);
    p += 2;
    if (sx < INT16_MIN || sx > INT16_MAX || sy < INT16_MIN || sy > INT16_MAX) return false;
    x = std::int32_t(sx);
    y = std::int32_t(sy);
    return true;
  };
  for (const char command : commands) {
    const std::size_t n = command == 'M' || command == 'L' ? 1 : command == 'Q' ? 2 : command == 'C' ? 3 : 0;
    if (command == 'C') return fail(path + " has cubic outlines: choose a TrueType (glyf) face");
    if (p + 2 * n > points.size()) return fail(path + ": " + hex(code) + " is cut short");
    std::int32_t x[2] = {}, y[2] = {};
    for (std::size_t i = 0; i < n; ++i)
      if (!take(x[i], y[i])) return fail(path + ": " + hex(code) + " lies outside 16-bit units");
    const bool still = command != 'M' && command != 'Z' && x[n - 1] == cx && y[n - 1] == cy &&
                       (n == 1 || (x[0] == cx && y[0] == cy));
    if (still) continue;
    // A move is held back until a segment follows it: a contour that rounding emptied would
    // otherwise stay as "M Z", which a stroke (the weight stroke of titles) draws as a dot.
    if (command == 'M') {
      moved = true;
      cx = x[0];
      cy = y[0];
      continue;
    }
    if (command == 'Z' && moved) {
      moved = false;
      continue;
    }
    if (moved) {
      out.commands.push_back('M');
      out.points.push_back(cx);
      out.points.push_back(cy);
      moved = false;
    }
    out.commands.push_back(command);
    for (std::size_t i = 0; i < n; ++i) {
      out.points.push_back(x[i]);
      out.points.push_back(y[i]);
    }
    if (n) {
      cx = x[n - 1];
      cy = y[n - 1];
    }
  }
  g.commandCount = std::int32_t(out.commands.size()) - g.firstCommand;
  out.glyphs.push_back(g);
  return true;
}

bool buildFont(const std::string& path, const FontPlan& plan, Tables& out) {
  assets::FontEntry entry;
  entry.path = path;
  std::string error;
  const assets::FontPtr font = assets::loadFont(entry, &error);
  if (!font) return fail(error + " (see scripts/deps.sh for the font packages)");
  const double scale = double(plan.unitsPerEm) / font->unitsPerEm;
  std::string commands;
  std::vector<std::int32_t> points;
  for (const std::uint32_t code : codesOf(plan)) {
    std::int32_t advance = 0;
    if (!font->glyphOutline(code, commands, points, advance)) return fail(path + " has no glyph for " + hex(code));
    std::int32_t scaled = std::int32_t(std::lround(advance * scale)), shift = 0;
    if (const auto wanted = plan.advances.find(code); wanted != plan.advances.end()) {
      shift = std::int32_t(std::lround((wanted->second - scaled) / 2.0));
      scaled = wanted->second;
    }
    if (!addGlyph(path, code, commands, points, scaled, scale, shift, out)) return false;
  }
  return true;
}

void writeFont(std::FILE* out, const FontPlan& plan, const std::string& path, const Tables& t) {
  const std::string n = plan.name;
  std::fprintf(out, "// %s: %s\nconst GlyphRecord k%sGlyphs[%zu] = {\n", n.c_str(), path.c_str(), n.c_str(),
               t.glyphs.size());
  for (const Glyph& g : t.glyphs)
    std::fprintf(out, "    {%u, %d, %d, %d, %d},\n", unsigned(g.code), g.advance, g.firstCommand, g.commandCount,
                 g.firstPoint);
  std::fprintf(out, "};\nconst char k%sCommands[] =", n.c_str());
  for (std::size_t i = 0; i < t.commands.size(); i += 100)
    std::fprintf(out, "\n    \"%s\"", t.commands.substr(i, 100).c_str());
  if (t.commands.empty()) std::fprintf(out, " \"\"");
  std::fprintf(out, ";\nconst std::int16_t k%sPoints[%zu] = {", n.c_str(), std::max<std::size_t>(t.points.size(), 1));
  for (std::size_t i = 0; i < t.points.size(); ++i) std::fprintf(out, "%s%d,", i % 16 ? " " : "\n    ", t.points[i]);
  std::fprintf(out, "\n};\n\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: vellora-lettering-font-gen OUT.cpp DEFAULT.ttf ROUND.ttf DISPLAY.ttf\n");
    return 2;
  }
  const std::vector<FontPlan> plans = {
      {"Default", 1490,
       {0x2018, 0x2019, 0x201C, 0x201D, 0x2013, 0x2014, 0x2192, 0x2190, 0x2191, 0x2193, 0xD7, 0x2026, 0x20AC,
        0x2082, 0x2083, 0x2022, 0x2212, 0x2248, 0x2264, 0x2265},
       {{' ', 485}, {'!', 692}}},
      {"Round", 700, {0x2018, 0x2019, 0x201C, 0x201D, 0x2013, 0x2014, 0xD7, 0x2026, 0x20AC, 0x2022, 0x2212},
       {{'!', 242}}},
      {"Display", 660,
       {0x2018, 0x2019, 0x201C, 0x201D, 0x2013, 0x2014, 0xD7, 0x2026, 0x20AC, 0x2022, 0x2212, 0x2264, 0x2265},
       {{'!', 215}}},
  };
  std::vector<Tables> tables(plans.size());
  for (std::size_t i = 0; i < plans.size(); ++i)
    if (!buildFont(argv[2 + i], plans[i], tables[i])) return 1;

  const std::string target = argv[1], temporary = target + ".tmp";
  std::FILE* out = std::fopen(temporary.c_str(), "wb");
  if (!out) {
    fail("cannot write " + temporary);
    return 1;
  }
  std::fprintf(out, "// Generated by vellora-lettering-font-gen; do not edit.\n#include <cstdint>\n\n");
  std::fprintf(out, "#include \"lettering_fonts.h\"\n\nnamespace sl::lettering {\nnamespace {\n\n");
  for (std::size_t i = 0; i < plans.size(); ++i) writeFont(out, plans[i], argv[2 + i], tables[i]);
  std::fprintf(out, "}  // namespace\n\n");
  for (std::size_t i = 0; i < plans.size(); ++i) {
    const char* n = plans[i].name;
    std::fprintf(out, "const GlyphFont k%sFont = {k%sGlyphs, %zu, k%sCommands, %zu, k%sPoints, %zu, %d};\n", n, n,
                 tables[i].glyphs.size(), n, tables[i].commands.size(), n, tables[i].points.size() / 2,
                 plans[i].unitsPerEm);
  }
  std::fprintf(out, "\n}  // namespace sl::lettering\n");
  const bool written = std::fflush(out) == 0 && !std::ferror(out);
  if (std::fclose(out) != 0 || !written || std::rename(temporary.c_str(), target.c_str()) != 0) {
    std::remove(temporary.c_str());
    fail("cannot write " + target);
    return 1;
  }
  return 0;
}
