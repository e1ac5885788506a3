// Arms and hands: which arm a gesture takes, where each gesture puts the
// hand (point, give, use with a tool, hold and carry, raise and wave), the
// fades, leading, the two-bone solve's limits, hand shapes over time, the
// grip point and the hand on the stage.
#include <gtest/gtest.h>

#include <cmath>

#include "figure_fixture.h"
#include "film/frames/figure_arms.h"
#include "film/frames/figure_pose.h"
#include "film/frames/layer_transform.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using figuretest::personDrawing;
using figuretest::personFilm;
using figuretest::toText;
using filmtest::addAction;
using filmtest::addLayer;
using filmtest::toPoint;

constexpr double kArm = 56;  // the fixture's arm: 30 + 26

double angleOf(const sl::FigurePose& pose, const std::string& bone) {
  const auto found = pose.angles.find(bone);
  return found == pose.angles.end() ? 0 : found->second;
}

double dist(sl::V2 a, sl::V2 b) { return std::hypot(a.x - b.x, a.y - b.y); }

struct Posed {
  sl::FigurePose pose;
  sl::BoneTransforms bones;
  const sl::DrawingView* view;
  sl::Affine place;  // figure to film

  // A rest joint where the pose puts it, in the figure's drawing units.
  sl::V2 joint(const std::string& bone, const std::string& name) const {
    return bones.at(bone).apply(view->joints.at(name));
  }
  sl::V2 wrist(const std::string& side) const { return joint("forearm." + side, "wrist." + side); }
  sl::V2 shoulder(const std::string& side) const { return joint("upperarm." + side, "shoulder." + side); }
  sl::V2 toFigure(sl::V2 p) const { return place.inverse().apply(p); }
};

Posed posedAt(const sl::World& film, int layer, double t) {
  Posed p;
  p.pose = sl::figurePoseAt(film, layer, t);
  const sl::Drawing& d = film.drawings.at(film.layers[std::size_t(layer)].draw);
  p.view = sl::rigViewFor(d, p.pose.view);
  sl::boneTransforms(d, *p.view, p.pose, p.bones);
  p.place = sl::figureTransformAt(film, layer, t, p.pose.mirrored);
  return p;
}

sl::Drawing withProp(const std::string& side) {
  sl::Drawing d = personDrawing();
  for (auto& [name, view] : d.views) {
    sl::DPart cup = filmtest::rectPart("cup", 0, 100, 8, 8);
    cup.bone = "hand." + side;
    view.parts.push_back(cup);
  }
  return d;
}

// A pen: grip and tip 50 units apart, at one drawing unit per film unit.
void addPen(sl::World& film, double x, double y) {
  sl::Drawing pen;
  pen.name = "pen";
  pen.parts.push_back(filmtest::rectPart("body", 0, 45, 100, 10));
  pen.ports = {{"grip", {10, 50}}, {"tip", {60, 50}}};
  film.drawings["pen"] = pen;
  sl::Layer& l = addLayer(film, "pen", x, y, 100);
  l.draw = "pen";
}

TEST(FigureArms, WhichArmAGestureTakes) {
  {
    sl::World film = personFilm();
    toPoint(addAction(film, "point", "p", 0), 300, -50);
    const sl::FigurePose pose = sl::figurePoseAt(film, 0, 1);
    EXPECT_NE(angleOf(pose, "upperarm.R"), 0);
    EXPECT_EQ(angleOf(pose, "upperarm.L"), 0);
  }
  {
    // A busy right hand leaves raising to the left.
    sl::World film = personFilm(withProp("R"));
    addAction(film, "raise", "p", 0);
    const sl::FigurePose pose = sl::figurePoseAt(film, 0, 1);
    EXPECT_EQ(angleOf(pose, "upperarm.R"), 0);
    EXPECT_NE(angleOf(pose, "upperarm.L"), 0);
  }
  {
    // In profile a wave with the left is done by the near right arm...
    sl::World film = personFilm();
    film.layers[0].facing = 90;
    addAction(film, "wave", "p", 0).side = "L";
    const sl::FigurePose pose = sl::figurePoseAt(film, 0, 1);
    EXPECT_EQ(angleOf(pose, "upperarm.L"), 0);
    EXPECT_NE(angleOf(pose, "upperarm.R"), 0);
    EXPECT_FALSE(pose.leftArmUp);
  }
  {
    // ...unless that hand holds something: then the left arm goes up, over
    // the body once the wave's weight passes 0.3.
    sl::World film = personFilm(withProp("R"));
    film.layers[0].facing = 90;
    addAction(film, "wave", "p", 1).side = "L";
    EXPECT_FALSE(sl::figurePoseAt(film, 0, 1.1).leftArmUp);
    const sl::FigurePose pose = sl::figurePoseAt(film, 0, 1.2);
    EXPECT_TRUE(pose.leftArmUp);
    EXPECT_NE(angleOf(pose, "upperarm.L"), 0);
  }
}

