// Flows and myths of drawings: hidden pipes, mark kinds, follows, start
// times of the marks, and myths struck, replaced or swapped.
#include <gtest/gtest.h>

#include "drawing_fixture.h"
#include "scene/drawing_reader.h"
#include "scene/scene.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using namespace deduv;
using drawingtest::pointsText;
using drawingtest::problems;
using drawingtest::scene;

// Checks which parts the reader makes for a flow or a myth, in which order, and how times and
// links are set on them. Each block parses its own scene and first compares the list of part
// names, since the checks after it reach parts by index. A flow gives its line, then an arrow if
// asked for, then its marks; a myth gives the wrong idea, the strike and the right idea. Part 0 is
// the unnamed base.
std::vector<std::string> names(const Drawing& d) {
  std::vector<std::string> out;
  for (const DrawingPart& p : d.parts) out.push_back(p.name);
  return out;
}

TEST(DrawingFlows, LinesAndMarks) {
  {
    const auto w = scene(R"([{"flow": {"points": [[0, 0], [0.2, 0]], "marks": "none", "pipe": false, "at": 2}}])");
    ASSERT_EQ(w->drawings.size(), 1u) << problems(*w);
    const Drawing& d = w->drawings[0];
    EXPECT_EQ(names(d), (std::vector<std::string>{"", "flow"}));
    // Without a pipe the line is still a part, hidden by a change to 0 at a time before the start,
    // so it doesn't show at 0 s either. Its "at" still tells a moment.
    ASSERT_EQ(d.parts[1].changes.size(), 1u);
    EXPECT_EQ(d.parts[1].changes[0].kind, 1);
    EXPECT_EQ(d.parts[1].changes[0].value, 0);
    EXPECT_LT(d.parts[1].changes[0].at, 0) << "hidden from the start";
    EXPECT_EQ(d.parts[1].flowStroke, -1);
    ASSERT_EQ(d.moments.size(), 1u);
    EXPECT_EQ(d.moments[0].keyPath, (std::vector<std::string>{"flow", "at"}));
  }
  {
    const auto w = scene(R"([{"flow": [{"points": [[0, 0], [0.2, 0]], "marks": "Electrons", "color": [1, 0, 0],
                                        "runAt": 1, "at": 3, "stopAt": 5, "reverseAt": 4},
                                       {"points": [[0, 0]]}]}])");
    // The second flow has one point and is refused on its own: it adds a message but no parts, and
    // the first flow stays whole.
    ASSERT_EQ(w->drawings.size(), 1u);
    EXPECT_EQ(problems(*w), "error: pieces[0].flow: needs \"points\": at least two [x, y]\n");
    const Drawing& d = w->drawings[0];
    EXPECT_EQ(names(d), (std::vector<std::string>{"", "flow", "flow marks"}));
    const DrawingPart& m = d.parts[2];
    EXPECT_EQ(m.markKind, 4);
    // An index into the strokes, not the parts: the marks run along stroke 0, the flow's line.
    EXPECT_EQ(m.flowStroke, 0);
    EXPECT_EQ(m.openAt, 1) << "the marks run from runAt while the line is drawn at 3";
    EXPECT_EQ(m.fadeInAt, 1);
    EXPECT_EQ(m.reverseAt, 4);
    EXPECT_EQ(d.strokeAt[0], 3);
    // The marks are a paler tint of the flow's colour: each channel moves 0.65 of the way to
    // white, so 1 stays 1 and 0 becomes 0.65.
    EXPECT_EQ(m.colour, (std::array<double, 3>{1, 0.65, 0.65}));
    EXPECT_NEAR(m.markSize, 1.1 * 0.007, 1e-12);
    ASSERT_EQ(m.changes.size(), 1u);
    // "stopAt" is stored as a change of speed, the same kind that "speed" in a list of changes
    // makes.
    EXPECT_EQ(m.changes[0].kind, 3);
    EXPECT_EQ(m.changes[0].at, 5);
    std::vector<std::string> moments;
    for (const DrawingMoment& x : d.moments) moments.push_back(x.description);
    // The moments aren't sorted by time: "flow stops" at 5 stands before "flow" at 3 and "flow
    // reverses" at 4.
    EXPECT_EQ(moments, (std::vector<std::string>{"flow starts", "flow stops", "flow", "flow reverses"}));
    // A flow in a list has its index in the path; a flow given as a single object, as in the block
    // above, has none.
    EXPECT_EQ(d.moments[0].keyPath, (std::vector<std::string>{"flow", "0", "runAt"}));
  }
  {
    // "follow" with a built part and "" follows at the start only.
    const auto w = scene(R"([{"build": [{"name": "tank", "box": [0, 0, 0.1, 0.1]}],
                              "flow": {"points": [[0, 0], [0.2, 0]], "follow": ["tank", ""], "arrow": true,
                                       "marks": "fizz"}}])");
    // An unknown kind of marks is reported but still makes a marks part, which falls back to kind
    // 0.
    ASSERT_EQ(w->drawings.size(), 1u);
    EXPECT_EQ(problems(*w),
              "error: pieces[0].flow.marks: should be \"chevrons\", \"dots\", \"dashes\", \"drops\", \"sparks\", "
              "\"boxes\", \"rings\" or \"none\"\n");
    const Drawing& d = w->drawings[0];
    EXPECT_EQ(names(d), (std::vector<std::string>{"", "tank", "flow", "flow", "flow marks"}));
    // "tank" is resolved to its part index, 1, and "" to -1, which leaves that end free.
    EXPECT_EQ(d.parts[2].followFrom, 1);
    EXPECT_EQ(d.parts[2].followTo, -1);
    EXPECT_TRUE(d.parts[3].follows) << "the arrow part";
    // The arrow is anchored at the line's last point, x = 0.2.
    EXPECT_EQ(d.parts[3].anchorX, 0.2);
    EXPECT_EQ(d.parts[4].followFrom, 1);
    EXPECT_EQ(d.parts[4].markKind, 0);
  }
  EXPECT_EQ(problems(*scene(R"([{"flow": {"points": [[0, 0], [1, 0]], "follow": ["pump"]}}])")),
            "error: pieces[0].flow.follow: should be the two parts it joins: [\"from part\", \"to part\"] (\"\" for "
            "none)\n");
}

