// The flat film camera: the whole stage without shots, shot framing (fill,
// region, caption band), cuts and moves with their lengths and word snap,
// drift, follow and travel, the stage clamp with a board's margin, subject
// bounds and the view transform.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "film/document/world.h"
#include "film/frames/film_camera.h"
#include "frames_fixture.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using filmtest::addAction;
using filmtest::rectPart;
using filmtest::addLayer;
using filmtest::toPoint;

// Gives a drawing with a box and no parts. A layer's size is its width on the stage and its height
// follows the box, so a 100 x 600 box on a layer of size 100 stands 600 tall, and a 100 x 100 box
// at size 200 stands 200.
sl::Drawing boxDrawing(const std::string& name, double w, double h) {
  sl::Drawing d;
  d.name = name;
  d.boxWidth = w;
  d.boxHeight = h;
  return d;
}

// The returned reference points into w.shots, so it holds only until the next shot is added; after
// that a test has to go through w.shots[i]. Nothing is sorted here, so the calls are made in order
// of start.
sl::Shot& addShot(sl::World& w, double start, std::vector<std::string> subject) {
  sl::Shot s;
  s.start = start;
  s.subject = std::move(subject);
  s.index = int(w.shots.size());
  w.shots.push_back(s);
  return w.shots.back();
}

// A 1920 x 1080 film on a large stage, captions off and no drift unless a
// test wants them, so framings are not pushed about by the clamp.
sl::World bigStage() {
  sl::World w;
  w.stageRight = 6000;
  w.stageBottom = 4000;
  w.captionsMode = 0;
  w.kit.cameraDrift = 0;
  // The last shot has no successor and runs to 10 s past this duration. That makes 30 s the end
  // the move and drift tests count with.
  w.duration = 20;
  return w;
}

// The roll must be exactly 0 whatever the tolerance, so a test of a rolled camera has to pass a
// copy with its roll cleared.
void expectCamera(const sl::Camera& c, double x, double y, double h, const std::string& what, double tol = 1e-6) {
  EXPECT_NEAR(c.center.x, x, tol) << what;
  EXPECT_NEAR(c.center.y, y, tol) << what;
  EXPECT_NEAR(c.height, h, tol) << what;
  EXPECT_EQ(c.roll, 0) << what;
}

void expectSame(const sl::Camera& a, const sl::Camera& b, const std::string& what) {
  expectCamera(a, b.center.x, b.center.y, b.height, what, 1e-9);
}

TEST(FilmCamera, NoShotsShowsTheWholeStage) {
  struct Case {
    const char* what;
    double right, bottom;
    double x, y, h;
  };
  // On the tall stage a 16:9 frame can be at most 1000 wide, so it is 562.5 high around the
  // middle. On the wide stage it is 1080 high and 1920 wide, which leaves 1040 units out of view
  // on each side.
  const Case cases[] = {
      {"the stage is the frame", 1920, 1080, 960, 540, 1080},
      {"a wide stage shows its height", 4000, 1080, 2000, 540, 1080},
      {"a tall stage is cut to the frame's aspect", 1000, 3000, 500, 1500, 1000 * 1080.0 / 1920},
  };
  for (const Case& c : cases) {
    sl::World w;
    w.stageRight = c.right;
    w.stageBottom = c.bottom;
    // Without shots time plays no part, so the start and a time far past the end must give the
    // same camera.
    for (double t : {0.0, 3.5, 1e6}) expectCamera(sl::cameraAt(w, t), c.x, c.y, c.h, c.what);
  }
}