TEST(FigureArms, PointingReachesAlongTheLine) {
  sl::World film = personFilm();
  const Posed rest = posedAt(film, 0, 1);
  const sl::V2 s = rest.place.apply(rest.shoulder("R"));
  const double ux = 0.6, uy = -0.8;
  toPoint(addAction(film, "point", "p", 1), s.x + 3 * kArm * ux, s.y + 3 * kArm * uy);
  const Posed p = posedAt(film, 0, 2);
  const sl::V2 sh = p.shoulder("R"), w = p.wrist("R");
  const sl::V2 q = p.toFigure({s.x + 3 * kArm * ux, s.y + 3 * kArm * uy});
  EXPECT_NEAR(dist(w, sh), 0.98 * kArm, 1e-6);
  // Along the line from the (swaying) shoulder to the target.
  EXPECT_NEAR((w.x - sh.x) / dist(w, sh), (q.x - sh.x) / dist(q, sh), 1e-6);
  EXPECT_NEAR((w.y - sh.y) / dist(w, sh), (q.y - sh.y) / dist(q, sh), 1e-6);
}

TEST(FigureArms, GestureFadesAndLead) {
  // The share of the arm's full move, against the same point held long.
  sl::World film = personFilm();
  toPoint(addAction(film, "point", "p", 1, 2), 300, 40);
  sl::World held = personFilm();
  toPoint(addAction(held, "point", "p", -10, 100), 300, 40);
  const struct {
    double t, share;
  } cases[] = {{1, 0}, {1.175, 0.5}, {1.35, 1}, {3, 1}, {3.175, 0.5}, {3.35, 0}, {3.5, 0}};
  for (const auto& c : cases) {
    const double full = angleOf(sl::figurePoseAt(held, 0, c.t), "upperarm.R");
    ASSERT_GT(std::fabs(full), 10);
    EXPECT_NEAR(angleOf(sl::figurePoseAt(film, 0, c.t), "upperarm.R"), full * c.share, 1e-6) << c.t;
  }

  sl::World leading = personFilm();
  addLayer(leading, "kid", 300, 100, 100).draw = "walker";
  addAction(leading, "lead", "p", 0).with = "kid";
  addAction(leading, "lead", "kid", 0).with = "nobody";
  const sl::FigurePose leader = sl::figurePoseAt(leading, 0, 1);
  EXPECT_EQ(leader.ledLayer, "kid");
  EXPECT_EQ(leader.ledIndex, 1);
  const sl::FigurePose lost = sl::figurePoseAt(leading, 1, 1);
  EXPECT_EQ(lost.ledLayer, "nobody");
  EXPECT_EQ(lost.ledIndex, -1);
}

TEST(FigureArms, GiveMeetsTheReceiver) {
  sl::World film = personFilm();
  addLayer(film, "b", 120, 100, 100).draw = "walker";
  addPen(film, 60, 160);
  sl::Action& give = addAction(film, "give", "p", 1);
  give.with = "pen";
  toText(give, "b");
  // The receiver reaches with its left hand toward the giver's box, at 45 %
  // of its height from the top.
  const Posed b = posedAt(film, 1, 1.6);
  const sl::FilmBox giverBox = sl::layerWorldBoxAt(film, 0, 1.6);
  const sl::V2 handOver = b.toFigure(
      {(giverBox.minX + giverBox.maxX) / 2, giverBox.minY + 0.45 * (giverBox.maxY - giverBox.minY)});
  const sl::V2 sb = b.shoulder("L"), wb = b.wrist("L");
  const double want = std::atan2(handOver.y - sb.y, handOver.x - sb.x);
  EXPECT_NEAR(std::atan2(wb.y - sb.y, wb.x - sb.x), want, 1e-3);
  EXPECT_EQ(angleOf(b.pose, "upperarm.R"), 0);
  // The giver's right hand goes to the receiver's point of hand-over.
  const Posed p = posedAt(film, 0, 1.6);
  const sl::FilmBox takerBox = sl::layerWorldBoxAt(film, 1, 1.6);
  const sl::V2 to = p.toFigure({(takerBox.minX + takerBox.maxX) / 2, takerBox.minY + 0.45 * (takerBox.maxY - takerBox.minY)});
  const sl::V2 sp = p.shoulder("R"), wp = p.wrist("R");
  EXPECT_NEAR(std::atan2(wp.y - sp.y, wp.x - sp.x), std::atan2(to.y - sp.y, to.x - sp.x), 1e-3);
}

