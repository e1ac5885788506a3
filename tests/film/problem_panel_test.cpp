// The problem panel: its lines, colours and sizes in output pixels, the
// 12-message limit with its overflow line and the cut of long messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "film/document/world.h"
#include "film/frames/problem_panel.h"
#include "film/vector/text_path.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

sl::World brokenFilm(int problems) {
  sl::World w;
  w.path = "films/broken.json";
  for (int k = 1; k <= problems; ++k) w.errors.push_back(std::string("problem ").append(std::to_string(k)));
  return w;
}

bool lettersOf(const sl::DrawOp& op, const std::string& text, double size) {
  const sl::TextShape shape = sl::buildTextPath(text, 0, size, -1, false, 0.55);
  if (op.path->points.size() != shape.path->points.size()) return false;
  for (std::size_t k = 0; k < shape.path->points.size(); ++k)
    if (op.path->points[k].x != shape.path->points[k].x || op.path->points[k].y != shape.path->points[k].y)
      return false;
  return true;
}

TEST(ProblemPanel, TwelveMessagesThenTheOverflowLine) {
  for (int count : {0, 12, 13, 40}) {
    SCOPED_TRACE(count);
    sl::DrawList list;
    list.ops.resize(5);  // whatever was there goes
    list.view = sl::Affine::scaling(3, 3);
    sl::drawProblemPanel(brokenFilm(count), 1920, 1080, list);
    const std::size_t shown = std::min(count, 12);
    ASSERT_EQ(list.ops.size(), 2 + shown + (count > 12 ? 1 : 0));
    EXPECT_FLOAT_EQ(list.background.r, 0.13f);
    EXPECT_FLOAT_EQ(list.background.b, 0.17f);
    EXPECT_EQ(list.view.a, 1);
    EXPECT_EQ(list.view.e, 0);

    const double u = 36;
    EXPECT_TRUE(lettersOf(list.ops[0], "Storyloom: this file has problems", 1.1 * u));
    EXPECT_FLOAT_EQ(list.ops[0].color.g, 0.75f);
    EXPECT_NEAR(list.ops[0].xf.e, 54, 1e-12);
    EXPECT_NEAR(list.ops[0].xf.f, 72, 1e-12);
    EXPECT_TRUE(lettersOf(list.ops[1], "films/broken.json", 0.6 * u));
    EXPECT_FLOAT_EQ(list.ops[1].color.b, 0.8f);
    // Each line moves the next down by its height and 0.9 of its size.
    EXPECT_NEAR(list.ops[1].xf.f, 72 + 1.9 * 1.1 * u, 1e-9);
    for (std::size_t k = 0; k < shown; ++k) {
      const sl::DrawOp& op = list.ops[2 + k];
      EXPECT_TRUE(lettersOf(op, std::string("problem ").append(std::to_string(k + 1)), 0.7 * u));
      EXPECT_FLOAT_EQ(op.color.r, 0.95f);
      EXPECT_NEAR(op.xf.f, 72 + 1.9 * 1.1 * u + 1.9 * 0.6 * u + double(k) * 1.9 * 0.7 * u, 1e-9);
      EXPECT_FALSE(op.stroke);
    }
    if (count > 12) {
      EXPECT_TRUE(lettersOf(list.ops.back(), std::string("... and ").append(std::to_string(count - 12)).append(" more"),
                            0.7 * u));
      EXPECT_FLOAT_EQ(list.ops.back().color.r, 0.9f);
    }
  }
}

TEST(ProblemPanel, LongMessagesAreCut) {
  const std::string exact(150, 'x');
  EXPECT_EQ(sl::panelMessage(exact), exact);
  const std::string longer = std::string(147, 'a') + "bcd";
  EXPECT_EQ(sl::panelMessage(longer + "e"), std::string(147, 'a') + "...");
  EXPECT_EQ(sl::panelMessage(longer + "e").size(), 150u);
  // A cut inside a two-byte character would leave its lead byte to swallow
  // the first dot; the cut moves back to the character's start.
  const std::string accented = std::string(146, 'a') + "\xC3\xA9" + std::string(10, 'b');
  EXPECT_EQ(sl::panelMessage(accented), std::string(146, 'a') + "...");

  // The panel shows the cut text. A newline in a message (a name quoted in
  // it) is written out: the message stays one line, and the next one follows
  // one line below.
  sl::World w = brokenFilm(0);
  w.errors = {longer + "e", "two\nlines", "after"};
  sl::DrawList list;
  sl::drawProblemPanel(w, 640, 300, list);
  const double u = 10;
  ASSERT_EQ(list.ops.size(), 5u);
  EXPECT_TRUE(lettersOf(list.ops[2], std::string(147, 'a') + "...", 0.7 * u));
  EXPECT_TRUE(lettersOf(list.ops[3], "two\\nlines", 0.7 * u));
  EXPECT_NEAR(list.ops[4].xf.f - list.ops[3].xf.f, 0.9 * 7 + 7, 1e-9);
  EXPECT_NEAR(list.ops[4].xf.e, 15, 1e-12);
}

TEST(ProblemPanel, ANamesControlBytesAreWrittenOut) {
  using namespace std::string_literals;
  EXPECT_EQ(sl::panelMessage("can't read \"a.png\nE: forged line\""), "can't read \"a.png\\nE: forged line\"");
  EXPECT_EQ(sl::panelMessage("can't read \"cut\0rest\" (a PNG)"s), "can't read \"cut\\0rest\" (a PNG)");
  // The film's path line too.
  sl::World w = brokenFilm(1);
  w.path = "films/a\nb.json";
  sl::DrawList list;
  sl::drawProblemPanel(w, 640, 300, list);
  ASSERT_EQ(list.ops.size(), 3u);
  EXPECT_TRUE(lettersOf(list.ops[1], "films/a\\nb.json", 0.6 * 10));
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