TEST(FilmCamera, FillRegionAndCaptionBand) {
  sl::World w = bigStage();
  w.drawings["pole"] = boxDrawing("pole", 100, 600);
  addLayer(w, "pole", 3000, 2000, 100).draw = "pole";  // 2950..3050 x 1700..2300
  sl::Shot shot;
  shot.subject = {"pole"};

  // 600 tall at fill 0.6: 1000 units of stage in the frame.
  expectCamera(sl::cameraForShot(w, shot, 0), 3000, 2000, 1000, "centre");

  shot.at = "lower-third";
  sl::Camera c = sl::cameraForShot(w, shot, 0);
  EXPECT_NEAR(c.height, 1000, 1e-9);
  // The frame's top has to lie 666.7 above the subject's middle, so the frame runs from about
  // 1333.3 to 2333.3 while its height stays 1000.
  EXPECT_NEAR((2000 - (c.center.y - c.height / 2)) / c.height, 2.0 / 3, 1e-9) << "middle two thirds down";

  shot.at = "xy";
  shot.atX = 0.25;
  shot.atY = 0.5;
  c = sl::cameraForShot(w, shot, 0);
  // The frame is 1777.8 units wide and a quarter of that is 444.4, so its left edge falls at
  // 2555.6 and its centre at 3444.4.
  EXPECT_NEAR((3000 - (c.center.x - c.height * 16 / 9 / 2)) / (c.height * 16 / 9), 0.25, 1e-9) << "[x, y] at";

  // Captions reserve a band at the bottom: the subject is framed taller and
  // centred in what is left above the band.
  w.captionsMode = 1;
  shot.at = "center";
  const double band = sl::captionBandHeight(w);
  // With the kit's own size and margin this is 0.1462 + 0.055 = 0.2012 of the frame's height.
  EXPECT_NEAR(band, 0.034 * 4.3 + 0.055, 1e-12);
  c = sl::cameraForShot(w, shot, 0);
  // The subject fills 0.6 of the 0.7988 left above the band, so the frame grows from 1000 to about
  // 1251.9 units.
  EXPECT_NEAR(c.height, 600 / (1 - band) / 0.6, 1e-9);
  EXPECT_NEAR((2000 - (c.center.y - c.height / 2)) / c.height, (1 - band) / 2, 1e-9);

  // A wide subject is framed by its width.
  w.captionsMode = 0;
  // The area is 1920 x 100. Its height asks for a frame only 166.7 high, its width for one 1920 /
  // 0.6 = 3200 wide. The larger frame wins, and 3200 x 9 / 16 gives the height of 1800.
  shot.subject = {};
  shot.areaGiven = true;
  shot.areaLeft = 1000;
  shot.areaRight = 2920;
  shot.areaTop = 1000;
  shot.areaBottom = 1100;
  expectCamera(sl::cameraForShot(w, shot, 0), 1960, 1050, 1800, "area by its width");

  // Nothing found: the whole stage (cut to the frame's aspect).
  shot.areaGiven = false;
  shot.subject = {"nobody"};
  expectCamera(sl::cameraForShot(w, shot, 0), 3000, 2000, 6000 * 1080.0 / 1920, "missing subject");
}

TEST(FilmCamera, SceneRegionPoints) {
  struct Case {
    const char* at;
    double x, y;
  };
  // "left" and "right" sit a little further out than the thirds, at 0.3 and 0.7. A name the
  // function does not know, such as "sideways", falls back to the centre.
  const Case cases[] = {
      {"center", 0.5, 0.5},          {"left-third", 1.0 / 3, 0.5},  {"left", 0.3, 0.5},
      {"right-third", 2.0 / 3, 0.5}, {"right", 0.7, 0.5},           {"upper-third", 0.5, 1.0 / 3},
      {"top", 0.5, 0.3},             {"lower-third", 0.5, 2.0 / 3}, {"bottom", 0.5, 0.7},
      {"upper-left", 1.0 / 3, 1.0 / 3}, {"lower-right", 2.0 / 3, 2.0 / 3}, {"sideways", 0.5, 0.5},
  };
  for (const Case& c : cases) {
    sl::Shot s;
    s.at = c.at;
    // No case expects 0, so a name that left x or y unwritten would fail.
    double x = 0, y = 0;
    sl::sceneRegionPoint(s, x, y);
    EXPECT_NEAR(x, c.x, 1e-12) << c.at;
    EXPECT_NEAR(y, c.y, 1e-12) << c.at;
  }
}

