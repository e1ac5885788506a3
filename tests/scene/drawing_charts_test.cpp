// Charts and counters of drawings: kinds, timing from words, part colours,
// shares refused when negative, and the counting numbers.
#include <gtest/gtest.h>

#include <cmath>

#include "drawing_fixture.h"
#include "scene/drawing_reader.h"
#include "scene/scene.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using namespace deduv;
using drawingtest::pointsText;
using drawingtest::problems;
using drawingtest::scene;

// The first stroke time of each part (-2: none).
std::vector<double> partTimes(const Drawing& d) {
  std::vector<double> out(d.parts.size(), -2);
  for (std::size_t i = 0; i < d.strokes.size(); ++i)
    if (out[std::size_t(d.strokePart[i])] == -2) out[std::size_t(d.strokePart[i])] = d.strokeAt[i];
  return out;
}

const std::array<double, 3> kAccent{0.84, 0.25, 0.17}, kGrey{0.62, 0.62, 0.62};

TEST(DrawingCharts, KindsTimesAndColours) {
  // "ring" is a kind although the kind message names four.
  const auto ring = scene(R"([{"chart": {"kind": "RING", "values": [1, 1, 1]}}])");
  ASSERT_EQ(ring->drawings.size(), 1u);
  EXPECT_EQ(problems(*ring), "");
  const auto odd = scene(R"([{"chart": {"kind": "donut", "values": [1]}}])");
  EXPECT_EQ(problems(*odd), "error: pieces[0].chart.kind: should be \"bar\", \"line\", \"ratio\" or \"pie\"\n");

  // Bars timed from a word, then 0.7 s apart; one moment.
  const auto bars = scene(R"([{"chart": {"values": [1, 3], "at": "used", "seconds": 0.7, "highlight": 1}}])",
                          R"("words": [{"word": "used", "start": 2, "end": 2.4}])");
  ASSERT_EQ(bars->drawings.size(), 1u) << problems(*bars);
  const Drawing& b = bars->drawings[0];
  ASSERT_EQ(b.parts.size(), 3u);
  EXPECT_EQ(b.parts[1].name, "bar 1");
  const std::vector<double> t = partTimes(b);
  EXPECT_NEAR(t[1], 2, 1e-9);
  EXPECT_NEAR(t[2], 2.7, 1e-9);
  EXPECT_NEAR(b.strokeAt[0], 1.6, 1e-9) << "the axis 0.4 s before";
  ASSERT_EQ(b.moments.size(), 1u);
  EXPECT_EQ(b.moments[0].description, "bar 1");
  EXPECT_EQ(b.moments[0].keyPath, (std::vector<std::string>{"chart", "at"}));
  EXPECT_EQ(b.parts[1].colour, kGrey);
  EXPECT_EQ(b.parts[2].colour, kAccent);

  // A pie without colours: ink, accent, grey.
  const auto pie = scene(R"([{"chart": {"kind": "pie", "values": [1, 2, 3], "labels": ["A", 2.5, true]}}])");
  ASSERT_EQ(pie->drawings.size(), 1u) << problems(*pie);
  const Drawing& p = pie->drawings[0];
  ASSERT_EQ(p.parts.size(), 4u);
  EXPECT_FALSE(p.parts[1].hasColour);
  EXPECT_EQ(p.parts[2].colour, kAccent);
  EXPECT_EQ(p.parts[3].colour, kGrey);
  EXPECT_EQ(p.parts[2].name, "2.5");
  EXPECT_EQ(p.parts[3].name, "");

  // A line with one value draws its axis only.
  const auto line = scene(R"([{"chart": {"kind": "line", "values": [4]}}])");
  ASSERT_EQ(line->drawings.size(), 1u) << problems(*line);
  EXPECT_EQ(line->drawings[0].strokes.size(), 1u);
  EXPECT_EQ(line->drawings[0].strokes[0].size(), 3u);
}

