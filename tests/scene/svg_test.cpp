// SVG path data: the commands, their failures, and numbers read the same
// under a comma-decimal locale.
#include <gtest/gtest.h>

#include <clocale>
#include <sstream>

#include "scene/svg.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using namespace deduv;

// One path text with its expected outcome. A good path is checked either point by point through
// "lines" or, for curves, by the number of points.
struct SvgCase {
  const char* text;
  bool ok;
  const char* message;
  std::vector<SvgPolyline> lines;  // empty: only check the count below
  int pointCount;                  // -1: not checked
};

// Writes the outlines as text so that a mismatch is readable. Adding 0.0 turns a negative zero
// into a plain one; flipping the sign of y makes such zeros, and they would print as "-0". The
// default stream precision also limits the comparison to six significant digits.
std::string describe(const std::vector<SvgPolyline>& lines) {
  std::ostringstream s;
  for (const auto& l : lines) {
    s << '[';
    for (const auto& p : l) s << '(' << p.x + 0.0 << ',' << p.y + 0.0 << ')';
    s << ']';
  }
  return s.str();
}

// Shared by the plain test and the locale test. SVG text has y pointing down and the outlines have
// it pointing up, so "L 10 10" is expected at (10, -10). Z adds the starting point again, and a
// following L continues the same outline, while a second M opens a new one.
void runCases() {
  const SvgCase cases[] = {
      {"M 0 0 L 10 0 L 10 10 Z", true, "", {{{0, 0}, {10, 0}, {10, -10}, {0, 0}}}, -1},
      {"M0,0 10,0 10,10", true, "", {{{0, 0}, {10, 0}, {10, -10}}}, -1},
      {"m 1 1 l 2 0", true, "", {{{1, -1}, {3, -1}}}, -1},
      {"m 1 1 2 0", true, "", {{{1, -1}, {3, -1}}}, -1},
      {"L 5 5", true, "", {{{0, 0}, {5, -5}}}, -1},
      {"M 1 2 H 4 V 6 h 1 v -1", true, "", {{{1, -2}, {4, -2}, {4, -6}, {5, -6}, {5, -5}}}, -1},
      {"M 0 0 L 10 0 Z L 5 5", true, "", {{{0, 0}, {10, 0}, {0, 0}, {5, -5}}}, -1},
      {"M 0.5e1 -1.25 M 1 1", true, "", {{{5, 1.25}}, {{1, -1}}}, -1},
      {"M 0 0 C 0 10 10 10 10 0", true, "", {}, 17},
      {"M 0 0 Q 5 10 10 0", true, "", {}, 17},
      {"M 0 0 Z 5 5", false, "svg: path data must start with M", {}, -1},
      {"5 5", false, "svg: path data must start with M", {}, -1},
      {"M 0 0 A 1 1 0 0 1 5 5", false, "svg: \"A\" isn't supported (use M, L, H, V, C, Q, Z)", {}, -1},
      {"M 0 0 s 1 1", false, "svg: \"s\" isn't supported (use M, L, H, V, C, Q, Z)", {}, -1},
      {"M 0", false, "svg: M needs x y", {}, -1},
      {"M 0 0 L 1", false, "svg: L needs x y", {}, -1},
      {"M 0 0 H", false, "svg: H needs x", {}, -1},
      {"M 0 0 V ,", false, "svg: V needs y", {}, -1},
      {"M 0 0 C 1 2 3", false, "svg: C needs 6 numbers", {}, -1},
      {"M 0 0 Q 1 2 3", false, "svg: Q needs 4 numbers", {}, -1},
      {"", false, "", {}, -1},
      {" , ,\t\n", false, "", {}, -1},
      // Numbers that are not finite never reach the outline.
      {"M 0 0 L inf 5", false, "svg: numbers should be finite, not \"inf\"", {}, -1},
      {"M nan 0", false, "svg: numbers should be finite, not \"nan\"", {}, -1},
      {"M 0 0 C 1 1 2 2 1e999 3", false, "svg: numbers should be finite, not \"1e999\"", {}, -1},
      {"M 0 0 l -INFINITY 1", false, "svg: numbers should be finite, not \"-INFINITY\"", {}, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<SvgPolyline> lines;
    std::string message;
    EXPECT_EQ(parseSvgPath(c.text, lines, message), c.ok);
    // A path that parses must leave the message empty. Blank text also leaves it empty but returns
    // false, so the message alone doesn't tell success from failure.
    EXPECT_EQ(message, c.message);
    if (!c.ok) continue;
    // The curves give 17 points, the start and 16 more, so index 8 is the middle one. Both curve
    // cases end at (10, 0).
    if (c.pointCount >= 0) {
      ASSERT_EQ(lines.size(), 1u);
      EXPECT_EQ(int(lines[0].size()), c.pointCount);
      EXPECT_DOUBLE_EQ(lines[0].back().x, 10);
      EXPECT_NEAR(lines[0].back().y, 0, 1e-12);
      EXPECT_GT(-lines[0][8].y, 0) << "the curve bulges up in y-down text, so down here";
    } else {
      EXPECT_EQ(describe(lines), describe(c.lines));
    }
  }
}

TEST(SvgPath, Table) { runCases(); }

TEST(SvgPath, SameUnderCommaDecimalLocale) {
  const char* names[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "ru_RU.UTF-8"};
  // Copied into a string because later setlocale calls may overwrite the text that the returned
  // pointer refers to.
  const std::string before = std::setlocale(LC_ALL, nullptr);
  const char* chosen = nullptr;
  // Locale names differ between systems, so several spellings are tried. A failed setlocale
  // returns null and changes nothing, which means the skip below has no locale to restore.
  for (const char* n : names)
    if (std::setlocale(LC_ALL, n)) {
      chosen = n;
      break;
    }
  if (!chosen) GTEST_SKIP() << "no comma-decimal locale installed";
  // Number parsing that follows the C locale would stop at the point here and read "1.25" as 1, so
  // the whole table is run again.
  runCases();
  std::vector<SvgPolyline> lines;
  std::string message;
  EXPECT_TRUE(parseSvgPath("M 1.5 2.25", lines, message));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_DOUBLE_EQ(lines[0][0].x, 1.5);
  EXPECT_DOUBLE_EQ(lines[0][0].y, -2.25);
  // The locale belongs to the whole process, so it is put back for the tests that run after this
  // one.
  std::setlocale(LC_ALL, before.c_str());
}

TEST(SvgPath, SkipSeparators) {
  // Six separators come before the 7, at indices 0 to 5, so the cursor stops at 6. The second call
  // finds no separator and must not move it.
  SvgCursor c{" ,\t,\n 7", 0};
  skipSvgSeparators(c);
  EXPECT_EQ(c.pos, 6u);
  skipSvgSeparators(c);
  EXPECT_EQ(c.pos, 6u);
  // Nothing but separators: the cursor stops at the text's length, 3, and not beyond it.
  SvgCursor end{" , ", 0};
  skipSvgSeparators(end);
  EXPECT_EQ(end.pos, 3u);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