// The kit's caption size and margin are unbounded numbers: a size of about
// 0.22 or more used to give a band of 1 or more, dividing by zero or framing
// with a negative height.
TEST(FilmCamera, CaptionBandStaysInItsRange) {
  struct Case {
    const char* what;
    int mode;
    double size, margin;
    int width, height;
    double band;
  };
  // The band is size x 4.3 + margin, held between 0 and 0.5. Size 0.22 gives 0.946 + 0.055 = 1.001
  // and size 0.3 gives 1.345, so both are cut to 0.5; the negative pair gives -2.25 and becomes 0.
  // The portrait row comes to about 0.307.
  const Case cases[] = {
      {"captions off", 0, 0.034, 0.055, 1920, 1080, 0},
      {"kit defaults", 1, 0.034, 0.055, 1920, 1080, 0.034 * 4.3 + 0.055},
      {"portrait: smaller size, margin at least 0.2", 2, 0.034, 0.055, 1080, 1920,
       0.034 * 1.3 * 1080 / 1920 * 4.3 + 0.2},
      {"size 0.22 would fill the frame", 1, 0.22, 0.055, 1920, 1080, 0.5},
      {"size 0.3 would turn the frame over", 1, 0.3, 0.055, 1920, 1080, 0.5},
      {"negative size and margin", 1, -0.5, -0.1, 1920, 1080, 0},
  };
  for (const Case& c : cases) {
    sl::World w = bigStage();
    w.captionsMode = c.mode;
    w.kit.captionsSize = c.size;
    w.kit.captionsMargin = c.margin;
    w.width = c.width;
    w.height = c.height;
    EXPECT_NEAR(sl::captionBandHeight(w), c.band, 1e-12) << c.what;

    // The framed subject (1950..2050 high) stays in the frame, above the band.
    addLayer(w, "a", 3000, 2000, 100);
    addShot(w, 0, {"a"});
    const sl::Camera cam = sl::cameraAt(w, 1);
    // The edges below are worked out from this height, so the test stops here if it is not usable.
    ASSERT_TRUE(std::isfinite(cam.height) && cam.height > 0) << c.what << ": height " << cam.height;
    EXPECT_TRUE(std::isfinite(cam.center.x) && std::isfinite(cam.center.y)) << c.what;
    const double top = cam.center.y - cam.height / 2;
    EXPECT_GE(1950, top) << c.what;
    // For a band of 0.5 the 100-unit subject gets a frame of 100 / 0.5 / 0.6 = 333.3, of which the
    // upper 166.7 is free for it.
    EXPECT_LE(2050, top + cam.height * (1 - c.band)) << c.what;
  }
}

TEST(FilmCamera, FirstShotFramingAndCuts) {
  sl::World w = bigStage();
  addLayer(w, "a", 1000, 1000, 100);
  w.drawings["square"] = boxDrawing("square", 100, 100);
  addLayer(w, "b", 4000, 3000, 200).draw = "square";
  // The framing is taken at 2.6, after this move has ended at 2.3. Taken at the shot's own start
  // it would still find "a" at x = 1000.
  toPoint(addAction(w, "move", "a", 2, 0.3), 1500, 1000);  // in place 0.3 s into the first shot
  addShot(w, 2, {"a"});
  addShot(w, 6, {"b"}).cut = true;

  // Before the first shot: its framing 0.6 s in, where "a" has arrived.
  const sl::Camera first = sl::cameraAt(w, 0);
  expectCamera(first, 1500, 1000, 100 / 0.6, "before the first shot");
  expectSame(sl::cameraAt(w, 2), first, "the first shot does not move in");
  expectSame(sl::cameraAt(w, 5.999), first, "held to the cut");

  // The cut jumps to "b" at its start.
  expectCamera(sl::cameraAt(w, 6), 4000, 3000, 200 / 0.6, "after the cut");
  expectCamera(sl::cameraAt(w, 30), 4000, 3000, 200 / 0.6, "after the film");

  // Entered with a plain move instead, the camera travels from "a" to "b".
  w.shots[1].cut = false;
  expectSame(sl::cameraAt(w, 6), first, "a move starts where the last shot was");
  // The last argument is the shot's span: from its start at 6 to 10 s after the 20 s film, so 24
  // s. That is long enough for the full 1.2 s move.
  const double move = sl::cameraMoveLength(w, w.shots[1], 20 + 10 - 6);
  EXPECT_NEAR(move, 1.2, 1e-12);
  const sl::Camera mid = sl::cameraAt(w, 6 + move / 2);
  EXPECT_NEAR(mid.center.x, 2750, 1e-6) << "smooth ease is halfway at half time";
  // The heights are 166.7 and 333.3, so halfway the frame is about 235.7 high. A straight average
  // would give 250.
  EXPECT_NEAR(mid.height, std::sqrt(first.height * 200 / 0.6), 1e-6) << "height moves geometrically";
  expectCamera(sl::cameraAt(w, 6 + move), 4000, 3000, 200 / 0.6, "arrived");

  // Linear and snappy eases.
  w.kit.cameraEase = 0;
  // A quarter of the way in time is a quarter of the way in space: x = 2125.
  EXPECT_NEAR(sl::cameraAt(w, 6 + move / 4).center.x, 1500 + 2500 * 0.25, 1e-6);
  w.kit.cameraEase = 2;
  // The snappy ease is 1 - (1 - t)^3, so at a quarter of the time the camera has covered about
  // 0.578 of the way and is near x = 2945.
  EXPECT_NEAR(sl::cameraAt(w, 6 + move / 4).center.x, 1500 + 2500 * (1 - 0.75 * 0.75 * 0.75), 1e-6);
}