TEST(DrawingCharts, NegativeSharesAreRefused) {
  // [5, -5] summed to nothing once made a slice of 3e10 radians and a band
  // 2e9 screens wide, filled point by point.
  for (const char* kind : {"ratio", "pie", "ring"}) {
    SCOPED_TRACE(kind);
    const auto w = scene(std::string(R"([{"strokes": [[[0, 0], [1, 0]]], "chart": {"kind": ")") + kind +
                         R"(", "values": [5, -5]}}])");
    ASSERT_EQ(w->drawings.size(), 1u);
    EXPECT_EQ(problems(*w), std::string("error: pieces[0].chart.values[1]: can't be negative in a \"") + kind +
                                "\" chart (each value is a share of the whole)\n");
    const Drawing& d = w->drawings[0];
    EXPECT_EQ(d.parts.size(), 3u) << "the shares are still parts";
    std::size_t points = 0;
    for (const DrawingLine& l : d.strokes) points += l.size();
    EXPECT_LT(points, 5000u);
  }
  const auto none = scene(R"([{"strokes": [[[0, 0], [1, 0]]], "chart": {"kind": "pie", "values": [0, 0]}}])");
  ASSERT_EQ(none->drawings.size(), 1u);
  EXPECT_EQ(none->drawings[0].strokes.size(), 1u) << "no shares, nothing drawn";
  // Bars may go below zero.
  EXPECT_EQ(problems(*scene(R"([{"chart": {"values": [5, -5]}}])")), "");
  // A chart's size is bounded as points are.
  EXPECT_EQ(problems(*scene(R"([{"strokes": [[[0, 0], [1, 0]]], "chart": {"kind": "ratio", "values": [1], "size": [1e9, 1]}}])")),
            "error: pieces[0].chart.size: should be [width, height] (screen widths)\n");
}

TEST(DrawingCharts, Counters) {
  const auto w = scene(R"([{"counter": {"from": 0, "to": 100, "at": 2, "seconds": 1.4}}])");
  ASSERT_EQ(w->drawings.size(), 1u) << problems(*w);
  const Drawing& d = w->drawings[0];
  ASSERT_EQ(d.parts.size(), 21u) << "N = 19: 20 numbers";
  EXPECT_EQ(d.parts[1].name, "counter 0");
  EXPECT_EQ(d.parts[20].name, "counter 100");
  // Eased: quick first, slow at the end.
  const double v1 = std::stod(d.parts[2].name.substr(8)), v19 = std::stod(d.parts[19].name.substr(8));
  EXPECT_GT(v1, 100.0 / 19);
  EXPECT_GT(v19, 100 - 100.0 / 19);
  const std::vector<double> t = partTimes(d);
  EXPECT_EQ(t[1], 2);
  EXPECT_NEAR(t[20], 3.4, 1e-9);
  EXPECT_NEAR(d.parts[1].leaveAt, t[2], 1e-12) << "each number leaves as the next comes";
  EXPECT_EQ(d.parts[20].leaveAt, -1);
  ASSERT_EQ(d.moments.size(), 1u);
  EXPECT_EQ(d.moments[0].description, "counter 100");

  const auto one = scene(R"([{"counter": {"to": 100, "seconds": 0.05}}])");
  ASSERT_EQ(one->drawings.size(), 1u);
  ASSERT_EQ(one->drawings[0].parts.size(), 2u) << "one number";
  EXPECT_EQ(one->drawings[0].parts[1].name, "counter 100");

  // Without "at": the first number follows the drawing order, the rest
  // are timed from 0 s.
  const auto free = scene(R"([{"counter": {"to": 3, "seconds": 0.2}}])");
  ASSERT_EQ(free->drawings.size(), 1u);
  const std::vector<double> ft = partTimes(free->drawings[0]);
  ASSERT_EQ(ft.size(), 6u) << "N at least 4";
  EXPECT_EQ(ft[1], -1);
  EXPECT_NEAR(ft[2], 0.05, 1e-12);
  EXPECT_EQ(problems(*scene(R"([{"counter": {}}])")),
            "error: pieces[0].counter: needs \"to\" (a number, or the name of one in \"data\")\n");
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