TEST(FigureArms, ToolsAimTheirTip) {
  // "use" with a pen: the hand stays 0.97 x 50 units short of the target and
  // turns so that grip to tip points at it, wobbling at 1.6 Hz.
  sl::World film = personFilm();
  addPen(film, 400, 400);
  const Posed rest = posedAt(film, 0, 0.5);
  const sl::V2 s = rest.place.apply(rest.shoulder("R"));
  const sl::V2 target{s.x - 48, s.y + 64};  // 80 from the shoulder
  sl::Action& use = addAction(film, "use", "p", 1);
  use.with = "pen";
  toPoint(use, target.x, target.y);
  // The hand turns so that the tool's grip-to-tip line (level in the pen's
  // drawing) leaves the grip point toward the aim point.
  const auto handTurn = [&](double t) {
    const Posed p = posedAt(film, 0, t);
    const sl::Affine& forearm = p.bones.at("forearm.R");
    const sl::V2 grip = forearm.apply(sl::handPoint(*p.view, "R", {0, 100}));
    const sl::V2 q = p.toFigure(target);
    const double want = std::atan2(q.y - grip.y, q.x - grip.x) - std::atan2(forearm.b, forearm.a);
    return std::remainder(angleOf(p.pose, "hand.R") * 3.14159265358979323846 / 180 - want,
                          2 * 3.14159265358979323846);
  };
  const double still = 1 + 0.625;  // the wobble is at zero
  const Posed p = posedAt(film, 0, still);
  EXPECT_NEAR(dist(p.wrist("R"), p.toFigure(target)), 48.5, 1e-6);
  EXPECT_NEAR(handTurn(still), 0, 1e-9);
  EXPECT_NE(angleOf(p.pose, "hand.R"), 0);
  EXPECT_GT(std::fabs(handTurn(still + 0.15625)), 1e-3);  // a quarter wobble later

  // A point without "with" while the same hand holds the pen aims the pen.
  sl::World holding = personFilm();
  addPen(holding, 400, 400);
  addAction(holding, "hold", "p", 0).with = "pen";
  toPoint(addAction(holding, "point", "p", 1), target.x, target.y);
  const Posed h = posedAt(holding, 0, 2);
  EXPECT_NEAR(dist(h.wrist("R"), h.toFigure(target)), 48.5, 1e-6);
  EXPECT_NE(angleOf(h.pose, "hand.R"), 0);

  // A later plain gesture of that arm drops the earlier tool's aim: the hand
  // stops turning toward the old target.
  sl::World later = personFilm();
  addPen(later, 400, 400);
  sl::Action& first = addAction(later, "use", "p", 0, 5);
  first.with = "pen";
  toPoint(first, target.x, target.y);
  toPoint(addAction(later, "point", "p", 1), target.x + 200, target.y - 300);
  EXPECT_NE(angleOf(sl::figurePoseAt(later, 0, 0.9), "hand.R"), 0);
  EXPECT_EQ(angleOf(sl::figurePoseAt(later, 0, 2), "hand.R"), 0);
}

TEST(FigureArms, HoldAndCarry) {
  sl::World film = personFilm();
  film.layers[0].facing = 90;
  addPen(film, 400, 400);
  addAction(film, "carry", "p", 0).with = "pen";
  const Posed p = posedAt(film, 0, 1);
  // Both hands half an arm in front of the shoulder, 0.15 arms below the
  // middle of waist and shoulder; the right hand 0.08 arms further out.
  const sl::V2 s = p.shoulder("R");
  const sl::V2 waist = p.joint("torso", "waist");
  const double y = (waist.y + s.y) / 2 + 0.15 * kArm;
  EXPECT_NEAR(p.wrist("L").x, s.x + 0.5 * kArm, 1e-6);
  EXPECT_NEAR(p.wrist("L").y, y, 1e-6);
  EXPECT_NEAR(p.wrist("R").x, s.x + 0.58 * kArm, 1e-6);
  EXPECT_NEAR(p.wrist("R").y, y, 1e-6);

  // Holding in the front view: one hand before the body, the other still.
  sl::World front = personFilm();
  addPen(front, 400, 400);
  addAction(front, "hold", "p", 0).with = "pen";
  const Posed f = posedAt(front, 0, 1);
  EXPECT_NEAR(f.wrist("R").x, 0 - 0.12 * kArm, 1e-6);
  EXPECT_EQ(angleOf(f.pose, "upperarm.L"), 0);
}

