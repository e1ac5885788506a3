// Figures in the flat frame: each part piece where its posed part is, a
// prop handed over gone, a mirrored limb mirrored; goldens of
// scenes/*.json (VELLORA_UPDATE_GOLDEN=1 rewrites them).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "figure_fixture.h"
#include "scene/scene.h"
#include "scene/world_frame.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

namespace fs = std::filesystem;

std::string fileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(FigureFrame, FixtureFramesMatchTheirGoldens) {
  const struct {
    const char* name;
    double frames;
  } cases[] = {
      {"give", 48},      // 2 s: the cup was handed over at 1.05 s
      {"mirrored", 24},  // 1 s: turned left, waving
  };
  const bool update = std::getenv("VELLORA_UPDATE_GOLDEN") != nullptr;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto world = deduv::loadWorld((fs::path(VELLORA_FIGURE_SCENES) / (std::string(c.name) + ".json")).string());
    ASSERT_TRUE(world->errors.empty()) << world->problemText;
    const std::string json =
        deduv::flatFrameJson(deduv::buildWorldFrame(*world, c.frames, world->fps, 320, 180, true), 320, 180);
    const fs::path golden = fs::path(VELLORA_FIGURE_SCENES) / (std::string(c.name) + ".frame.expected");
    if (update) {
      std::ofstream(golden, std::ios::binary) << json;
      continue;
    }
    ASSERT_TRUE(fs::exists(golden)) << "run with VELLORA_UPDATE_GOLDEN=1";
    EXPECT_EQ(json, fileText(golden));
  }
}

TEST(FigureFrame, APropAfterAGiveGivesNoItem) {
  const auto w = figtest::readScene(R"({"figure": "adult", "prop": "cup", "actions": [{"do": "give", "at": 0.5}]})");
  ASSERT_EQ(w->pieces.size(), 18u);
  EXPECT_EQ(deduv::buildWorldFrame(*w, 24, 24, 320, 180, true).items.size(), 18u);  // 1 s: still held
  EXPECT_EQ(deduv::buildWorldFrame(*w, 26, 24, 320, 180, true).items.size(), 17u);  // 1.083 s: gone
}

// The x centre of a picture's ink, in pixels from its left edge.
double inkCentreX(const deduv::Picture& p) {
  const int channels = p.stride / std::max(p.width, 1);
  const auto* bytes = static_cast<const uint8_t*>(p.data());
  double sum = 0, weight = 0;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const double a = bytes[std::size_t(y) * std::size_t(p.stride) + std::size_t(x * channels + channels - 1)];
      sum += a * x;
      weight += a;
    }
  return weight > 0 ? sum / weight : -1;
}

TEST(FigureFrame, AMirroredLimbIsMirroredAndItsRotationNegated) {
  const char* const waving = R"({"figure": "adult", "size": 0.3, "x": 0.1, "rotation": 10, "actions": [{"do": "wave", "at": 0})";
  const auto a = figtest::readScene(std::string(waving) + "]}");
  const auto b = figtest::readScene(std::string(waving) + R"(, {"do": "turn", "at": 0, "to": "left", "seconds": 0.5}]})");
  ASSERT_TRUE(a->errors.empty() && b->errors.empty());
  const deduv::FlatFrame fa = deduv::buildWorldFrame(*a, 24, 24, 320, 180, true);
  const deduv::FlatFrame fb = deduv::buildWorldFrame(*b, 24, 24, 320, 180, true);
  ASSERT_EQ(fa.items.size(), 17u);
  ASSERT_EQ(fb.items.size(), 17u);
  const double axis2 = fa.items[0].x + fb.items[0].x;  // twice the hips' x
  for (std::size_t k = 0; k < 17; ++k) {
    SCOPED_TRACE(a->pieces[k].objectPart().partName);
    EXPECT_NEAR(fb.items[k].rotation, -fa.items[k].rotation, 1e-9);
    EXPECT_NEAR(fa.items[k].x + fb.items[k].x, axis2, 1e-9);
    EXPECT_NEAR(fb.items[k].y, fa.items[k].y, 1e-12);
  }
  // The waving arm is turned (10 degrees and the arm's 150) either way.
  const std::size_t arm = 11;
  ASSERT_EQ(a->pieces[arm].objectPart().partName, "armNear");
  EXPECT_GT(std::abs(fa.items[arm].rotation), 100);

  // The shoe's heel is higher than its toe: its ink leans to the heel.
  const std::size_t shoe = 10;
  ASSERT_EQ(a->pieces[shoe].objectPart().partName, "shoeNear");
  const deduv::Picture& pa = *fa.items[shoe].picture;
  const deduv::Picture& pb = *fb.items[shoe].picture;
  ASSERT_EQ(pa.width, pb.width);
  const double ca = inkCentreX(pa), cb = inkCentreX(pb);
  EXPECT_GT(std::abs(ca - (pa.width - 1) * 0.5), 10);
  EXPECT_NEAR(ca + cb, pa.width - 1, 1.0);
}

}  // namespace

namespace {

// A travelling figure moves as one: every part keeps its place relative to
// the others (its limbs stay posed), all shifted by the same travel.
TEST(FigureFrame, ATravellingFigureKeepsItsPose) {
  const std::string figure =
      R"({"figure": "adult", "x": 0, "actions": [{"do": "wave", "at": 0}])";
  const std::string stops =
      R"("camera": {"stops": [{"name": "a", "x": 0, "hold": 1}, {"name": "b", "x": 1, "travel": 2}]}, )";
  const auto still = figtest::readScene(figure + "}", stops);
  const auto moving = figtest::readScene(figure + R"(, "travel": "hop"})", stops);
  ASSERT_EQ(moving->pieces.size(), still->pieces.size());
  ASSERT_NE(moving->pieces[0].travelStyle, 0);
  const auto a = deduv::buildWorldFrame(*still, 48, 24, 320, 180, true).items;  // 2 s: halfway
  auto b = deduv::buildWorldFrame(*moving, 48, 24, 320, 180, true).items;
  ASSERT_EQ(a.size(), b.size());
  ASSERT_GT(a.size(), 2u);
  // Pieces in the air are drawn last; put them back in piece order.
  std::stable_sort(b.begin(), b.end(), [](const auto& l, const auto& r) { return l.seed < r.seed; });
  auto sorted = a;
  std::stable_sort(sorted.begin(), sorted.end(), [](const auto& l, const auto& r) { return l.seed < r.seed; });
  const double dx = b[0].x - sorted[0].x, dy = b[0].y - sorted[0].y;
  EXPECT_GT(dx, 0.3);
  for (std::size_t i = 1; i < b.size(); ++i) {
    EXPECT_NEAR(b[i].x - sorted[i].x, dx, 1e-9) << i;
    EXPECT_NEAR(b[i].y - sorted[i].y, dy, 1e-9) << i;
  }
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
