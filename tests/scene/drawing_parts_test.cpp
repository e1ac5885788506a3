// Built parts and labels of drawings: lines, boxes, fills, shapes with
// shared fill parts, label places and leaders, word changes and follows.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "drawing_fixture.h"
#include "scene/drawing_reader.h"
#include "scene/scene.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using namespace deduv;
using drawingtest::pointsText;
using drawingtest::problems;
using drawingtest::scene;

TEST(DrawingParts, BoxesOutlinedOrFilled) {
  {
    const auto w = scene(R"([{"build": [{"name": "case", "box": [0, 0, 0.2, 0.1]}]}])");
    ASSERT_EQ(w->drawings.size(), 1u) << problems(*w);
    const Drawing& d = w->drawings[0];
    ASSERT_EQ(d.strokes.size(), 1u);
    EXPECT_EQ(d.strokes[0], (DrawingLine{{-0.1, -0.05}, {0.1, -0.05}, {0.1, 0.05}, {-0.1, 0.05}, {-0.1, -0.05}}));
    ASSERT_EQ(d.parts.size(), 2u);
    EXPECT_EQ(d.parts[1].name, "case");
    EXPECT_EQ(d.strokePart, (std::vector<int32_t>{1}));
    EXPECT_TRUE(d.strokeWidths.empty()) << "the drawing's pen";
  }
  {
    const auto w = scene(R"([{"build": [{"box": [0, 0, 0.2, 0.1], "fill": true}]}])");
    ASSERT_EQ(w->drawings.size(), 1u) << problems(*w);
    const Drawing& d = w->drawings[0];
    ASSERT_EQ(d.strokes.size(), 1u);
    EXPECT_EQ(d.parts[1].name, "part 1");
    const DrawingLine& rows = d.strokes[0];
    ASSERT_GT(rows.size(), 4u);
    EXPECT_NEAR(rows[2][1] - rows[0][1], 0.7 * 0.006, 1e-12) << "rows 0.7 pen widths apart";
    EXPECT_NEAR(rows[0][0], -0.1 + 0.003, 1e-12);
  }
}

TEST(DrawingParts, ShapesShareFillPartsByInk) {
  const auto w = scene(R"([{"build": [{"name": "pump", "color": "#3366cc", "lines": [[[0, 0], [0.3, 0]]],
      "shapes": [{"points": [[0, 0], [0.1, 0], [0.1, 0.1]], "shade": -0.2},
                 {"points": [[0.1, 0], [0.2, 0], [0.2, 0.1]], "shade": -0.2},
                 {"points": [[0.2, 0], [0.3, 0], [0.3, 0.1]], "color": "#ff0000"}]}]}])");
  ASSERT_EQ(w->drawings.size(), 1u) << problems(*w);
  const Drawing& d = w->drawings[0];
  // Part 0, two fill parts, then the part itself.
  ASSERT_EQ(d.parts.size(), 4u);
  EXPECT_TRUE(d.parts[1].hasColour);
  EXPECT_NEAR(d.parts[1].colour[2], 0.8 * 0.8, 1e-9);
  EXPECT_EQ(d.parts[2].colour, (std::array<double, 3>{1, 0, 0}));
  EXPECT_EQ(d.parts[3].name, "pump");
  EXPECT_FALSE(d.parts[3].hasColour);
  // Three fill outlines in groups 0, 1, 2, then the part's own line (shades
  // and colours have no edge).
  ASSERT_EQ(d.strokes.size(), 4u);
  EXPECT_EQ(d.strokePart, (std::vector<int32_t>{1, 1, 2, 3}));
  EXPECT_EQ(d.strokeGroup, (std::vector<int32_t>{0, 1, 2, -1}));

  // In outline drawing a shaded shape without an edge draws only when the
  // part has nothing else.
  const auto a = scene(R"([{"drawing": "outline", "build": [{"lines": [[[0, 0], [1, 0]]],
      "shapes": [{"points": [[0, 0], [0.1, 0], [0.1, 0.1]], "shade": -0.2}]}]}])");
  ASSERT_EQ(a->drawings.size(), 1u) << problems(*a);
  EXPECT_EQ(a->drawings[0].strokes.size(), 1u);
  const auto b = scene(R"([{"drawing": "Outline", "build": [{"shapes": [{"points": [[0, 0], [0.1, 0], [0.1, 0.1]], "shade": -0.2}]}]}])");
  ASSERT_EQ(b->drawings.size(), 1u) << problems(*b);
  EXPECT_EQ(b->drawings[0].strokes.size(), 1u);
  EXPECT_EQ(b->drawings[0].strokes[0].size(), 4u) << "closed";

  const auto bad = scene(R"([{"drawing": "sketchy", "edge": 1, "build": [{"name": "x"}, 3, {"box": [1e9, 0, 1, 1]}]}])");
  EXPECT_EQ(problems(*bad),
            "error: pieces[0].drawing: should be \"filled\" (solid shapes with an edge) or \"outline\" (edges only)\n"
            "error: pieces[0].edge: 1 is out of range (0 to 0.1)\n"
            "error: pieces[0].build[0]: has nothing to draw: give it \"shapes\", \"lines\", \"box\", \"circle\" or "
            "\"arrow\"\n"
            "error: pieces[0].build[1]: should be { \"name\", \"at\", and its lines: \"lines\", \"box\", \"circle\", "
            "\"arrow\" }\n"
            "error: pieces[0].build[2].box: should be [x, y, width, height] (its centre and size, screen widths)\n"
            "error: pieces[0].build[2]: has nothing to draw: give it \"shapes\", \"lines\", \"box\", \"circle\" or "
            "\"arrow\"\n"
            "error: pieces[0]: has no lines to draw\n");
}