TEST(FigureArms, TwoBoneLimits) {
  const sl::V2 s{0, 0}, e{0, 30}, w{0, 56};
  // Beyond reach: stretched straight along the line to the target.
  auto [u, f] = sl::twoBoneIK(s, e, w, {300, 0}, 0, true, false);
  sl::Affine upper = sl::Affine::rotation(u);
  sl::Affine fore = upper * sl::Affine::translation(e.x, e.y) * sl::Affine::rotation(f) * sl::Affine::translation(-e.x, -e.y);
  sl::V2 end = fore.apply(w);
  EXPECT_NEAR(std::hypot(end.x, end.y), 56, 0.001);
  EXPECT_NEAR(std::atan2(end.y, end.x), 0, 0.003);
  // At the shoulder: folded as far as it goes.
  std::tie(u, f) = sl::twoBoneIK(s, e, w, {0, 0}, 0, true, false);
  upper = sl::Affine::rotation(u);
  fore = upper * sl::Affine::translation(e.x, e.y) * sl::Affine::rotation(f) * sl::Affine::translation(-e.x, -e.y);
  end = fore.apply(w);
  EXPECT_NEAR(std::hypot(end.x, end.y), 4, 0.002);
  // elbowDown picks the lower elbow; in profile the bend is one way only.
  const auto elbowY = [&](bool down, bool profile) {
    const auto [a, b] = sl::twoBoneIK(s, e, w, {40, 0}, 0, down, profile);
    (void)b;
    return sl::Affine::rotation(a).apply(e).y;
  };
  EXPECT_GT(elbowY(true, false), elbowY(false, false));
  EXPECT_DOUBLE_EQ(elbowY(true, true), elbowY(false, true));
  // Reaching for the rest wrist of a bent arm leaves it as it is.
  std::tie(u, f) = sl::twoBoneIK(s, {8, 30}, {0, 56}, {0, 56}, 0, false, false);
  EXPECT_NEAR(u, 0, 1e-6);
  EXPECT_NEAR(f, 0, 1e-6);
}

TEST(FigureArms, HandShapesOverTime) {
  sl::World film = personFilm();
  toPoint(addAction(film, "point", "p", 1), 300, 0);
  addAction(film, "hold", "p", 5).with = "p";
  addAction(film, "wave", "p", 8).how = "thumbs-up";
  addAction(film, "wave", "p", 20).side = "L";
  const struct {
    double t;
    const char* side;
    const char* shape;
  } cases[] = {{0.5, ".R", "open"},  {1, ".R", "point"},  {2.8, ".R", "point"},     {2.81, ".R", "open"},
               {1.5, ".L", "open"},  {6, ".R", "grip"},   {100, ".R", "grip"},      {8.5, ".R", "thumbs-up"},
               {9.5, ".R", "thumbs-up"}, {9.61, ".R", "grip"}, {20.5, ".L", "wave"}, {20.5, ".R", "grip"}};
  for (const auto& c : cases) EXPECT_EQ(sl::handShapeAt(film, 0, c.t, c.side), c.shape) << c.t << c.side;
}

TEST(FigureArms, GripPointAndTheHandOnTheStage) {
  sl::DrawingView view;
  view.joints = {{"wrist.R", {10, 100}}, {"elbow.R", {10, 70}}, {"hand.L", {-20, 110}}};
  const sl::V2 r = sl::handPoint(view, "R", {0, 0});
  EXPECT_NEAR(r.x, 10, 1e-12);
  EXPECT_NEAR(r.y, 109, 1e-12);  // 30 % of the forearm beyond the wrist
  EXPECT_NEAR(sl::handPoint(view, "L", {0, 0}).x, -20, 1e-12);
  const sl::V2 none = sl::handPoint(sl::DrawingView{}, "R", {5, 6});
  EXPECT_NEAR(none.x, 5, 1e-12);
  EXPECT_NEAR(none.y, 6, 1e-12);

  sl::World film = personFilm();
  film.layers[0].facing = -90;
  toPoint(addAction(film, "raise", "p", 0), 0, 0);
  sl::Affine hand;
  sl::V2 point;
  ASSERT_TRUE(sl::drawnHandPoint(film, 0, 1, "R", hand, point));
  const Posed p = posedAt(film, 0, 1);
  const sl::V2 want = (p.place * p.bones.at("hand.R")).apply(sl::handPoint(*p.view, "R", {0, 100}));
  EXPECT_NEAR(point.x, want.x, 1e-9);
  EXPECT_NEAR(point.y, want.y, 1e-9);
  film.drawings.at("walker").rig.clear();
  EXPECT_FALSE(sl::drawnHandPoint(film, 0, 1, "R", hand, point));
  EXPECT_FALSE(sl::drawnHandPoint(film, 4, 1, "R", hand, point));
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
