// Routes between camera stops (ends, shape, trimming, marks, timing), the
// travel of pieces between stops and where a travelling piece is, and the
// end steps that count layers and flatten stray depth.
#include <gtest/gtest.h>

#include <cmath>

#include "scene/paths.h"
#include "scene/scene.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using namespace deduv;

// body is pasted in as raw top-level JSON members, so it must not start with a comma. An empty
// body also drops the separating comma, which would otherwise leave a trailing comma and break the
// JSON.
std::shared_ptr<World> scene(const std::string& body, const std::string& look = "deduv") {
  return parseWorld("{\"format\": \"velloraworld/0\", \"look\": \"" + look + "\"" + (body.empty() ? "" : ", " + body) +
                        "}",
                    "/nowhere/world.json");
}

// Errors come first, then warnings, whatever order they were raised in, so an expected text with
// both must list its errors first. An empty result means neither list has an entry.
std::string messages(const World& w) {
  std::string out;
  for (const auto& e : w.errors) out += "error: " + e + "\n";
  for (const auto& m : w.warnings) out += "warning: " + m + "\n";
  return out;
}

// Stop a at 0 holds to 2 s, b at x 1 is reached at 3.5 s.
const char* kTwoStops = R"("camera": {"stops": [{"name": "a", "x": 0, "y": 0, "hold": 2},
                                                 {"name": "b", "x": 1, "y": 0, "travel": 1.5, "hold": 2}]})";

// The index in a "pieces[i]" message counts every item of this array, pictures and texts included,
// while World::paths holds just the routes. With a picture first, the route named pieces[1] is
// paths[0].
std::shared_ptr<World> withPaths(const std::string& pieces, const std::string& camera = kTwoStops,
                                 const std::string& extra = "") {
  return scene(camera + ", \"pieces\": " + pieces + (extra.empty() ? "" : ", " + extra));
}

// EXPECT_TRUE is used because an ASSERT returns without a value and so can't be used in a function
// that returns one. Text that doesn't parse fails the test, but the caller still runs on with
// whatever v holds.
JsonValue parsed(const std::string& text) {
  JsonReader reader(text);
  JsonValue v;
  EXPECT_TRUE(reader.readValue(v, 0)) << text;
  return v;
}

// The cross product of the end-to-end vector and the vector to the point, divided by the length D.
// For a route from (0, 0) to (1, 0) it comes down to the point's y. The two ends must differ, or D
// is 0 and the result is NaN.
double sideOffset(const PathPiece& p, std::size_t i) {
  // Distance of point i from the straight line between the ends (to the left).
  const double dx = p.toX - p.fromX, dy = p.toY - p.fromY, D = std::hypot(dx, dy);
  return ((p.pointsY[i] - p.fromY) * dx - (p.pointsX[i] - p.fromX) * dy) / D;
}