TEST(DrawingParts, LabelSidesAndLeaders) {
  struct Case {
    const char* side;
    double x, y;  // where the label's centre lies, about
  };
  // The box runs x -0.1..0.1, y -0.05..0.05; the label "AB" at 0.018.
  const Case cases[] = {{"above", 0, 0.05 + 1.3 * 0.018},
                        {"below", 0, -0.05 - 1.3 * 0.018},
                        {"on", 0, 0},
                        {"Left", 0, 0.05 + 1.3 * 0.018}};  // compared exactly: above
  for (const Case& k : cases) {
    SCOPED_TRACE(k.side);
    const auto w = scene(std::string(R"([{"build": [{"box": [0, 0, 0.2, 0.1], "label": "AB", "labelSide": ")") +
                         k.side + "\"}]}]");
    ASSERT_EQ(w->drawings.size(), 1u) << problems(*w);
    const Drawing& d = w->drawings[0];
    ASSERT_EQ(d.labels.size(), 1u);
    EXPECT_NEAR((d.labels[0].minX + d.labels[0].maxX) / 2, k.x, 1e-3);
    EXPECT_NEAR((d.labels[0].minY + d.labels[0].maxY) / 2, k.y, 1e-3);
    EXPECT_EQ(d.labels[0].part, 1);
  }
  // "left" and "right" stand off 0.8 sizes from the part, measured.
  const auto r = scene(R"([{"build": [{"box": [0, 0, 0.2, 0.1], "label": "AB", "labelSide": "right"}]}])");
  ASSERT_EQ(r->drawings.size(), 1u);
  EXPECT_NEAR(r->drawings[0].labels[0].minX, 0.1 + 0.8 * 0.018, 1e-9);

  // A free label with "to" and nothing else: 3 sizes above, a leader, part 0.
  const auto l = scene(R"([{"labels": [{"text": "COLD", "to": [0.1, 0.2]}]}])");
  ASSERT_EQ(l->drawings.size(), 1u) << problems(*l);
  const Drawing& d = l->drawings[0];
  ASSERT_EQ(d.labels.size(), 1u);
  EXPECT_NEAR((d.labels[0].minY + d.labels[0].maxY) / 2, 0.2 + 3 * 0.018, 1e-9);
  EXPECT_EQ(d.labels[0].part, 0);
  EXPECT_TRUE(d.parts.empty()) << "only the base part: no parts kept";
  EXPECT_NEAR(d.strokes[0][0][0], 0.1 + 0.16 * 0.018, 1e-12) << "the dot at the target";
  EXPECT_EQ(d.strokes[1][0], (DrawingPoint{0.1, 0.2})) << "the leader from the target";
}