TEST(FilmCamera, MoveLengths) {
  struct Case {
    const char* what;
    std::string enter, motive;
    double enterFor, forSeconds, span;
    double length;
  };
  // A value of -1 stands for "not given". The motive scales the plain 1.2 s, for instance 1.35 x
  // 1.2 = 1.62 for "follow", but a given "for" replaces the product: 0.7 stays 0.7 with the same
  // motive. The lower limits differ, 0.15 s for a given enterFor and 0.2 s for a given "for".
  const Case cases[] = {
      {"plain move of a 1 s shot", "", "", -1, -1, 1, 0.9},
      {"plain move of a long shot", "", "", -1, -1, 10, 1.2},
      {"whip of 2 s", "whip", "", -1, -1, 2, 0.3},
      {"push of 2 s", "push", "", -1, -1, 2, 0.55},
      {"push with enterFor 0.05", "push", "", 0.05, -1, 2, 0.15},
      {"follow motive", "", "follow", -1, -1, 10, 1.35 * 1.2},
      {"focus motive", "", "focus", -1, -1, 10, 0.8 * 1.2},
      {"reveal motive", "", "reveal", -1, -1, 10, 1.2 * 1.2},
      {"given for", "", "follow", -1, 0.7, 10, 0.7},
      {"at least 0.2", "", "", -1, 0.05, 10, 0.2},
      {"fade moves like a plain shot", "fade", "", -1, -1, 10, 1.2},
  };
  for (const Case& c : cases) {
    // This world has no words, so no move end can snap and the lengths come out plain.
    sl::World w;
    sl::Shot s;
    s.enter = c.enter;
    s.motive = c.motive;
    s.enterFor = c.enterFor;
    s.forSeconds = c.forSeconds;
    EXPECT_NEAR(sl::cameraMoveLength(w, s, c.span), c.length, 1e-12) << c.what;
    EXPECT_EQ(sl::cameraMoveAmount(w, s, c.span), sl::cameraMoveLength(w, s, c.span)) << c.what;
  }
}