TEST(PathEnds, ResolveStopsNumbersNamesPicturesAndPoints) {
  // A stop of -1 means the end is tied to no stop. That alone is no failure, as a plain point
  // gives -1 too. problems is the complete text expected from messages(), so an extra warning
  // fails the case as well.
  struct Case {
    const char* piece;
    int fromStop, toStop;
    const char* problems;
  };
  // A number a hair off a whole one (1.0000000001) is taken as that stop, while 1.5 is refused.
  // Names match without regard to case. One bad end doesn't stop the other from being resolved, so
  // a route with two bad ends reports both.
  const Case cases[] = {
      {R"({"from": 0, "to": 2})", 0, -1,
       "error: pieces[0].to: there's no stop number 2 (camera.stops counts from 0; this file has 2)\n"},
      {R"({"from": 0, "to": 1.0000000001})", 0, 1, ""},
      {R"({"from": 0, "to": 1.5})", 0, -1,
       "error: pieces[0].to: there's no stop number 1.5 (camera.stops counts from 0; this file has 2)\n"},
      {R"({"from": "A", "to": "b"})", 0, 1, ""},
      {R"({"from": [0.2, 0.3], "to": "B"})", -1, 1, ""},
      {R"({"to": 1})", -1, 1,
       "error: pieces[0]: a path needs \"from\": a stop's name, its number in camera.stops (from 0), or a point [x, "
       "y]\n"},
      {R"({"from": null, "to": true})", -1, -1,
       "error: pieces[0].from: should be a stop's name, a stop number or a point [x, y], not null\n"
       "error: pieces[0].to: should be a stop's name, a stop number or a point [x, y], not true/false\n"},
      {R"({"from": [1], "to": [1, "2"]})", -1, -1,
       "error: pieces[0].from: a point should be [x, y] (screens)\n"
       "error: pieces[0].to: a point should be [x, y] (screens)\n"},
      {R"({"from": "nowhere", "to": 1})", -1, 1,
       "error: pieces[0].from: there's no stop or picture named \"nowhere\"; the stops are: \"a\", \"b\"\n"},
      // A far point would ask for endless marks: bounded as a piece's place.
      {R"({"from": [1e12, 0], "to": 1})", -1, 1, "error: pieces[0].from: 1e+12 is out of range (-1000 to 1000) (screens)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.piece);
    const auto w = withPaths(std::string("[") + c.piece + "]");
    // A route with a bad end still gets its entry in paths; what it lacks is points, as the last
    // check of this loop shows.
    ASSERT_EQ(w->paths.size(), 1u);
    const PathPiece& p = w->paths[0];
    EXPECT_EQ(p.fromStop, c.fromStop);
    EXPECT_EQ(p.toStop, c.toStop);
    EXPECT_EQ(messages(*w), c.problems);
    // Points are missing exactly when the case expects an error, so a route is either laid out in
    // full or left without points.
    EXPECT_EQ(p.pointsX.empty(), std::string(c.problems).find("error") != std::string::npos);
  }
}

// The names here are given in another case than the stops and pictures they mean ("B" for "b",
// "Well" for "well"), so each lookup must ignore case too.
TEST(PathEnds, PicturesStopsAndTheListOfNames) {
  // A name both a stop's and a picture's names the stop; a picture alone
  // ties the end to its nearest stop and starts at the picture.
  auto w = withPaths(R"([{"name": "b", "picture": "b.png", "x": 5, "y": 5},
                         {"name": "well", "picture": "w.png", "x": 0.9, "y": 0.4, "size": 0.1},
                         {"from": "a", "to": "B"}, {"from": "a", "to": "Well"}])");
  ASSERT_EQ(w->paths.size(), 2u);
  // "B" fits both the stop at x 1 and the picture at (5, 5); toX being 1 shows that the stop won.
  EXPECT_EQ(w->paths[0].toStop, 1);
  EXPECT_DOUBLE_EQ(w->paths[0].toX, 1);
  // The picture at (0.9, 0.4) is nearer to b at (1, 0) than to a at (0, 0): squared distances 0.17
  // against 0.97. The stop gives the route its timing, but the end itself stays at the picture's
  // own place.
  EXPECT_EQ(w->paths[1].toStop, 1);
  EXPECT_DOUBLE_EQ(w->paths[1].toX, 0.9);
  EXPECT_DOUBLE_EQ(w->paths[1].toY, 0.4);

  // Without stops a picture's end has its point but is not usable, silently.
  World bare;
  Piece pic;
  pic.name = "well";
  pic.picture = "w.png";
  pic.x = 0.5;
  bare.pieces.push_back(pic);
  // Starts at 7, a value no lookup here gives, so the -1 below must have been written by the call.
  int32_t stop = 7;
  double x = 0, y = 0;
  // False means the end can't be used for a route, not that nothing was found: x is still set to
  // the picture's 0.5 and no error is added. A caller can't take the return value as a sign that a
  // message was written.
  EXPECT_FALSE(resolvePathEnd(bare, {}, parsed(R"({"to": "WELL"})"), "to", "pieces[1]", stop, x, y));
  EXPECT_EQ(stop, -1);
  EXPECT_DOUBLE_EQ(x, 0.5);
  EXPECT_TRUE(bare.errors.empty());
  EXPECT_FALSE(resolvePathEnd(bare, {}, parsed(R"({"to": "x"})"), "to", "p", stop, x, y));
  // With no stops to name, the list after the colon is simply empty and the message ends in a
  // space.
  EXPECT_EQ(bare.errors.back(), "p.to: there's no stop or picture named \"x\"; the stops are: ");

  // Fifteen stops: the message lists the first twelve.
  std::vector<StopPlace> many;
  // The names s0 to s14 leave s99 unknown, and the message must stop after s11 to keep a long stop
  // list readable.
  for (int i = 0; i < 15; ++i) many.push_back({std::string("s").append(std::to_string(i)), double(i), 0});
  World listed;
  EXPECT_FALSE(resolvePathEnd(listed, many, parsed(R"({"from": "s99"})"), "from", "p", stop, x, y));
  EXPECT_EQ(listed.errors.back(),
            "p.from: there's no stop or picture named \"s99\"; the stops are: \"s0\", \"s1\", \"s2\", \"s3\", \"s4\", "
            "\"s5\", \"s6\", \"s7\", \"s8\", \"s9\", \"s10\", \"s11\"");
}

TEST(PathShape, ShapesStylesAndAmounts) {
  // The three bad values test separate fallbacks: an unknown shape becomes straight, an unknown
  // style becomes dashes, and a negative squiggle amount goes back to 0.5. The same -0.4 is fine
  // for a curve, where the sign picks the side it bends to.
  auto w = withPaths(R"([{"from": 0, "to": 1, "shape": "Curve", "style": "DOTS"},
                         {"from": 0, "to": 1, "shape": "curve", "amount": -0.4},
                         {"from": 0, "to": 1, "shape": "zigzag", "style": "stars"},
                         {"from": 0, "to": 1, "shape": "squiggle", "amount": -0.4},
                         {"from": 0, "to": 1, "shape": "squiggle", "seed": 9}])");
  ASSERT_EQ(w->paths.size(), 5u);
  EXPECT_EQ(messages(*w),
            "error: pieces[2].shape: \"zigzag\" isn't a path shape; use one of: straight, curve, squiggle\n"
            "error: pieces[2].style: \"stars\" isn't a path style; use one of: dashes, dots, footsteps\n"
            "error: pieces[3].amount: -0.4 is out of range (0 to 1)\n");
  const PathPiece& curve = w->paths[0];
  EXPECT_EQ(curve.style, "dots");
  // 401 points make 400 intervals with both ends included, so point 200 is the middle of the
  // route. The other checks in this test rely on that index.
  EXPECT_EQ(curve.pointsX.size(), 401u);
  EXPECT_NEAR(sideOffset(curve, 200), 0.15, 1e-9);  // 0.3 * D / 2
  // The same rule as above with the sign kept: -0.4 * 1 / 2 = -0.2, on the other side of the
  // straight line.
  EXPECT_NEAR(sideOffset(w->paths[1], 200), -0.2, 1e-9);
  EXPECT_EQ(w->paths[2].shape, "straight");
  EXPECT_EQ(w->paths[2].style, "dashes");
  EXPECT_NEAR(sideOffset(w->paths[2], 200), 0, 1e-12);
  EXPECT_DOUBLE_EQ(w->paths[3].amount, 0.5);
  double swing = 0;
  // The largest offset over all the points, since a squiggle's peak isn't at a known index. It
  // must be big enough to be seen (over 0.02) yet stay within 0.1 on this route of length 1, with
  // both ends still on the line.
  for (std::size_t i = 0; i < 401; ++i) swing = std::max(swing, std::fabs(sideOffset(w->paths[4], i)));
  EXPECT_GT(swing, 0.02);
  EXPECT_LE(swing, 0.1 + 1e-9);
  EXPECT_NEAR(sideOffset(w->paths[4], 0), 0, 1e-12);
  EXPECT_NEAR(sideOffset(w->paths[4], 400), 0, 1e-6);
}

