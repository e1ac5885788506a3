// The earlier standing rule, chosen by SL_BEFORE48 for the whole process (the
// switch is read once, so this runs in a process of its own): only a rigged
// pop-up close to the ground line is set down on it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "film/frames/stage_frame.h"
#include "film/frames/stage_space.h"
#include "film/frames/still_life.h"
#include "stage_space_fixture.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

TEST(StageBefore48, OnlyPopUpsNearTheGroundAreSetDown) {
  ASSERT_NE(std::getenv("SL_BEFORE48"), nullptr) << "run with SL_BEFORE48 set";
  EXPECT_FALSE(sl::useChange48());

  sl::World film = stagetest::stageFilm();  // ground 1000
  stagetest::addTable(film, "table", 960, 800);
  // A figure that is no pop-up keeps its drawn height above the table.
  const int above = stagetest::addFigure(film, "above", 960, 710);
  EXPECT_EQ(sl::layerPlacementAt(film, above, 0, 90).yOffset, 0);

  // A pop-up figure within a quarter of its height of the ground lands on it;
  // one further up stays.
  const int near = stagetest::addFigure(film, "near", 300, 930);  // feet at 980
  film.layers[std::size_t(near)].popup = true;
  const int far = stagetest::addFigure(film, "far", 600, 800);  // feet at 850
  film.layers[std::size_t(far)].popup = true;
  EXPECT_DOUBLE_EQ(sl::layerPlacementAt(film, near, 0, 90).yOffset, 20);
  EXPECT_EQ(sl::layerPlacementAt(film, far, 0, 90).yOffset, 0);
  // Nor once it sits.
  filmtest::addAction(film, "sit", "near", 0);
  EXPECT_EQ(sl::layerPlacementAt(film, near, 0, 90).yOffset, 0);
}

// The earlier rule keeps a pop-up book's back page and its crowds at the
// book's back edge, whatever scenery stands there.
TEST(StageBefore48, NoBackScenery) {
  ASSERT_FALSE(sl::useChange48());
  sl::World film = stagetest::stageFilm();
  film.book = true;
  film.backDepth = 300;
  EXPECT_EQ(sl::backStandingZ(film), 0);
  EXPECT_DOUBLE_EQ(sl::crowdPersonZ(film, 10, 500), 10) << "held at the book's back edge";
}

// The earlier rule ends a book film's shadow on the table 2u behind the
// book's back edge, however far back its scenery stands.
TEST(StageBefore48, BookShadowEndsAtTheBooksBack) {
  ASSERT_FALSE(sl::useChange48());
  sl::World film = stagetest::stageFilm();
  film.book = true;
  film.backDepth = 300;
  film.kit.setKind = "table";
  const sl::CameraView view = sl::cameraView(sl::ShotCamera{}, 1080);
  sl::StageFocus focus;
  focus.view = view;
  std::vector<sl::DrawOp> ops;
  sl::arrangeStillLife(film, 1920, 1080, view, {0, 1, 0}, {1, 1, 1, 1}, 1, focus, ops);
  const auto shadow = std::find_if(ops.begin(), ops.end(), [](const sl::DrawOp& op) {
    return op.paintClass == sl::kPaintSetFloor && op.color.r == 0.08f && op.color.g == 0.05f;
  });
  ASSERT_NE(shadow, ops.end());
  sl::StageProjector projector;
  projector.view = view;
  const double u = 48, Y = film.ground + 16, D = film.bookDepth;
  const sl::DrawOp want = sl::stageFillOp(
      projector, {{-2 * u, Y, 2 * u}, {1920 + 2 * u, Y, 2 * u}, {1920 + 2 * u, Y, -D - 3 * u}, {-2 * u, Y, -D - 3 * u}},
      {0, 0, 0, 1}, 1, -1, 0);
  ASSERT_TRUE(want.path);
  EXPECT_NEAR(shadow->path->bounds().minY, want.path->bounds().minY, 1e-9) << "its far edge";
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
