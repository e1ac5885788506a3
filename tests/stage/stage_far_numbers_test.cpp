// A block card written far larger than any stage (block.size 1e308 and
// others), or a card placed far off: the card keeps its numbers as written,
// the stage draws and frames it within its reach, check says so once, every
// camera is finite and the frames still show the table and the cards.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "deduv/asset_root.h"
#include "deduv/worker_pool.h"
#include "scene/scene.h"
#include "scene/stage_camera.h"
#include "scene/stage_plan_build.h"
#include "scene/world.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

constexpr int kW = 192, kH = 108;

class StageFarNumbers : public ::testing::Test {
protected:
  static void SetUpTestSuite() { deduv::setAssetRoot(std::string(VELLORA_RESOURCES) + "/tiles"); }
};

const char* const kCat = R"({"name": "cat", "piece": "cat", "on": "desk", "at": [-0.55, 0.1]})";

// A desk with two picture cards and a block house, seen from a wide shot, a
// push-in on a card and a wide shot of the house.
std::shared_ptr<deduv::World> stageWith(const std::string& block, const std::string& cat = kCat) {
  return deduv::parseWorld(R"({"format": "velloraworld/0", "duration": 6,
      "pieces": [{"name": "cat", "text": "cat"}, {"name": "dog", "text": "dog"}],
      "stage": {
        "surfaces": [{"kind": "floor", "height": 0.745, "size": [8, 6], "color": "#8a6e56"},
                     {"kind": "table", "name": "desk", "height": 0.75, "size": [2.4, 1.3], "color": "#c89a6a"}],
        "cards": [)" + cat + R"(,
                  {"name": "dog", "piece": "dog", "on": "desk", "at": [0.1, -0.3]},
                  {"name": "house", "on": "desk", "at": [0.7, -0.05], "block": )" +
                               block + R"(}],
        "shots": [{"kind": "wide", "subject": "desk"}, {"kind": "push-in", "subject": "cat", "arrive": 2},
                  {"kind": "wide", "subject": "house", "arrive": 4, "distance": 1.8}]}})",
                           "/nowhere/world.json");
}

bool finite(const deduv::V3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The frame at t, drawn as the World effect draws a stage.
std::vector<float> stageFrame(const deduv::World& w, double t) {
  deduv::StagePlan plan = deduv::buildStagePlan(w, t * 24, 24, kW, kH);
  std::vector<float> pixels(std::size_t(kW) * kH * 4, 0.0f);
  deduv::ImageWindow out;
  out.pixels = pixels.data();
  out.x1 = kW, out.y1 = kH, out.stride = kW * 4;
  plan.draw(out, deduv::RenderRect{0, 0, kW, kH}, deduv::workerPool());
  return pixels;
}

// Share of pixels that differ from their row's most common colour: a sky
// alone changes only from row to row.
double shareOfThings(const std::vector<float>& rgba) {
  long things = 0;
  for (int y = 0; y < kH; ++y) {
    std::map<int, int> counts;
    for (int x = 0; x < kW; ++x) {
      const float* p = &rgba[(std::size_t(y) * kW + std::size_t(x)) * 4];
      const auto q = [](float v) { return std::clamp(int(v * 16), 0, 15); };
      ++counts[q(p[0]) << 8 | q(p[1]) << 4 | q(p[2])];
    }
    int most = 0;
    for (const auto& [c, n] : counts) most = std::max(most, n);
    things += kW - most;
  }
  return double(things) / (kW * kH);
}

}  // namespace