TEST(PathShape, ASeedGivesTheSameSquiggleButEachPieceItsOwnJitter) {
  auto w = withPaths(R"([{"from": 0, "to": 1, "shape": "squiggle", "seed": 5},
                         {"from": 0, "to": 1, "shape": "squiggle", "seed": 5}])");
  ASSERT_EQ(w->paths.size(), 2u);
  const PathPiece &p = w->paths[0], &q = w->paths[1];
  // Compared without a tolerance: equal seeds must give the very same points, or a scene could
  // look different each time it is read.
  EXPECT_EQ(p.pointsX, q.pointsX);
  EXPECT_EQ(p.pointsY, q.pointsY);
  // The sizes must agree before the loop below indexes both lists with one counter, and more than
  // three marks give the jitter room to show.
  ASSERT_EQ(p.marks.size(), q.marks.size());
  ASSERT_GT(p.marks.size(), 3u);
  bool differ = false;
  // One differing angle is enough. The two routes agree in every member, seed included, so the
  // jitter must depend on something besides the seed.
  for (std::size_t i = 0; i < p.marks.size(); ++i) differ |= p.marks[i].angle != q.marks[i].angle;
  EXPECT_TRUE(differ);
}

TEST(PathTrim, StopEndsLeavePicturesAndPointEndsStay) {
  const std::string picture = R"({"name": "p", "picture": "p.png", "x": 0, "y": 0, "size": 0.2})";
  auto w = withPaths("[" + picture + R"(, {"from": "a", "to": "b"}, {"from": [0, 0], "to": [1, 0]}])");
  ASSERT_EQ(w->paths.size(), 2u);
  double cx, cy, hw, hh;
  // cx and cy are the middle of the picture and hw and hh half its size, so cx + hw is its right
  // edge, the side on which the route comes out.
  w->pieces[0].footprint(cx, cy, hw, hh);
  const PathPiece& fromStop = w->paths[0];
  EXPECT_GE(fromStop.pointsX.front(), cx + hw + 0.02);
  // The points lie 1/400 apart on this route of length 1. The first one kept is therefore less
  // than one interval past the edge plus its 0.02 gap; a larger value would mean that too much was
  // cut off. The 1e-12 allows for rounding.
  EXPECT_LT(fromStop.pointsX.front(), cx + hw + 0.02 + 1.0 / 400 + 1e-12);
  EXPECT_DOUBLE_EQ(fromStop.pointsX.back(), 1);
  // This route starts under the same picture, but its end was given as a point, so it is left
  // where it was put.
  EXPECT_DOUBLE_EQ(w->paths[1].pointsX.front(), 0);

  // A picture over the whole route hides it.
  auto hidden = withPaths(R"([{"picture": "big.png", "x": 0.5, "y": 0, "size": 3}, {"from": "a", "to": "b"}])");
  EXPECT_NE(messages(*hidden).find(
                "warning: pieces[1]: the path is hidden under pictures all the way (move the stops apart, or the "
                "pictures)\n"),
            std::string::npos);
  // A hidden route keeps its entry in paths and loses both points and marks, so code that walks
  // the list must cope with an empty route.
  EXPECT_TRUE(hidden->paths[0].pointsX.empty());
  EXPECT_TRUE(hidden->paths[0].marks.empty());
}

TEST(PathMarks, FittingShrinkingArrowAndColour) {
  // Short route: marks shrink towards 0.6 of the default until two fit;
  // an explicit size never shrinks and may leave no room.
  auto w = withPaths(R"([{"from": [0, 0], "to": [0.07, 0]},
                         {"from": [0, 0], "to": [0.07, 0], "size": 0.05},
                         {"from": [0, 0], "to": [1, 0], "arrow": false, "color": "#ff0000"},
                         {"from": [0, 0], "to": [1, 0], "style": "footsteps", "deduv": {"lift": 1, "note": "n"},
                          "whiteboard": {"x": 1}}])");
  ASSERT_EQ(w->paths.size(), 4u);
  const PathPiece& shrunk = w->paths[0];
  // Below the default of 0.03 but not under 0.6 * 0.03 = 0.018, the smallest size that shrinking
  // may reach.
  EXPECT_LT(shrunk.size, 0.03);
  EXPECT_GE(shrunk.size, 0.6 * 0.03 - 1e-12);
  // Kind 4 is the arrow head, and it comes last in the list. Other tests here count on that place
  // when they skip it or look at its time.
  EXPECT_EQ(shrunk.marks.back().kind, 4);
  // Of the look's own block just "lift" is reported: "note" is accepted, and the contents of the
  // "whiteboard" block bring no message while the look is deduv.
  EXPECT_EQ(messages(*w),
            "warning: pieces[1]: the path is too short to draw (its stops are too close, or the pictures cover it): "
            "start or end it at a picture's name instead of the stop's\n"
            "warning: pieces[3].deduv: unknown key \"lift\" (ignored)\n");
  EXPECT_TRUE(w->paths[1].marks.empty());
  // Unlike a route hidden under pictures, one that is too short for its marks keeps its points;
  // only the marks are missing.
  EXPECT_FALSE(w->paths[1].pointsX.empty());
  const PathPiece& plain = w->paths[2];
  for (const PathMark& m : plain.marks) EXPECT_NE(m.kind, 4);
  EXPECT_EQ(plain.colour, (std::array<double, 3>{1, 0, 0}));
  // The default sheet is dark, so a route is drawn light.
  EXPECT_EQ(w->paths[3].colour, (std::array<double, 3>{0.93, 0.91, 0.87}));
  // Stops one short of the end to leave out the arrow head. Kinds 2 and 3 take turns, 2 at even
  // places and 3 at odd ones, which makes the footsteps alternate.
  for (std::size_t j = 0; j + 1 < w->paths[3].marks.size(); ++j) EXPECT_EQ(w->paths[3].marks[j].kind, 2 + int(j % 2));

  // The same route without a colour of its own on a white sheet: the default colour follows the
  // sheet's brightness and turns dark here.
  auto light = withPaths(R"([{"from": 0, "to": 1}])", kTwoStops, R"("deduv": {"sheetColor": "#ffffff"})");
  EXPECT_EQ(light->paths[0].colour, (std::array<double, 3>{0.2, 0.19, 0.18}));
}

