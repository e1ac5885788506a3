// Path data and colour text as films, kits and drawings write them.
#include <gtest/gtest.h>

#include <clocale>

#include "film/vector/path.h"
#include "film/vector/path_data.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using sl::Path;
using sl::PathVerb;

// Writes one letter per verb by using the verb's number as an index. This needs PathVerb to count
// from 0 in the order move, line, quadratic, cubic, close; a new or moved verb must be matched in
// the string here.
std::string verbs(const Path& p) {
  std::string s;
  for (const PathVerb v : p.verbs) s += "MLQCZ"[int(v)];
  return s;
}

// Prints with %g, so six significant digits are compared and tiny rounding differences vanish. The
// decimal sign follows the process locale, which matters to the locale test below.
std::string points(const Path& p) {
  std::string s;
  char buf[64];
  for (const auto& q : p.points) {
    std::snprintf(buf, sizeof buf, "%s%g,%g", s.empty() ? "" : " ", q.x, q.y);
    s += buf;
  }
  return s;
}

// Pairs left over after a move are lines, relative ones after "m": 1,1 and then 2,2 give 3,3. A
// smooth command mirrors the last control about the current point: (5,10) about (10,10) becomes
// (15,10).
TEST(FilmPathData, Reads) {
  const struct {
    const char* text;
    const char* verbs;
    const char* points;  // null: not compared
  } cases[] = {
      {"M10-5L.5.5", "ML", "10,-5 0.5,0.5"},
      {"M 0 0 10 10 20 0", "MLL", "0,0 10,10 20,0"},
      {"m 1 1 2 2", "ML", "1,1 3,3"},
      {"L 5 5", "L", "5,5"},
      {"", "", ""},
      {" ,, ,", "", ""},
      {"M0 0 H 10 V 5 h -2 v -1 z", "MLLLLZ", "0,0 10,0 10,5 8,5 8,4"},
      {"M0 0 Q 10 0 10 10 T 20 20", "MQQ", "0,0 10,0 10,10 10,20 20,20"},  // T mirrors the control
      {"M0 0 L 5 5 T 10 0", "MLQ", "0,0 5,5 5,5 10,0"},                   // after a line: the current point
      {"M0 0 C 0 5 5 10 10 10 S 20 0 20 0", "MCC", "0,0 0,5 5,10 10,10 15,10 20,0 20,0"},
      {"M0 0 Q 1 1 2 0 S 3 3 4 0", "MQC", "0,0 1,1 2,0 2,0 3,3 4,0"},  // S after Q: the current point
      {"M 0 0 l 1 1 z l 2 2", "MLZL", "0,0 1,1 2,2"},  // after z the current point is the subpath start
      {"M 0 0 0x10 1", "ML", "0,0 16,1"},              // strtod's hexadecimal numbers
  };
  for (const auto& c : cases) {
    // A new path for each row, since the parser appends to what it is given.
    Path p;
    std::string error;
    SCOPED_TRACE(c.text);
    ASSERT_TRUE(sl::parsePathData(c.text, p, &error)) << error;
    EXPECT_EQ(verbs(p), c.verbs);
    if (c.points) {
      EXPECT_EQ(points(p), c.points);
    }
  }
}

// Each flag is a single digit, so "1050" reads as flag 1, flag 0 and the x value 50.
TEST(FilmPathData, ArcFlagsWithOrWithoutSeparators) {
  Path a, b, c;
  ASSERT_TRUE(sl::parsePathData("M0 0 a25,25 0 1,0 50,50", a));
  ASSERT_TRUE(sl::parsePathData("M0 0 a25 25 0 1050 50", b));
  ASSERT_TRUE(sl::parsePathData("M0 0 A25 25 0 1 0 50 50", c));
  EXPECT_EQ(points(a), points(b));
  EXPECT_EQ(points(a), points(c));
  // Only the start is compared; how many cubics an arc is split into stays open.
  EXPECT_EQ(verbs(a).substr(0, 2), "MC");
}