TEST(DrawingParts, WordChangesFollowsAndMoments) {
  const auto w = scene(R"([{"build": [{"name": "fan", "circle": [0, 0, 0.05], "at": 1,
                                       "open": {"by": [0.1, 0], "at": 3}, "glow": {"at": 4, "until": 5}}],
                           "labels": [{"text": "SLOW", "to": [0, 0], "follow": "fan",
                                       "changes": [{"at": 2, "text": "FAST"}]},
                                      {"text": "X", "follow": "pump"}]}])");
  ASSERT_EQ(w->drawings.size(), 1u);
  EXPECT_EQ(problems(*w), "error: pieces[0].labels[1].follow: there's no part called \"pump\" in this drawing's \"build\"\n");
  const Drawing& d = w->drawings[0];
  // 0 base, 1 fan, 2 glow, 3 SLOW, 4 FAST, 5 X.
  ASSERT_EQ(d.parts.size(), 6u);
  EXPECT_EQ(d.parts[1].openAt, 3);
  EXPECT_EQ(d.parts[1].openByX, 0.1);
  EXPECT_EQ(d.parts[2].openAt, 3) << "the glow opens with its part";
  ASSERT_EQ(d.parts[2].changes.size(), 1u);
  EXPECT_EQ(d.parts[2].changes[0].at, 5);
  ASSERT_EQ(d.parts[3].changes.size(), 1u);
  EXPECT_EQ(d.parts[3].changes[0].at, 2);
  EXPECT_EQ(d.parts[3].changes[0].seconds, 0.2);
  EXPECT_EQ(d.parts[3].changes[0].value, 0);
  EXPECT_EQ(d.parts[4].name, "FAST");
  EXPECT_TRUE(d.parts[4].follows);
  EXPECT_EQ(d.parts[4].followFrom, 1);
  EXPECT_EQ(d.parts[5].followFrom, -1);
  // The new words take 0.4 s from 2 s.
  bool found = false;
  for (std::size_t i = 0; i < d.strokes.size(); ++i)
    if (d.strokePart[i] == 4 && d.strokeAt[i] == 2) found = d.strokeSeconds[i] == 0.4;
  EXPECT_TRUE(found);
  std::vector<std::string> moments;
  for (const DrawingMoment& m : d.moments) moments.push_back(m.description);
  EXPECT_EQ(moments, (std::vector<std::string>{"fan", "fan opens", "fan lights up", "label SLOW changes"}));
}

TEST(DrawingParts, AGlowFadesAtItsUntilAndTakesThePartsDim) {
  // The ring is a part of its own that joins the part's list, so a "dim" of
  // the part reaches it too and, coming after the fade, leaves it at the dim
  // level rather than gone.
  struct Case {
    const char* what;
    const char* more;
    double t, opacity;
  };
  const std::vector<Case> cases = {
      {"lit before its until", "", 4.9, 1},
      {"fading at its until", "", 5.15, 0.5},
      {"gone after its until", "", 9, 0},
      {"dimmed with its part", R"(, "dim": {"at": 5, "to": 0.3})", 9, 0.3},
      {"a later dim lights it again", R"(, "dim": {"at": 7, "to": 0.4})", 9, 0.4},
      {"a leave keeps it gone", R"(, "leave": 5)", 9, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const auto w = scene(std::string(R"([{"build": [{"name": "fan", "circle": [0, 0, 0.05],
                                                      "glow": {"at": 1, "until": 5})") +
                         k.more + "}]}]");
    ASSERT_EQ(w->drawings.size(), 1u) << problems(*w);
    const Drawing& d = w->drawings[0];
    ASSERT_EQ(d.parts.size(), 3u) << "base, fan, glow";
    double dx = 0, dy = 0, opacity = -1;
    d.partStateAt(2, k.t, dx, dy, opacity);
    EXPECT_NEAR(opacity, k.opacity, 1e-9);
  }
}

TEST(DrawingParts, HugeFillsAreRefused) {
  // A filled box at the coordinate bound makes rows until the per-line cap
  // and the drawing's point budget refuse it, instead of billions.
  const auto w = scene(R"([{"build": [{"box": [0, 0, 1000, 1000], "fill": true},
                                      {"circle": [0, 0, 1000], "fill": true}]}])");
  EXPECT_LE(w->drawingPoints, kMaxDrawingPoints);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