TEST(FilmCamera, MoveEndSnapsToAWord) {
  sl::World w;
  sl::Shot s;
  s.start = 0.3;
  const auto word = [](double start) {
    sl::Word x;
    x.start = start;
    return x;
  };
  // 1.72 stands before 1.70 in the list, so the nearest word has to be found and not just the
  // first one in reach.
  w.words = {word(0.5), word(1.72), word(1.70), word(2.5)};
  // Plain end 1.5; 1.70 is 0.20 away, 1.72 farther.
  EXPECT_NEAR(s.start + sl::cameraMoveLength(w, s, 3), 1.70, 1e-12);
  // A word 0.34 s away or more is not taken.
  w.words = {word(1.84), word(1.16)};
  // One word lies on each side of the plain end at 1.5, so the limit is tried in both directions.
  EXPECT_NEAR(sl::cameraMoveLength(w, s, 3), 1.2, 1e-12);
  // Only words more than 0.4 s into the shot count.
  w.words = {word(0.7)};
  s.start = 0.5;
  s.motive = "focus";  // plain end 0.5 + 0.96 = 1.46
  w.words = {word(0.9), word(1.2)};
  // The word at 1.2 is 0.26 s before the plain end and 0.7 s into the shot, so the move is
  // shortened from 0.96 to 0.7.
  EXPECT_NEAR(sl::cameraMoveLength(w, s, 3), 0.7, 1e-12);
  // A given "for" is kept as it is.
  s.forSeconds = 1;
  // The end would be 1.5, with the word at 1.2 only 0.3 s away. Snapping would give 0.7 again, so
  // a result of 1 shows that none took place.
  EXPECT_NEAR(sl::cameraMoveLength(w, s, 3), 1, 1e-12);
  // Equal distances: the first word wins.
  s.forSeconds = -1;
  s.motive.clear();
  s.start = 0;
  // The plain end is 1.25 and both words are 0.25 away. These numbers are exact in binary, so
  // rounding cannot break the tie.
  w.kit.cameraMove = 1.25;
  w.words = {word(1.5), word(1.0)};
  EXPECT_NEAR(sl::cameraMoveLength(w, s, 3), 1.5, 1e-12);
}

TEST(FilmCamera, StageClampAndBoardMargin) {
  sl::World w;  // 1920 x 1080 stage and frame
  sl::Camera tall;
  tall.center = {100, 100};
  tall.height = 5000;
  tall.roll = 7;
  sl::Camera c = sl::clampCamera(w, tall);
  // The helper insists on a roll of 0, so a copy without the roll goes in and the roll is checked
  // by itself.
  expectCamera({c.center, c.height, 0}, 960, 540, 1080, "cut down to the stage");
  EXPECT_EQ(c.roll, 7) << "roll is kept";

  sl::Camera corner;
  corner.center = {0, 0};
  corner.height = 540;
  // A frame 540 high is 960 wide, so its centre can come no nearer to the corner than half of
  // each: 480 and 270.
  expectCamera(sl::clampCamera(w, corner), 480, 270, 540, "kept inside the stage");

  struct Case {
    const char* what;
    bool on;
    const char* surface;
    double margin;
  };
  const Case cases[] = {
      {"whiteboard", true, "whiteboard", 60},
      {"chalkboard", true, "chalkboard", 60},
      {"sketchbook", true, "sketchbook", 0},
      {"whiteboard without the drawing look", false, "whiteboard", 0},
  };
  sl::Camera whole;
  whole.height = 5000;
  for (const Case& k : cases) {
    w.kit.drawing.on = k.on;
    w.kit.drawing.surface = k.surface;
    // A board lets the frame reach 60 units past the stage's edges, so the centre may come to 420,
    // 210.
    expectCamera(sl::clampCameraToStage(w, corner), 480 - k.margin, 270 - k.margin, 540, k.what);
    // The widened stage is narrower than 16:9: its width sets the height.
    expectCamera(sl::clampCamera(w, whole), 960, 540, (1920 + 2 * k.margin) * 9 / 16, k.what);
  }
}

TEST(FilmCamera, DriftAndHold) {
  sl::World w = bigStage();
  w.kit.cameraDrift = 0.03;
  w.drawings["square"] = boxDrawing("square", 100, 100);
  addLayer(w, "a", 3000, 2000, 600).draw = "square";
  addShot(w, 0, {"a"});
  const double h = 600 / 0.6;
  EXPECT_NEAR(sl::cameraAt(w, 0).height, h, 1e-9);
  // The only shot ends 10 s after the film: 3 % by then, linearly.
  EXPECT_NEAR(sl::cameraAt(w, 15).height, h * (1 - 0.03 * 0.5), 1e-9);
  // From h = 1000 the height falls to 985 at 15 s and 970 at 30 s. Later times stay at 970, so the
  // drift does not run on past the shot's end.
  EXPECT_NEAR(sl::cameraAt(w, 30).height, h * 0.97, 1e-9);
  EXPECT_NEAR(sl::cameraAt(w, 100).height, h * 0.97, 1e-9);

  w.shots[0].hold = true;
  EXPECT_NEAR(sl::cameraAt(w, 30).height, h, 1e-9) << "hold keeps the framing";

  // A drift of 1 or more would close the window; it stops short of that.
  w.shots[0].hold = false;
  for (double drift : {1.0, 1.5, 40.0}) {
    w.kit.cameraDrift = drift;
    const double got = sl::cameraAt(w, 30).height;
    EXPECT_TRUE(std::isfinite(got) && got > 0) << "drift " << drift << ": " << got;
    // The view's scale is worked out from the camera's height, so a height of 0 or less would show
    // up here as an infinite or negative scale.
    const sl::Affine view = sl::viewAffine(sl::cameraAt(w, 30), 1920, 1080);
    EXPECT_TRUE(std::isfinite(view.a) && view.a > 0) << "drift " << drift;
  }
}