TEST(PathMarks, AFarRouteIsDrawnWithBoundedMarks) {
  // Close to the widest route the limits on points allow: 1998 screens long with marks of 0.002.
  // The marks are set wider apart rather than the route being refused or cut short.
  auto w = withPaths(R"([{"from": [-999, 0], "to": [999, 0], "style": "dots", "size": 0.002}])");
  ASSERT_EQ(w->paths.size(), 1u);
  EXPECT_EQ(w->paths[0].marks.size(), kMaxPathMarks + 1);  // and the arrow head
  ASSERT_EQ(w->warnings.size(), 1u);
  EXPECT_NE(w->warnings[0].find("spaced wider"), std::string::npos) << w->warnings[0];

  // Many such routes share one bound for the whole scene.
  std::string many = "[";
  // Enough routes, each reaching the bound for a single route, to run past the bound for the
  // scene.
  for (int i = 0; i < 52; ++i)
    many += std::string(i ? ", " : "") + R"({"from": [-999, 0], "to": [999, 0], "style": "dots", "size": 0.002})";
  const auto crowded = withPaths(many + "]");
  std::size_t marks = 0;
  for (const PathPiece& p : crowded->paths) marks += p.marks.size();
  EXPECT_LE(marks, kMaxSceneMarks);
  // The lower limit catches a cut that comes too early: the total must end within one route's
  // worth of marks of the scene's bound.
  EXPECT_GT(marks, kMaxSceneMarks - kMaxPathMarks);
  // The last route finds the scene's room used up, so it gets no marks and the last warning is
  // about the scene's bound, not about wider spacing.
  EXPECT_TRUE(crowded->paths.back().marks.empty());
  EXPECT_NE(crowded->warnings.back().find("as many as it can hold"), std::string::npos) << crowded->warnings.back();
}

TEST(PathTiming, WindowsAppearFinishAndDisappear) {
  struct Case {
    const char* piece;
    double appear, finish;
    const char* problems;
  };
  // The camera leaves a at 2 s and reaches b at 3.5 s, a span of 1.5 s. A lone "appear" of 5 keeps
  // the span and finishes at 6.5; a lone "finish" of 1 would have to start at -0.5, so it starts
  // at 0. Without a camera travel the window is 0 to 1 s. Equal times count as out of order, and a
  // refused time falls back as if it weren't given.
  const Case cases[] = {
      {R"({"from": "a", "to": "b"})", 2, 3.5, ""},
      {R"({"from": "a", "to": "b", "appear": 5})", 5, 6.5, ""},
      {R"({"from": "a", "to": "b", "finish": 1})", 0, 1, ""},
      {R"({"from": "b", "to": "a"})", 0, 1,
       "warning: pieces[0]: the camera doesn't travel from \"b\" to \"a\" (the second stop isn't next after the "
       "first), so the path draws from 0 s; give it \"appear\"\n"},
      {R"({"from": [0, 0], "to": [1, 0]})", 0, 1, ""},
      {R"({"from": "a", "to": "b", "appear": 3, "finish": 3})", 3, 3.5,
       "error: pieces[0]: finishes drawing (3.00 s) before it starts (3.00 s)\n"},
      {R"({"from": "a", "to": "b", "disappear": 2})", 2, 3.5,
       "error: pieces[0]: disappears (2.00 s) before it starts drawing (2.00 s)\n"},
      {R"({"from": "a", "to": "b", "appear": -1})", 2, 3.5, "error: pieces[0].appear: times can't be negative\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.piece);
    const auto w = withPaths(std::string("[") + c.piece + "]");
    ASSERT_EQ(w->paths.size(), 1u);
    EXPECT_DOUBLE_EQ(w->paths[0].appear, c.appear);
    EXPECT_DOUBLE_EQ(w->paths[0].finish, c.finish);
    EXPECT_EQ(messages(*w), c.problems);
  }
  // Marks spread over the span less its last 0.18 s; the arrow head last.
  const auto w = withPaths(R"([{"from": "a", "to": "b", "disappear": 9}])");
  const PathPiece& p = w->paths[0];
  ASSERT_GT(p.marks.size(), 2u);
  // 3.5 - 0.18 = 3.32: the arrow head starts 0.18 s before the route's finish, which leaves it
  // time to come in.
  EXPECT_DOUBLE_EQ(p.marks.back().t, 3.32);
  EXPECT_GT(p.marks.front().t, 2);
  for (std::size_t i = 1; i < p.marks.size(); ++i) EXPECT_LE(p.marks[i - 1].t, p.marks[i].t);
  EXPECT_DOUBLE_EQ(p.disappear, 9);

  // A camera that arrives 0.05 s after leaving gives no window.
  const auto quick = withPaths(R"([{"from": "a", "to": "b"}])", R"("camera": {"stops": [{"name": "a", "hold": 2},
      {"name": "b", "x": 1, "travel": 0.05}]})");
  // The stops do follow each other here, but so short a travel is treated like none, and the route
  // gets the plain window from 0 to 1 s.
  EXPECT_DOUBLE_EQ(quick->paths[0].appear, 0);
  EXPECT_DOUBLE_EQ(quick->paths[0].finish, 1);
}