// With just "replace" given, that one time drives the strike and the dimming of the wrong idea.
// With "swap" the wrong idea and its strike leave at that time instead.
TEST(DrawingFlows, Myths) {
  {
    // "replace" without "strike": the strike line comes at the replace time.
    const auto w = scene(R"([{"myth": {"wrong": "MAKES HEAT", "right": "MOVES HEAT", "replace": 4}}])");
    ASSERT_EQ(w->drawings.size(), 1u) << problems(*w);
    const Drawing& d = w->drawings[0];
    EXPECT_EQ(names(d), (std::vector<std::string>{"", "wrong", "strike", "right"}));
    bool struck = false;
    // Each stroke of part 2 overwrites the flag, so the last one decides, and it stays false when
    // the strike has no stroke at all.
    for (std::size_t i = 0; i < d.strokes.size(); ++i)
      if (d.strokePart[i] == 2) struck = d.strokeAt[i] == 4 && d.strokeSeconds[i] == 0.35;
    EXPECT_TRUE(struck);
    EXPECT_EQ(d.parts[1].dimAt, 4);
    EXPECT_EQ(d.parts[1].dimLevel, 0.35);
    EXPECT_EQ(d.parts[2].dimLevel, 0.5);
    EXPECT_EQ(d.parts[2].colour, (std::array<double, 3>{0.84, 0.25, 0.17}));
  }
  {
    // "swap": the right idea takes the wrong one's place, which leaves.
    const auto w = scene(R"([{"myth": {"wrong": "A", "right": "A", "replace": 2, "swap": true, "textSize": 0.05}}])");
    ASSERT_EQ(w->drawings.size(), 1u) << problems(*w);
    const Drawing& d = w->drawings[0];
    EXPECT_EQ(d.parts[1].leaveAt, 2);
    EXPECT_EQ(d.parts[2].leaveAt, 2);
    ASSERT_EQ(d.labels.size(), 2u);
    // Both texts are "A" so that equal places give equal bounds; texts of different height could
    // differ here even when placed alike.
    EXPECT_EQ(d.labels[0].minY, d.labels[1].minY);
  }
  const auto empty = scene(R"([{"strokes": [[[0, 0], [1, 0]]], "myth": {"right": "X"}}])");
  EXPECT_EQ(problems(*empty), "error: pieces[0].myth: needs \"wrong\" (the idea to strike through)\n");
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