// Character positions count from 0: in "M 0 0 L inf 5" the refused number starts at 8. When the
// text ends too soon, as in "M 10", the position is its length, 4.
TEST(FilmPathData, Faults) {
  const struct {
    const char* text;
    const char* error;
    const char* kept;  // verbs appended before the fault
  } cases[] = {
      {"M 10", "path command 'M' is missing numbers (near character 4)", ""},
      {"10 10", "path data must start with M", ""},
      {"M 0 0 Z 5 5", "path data must start with M", "MZ"},
      {"M 0 0 z5", "path data must start with M", "MZ"},
      {"M 0 0 B 1 1", "unknown path command 'B'", "M"},
      {"M 0 0 a25 25 0 2 0 50 50", "path command 'a' is missing numbers (near character 15)", "M"},
      {"M 0 0 L 1,", "path command 'L' is missing numbers (near character 10)", "M"},
      // Numbers that are not finite would reach the flattening's segment counts.
      {"M 0 0 L inf 5", "path command 'L' is missing numbers (near character 8)", "M"},
      {"M -nan 0", "path command 'M' is missing numbers (near character 2)", ""},
      {"M 0 0 Q 1e999 0 1 1", "path command 'Q' is missing numbers (near character 8)", "M"},
      {"M 0 0 A 1 1 -infinity 0 0 5 5", "path command 'A' is missing numbers (near character 12)", "M"},
  };
  for (const auto& c : cases) {
    Path p;
    std::string error;
    SCOPED_TRACE(c.text);
    EXPECT_FALSE(sl::parsePathData(c.text, p, &error));
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(verbs(p), c.kept);
  }
  Path p;
  EXPECT_FALSE(sl::parsePathData("Q", p));  // no error text wanted
}

TEST(FilmPathData, NumbersIgnoreTheProcessLocale) {
  const char* previous = std::setlocale(LC_NUMERIC, nullptr);
  // Copied because a later setlocale call may overwrite the string it returned.
  const std::string saved = previous ? previous : "C";
  if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) GTEST_SKIP() << "de_DE.UTF-8 is not installed (scripts/deps.sh)";
  Path p;
  const bool ok = sl::parsePathData("M 1.5 2.25", p);
  // Restored before any assertion: a failed ASSERT leaves the function at once, and points() would
  // print "1,5" under the German locale.
  std::setlocale(LC_NUMERIC, saved.c_str());
  ASSERT_TRUE(ok);
  EXPECT_EQ(points(p), "1.5,2.25");
}

// Three digits are each doubled, so "#a1b" equals "#aa11bb"; eight digits add alpha. Refused text
// gives opaque black.
TEST(FilmColorText, Colours) {
  const struct {
    const char* text;
    bool ok;
    float r, g, b, a;
  } cases[] = {
      {"#fff", true, 1, 1, 1, 1},
      {"#ff000080", true, 1, 0, 0, 128 / 255.0f},
      {"#3366CC", true, 0x33 / 255.0f, 0x66 / 255.0f, 0xCC / 255.0f, 1},
      {"#3366cc", true, 0x33 / 255.0f, 0x66 / 255.0f, 0xCC / 255.0f, 1},
      {"#a1b", true, 0xAA / 255.0f, 0x11 / 255.0f, 0xBB / 255.0f, 1},
      {"#12345", false, 0, 0, 0, 1},
      {"#1234", false, 0, 0, 0, 1},
      {"red", false, 0, 0, 0, 1},
      {"", false, 0, 0, 0, 1},
      {"#", false, 0, 0, 0, 1},
      {" #fff", false, 0, 0, 0, 1},
      {"#fff ", false, 0, 0, 0, 1},
      {"#ggg", false, 0, 0, 0, 1},
  };
  for (const auto& c : cases) {
    // Starts as the opposite of the wanted answer, so a parser that never sets it fails.
    bool ok = !c.ok;
    const sl::RGBA col = sl::parseColor(c.text, &ok);
    EXPECT_EQ(ok, c.ok) << c.text;
    EXPECT_EQ(col.r, c.r) << c.text;
    EXPECT_EQ(col.g, c.g) << c.text;
    EXPECT_EQ(col.b, c.b) << c.text;
    EXPECT_EQ(col.a, c.a) << c.text;
  }
  const struct {
    const char* name;
    int kind;
  } fonts[] = {{"hand", 1}, {"round", 2}, {"display", 3}, {"storybook", 3}, {"Hand", 0}, {"", 0}, {"serif", 0}};
  // Names match by exact case, and an unknown one gives 0.
  for (const auto& f : fonts) EXPECT_EQ(sl::fontKindByName(f.name), f.kind) << f.name;
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