TEST(PathTiming, ChapterOverviewsDontShiftTheStops) {
  // Each chapter's overview sits after its stops in the World's list; a
  // route from camera.stops 2 to 3 is timed from those two stops.
  const auto w = withPaths(R"([{"from": 2, "to": 3}])", R"("camera": {"stops": [
      {"name": "a", "x": 0}, {"name": "b", "x": 1}, {"name": "c", "x": 5}, {"name": "d", "x": 6}]},
      "chapters": [{"name": "one", "start": "a", "overview": true}, {"name": "two", "start": "c", "overview": true}])");
  ASSERT_EQ(w->paths.size(), 1u);
  const PathPiece& p = w->paths[0];
  // Checked with ASSERT before the casts below: a -1 turned into std::size_t would index far
  // outside the list.
  ASSERT_GE(p.fromStop, 0);
  ASSERT_GE(p.toStop, 0);
  // Compared by name because the indexes differ: the World's list runs a, b, overview, c, d, so
  // camera.stops 2 and 3 are entries 3 and 4. Using the file's numbers directly would time the
  // route from the overview to c.
  EXPECT_EQ(w->stops[std::size_t(p.fromStop)].name, "c");
  EXPECT_EQ(w->stops[std::size_t(p.toStop)].name, "d");
  EXPECT_TRUE(w->stops[2].overview);
  EXPECT_DOUBLE_EQ(p.appear, w->stops[std::size_t(p.fromStop)].leave);
  EXPECT_DOUBLE_EQ(p.finish, w->stops[std::size_t(p.toStop)].arrive);
  EXPECT_EQ(messages(*w), "");
}

// Stop a is left at 1 s, market is reached at 3 s and left at 4 s, and Market is reached at 6 s.
// The last two names differ only in case, to show which one a lookup that ignores case settles on.
const char* kThreeStops = R"("camera": {"stops": [{"name": "a", "x": 0, "hold": 1},
    {"name": "market", "x": 1, "travel": 2, "hold": 1}, {"name": "Market", "x": 2, "travel": 2, "hold": 1}]})";

TEST(TravelReading, StylesStopsLandingAndPaths) {
  // Styles are 0 for no travel, 1 hop, 2 walk and 3 hop-walk; from and to are stop indexes, -1
  // when there is no travel.
  struct Case {
    const char* piece;
    int style, from, to;
    double landX;
    const char* problems;
  };
  // A piece keeps its offset from its stop when it lands: at 1.1 it is 0.1 right of market, so it
  // lands at 2 + 0.1 = 2.1. A given "land" replaces that place, and a malformed one is reported
  // but doesn't cancel the travel. An unknown style or target stop does cancel it. "MARKET" finds
  // the later of the two stops that match.
  const Case cases[] = {
      {R"({"text": "t", "x": 1.1, "travel": true})", 3, 1, 2, 2.1, ""},
      {R"({"text": "t", "x": 0.1, "travel": "HOP"})", 1, 0, 1, 1.1, ""},
      {R"({"text": "t", "x": 0.1, "travel": ""})", 0, -1, -1, 0,
       "error: pieces[0].travel: \"\" isn't a travel style; use \"hop\", \"walk\" or \"hop-walk\"\n"},
      {R"({"text": "t", "x": 0.5, "travel": "walk"})", 2, 0, 1, 1.5,  // a tie: the earlier stop
       "warning: pieces[0] (\"piece 1\"): the frame would cut this text off at stop \"a\", so it is hidden there: "
       "move it (or the stop) so it fits inside that stop's frame\n"},
      {R"({"text": "t", "travel": {"to": "MARKET", "style": "hopwalk"}})", 3, 0, 2, 2, ""},
      {R"({"text": "t", "travel": {"to": "nowhere"}})", 0, -1, -1, 0,
       "error: pieces[0].travel.to: there's no stop named \"nowhere\"\n"},
      {R"({"text": "t", "x": 0.3, "travel": {"land": [1, 2, 3], "spin": 1}})", 3, 0, 1, 1.3,
       "error: pieces[0].travel.land: should be a point [x, y]\n"
       "warning: pieces[0].travel: unknown key \"spin\" (ignored)\n"},
      {R"({"text": "t", "travel": {"land": [4, 5]}})", 3, 0, 1, 4, ""},
      {R"({"text": "t", "x": 2, "travel": true})", 0, -1, -1, 0,
       "error: pieces[0].travel: the piece is at the last stop (\"Market\"): there's no next stop to travel to\n"},
      {R"({"text": "t", "x": 1, "travel": {"to": "a"}})", 0, -1, -1, 0,
       "error: pieces[0].travel: \"a\" isn't after \"market\" in time, so there's no camera travel to go with\n"},
      {R"({"text": "t", "travel": 3})", 0, -1, -1, 0,
       "error: pieces[0].travel: should be true, a style (\"hop\", \"walk\", \"hop-walk\") or { \"style\", \"to\", "
       "\"land\" }\n"},
      {R"({"text": "t", "travel": false})", 0, -1, -1, 0, ""},
      {R"({"text": "t", "disappear": 2, "travel": true})", 3, 0, 1, 1,
       "warning: pieces[0].travel: it disappears before it lands\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.piece);
    const auto w = withPaths(std::string("[") + c.piece + "]", kThreeStops);
    ASSERT_EQ(w->pieces.size(), 1u);
    const Piece& p = w->pieces[0];
    EXPECT_EQ(p.travelStyle, c.style);
    EXPECT_EQ(p.travelFrom, c.from);
    EXPECT_EQ(p.travelTo, c.to);
    EXPECT_EQ(messages(*w), c.problems);
    // Without travel both stops are -1, so the lookups below would read outside the stop list.
    if (c.style == 0) continue;
    EXPECT_DOUBLE_EQ(p.landX, c.landX);
    // The travel runs from the camera leaving one stop to its arrival at the other, even past a
    // stop between them: from 0 to 2 it lasts from 1 s to 6 s.
    EXPECT_DOUBLE_EQ(p.travelStart, w->stops[std::size_t(c.from)].leave);
    EXPECT_DOUBLE_EQ(p.travelEnd, w->stops[std::size_t(c.to)].arrive);
    EXPECT_EQ(p.travelPath, -1);
  }
}

TEST(TravelReading, ZoomWeighsDistanceAndTheLastUsableFootstepsPathIsTaken) {
  const auto zoomed = withPaths(R"([{"text": "t", "x": 0.45, "travel": true}])", R"("camera": {"stops": [
      {"name": "a", "x": 0, "zoom": 2}, {"name": "b", "x": 1}, {"name": "c", "x": 2}]})");
  // By plain distance a would win, 0.45 against 0.55. Its zoom of 2 makes that distance count for
  // more, so the piece belongs to b.
  EXPECT_EQ(zoomed->pieces[0].travelFrom, 1);

  const auto w = withPaths(R"([{"picture": "cover.png", "x": 0.5, "y": 0, "size": 3},
      {"from": "a", "to": "market", "style": "footsteps"},
      {"from": "a", "to": "market", "style": "footsteps", "shape": "curve"},
      {"from": "a", "to": "market", "style": "footsteps", "shape": "squiggle"},
      {"from": "a", "to": "market", "style": "dashes"},
      {"text": "t", "x": 0, "y": 2, "travel": "hop"}])",
                           kThreeStops);
  // The big picture hides the first route only when it covers it; here it
  // covers all three routes, so no footsteps route is usable.
  EXPECT_EQ(w->pieces.back().travelPath, -1);
  const auto open = withPaths(R"([{"from": "a", "to": "market", "style": "footsteps"},
      {"from": "a", "to": "market", "style": "footsteps", "shape": "curve"},
      {"from": "a", "to": "market", "style": "dashes"},
      {"text": "t", "x": 0, "travel": "hop"}])",
                              kThreeStops);
  // travelPath is an index into World::paths. Routes 0 and 1 both fit, and the later one is taken;
  // route 2 joins the same stops but is drawn in dashes, so it isn't considered.
  EXPECT_EQ(open->pieces.back().travelPath, 1);
}