TEST_F(StageFarNumbers, ABlockLargerThanTheStageIsDrawnAtTheStagesSize) {
  struct Case {
    const char* block;
    const char* warning;  // empty: none
    double drawn;         // the largest side drawn
  } const cases[] = {
      {R"({"shape": "house", "size": [0.34, 0.3, 0.24]})", "", 0.34},
      {R"({"shape": "house", "size": 1e308})",
       "stage.cards[2].block.size: [1e+308, 1e+308, 1e+308] is larger than the stage: drawn and framed at most 8 "
       "units a side",
       8},
      {R"({"shape": "box", "size": [1e308, 0.3, 0.3]})", "stage.cards[2].block.size: [1e+308, 0.3, 0.3]", 8},
      {R"({"shape": "cylinder", "size": 1e30})", "stage.cards[2].block.size: [1e+30, 1e+30, 1e+30]", 8},
      {R"({"shape": "roof", "size": [0.3, 0.3, 1e200]})", "stage.cards[2].block.size: [0.3, 0.3, 1e+200]", 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.block);
    const auto w = stageWith(c.block);
    ASSERT_TRUE(w && w->stage);
    ASSERT_TRUE(w->errors.empty()) << w->errors.front();
    const auto said = std::count_if(w->warnings.begin(), w->warnings.end(), [&](const std::string& m) {
      return m.find(".block.size") != std::string::npos;
    });
    if (*c.warning) {
      EXPECT_EQ(said, 1);
      EXPECT_TRUE(std::any_of(w->warnings.begin(), w->warnings.end(),
                              [&](const std::string& m) { return m.find(c.warning) != std::string::npos; }))
          << (w->warnings.empty() ? "no warnings" : w->warnings.front());
    } else {
      EXPECT_EQ(said, 0);
    }
    const deduv::StageCard& house = w->stage->cards.at(2);
    const double drawn = std::max({house.blockDrawn[0], house.blockDrawn[1], house.blockDrawn[2]});
    EXPECT_DOUBLE_EQ(drawn, c.drawn);
    // The size as written stays on the card.
    EXPECT_TRUE(house.blockSize[0] >= house.blockDrawn[0] && house.blockSize[2] >= house.blockDrawn[2]);

    for (const double t : {0.0, 1.0, 2.5, 3.5, 4.5, 5.9}) {
      SCOPED_TRACE("at " + std::to_string(t) + " s");
      const deduv::StageCamera cam = deduv::stageCameraAt(*w, t);
      ASSERT_TRUE(finite(cam.eye) && finite(cam.look) && std::isfinite(cam.focus) && std::isfinite(cam.lens));
      // The wide shot of the desk and the push-in show the cards, whatever the house.
      const std::vector<float> pixels = stageFrame(*w, t);
      for (const float v : pixels) ASSERT_TRUE(std::isfinite(v));
      if (t < 4) {
        EXPECT_GT(shareOfThings(pixels), 0.05) << "a frame of sky alone";
      }
    }
  }
}

// A card placed far off (its "at", a spot of its march, or its point on no
// surface): kept as written, drawn and framed within the stage's reach, said
// once; the push-in that follows it shows it, with a finite camera.
TEST_F(StageFarNumbers, AFarCardIsDrawnAndFramedWithinTheStagesReach) {
  const char* const box = R"({"shape": "house", "size": [0.34, 0.3, 0.24]})";
  struct Case {
    std::string cat;
    const char* warning;
  } const cases[] = {
      {R"({"name": "cat", "piece": "cat", "on": "desk", "at": [1e9, 0.1]})",
       "stage.cards[0].at: [1e+09, 0.1] lies farther than the stage reaches: drawn and framed at [1000, 0.1] (at most "
       "1000 units each way)"},
      {R"({"name": "cat", "piece": "cat", "on": "desk", "at": [-1e308, 1e308]})",
       "stage.cards[0].at: [-1e+308, 1e+308] lies farther than the stage reaches: drawn and framed at [-1000, 1000]"},
      {R"({"name": "cat", "piece": "cat", "on": "desk", "march": {"path": [[0, 0], [1e9, 0]], "start": 0, "end": 1}})",
       "stage.cards[0].march.path: a spot lies farther than the stage reaches"},
      {R"({"name": "cat", "piece": "cat", "pos": [1e9, 1, 0]})",
       "stage.cards[0].pos: [1e+09, 1, 0] lies farther than the stage reaches: drawn and framed at [1000, 1, 0]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cat);
    const auto w = stageWith(box, c.cat);
    ASSERT_TRUE(w && w->stage);
    ASSERT_TRUE(w->errors.empty()) << w->errors.front();
    const auto said = std::count_if(w->warnings.begin(), w->warnings.end(), [&](const std::string& m) {
      return m.find("farther than the stage reaches") != std::string::npos;
    });
    EXPECT_EQ(said, 1);
    EXPECT_TRUE(std::any_of(w->warnings.begin(), w->warnings.end(),
                            [&](const std::string& m) { return m.find(c.warning) != std::string::npos; }))
        << (w->warnings.empty() ? "no warnings" : w->warnings.front());
    for (const double t : {0.0, 2.5, 3.5, 5.9}) {
      SCOPED_TRACE("at " + std::to_string(t) + " s");
      const deduv::StageCamera cam = deduv::stageCameraAt(*w, t);
      ASSERT_TRUE(finite(cam.eye) && finite(cam.look));
      EXPECT_LT(std::max({std::fabs(cam.look.x), std::fabs(cam.look.y), std::fabs(cam.look.z)}), 1010);
      const std::vector<float> pixels = stageFrame(*w, t);
      for (const float v : pixels) ASSERT_TRUE(std::isfinite(v));
      // The push-in on the cat (it arrives at 2 s) shows it where the camera
      // followed it; on its way back to the house the camera crosses the
      // empty space between.
      if (t == 2.5) {
        EXPECT_GT(shareOfThings(pixels), 0.05) << "an empty page";
      }
    }
  }
}

}}  // namespace VELLORA_TEST_FILE
