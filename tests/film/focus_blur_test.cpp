// Shot focus blur: the strength's fallbacks (shot, film, kit), subjects named
// with a port and their descendants, the distance and depth rules, layers
// that stay sharp, the subject area, and the frame's blend between shots.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "film/document/world.h"
#include "film/frames/focus_blur.h"
#include "film/frames/layer_state.h"
#include "film/frames/layer_transform.h"
#include "film/frames/pass_hooks.h"
#include "frames_fixture.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using filmtest::addLayer;

// The values the frame builder would hand the focus at t: states and
// transforms of every layer, a camera 1080 units tall (v = 540).
struct Frame {
  sl::DrawList list;
  sl::FrameValues values;
  Frame(const sl::World& w, double t) : values(w, t, 1920, 1080, 0, list) {
    list.camera.height = 1080;
    for (const sl::Layer& l : w.layers) values.states.push_back(sl::layerStateAt(w, l, t));
    for (std::size_t i = 0; i < w.layers.size(); ++i)
      values.transforms.push_back(sl::layerTransformAt(w, int(i), t, false, &values.states));
  }
  std::vector<double> shot(int index) {
    std::vector<double> out;
    sl::shotFocusBlur(values, index, out);
    return out;
  }
  std::vector<double> frame() {
    std::vector<double> out{42};
    sl::frameFocusBlur(values, out);
    return out;
  }
};

sl::Shot shotOn(double start, std::vector<std::string> subject, double focus = -2) {
  sl::Shot s;
  s.start = start;
  s.subject = std::move(subject);
  s.focus = focus;
  return s;
}

// A subject 100 units wide at the middle (box 910..1010 x 490..590) and
// layers whose centres lie 270, 540 and 1080 units right of its box.
sl::World flatFilm() {
  sl::World w;
  addLayer(w, "subject", 960, 540);
  addLayer(w, "near", 1010 + 270, 540);
  addLayer(w, "mid", 1010 + 540, 540);
  addLayer(w, "far", 1010 + 1080, 540);
  return w;
}

TEST(FocusBlur, StrengthFallsBackFromShotToFilmToKit) {
  struct Case {
    double shot, film, kit, want;
  } const cases[] = {
      {-2, 0.5, -1, 0.5}, {-2, -2, 0.4, 0.4}, {-2, -1, 0.4, -1}, {0.3, -1, 0.4, 0.3}, {-1, 0.5, 0.4, -1}, {0, 0.5, 0, 0},
  };
  for (const Case& c : cases) {
    sl::World w = flatFilm();
    w.shots = {shotOn(0, {"subject"}, c.shot)};
    w.focus = c.film;
    w.kit.cameraFocus = c.kit;
    EXPECT_EQ(sl::shotFocusStrength(w, 0), c.want) << c.shot << " " << c.film << " " << c.kit;
  }
  const sl::World w = flatFilm();
  EXPECT_EQ(sl::shotFocusStrength(w, 0), -1) << "no such shot";
}

TEST(FocusBlur, GrowsWithTheDistanceFromTheSubjectsBox) {
  sl::World w = flatFilm();
  w.focus = 0.5;
  w.shots = {shotOn(0, {"subject"})};
  Frame f(w, 1);
  const std::vector<double> blur = f.shot(0);
  ASSERT_EQ(blur.size(), 4u);
  EXPECT_EQ(blur[0], 0) << "the subject";
  EXPECT_NEAR(blur[1], 0.5 * 0.5 * 9, 1e-9) << "half a half camera height away";
  EXPECT_NEAR(blur[2], 1 * 0.5 * 9, 1e-9);
  EXPECT_NEAR(blur[3], 6.75, 1e-9) << "at most 1.5 half heights count";
  EXPECT_EQ(f.shot(-1), std::vector<double>(4, 0.0));

  // Film focus off: nothing, though the kit focuses; a shot's own focus turns it on.
  w.focus = -1;
  w.kit.cameraFocus = 0.8;
  w.shots = {shotOn(0, {"subject"}), shotOn(5, {"subject"}, 0.3)};
  Frame off(w, 6);
  EXPECT_EQ(off.shot(0), std::vector<double>(4, 0.0));
  EXPECT_NEAR(off.shot(1)[3], 1.5 * 0.3 * 9, 1e-9);
}