// Two points on the x axis, so the x of a result is the distance covered along the route.
Route line(double length) {
  Route r;
  r.add(0, 0);
  r.add(length, 0);
  return r;
}

TEST(TravelMotion, StepsOfAWalk) {
  // The number of steps follows the length at about 0.07 a step: 0.7 gives ten, and 0.1 would give
  // fewer than the minimum of three. With three steps the first move comes at 1/6, so at 0.2 the
  // piece stands one step on, at 0.1 / 3.
  EXPECT_NEAR(walkStepAt(line(0.1), 0, 1, 0.2).x, 0.1 / 3, 1e-12);  // three steps at least
  EXPECT_NEAR(walkStepAt(line(0.7), 0, 1, 0.06).x, 0.07, 1e-12);    // ten steps
  const Route r = line(0.7);
  const WalkStep start = walkStepAt(r, 0, 1, 0);
  EXPECT_DOUBLE_EQ(start.x, 0);
  EXPECT_DOUBLE_EQ(start.turn, -5);
  // A walk moves in jumps: the piece stays put for the first half of a step's time, then stands at
  // the next place. With ten steps that is at 0.05, and the turn changes sign when the second step
  // begins at 0.1.
  EXPECT_DOUBLE_EQ(walkStepAt(r, 0, 1, 0.049).x, 0);
  EXPECT_DOUBLE_EQ(walkStepAt(r, 0, 1, 0.05).x, 0.07);  // from 1/(2e) on at the first step
  EXPECT_DOUBLE_EQ(walkStepAt(r, 0, 1, 0.05).turn, -5);
  EXPECT_DOUBLE_EQ(walkStepAt(r, 0, 1, 0.1).turn, 5);  // from 1/e on
  EXPECT_DOUBLE_EQ(walkStepAt(r, 0, 1, 0).height, 0);
  // A zero-length segment is passed over.
  Route z;
  z.add(0, 0);
  z.add(0, 0);
  z.add(1, 0);
  // The fraction goes by length, not by point: halfway along is x 0.5, although the middle one of
  // the three points is at 0. Fraction 0 falls on the doubled point, where dividing by the
  // segment's length would give NaN.
  const RoutePoint mid = pointAtFraction(z, 0.5);
  EXPECT_DOUBLE_EQ(mid.x, 0.5);
  EXPECT_FALSE(std::isnan(pointAtFraction(z, 0).x));
}