TEST(FilmCamera, TravelAndFollow) {
  sl::World w = bigStage();
  w.drawings["tower"] = boxDrawing("tower", 100, 2000);
  addLayer(w, "tower", 3000, 2000, 100).draw = "tower";  // 1000..3000 tall
  addLayer(w, "ball", 1000, 1000, 100);
  addShot(w, 0, {"ball"});
  // This reference must not be used after the next addShot, which may move the shots in memory;
  // the later steps use w.shots[1].
  sl::Shot& climb = addShot(w, 4, {"ball"});
  climb.cut = true;
  climb.travelText = "tower:down";
  addShot(w, 10, {"ball"}).cut = true;

  // u = min(0.45 x 2000, 0.35 x 100 / 0.6)
  const double u = 0.35 * 100 / 0.6;
  // The camera keeps u inside the tower's ends: min(900, 58.3) = 58.3, so it travels from y =
  // 1058.3 to 2941.7. The frame's height still comes from the ball, the shot's subject.
  expectCamera(sl::cameraAt(w, 4), 3000, 1000 + u, 100 / 0.6, "at the top", 1e-6);
  expectCamera(sl::cameraAt(w, 7), 3000, 2000, 100 / 0.6, "halfway down at half time", 1e-6);
  // Just before the cut at 10. At a steady speed the camera would still be about 0.03 units short,
  // so the tight tolerance also needs the travel to slow down at its end.
  expectCamera(sl::cameraAt(w, 9.9999), 3000, 3000 - u, 100 / 0.6, "at the foot", 1e-3);

  w.shots[1].travelText = "tower";
  expectCamera(sl::cameraAt(w, 4), 3000, 3000 - u, 100 / 0.6, "climbing up starts at the foot", 1e-6);

  // Travel over given points, then follow a moving layer.
  w.shots[1].travelText.clear();
  // Both legs are 1000 long, so half of the path is exactly the corner.
  w.shots[1].travelPoints = {{1000, 1000}, {2000, 1000}, {2000, 2000}};
  expectCamera(sl::cameraAt(w, 7), 2000, 1000, 100 / 0.6, "the corner halfway", 1e-6);

  w.shots[1].travelPoints.clear();
  w.shots[1].follow = true;
  toPoint(addAction(w, "move", "ball", 5, 2), 2000, 1000);
  expectCamera(sl::cameraAt(w, 4.5), 1000, 1000, 100 / 0.6, "followed, not yet moving", 1e-6);
  expectCamera(sl::cameraAt(w, 8), 2000, 1000, 100 / 0.6, "followed to its end", 1e-6);
  w.shots[1].follow = false;
  // Without follow the ball's place is taken once, early in the shot and before it sets off at 5,
  // so its later move does not shift the frame.
  expectCamera(sl::cameraAt(w, 8), 1000, 1000, 100 / 0.6, "framed once without follow", 1e-6);
}