TEST(FocusBlur, PortsChildrenLettersLabelsAndHiddenLayersStaySharp) {
  sl::World w = flatFilm();
  w.focus = 1;
  // Children sit on their parents (at their parents' centres here).
  addLayer(w, "arm", 0, 0).parentIndex = 0;
  addLayer(w, "hand", 0, 0).parentIndex = 4;
  addLayer(w, "caption", 2500, 540).text = "Words";
  addLayer(w, "ghost", 2500, 540).hidden = true;
  w.shots = {shotOn(0, {"subject.out", "nobody"})};
  Frame f(w, 1);
  const std::vector<double> blur = f.shot(0);
  EXPECT_EQ(blur, (std::vector<double>{0, 4.5, 9, 13.5, 0, 0, 0, 0}));

  // The focus text names the subject instead of the shot's subjects.
  w.shots[0].focusOn = "far/wheel";
  Frame on(w, 1);
  EXPECT_EQ(on.shot(0)[3], 0);
  EXPECT_GT(on.shot(0)[0], 0);
}

TEST(FocusBlur, AreaWithoutSubjectsAndNothingWithoutEither) {
  sl::World w = flatFilm();
  w.focus = 1;
  w.shots = {shotOn(0, {"nobody"})};
  Frame none(w, 1);
  EXPECT_EQ(none.shot(0), std::vector<double>(4, 0.0)) << "no subject, no area";
  w.shots[0].areaGiven = true;
  w.shots[0].areaLeft = 1010 + 540;
  w.shots[0].areaRight = 3000;
  w.shots[0].areaTop = 0;
  w.shots[0].areaBottom = 1080;
  Frame area(w, 1);
  const std::vector<double> blur = area.shot(0);
  ASSERT_EQ(blur.size(), 4u);
  EXPECT_NEAR(blur[0], 9 * 590 / 540.0, 1e-9) << "the subject layer is outside the area";
  EXPECT_NEAR(blur[1], 4.5, 1e-9);
  EXPECT_EQ(blur[2], 0);
  EXPECT_EQ(blur[3], 0);
}

TEST(FocusBlur, LayersAtSeveralDepthsBlurByDepth) {
  sl::World w = flatFilm();
  w.focus = 0.5;
  w.layers[1].depth = 2;  // near on the film, far in depth
  w.layers[2].depth = 0.2;
  w.shots = {shotOn(0, {"subject"})};
  Frame f(w, 1);
  const std::vector<double> blur = f.shot(0);
  EXPECT_NEAR(blur[1], 9 * 0.5, 1e-9) << "min(2 x 0.5, 1.5) x f x 9";
  EXPECT_NEAR(blur[2], 0.1 * 0.5 * 9, 1e-9);
  EXPECT_NEAR(blur[3], 0, 1e-9) << "same depth as the subject";
}

// A perspective film arriving on words: shot 1 at 4 s starts its move 0.9 s
// early. Shot 0 is about the left layer, shot 1 about the right one.
sl::World blendFilm(bool cut) {
  sl::World w;
  w.duration = 10;
  w.lens = 1;
  w.kit.arriveOnWord = true;
  w.focus = 0.5;
  addLayer(w, "left", 400, 540);
  addLayer(w, "right", 1500, 540);
  w.shots = {shotOn(1, {"left"}), shotOn(4, {"right"})};
  w.shots[1].cut = cut;
  return w;
}

TEST(FrameFocus, BlendsOverABlendedEntryAndSwitchesOnACut) {
  const sl::World w = blendFilm(false);
  Frame before(w, 3.0), half(w, 3.55), in(w, 4.2);
  const std::vector<double> p = before.shot(0), b = before.shot(1);
  ASSERT_GT(p[1], 0);
  ASSERT_GT(b[0], 0);
  EXPECT_EQ(before.frame(), p) << "before the entry";
  const std::vector<double> mixed = half.frame();
  ASSERT_EQ(mixed.size(), 2u);
  EXPECT_NEAR(mixed[0], (p[0] + b[0]) / 2, 1e-9) << "half way through the entry";
  EXPECT_NEAR(mixed[1], (p[1] + b[1]) / 2, 1e-9);
  EXPECT_EQ(in.frame(), b);

  const sl::World cut = blendFilm(true);
  Frame justBefore(cut, 3.99), at(cut, 4.0);
  EXPECT_EQ(justBefore.frame(), p);
  EXPECT_EQ(at.frame(), b) << "a cut switches at once";

  Frame early(w, 0.5);
  EXPECT_TRUE(early.frame().empty()) << "before the first shot";
  sl::World off = blendFilm(false);
  off.focus = -1;
  Frame none(off, 5);
  EXPECT_TRUE(none.frame().empty()) << "neither shot focuses";
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