TEST(TravelMotion, HopAndHopWalkAtTheirMarks) {
  World w;
  Piece p;
  p.x = 0;
  p.y = 0;
  p.landX = 1;
  p.landY = 0;
  p.travelStart = 2;
  p.travelEnd = 4;
  p.travelStyle = 1;
  // Captures by reference, so the later changes to the style, the times and the World's paths all
  // show in the calls that follow.
  auto at = [&](double t) { return w.travelAt(p, t); };
  World::TravelPose s = at(2);
  // Compared exactly at both ends of the travel: any remainder there would show as a small jump
  // when the travel takes over from the resting piece or hands it back.
  EXPECT_EQ(s.x, 0);
  EXPECT_EQ(s.lift, 0);
  EXPECT_EQ(s.scale, 1);
  s = at(4);
  EXPECT_EQ(s.x, 1);
  EXPECT_EQ(s.lift, 0);
  EXPECT_EQ(s.turn, 0);
  s = at(3);  // a hop halfway
  EXPECT_NEAR(s.x, 0.5, 1e-12);
  // Both places have y 0, so the 0.12 is the height of the hop itself, added to the line between
  // them.
  EXPECT_NEAR(s.y, 0.12, 1e-12);
  EXPECT_NEAR(s.lift, 2.2, 1e-12);
  EXPECT_NEAR(s.scale, 1.08, 1e-12);
  EXPECT_NEAR(s.turn, 0, 1e-9);

  p.travelStyle = 3;  // over one second, so that F is the time exactly
  p.travelStart = 0;
  p.travelEnd = 1;
  // 0.18 and 0.82 are where the hop-walk changes between hopping and walking. The two hops cover
  // 0.04 of the way each and the walk the 0.92 between them. The turn of -5 is the one a walk
  // begins with, so the parts join without a jerk.
  s = at(0.18);
  EXPECT_NEAR(s.x, 0.04, 1e-9);
  EXPECT_NEAR(s.lift, 1.4, 1e-12);
  EXPECT_NEAR(s.scale, 1.06, 1e-12);
  EXPECT_DOUBLE_EQ(s.turn, -5);
  s = at(0.82);
  EXPECT_NEAR(s.x, 0.96, 1e-9);
  EXPECT_NEAR(s.lift, 1.4, 1e-9);
  EXPECT_NEAR(s.scale, 1.06, 1e-9);
  EXPECT_NEAR(s.turn, 0, 1e-9);

  // Along a footsteps route whose first point is the piece's own place.
  PathPiece route;
  // An arch of 401 points from (0, 0) to about (1, 0), 0.3 high in the middle. It is symmetric, so
  // half its length is reached at x 0.5, where the hop's 0.12 comes on top of the 0.3.
  for (int i = 0; i <= 400; ++i) {
    route.pointsX.push_back(i / 400.0);
    route.pointsY.push_back(0.3 * std::sin(3.14159265358979 * i / 400.0));
  }
  w.paths.push_back(route);
  p.travelPath = 0;
  p.travelStyle = 1;
  s = at(0.5);
  EXPECT_NEAR(s.x, 0.5, 1e-3);
  EXPECT_NEAR(s.y, 0.3 + 0.12, 1e-3);
  // Just after the start the piece is still at the route's first point, which is also its own
  // place; a segment of no length there must not turn into NaN.
  EXPECT_FALSE(std::isnan(at(0.001).x));
}

TEST(EndSteps, OverviewsTakeInRoutesAndWhereTravellersLand) {
  // The whole-scene overview's box holds a route's marks (widened by their
  // size) and the landing place of a travelling piece.
  const auto w = withPaths(R"([{"text": "t", "x": 0, "travel": {"land": [0, 3]}},
                               {"from": [-2, 0], "to": [1, 0], "arrow": false}])",
                           R"("camera": {"stops": [{"name": "a", "x": 0, "hold": 1}, {"name": "b", "x": 1}],
                                         "overview": true})");
  // The two stops from the file and the whole-scene overview, which is added after them.
  ASSERT_EQ(w->stops.size(), 3u);
  const CameraStop& whole = w->stops.back();
  ASSERT_TRUE(whole.overview);
  const PathMark& first = w->paths[0].marks.front();
  EXPECT_NEAR(whole.x - whole.boxWidth / 2, first.x - first.size - 0.08, 1e-9);  // 0.08: the margin
  double cx, cy, hw, hh;
  w->pieces[0].footprint(cx, cy, hw, hh);
  // The piece rests at y 0 and lands at y 3, so its footprint moves up by 3. Without the landing
  // place the box would end near the text's resting place and the overview would cut the landed
  // text off.
  EXPECT_NEAR(whole.y + whole.boxHeight / 2, cy + 3 + hh + 0.08, 1e-9);
  EXPECT_EQ(w->pieces[0].travelTo, 1);
}

TEST(EndSteps, LayersOnTheSheetAtOnce) {
  // All the pieces appear at the same moment, so the number showing at once is n.
  auto many = [](int n) {
    std::string pieces = "[";
    for (int i = 0; i < n; ++i) pieces += std::string(i ? ", " : "") + R"({"text": "x", "appear": 1})";
    return scene(std::string(R"("pieces": )") + pieces + "]");
  };
  const auto over = many(231);
  ASSERT_EQ(over->warnings.size(), 1u);
  EXPECT_EQ(over->warnings[0],
            "pieces: 231 layers on the flat sheet (a filled drawing uses one per ink of each part): a frame shows at "
            "most about 240, the rest go missing; put drawings on stage cards, give pieces a \"disappear\" when "
            "they're done, or use fewer parts (piece.py --simple)");
  // The warning begins at 231, a little before the 240 its text names, and 230 must stay silent.
  EXPECT_TRUE(many(230)->warnings.empty());
}