TEST(FilmCamera, SubjectBounds) {
  sl::World w = bigStage();
  sl::Drawing d = boxDrawing("house", 200, 200);
  // The layer shows the box at scale 1 with its corner at 900, 900, so the door at 80, 120 with
  // size 40 x 80 covers 980..1020 by 1020..1100.
  d.parts = {rectPart("roof", 0, 0, 200, 50), rectPart("door", 80, 120, 40, 80)};
  w.drawings["house"] = d;
  addLayer(w, "house", 1000, 1000, 200).draw = "house";  // 900..1100
  addLayer(w, "sky", 5000, 500, 100).depth = -3;
  addLayer(w, "ball", 2000, 1500, 100);
  addLayer(w, "logo", 0, 0, 100).screenFixed = true;  // its place is on the screen
  sl::Link link;
  link.id = "rope";
  // "@x,y" names a point on the stage instead of a layer, so this end needs no layer to exist.
  link.from = "@100,200";
  link.to = "ball";
  w.links.push_back(link);
  // No reader runs here, so the index from id to place in w.links has to be filled by hand to
  // match the push above.
  w.linkIndex["rope"] = 0;

  struct Case {
    const char* what;
    std::vector<std::string> subject;
    bool found;
    double x0, y0, x1, y1;
  };
  const Case cases[] = {
      {"a layer's box", {"house"}, true, 900, 900, 1100, 1100},
      {"a named part", {"house/door"}, true, 980, 1020, 1020, 1100},
      {"a missing part gives the layer's box", {"house/chimney"}, true, 900, 900, 1100, 1100},
      {"two layers", {"house", "ball"}, true, 900, 900, 2050, 1550},
      {"all leaves out layers behind the stage or pinned to the screen", {"all"}, true, 900, 900, 2050, 1550},
      {"the set is the stage", {"set"}, true, 0, 0, 6000, 4000},
      {"a link's ends", {"rope"}, true, 100, 200, 2000, 1500},
      {"nothing named", {"ghost"}, false, 0, 0, 0, 0},
      {"no subject", {}, false, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    sl::Shot s;
    s.subject = c.subject;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    EXPECT_EQ(sl::subjectBounds(w, s, 0, x0, y0, x1, y1), c.found) << c.what;
    // When nothing is found only the return value counts; the coordinates are not checked.
    if (!c.found) continue;
    EXPECT_NEAR(x0, c.x0, 1e-9) << c.what;
    EXPECT_NEAR(y0, c.y0, 1e-9) << c.what;
    EXPECT_NEAR(x1, c.x1, 1e-9) << c.what;
    EXPECT_NEAR(y1, c.y1, 1e-9) << c.what;
    double b0 = 0, b1 = 0, b2 = 0, b3 = 0;
    EXPECT_TRUE(sl::bookCameraAt(w, s, 0, b0, b1, b2, b3)) << c.what;
    // The book camera must report the same right edge to the last bit, so this is an exact
    // comparison.
    EXPECT_EQ(b2, x1) << c.what;
  }

  sl::Shot area;
  area.subject = {"house"};
  area.areaGiven = true;
  area.areaLeft = 10;
  area.areaTop = 20;
  area.areaRight = 30;
  area.areaBottom = 40;
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  ASSERT_TRUE(sl::subjectBounds(w, area, 0, x0, y0, x1, y1));
  EXPECT_EQ(x0, 10);
  EXPECT_EQ(y1, 40) << "an area replaces the subjects";
}

TEST(FilmCamera, ViewTransform) {
  sl::Camera c;
  c.center = {3000, 2000};
  c.height = 540;
  // 540 units of stage fill 1080 pixels, a scale of 2, and the camera's centre lands in the middle
  // of the frame.
  const sl::Affine v = sl::viewAffine(c, 1920, 1080);
  const sl::V2 mid = v.apply({3000, 2000});
  EXPECT_NEAR(mid.x, 960, 1e-9);
  EXPECT_NEAR(mid.y, 540, 1e-9);
  const sl::V2 right = v.apply({3100, 2000});
  EXPECT_NEAR(right.x, 960 + 200, 1e-9) << "two pixels a unit";

  c.roll = 90;
  // The y axis points down, so a point 100 units to the right ends 200 pixels below the middle
  // after a quarter turn clockwise.
  const sl::V2 turned = sl::viewAffine(c, 1920, 1080).apply({3100, 2000});
  EXPECT_NEAR(turned.x, 960, 1e-9);
  EXPECT_NEAR(turned.y, 540 + 200, 1e-9) << "a positive roll turns clockwise on screen";

  c.roll = 0;
  c.height = 0;
  const sl::Affine flat = sl::viewAffine(c, 1920, 1080);
  EXPECT_TRUE(std::isfinite(flat.a) && std::isfinite(flat.e)) << "a zero height is not a division by zero";
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
