// The stronger arm shift chosen by SL_ARMS_TODAY for the whole process (the
// switch is read once, so this runs in a process of its own).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "film/document/drawing_read.h"
#include "film/document/drawn_views.h"
#include "json_text.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

TEST(DrawnArmsToday, StrongerShift) {
  ASSERT_NE(std::getenv("SL_ARMS_TODAY"), nullptr) << "run with SL_ARMS_TODAY set";
  EXPECT_TRUE(sl::armsTodaySwitch());
  EXPECT_NEAR(sl::armTurnShift(50, "upperarm.R", 0.9, true), 47.5, 1e-12);
  EXPECT_NEAR(sl::armTurnShift(50, "forearm.L", 0.9, true), -27.5, 1e-12);
  EXPECT_NEAR(sl::armTurnShift(50, "elbow.R", 0.55, true), 47.5 * 0.55 / 0.9, 1e-12);
  EXPECT_EQ(sl::armTurnShift(50, "elbow.R", 0.9, false), 0);

  sl::Drawing d;
  std::vector<std::string> problems;
  sl::readDrawingEntry("d", filmtest::parsed(R"({"drawn": {"parts": [], "arms": {},
      "face": {"eyes": [0, -200], "mouth": [0, -170]}}})"), d, problems);
  EXPECT_TRUE(problems.empty());
  const auto& front = d.views.at("front").joints;
  const auto& side = d.views.at("side").joints;
  EXPECT_NEAR(side.at("shoulder.R").x, front.at("shoulder.L").x + 47.5, 1e-9);
  EXPECT_NEAR(side.at("shoulder.L").x, front.at("shoulder.R").x - 27.5, 1e-9);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