// The most layers showing at any moment a piece arrives (or at the start),
// with pieces coming and going around those moments.
TEST(EndSteps, LayersCountedAtEachArrival) {
  struct Group {
    int count;
    const char* times;  // the pieces' "appear" / "disappear" members, if any
  };
  struct Case {
    std::vector<Group> groups;
    int most;  // the count the warning names; 0: no warning
  };
  // Each count is taken 0.01 s after an arrival. In the silent case with four groups, 2.51 s has
  // the second and fourth groups (60 + 120) and 3.01 s the third and fourth (60 + 120), so 300
  // pieces in all never make more than 180 at once. In the last case all four groups overlap at
  // 3.01 s, which gives 240.
  const Case cases[] = {
      {{{120, R"("appear": 1, "disappear": 6)"}, {120, R"("appear": 5)"}}, 240},  // overlapping at 5.01
      {{{120, R"("appear": 1, "disappear": 5)"}, {120, R"("appear": 5)"}}, 0},    // gone before the second arrive
      {{{100, ""}, {131, R"("appear": 2)"}}, 231},                                // there from the start
      {{{231, R"("disappear": 3)"}}, 231},                                         // counted at the start
      {{{231, R"("appear": 3, "disappear": 3.005)"}}, 0},                          // gone by 3.01
      {{{60, R"("appear": 1, "disappear": 2)"}, {60, R"("appear": 2, "disappear": 3)"}, {60, R"("appear": 3)"},
        {120, R"("appear": 2.5, "disappear": 3.5)"}},
       0},  // 180 at most
      {{{60, R"("appear": 1, "disappear": 4)"}, {60, R"("appear": 2, "disappear": 4)"}, {60, R"("appear": 3)"},
        {60, R"("appear": 3, "disappear": 3.5)"}},
       240},
  };
  for (const Case& c : cases) {
    std::string pieces = "[";
    for (const Group& g : c.groups)
      for (int i = 0; i < g.count; ++i)
        pieces +=
            std::string(pieces.size() > 1 ? ", " : "") + R"({"text": "x")" + (*g.times ? ", " : "") + g.times + "}";
    const auto w = scene(std::string(R"("pieces": )") + pieces + "]");
    std::string named;
    // Other warnings are passed over. What is kept is the text before " layers", such as "pieces:
    // 240", and it stays empty when there was no such warning.
    for (const std::string& warning : w->warnings)
      if (warning.find("layers on the flat sheet") != std::string::npos)
        named = warning.substr(0, warning.find(" layers"));
    EXPECT_EQ(named, c.most ? "pieces: " + std::to_string(c.most) : "") << pieces.substr(0, 200);
  }
}

TEST(EndSteps, DepthOffTheCanvas) {
  const auto flat = scene(R"("sheetDepth": -2, "pieces": [{"name": "far", "text": "a\nb", "depth": 2},
                             {"text": "c", "depth": -1}, {"text": "d"}])");
  // "far" has two lines and so makes two pieces, yet it counts once: the 2 are "far" and the text
  // "c". "d" sets no depth and isn't counted.
  EXPECT_EQ(messages(*flat),
            "warning: pieces: 2 pieces have a \"depth\" outside a depth scene (\"far\"...): the canvas stays flat, so "
            "it's drawn on the sheet. Depth works for a depth scene's subject and pieces.\n"
            "warning: sheetDepth: the canvas stays flat: \"sheetDepth\" is ignored (a travel scene has its own far "
            "layers and sky)\n");
  // The depth is really cleared on every piece, not just reported, and the sheet's depth is
  // cleared with it.
  for (const Piece& p : flat->pieces) EXPECT_EQ(p.flat.depth, 0);
  EXPECT_EQ(flat->frame.deduvParallax, 0);

  // The same two settings in a multiplane scene are kept as given and bring no warning.
  const auto deep = scene(R"("multiplane": true, "sheetDepth": -2, "pieces": [{"text": "a", "depth": 2}])");
  EXPECT_TRUE(deep->warnings.empty());
  EXPECT_EQ(deep->pieces[0].flat.depth, 2);
  EXPECT_EQ(deep->frame.deduvParallax, -2);
}

TEST(EndSteps, AWhiteboardRouteBecomesADrawing) {
  const auto w = scene(std::string(kTwoStops) + R"(, "pieces": [{"from": [0, 0], "to": [1, 0], "style": "dots"}])",
                       "whiteboard");
  ASSERT_EQ(w->drawings.size(), 1u);
  const Drawing& d = w->drawings[0];
  // -1 because the drawing comes from a route and not from an entry in World::pieces. Its ends are
  // points, so it has the plain window of a route without camera travel: from 0 s, for 1 s.
  EXPECT_EQ(d.pieceIndex, -1);
  EXPECT_DOUBLE_EQ(d.appear, 0);
  EXPECT_DOUBLE_EQ(d.drawSeconds, 1);
  ASSERT_GT(d.strokes.size(), 10u);
  // A drawing's per-stroke times have one entry per stroke, every stroke
  // following the one before it.
  EXPECT_EQ(d.strokeAt, std::vector<double>(d.strokes.size(), -1));
  EXPECT_EQ(d.strokeSeconds, std::vector<double>(d.strokes.size(), -1));
  // Dots: strokes of one point doubled; the arrow head's two strokes last.
  for (std::size_t i = 0; i + 2 < d.strokes.size(); ++i) {
    // The loop leaves out the last two strokes, which belong to the arrow head. A dot still needs
    // two points to be a stroke, so its one point is repeated exactly.
    ASSERT_EQ(d.strokes[i].size(), 2u) << i;
    EXPECT_EQ(d.strokes[i][0], d.strokes[i][1]);
  }
  const DrawingLine& barb = d.strokes.back();
  // The barb runs towards the tip: its second point is the route's end at x 1, and its first lies
  // 0.035 away at an angle of 0.5 radians, at x of about 0.969.
  EXPECT_DOUBLE_EQ(barb[1][0], 1);
  EXPECT_NEAR(barb[0][0], 1 - 0.035 * std::cos(0.5), 1e-9);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
