// The drawn-figure reader: what it says about faulty figures (and that it
// reads them all the same), point markers, fluff, default joints, the empty
// figure's box, poses, ports, the neck of a figure without points and the
// back view's trimming.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "film/document/drawing_read.h"
#include "film/document/drawn_figure.h"
#include "json_text.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using filmtest::parsed;

// Outcome of one reading, held together so that a test can look at the figure, the verdict and the
// messages side by side. The reader sorts its messages: problems are faults in what a figure
// needs, while warnings tell of a member that was ignored or taken as 0.
struct Read {
  bool ok = false;
  sl::Drawing drawing;
  std::vector<std::string> problems;
  std::vector<std::string> warnings;
};

// Builds the text of a whole drawing entry around the drawn figure and reads it under the id "d",
// which is why expected messages begin with drawing "d". The outer argument is a run of members
// without braces, set before "drawn" and beside it.
Read read(const std::string& drawn, const std::string& outer = "") {
  Read r;
  // The comma depends on outer, since a leading comma in an otherwise empty object would not be
  // valid JSON.
  const std::string text = "{" + outer + (outer.empty() ? "" : ", ") + "\"drawn\": " + drawn + "}";
  r.ok = sl::readDrawingEntry("d", parsed(text), r.drawing, r.problems, &r.warnings);
  return r;
}

// The smallest face that raises no problem: eyes and mouth. Heights are negative because y grows
// downwards and the feet stand at 0. The text has no comma of its own, so each case that splices
// it in must supply one.
const std::string kFace = R"("face": {"eyes": [0, -200], "mouth": [0, -170]})";

// Keeps the order of the parts, so comparing its result with a list checks the order as well as
// the names.
std::vector<std::string> namesOf(const std::vector<sl::DPart>& parts) {
  std::vector<std::string> names;
  for (const sl::DPart& p : parts) names.push_back(p.name);
  return names;
}

// Faults are reported side by side and reading goes on after each. The "ankle.L" joint with a text
// slot is accepted because it is still a pair, whereas "knee.L", a bare number, is not.
TEST(DrawnFigure, Problems) {
  const std::string d = "drawing \"d\" drawn";
  const struct {
    std::string drawn;
    // Compared whole, so the order and the number of messages count. Two bad points in one part
    // give the same sentence twice, once for each point.
    std::vector<std::string> problems;
  } cases[] = {
      {"{\"parts\": [], " + kFace + "}", {}},
      {"{}", {d + ": needs \"parts\": [...]",
              d + ": needs \"face\": {\"eyes\": [x, y], \"mouth\": [x, y], ...} (placed on the drawing)"}},
      {"{\"parts\": 3, \"face\": 1}", {d + ": needs \"parts\": [...]",
                                       d + ": needs \"face\": {\"eyes\": [x, y], \"mouth\": [x, y], ...} (placed on the drawing)"}},
      {"{\"parts\": [], \"joints\": {\"hip.L\": [1, 2], \"knee.L\": 3, \"ankle.L\": [\"a\", 1]}, " + kFace + "}",
       {d + ": joint \"knee.L\" must be [x, y]"}},
      {"{\"parts\": [{\"name\": \"dot\", \"pts\": [[0, 0]]}], " + kFace + "}",
       {d + " part \"dot\": pts needs at least two [x, y] points"}},
      {"{\"parts\": [{\"name\": \"dot\", \"pts\": 4}], " + kFace + "}",
       {d + " part \"dot\": pts needs at least two [x, y] points"}},
      {"{\"parts\": [{\"name\": \"p\", \"pts\": [[0, 0], [1], 5, [2, 2]]}], " + kFace + "}",
       {d + " part \"p\": a point must be [x, y] (with \"c\" for a corner and/or a bone)",
        d + " part \"p\": a point must be [x, y] (with \"c\" for a corner and/or a bone)"}},
      {"{\"parts\": [{\"name\": \"p\", \"pts\": [[0, 0], [1, 1]], \"turned\": [[1, 1]]}], " + kFace + "}",
       {d + " part \"p\": \"turned\" needs as many points as \"pts\" (2)"}},
      // The part reader speaks first, with the drawn context.
      {"{\"parts\": [{\"name\": \"p\", \"k\": 1, \"pts\": [[0, 0]]}], " + kFace + "}",
       {d + " part \"p\": unknown key \"k\"", d + " part \"p\": pts needs at least two [x, y] points"}},
      {"{\"parts\": [], " + kFace + ", \"hands\": 2, \"arms\": {}, \"pose\": 1}",
       {d + ": unknown key \"hands\"", d + ": unknown key \"pose\""}},
  };
  // Each case must come out as a full person with its four views, front, back, three-quarter and
  // side, even the empty object, which has neither parts nor a face.
  for (const auto& c : cases) {
    const Read r = read(c.drawn);
    EXPECT_EQ(r.problems, c.problems) << c.drawn;
    EXPECT_TRUE(r.ok) << "a drawn figure is read whatever it holds: " << c.drawn;
    EXPECT_EQ(r.drawing.views.size(), 4u) << c.drawn;
    EXPECT_EQ(r.drawing.rig, "person");
  }
}

// Members of the wrong kind are no problem: each keeps its default and a
// warning says so; numbers of any size are taken as written; the arms and
// the ports say nothing.
TEST(DrawnFigure, WrongKindsKeepTheirDefaults) {
  const std::string d = "drawing \"d\" drawn";
  const std::string pts = R"("pts": [[0, 0], [1, 1]])";
  // The return type is spelled out as a reference. A deduced one would copy the face on every
  // call. The reference is good for as long as the Read it came from.
  const auto face = [](const Read& r) -> const sl::DrawnFace& { return *r.drawing.face; };
  // Looks at the first part of the front view, and at(0) throws if there is none, so it suits just
  // the cases that give a part with usable points.
  const auto part = [](const Read& r) -> const sl::DPart& { return r.drawing.views.at("front").parts.at(0); };
  const struct {
    std::string drawn, outer;
    std::vector<std::string> warnings;
    // What must hold of the figure after the bad member was passed over. The checks capture face
    // and part by reference, which is fine as the table and both lambdas live until the end of the
    // test.
    std::function<bool(const Read&)> kept;
  } cases[] = {
      {R"({"parts": [], "face": {"eyes": "up", "mouth": [0, 2e6], "mouths": 1, "size": -1, "eyeRole": 3}})", "",
       {d + ".face.eyes: should be [x, y], not text (ignored)",
        d + ".face.mouths: should be true or false, not a number (ignored)",
        d + ".face.eyeRole: should be text in quotes, not a number (ignored)"},
       [&](const Read& r) { return face(r).eyesY == -200 && face(r).mouthY == 2e6 && face(r).size == -1; }},
      {R"({"parts": [], "face": {"eyes": [0, 0], "mouth": [0, 1], "blush": [1, "x", 2, 3]}})", "",
       {d + ".face.blush: should be [x, y] or [x, y, size, spread] of numbers, not a list (ignored)"},
       [&](const Read& r) { return !face(r).blush; }},
      {R"({"parts": [], "face": {"eyes": [0, 0], "mouth": [0, 1], "blush": [-1, 2, 3]}})", "", {},
       [&](const Read& r) { return face(r).blush && face(r).blushX == 1 && face(r).blushSize == 15; }},
      {"{\"parts\": [{\"name\": \"p\", " + pts + R"(, "open": "yes", "line": 0, "clip": 1, "slide": 2e6}], )" + kFace + "}", "",
       {d + " part \"p\" open: should be true or false, not text (ignored)",
        d + " part \"p\" line: should be true or false, not a number (ignored)",
        d + " part \"p\" clip: should be text in quotes, not a number (ignored)"},
       [&](const Read& r) { return part(r).closed && part(r).stroke == "line" && part(r).clip.empty(); }},
      {"{\"parts\": [{\"name\": \"p\", " + pts + R"(, "turned": {"a": 1}, "fluff": "lots"}], )" + kFace + "}", "",
       {d + " part \"p\" fluff: should be true, false, a number or an object, not text (ignored)",
        d + " part \"p\" turned: should be a list of [x, y], not an object (ignored)"},
       [&](const Read& r) { return part(r).fluff == 0; }},
      {"{\"parts\": [{\"name\": \"p\", " + pts + R"(, "fluff": {"density": "x", "length": 1e9, "range": 5}}], )" + kFace + "}",
       "",
       {d + " part \"p\" fluff.density: should be a number, not text (ignored)",
        d + " part \"p\" fluff.range: should be [from, to], not a number (ignored)"},
       [&](const Read& r) { return part(r).fluff == 9 && part(r).fluffLength == 60 && part(r).fluffTo == 1; }},
      // A point's slots that are not numbers count as 0; any size is kept.
      {"{\"parts\": [{\"name\": \"p\", \"pts\": [[0, 0], [1e7, 1], [\"a\", 2]], \"fluff\": 1e9}], " + kFace + "}", "", {},
       [&](const Read& r) { return part(r).pts.at(1).x == 1e7 && part(r).pts.at(2).x == 0 && part(r).fluff == 1e9; }},
      {R"({"parts": [], "joints": [], "arms": 1, "legs": "long", "tail": 2, "ears": [], "poses": 3, "turns": 4, )" + kFace + "}",
       "",
       {d + ".joints: should be an object, not a list (ignored)",
        d + ".arms: should be an object, not a number (ignored)",
        d + ".legs: should be an object, not text (ignored)", d + ".tail: should be an object, not a number (ignored)",
        d + ".ears: should be an object, not a list (ignored)",
        d + ".poses: should be an object, not a number (ignored)",
        d + ".turns: should be an object, not a number (ignored)"},
       [&](const Read& r) { return !face(r).tail && face(r).tailSway == 6 && face(r).earTwitch == 5; }},
      {R"({"parts": [], "legs": {"hip": [1], "knee": "bent", "ankle": -2e6}, "tail": {"joint": 5, "sway": 1e9},
           "ears": {"twitch": "x"}, "turns": {"side": 20, "shape": 1}, )" + kFace + "}",
       "",
       {d + ".legs.hip: should be [x, y], not a list (ignored)",
        d + ".legs.knee: should be a number, not text (ignored)",
        d + ".tail.joint: should be [x, y], not a number (ignored)",
        d + ".ears.twitch: should be a number, not text (ignored)",
        d + ".turns.shape: should be true or false, not a number (ignored)"},
       [&](const Read& r) {
         // A single "ankle" number is the height of the ankles and is taken unclamped, as are the
         // tail's sway of 1e9 and the side turn of 20.
         return r.drawing.views.at("front").joints.at("ankle.L").y == -2e6 && face(r).tailSway == 1e9 &&
                r.drawing.views.at("side").turn == 20;
       }},
      {R"({"parts": [], "poses": {"wave": {"head": 5, "skip": "x"}, "none": 3}, )" + kFace + "}", "",
       {d + ".poses.wave.skip: should be a number or [a, b], not text (ignored)",
        d + ".poses.none: should be an object, not a number (ignored)"},
       [&](const Read& r) { return r.drawing.poses.at("wave").size() == 1 && !r.drawing.poses.count("none"); }},
      {R"({"parts": [], "arms": {"count": -1, "upper": "long", "width": [1]}, )" + kFace + "}", "", {},
       [&](const Read& r) { return r.drawing.views.at("front").parts.size() == 8; }},
      {"{\"parts\": [], " + kFace + "}", R"("about": 1, "age": 2, "box": [0, 0, "w", 1e9], "ports": [], "tags": "x")",
       {"drawing \"d\" about: should be text in quotes, not a number (ignored)",
        "drawing \"d\" age: should be text in quotes, not a number (ignored)",
        "drawing \"d\" box[2]: should be a number, not text (taken as 0)",
        "drawing \"d\" tags: should be a list of texts, not text (ignored)"},
       [&](const Read& r) { return r.drawing.boxWidth == 0 && r.drawing.boxHeight == 1e9 && r.drawing.age == "adult"; }},
  };
  for (const auto& c : cases) {
    const Read r = read(c.drawn, c.outer);
    // Calling front() on an empty list would be undefined, but gtest evaluates the streamed
    // message just when the expectation fails, and then there is at least one problem.
    EXPECT_TRUE(r.problems.empty()) << c.drawn << ": " << r.problems.front();
    EXPECT_EQ(r.warnings, c.warnings) << c.drawn << " " << c.outer;
    // Fatal on purpose: the check that follows looks views up by name, and at() would throw if one
    // were missing.
    ASSERT_EQ(r.drawing.views.size(), 4u) << c.drawn;
    EXPECT_TRUE(c.kept(r)) << c.drawn << " " << c.outer;
  }
}

// Two faults are planted here, the missing face and the one-point part "dot". The entry's own
// "rig" gives way to "person", while about, age and the usable tags are kept.
TEST(DrawnFigure, ReadAsAPersonWhateverTheRigSays) {
  const Read r = read("{\"parts\": [{\"name\": \"dot\", \"pts\": [[0, 0]]}, {\"name\": \"body\", \"pts\": [[0, 0], [10, 0], [5, -20]]}]}",
                      R"("rig": "animal", "about": "a cat", "age": "child", "tags": ["cat", 3])");
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.problems.size(), 2u);
  EXPECT_EQ(r.drawing.rig, "person");
  EXPECT_EQ(r.drawing.about, "a cat");
  EXPECT_EQ(r.drawing.age, "child");
  // The given texts come first, without the number 3, and the two tags that mark a drawn character
  // are added after them.
  EXPECT_EQ(r.drawing.tags, (std::vector<std::string>{"cat", "character", "drawn"}));
  ASSERT_TRUE(r.drawing.face);
  for (const auto& [name, view] : r.drawing.views)
    EXPECT_EQ(namesOf(view.parts), std::vector<std::string>{"body"}) << "the one-point part is in no view: " << name;
  ASSERT_EQ(r.drawing.parts.size(), 1u);
  // "body" stands second in the text, yet its index is 0, because "dot" was dropped and takes up
  // no number.
  EXPECT_EQ(r.drawing.parts[0].index, 0);
  EXPECT_EQ(r.drawing.parts[0].bone, "torso") << "a drawn part's bone defaults to torso";
}

// Slots after x and y may mark a corner, name a bone or do both. The six points take one form
// each: "c" with a bone, 1, 0, a bone alone, null, and no marker at all.
TEST(DrawnFigure, PointMarkers) {
  const Read r = read("{\"parts\": [{\"name\": \"p\", \"bone\": \"chest\", \"pts\": [[10, 20, \"c\", \"head\"], [10, 20, 1], "
                      "[10, 20, 0], [10, 20, \"ear.L\"], [10, 20, null], [\"a\", 20]]}], " + kFace + "}");
  ASSERT_EQ(r.drawing.parts.size(), 1u);
  const sl::DPart& p = r.drawing.parts[0];
  // One entry for each point, in step with pts. "c", 1 and null make a corner; 0, a bone name and
  // a missing marker leave the point smooth.
  EXPECT_EQ(p.corners, (std::vector<std::uint8_t>{1, 1, 0, 0, 1, 0}));
  EXPECT_EQ(p.pointBones, (std::vector<std::string>{"head", "", "", "ear.L", "", ""}));
  EXPECT_EQ(p.pts[5].x, 0) << "a point's slots that are not numbers count as 0";
  EXPECT_EQ(p.bone, "chest");
  EXPECT_TRUE(p.closed);
}

// Both parts carry the same path data reaching to 600, so the bounds tell which source was used:
// about 10 when the points draw the outline, 600 when the path does.
TEST(DrawnFigure, PointsWinOverPathData) {
  const Read r = read(R"({"parts": [{"name": "p", "d": "M 500 500 L 600 600", "pts": [[0, 0], [10, 0], [10, 10]], "open": true,
                          "line": false, "clip": "head"},
                         {"name": "q", "d": "M 500 500 L 600 600"}], )" + kFace + "}");
  ASSERT_EQ(r.drawing.parts.size(), 2u);
  const sl::DPart& p = r.drawing.parts[0];
  ASSERT_TRUE(p.path);
  const sl::PathBounds b = p.path->bounds();
  // The points end at x = 10. The limit is looser than that because the outline is made of curves,
  // which may swell a little past the points.
  EXPECT_LT(b.maxX, 20) << "the outline goes through the points, not the \"d\"";
  EXPECT_FALSE(p.closed);
  EXPECT_EQ(p.path->verbs.back(), sl::PathVerb::Cubic) << "an open part is not closed";
  EXPECT_EQ(p.stroke, "none");
  EXPECT_EQ(p.clip, "head");
  ASSERT_TRUE(r.drawing.parts[1].path);
  EXPECT_EQ(r.drawing.parts[1].path->bounds().maxX, 600) << "without \"pts\" the \"d\" is the shape";
}

// A bare number is the density itself, and true stands for 9. An object without a density also
// gets 9, so giving just a length or a range still turns the fluff on.
TEST(DrawnFigure, Fluff) {
  const struct {
    const char* fluff;
    // Values expected after limiting. In an object, density is held to 0..40, so 99 gives 40 and
    // -3 gives 0; length to 0.5..60, so 0.1 gives 0.5 and 100 gives 60; the range to 0..1. A range
    // with one number is dropped and the whole outline 0..1 stays.
    double density, length, from, to;
  } cases[] = {
      {"25", 25, 6, 0, 1},
      {"true", 9, 6, 0, 1},
      {"false", 0, 6, 0, 1},
      {"\"lots\"", 0, 6, 0, 1},
      {R"({"density": 99})", 40, 6, 0, 1},
      {R"({"density": -3, "length": 100, "range": [-1, 2]})", 0, 60, 0, 1},
      {R"({"length": 0.1, "range": [0.2, 0.7]})", 9, 0.5, 0.2, 0.7},
      {R"({"range": [0.5]})", 9, 6, 0, 1},
  };
  for (const auto& c : cases) {
    const Read r = read(std::string(R"({"parts": [{"name": "p", "pts": [[0, 0], [1, 1]], "fluff": )") + c.fluff + "}], " +
                        kFace + "}");
    ASSERT_EQ(r.drawing.parts.size(), 1u) << c.fluff;
    const sl::DPart& p = r.drawing.parts[0];
    EXPECT_EQ(p.fluff, c.density) << c.fluff;
    EXPECT_EQ(p.fluffLength, c.length) << c.fluff;
    EXPECT_EQ(p.fluffFrom, c.from) << c.fluff;
    EXPECT_EQ(p.fluffTo, c.to) << c.fluff;
    // Even the text "lots" is no problem: the part simply stays without fluff.
    EXPECT_TRUE(r.problems.empty()) << c.fluff;
  }
}

// Checks one joint by name. The ASSERT leaves this helper alone and not the calling test, so a
// missing joint is reported without dereferencing end(), and the caller's remaining joints are
// still checked.
void expectJoint(const sl::DrawingView& view, const std::string& name, double x, double y) {
  const auto j = view.joints.find(name);
  ASSERT_NE(j, view.joints.end()) << name;
  EXPECT_NEAR(j->second.x, x, 1e-9) << name;
  EXPECT_NEAR(j->second.y, y, 1e-9) << name;
}

TEST(DrawnFigure, LegJoints) {
  // Takes the view by value. The Read is a temporary that dies at the end of the statement, and a
  // reference obtained through at() would be left dangling.
  const sl::DrawingView front = read("{\"parts\": [], " + kFace + "}").drawing.views.at("front");
  expectJoint(front, "hip.L", -28, -110);
  expectJoint(front, "knee.L", -28, -66);
  expectJoint(front, "ankle.L", -28, -26);
  expectJoint(front, "hip.R", 28, -110);
  expectJoint(front, "knee.R", 28, -66);
  expectJoint(front, "ankle.R", 28, -26);
  expectJoint(front, "waist", 0, -110);
  EXPECT_EQ(front.joints.count("shoulder.L"), 0u) << "no arms, no arm joints";

  // "legs" describes the left leg and the right one mirrors it: a hip at -20 puts ankle.R at +20.
  // Moving hip and ankle also moves the knee nobody gave, from -66 to -60. Entries in "joints" win
  // over both, as knee.R shows.
  const sl::DrawingView given =
      read(R"({"parts": [{"name": "body", "pts": [[0, -250], [10, 0]]}], "legs": {"hip": [-20, -100], "ankle": -20},
              "joints": {"knee.R": [5, -50], "neck": [1, -2]}, )" + kFace + "}")
          .drawing.views.at("front");
  expectJoint(given, "hip.L", -20, -100);
  expectJoint(given, "knee.L", -20, -60);
  expectJoint(given, "ankle.R", 20, -20);
  expectJoint(given, "knee.R", 5, -50);
  expectJoint(given, "neck", 1, -2);
  // The waist lies on the middle line at the height of the hips, so it follows the given hip from
  // -110 to -100.
  expectJoint(given, "waist", 0, -100);
  // The neck a third of the way down from the top.
  expectJoint(read(R"({"parts": [{"name": "body", "pts": [[0, -250], [10, 0]]}], )" + kFace + "}").drawing.views.at("front"),
              "neck", 0, -160);
}

// With no points to measure, the figure is taken as 120 wide and 300 tall, standing on y = 0. The
// box adds 4% of the width on each side: 4.8, so x starts at -60 - 4.8 = -64.8 and the height is
// 300 + 9.6.
TEST(DrawnFigure, FigureWithoutPoints) {
  const Read r = read("{\"parts\": [], " + kFace + "}");
  EXPECT_NEAR(r.drawing.boxX, -64.8, 1e-9);
  EXPECT_NEAR(r.drawing.boxY, -304.8, 1e-9);
  EXPECT_NEAR(r.drawing.boxWidth, 129.6, 1e-9);
  EXPECT_NEAR(r.drawing.boxHeight, 309.6, 1e-9);
  // The top of the assumed figure. The neck comes 0.36 of the height below it: 108 of 300 gives
  // -192, the same share that put it 90 below the top of the 250 tall body, at -160.
  EXPECT_EQ(r.drawing.ports.at("head").y, -300);
  // The neck sits where it would on a figure 300 tall, not at the far end of
  // an empty extent.
  expectJoint(r.drawing.views.at("front"), "neck", 0, -192);
  // A complete box of four numbers replaces the measured one as it stands, with no margin added.
  const Read boxed = read("{\"parts\": [], " + kFace + "}", R"("box": [1, 2, 3, 4])");
  EXPECT_EQ(boxed.drawing.boxX, 1);
  EXPECT_EQ(boxed.drawing.boxHeight, 4);
  // Three numbers do not make a box, so the measured one is used and not a box with a gap filled
  // in.
  const Read bad = read("{\"parts\": [], " + kFace + "}", R"("box": [1, 2, 3])");
  EXPECT_NEAR(bad.drawing.boxX, -64.8, 1e-9);
}

// The body is 80 wide, so the margin is 4% of that, 3.2: x starts at -40 - 3.2 and the width is 80
// + 6.4. Points below the ground count too, which is where the 10 in the height comes from.
TEST(DrawnFigure, BoxFollowsThePointsAndArms) {
  const Read r = read(R"({"parts": [{"name": "body", "pts": [[-40, -200], [40, -200], [40, 10], [-40, 10]]}], )" + kFace + "}");
  EXPECT_NEAR(r.drawing.boxX, -43.2, 1e-9);
  EXPECT_NEAR(r.drawing.boxY, -203.2, 1e-9);
  EXPECT_NEAR(r.drawing.boxWidth, 86.4, 1e-9);
  EXPECT_NEAR(r.drawing.boxHeight, 10 + 3.2 + 203.2, 1e-9);
  // The body alone would start the box at -43.2, so anything left of -60 can come from the arms
  // alone.
  const Read armed = read(R"({"parts": [{"name": "body", "pts": [[-40, -200], [40, -200]]}], "arms": {}, )" + kFace + "}");
  EXPECT_LT(armed.drawing.boxX, -60) << "the arm outlines count";
}

TEST(DrawnFigure, FacePortsTailEarsAndPoses) {
  const Read r = read(R"({"parts": [{"name": "ear.L", "pts": [[-30, -260], [-20, -250], [-40, -240]]},
                                    {"name": "ear.R", "ellipse": [30, -250, 10, 6], "at": [2, 0]},
                                    {"name": "hand.R"}],
      "face": {"eyes": [1, -210], "mouth": [2, -180], "width": 20, "apart": 28, "blush": [-40, -175, 9, 7],
               "shine": false, "eyeRole": "ink", "mouths": true, "eyeSlide": 3},
      "tail": {"joint": [0, -100]}, "ears": {},
      "poses": {"wave": {"arm.R": [30, 60], "head": 5, "skip": "x"}, "none": 3, "empty": {}}})",
                      R"("ports": {"lead": [5, 6], "bad": 3})");
  EXPECT_TRUE(r.problems.empty()) << r.problems.front();
  const sl::DrawnFace& f = *r.drawing.face;
  EXPECT_EQ(f.eyesX, 1);
  EXPECT_EQ(f.mouthY, -180);
  EXPECT_EQ(f.apart, 28);
  EXPECT_TRUE(f.blush);
  // Blush is stored as a distance from the middle line, so the sign of the given -40 is dropped.
  EXPECT_EQ(f.blushX, 40);
  EXPECT_EQ(f.blushSpread, 7);
  EXPECT_FALSE(f.shine);
  EXPECT_TRUE(f.brows);
  EXPECT_EQ(f.eyeRole, "ink");
  EXPECT_TRUE(f.mouths);
  EXPECT_EQ(f.eyeSlide, 3);
  EXPECT_TRUE(f.tail);
  EXPECT_EQ(f.tailJointY, -100);
  EXPECT_EQ(f.tailSway, 6);
  // An empty "ears" object is enough to switch the twitch on at its default of 5. Without the
  // object it is 0, as the plain figure below shows.
  EXPECT_EQ(f.earTwitch, 5);
  // An ear's anchor is its middle across and its lowest point. The points reach from -40 to -20
  // and down to -240, giving (-30, -240). For the ellipse, the centre 30 moved by 2 gives 32, and
  // -250 + 6 gives -244.
  EXPECT_NEAR(f.earPoints.at("ear.L").x, -30, 1e-9);
  EXPECT_EQ(f.earPoints.at("ear.L").y, -240);
  EXPECT_NEAR(f.earPoints.at("ear.R").x, 32, 1e-9) << "an outline's anchor is placed";
  EXPECT_NEAR(f.earPoints.at("ear.R").y, -244, 1e-9);
  const auto& wave = r.drawing.poses.at("wave");
  // A pair is split into two numbered entries while a single number keeps its plain name. The pose
  // therefore has three entries from two usable members, and "skip" adds none.
  EXPECT_EQ(wave.at("arm.R.0"), 30);
  EXPECT_EQ(wave.at("arm.R.1"), 60);
  EXPECT_EQ(wave.at("head"), 5);
  EXPECT_EQ(wave.size(), 3u);
  EXPECT_EQ(r.drawing.poses.count("none"), 0u);
  EXPECT_EQ(r.drawing.ports.at("face").y, -210);
  EXPECT_EQ(r.drawing.ports.at("chin").y, -160) << "mouth y + the mouth's width";
  EXPECT_EQ(r.drawing.ports.at("hand.R").x, 40) << "no arms: the default hand";
  EXPECT_EQ(r.drawing.ports.at("lead").y, 6);
  EXPECT_EQ(r.drawing.ports.count("bad"), 0u);
  EXPECT_EQ(r.drawing.ports.at("feet").y, 0);

  // Copies the face out of the temporary Read, whose own hold on it ends with the statement.
  const sl::DrawnFace plain = *read("{\"parts\": [], \"tail\": {\"joint\": 3}, " + kFace + "}").drawing.face;
  EXPECT_FALSE(plain.tail);
  EXPECT_EQ(plain.tailSway, 6) << "a tail given without a joint still sways";
  EXPECT_EQ(plain.earTwitch, 0);
}

// Joints given by name replace the defaults one at a time, and their neighbours are not worked out
// again from them. That differs from "legs", where a new hip carries the knee along.
TEST(DrawnFigure, GivenJointsStay) {
  const Read r = read(R"({"parts": [], "arms": {}, "joints": {"elbow.R": [70, -150], "hip.L": [-10, -90], "hand.R": [1, 2]}, )" +
                      kFace + "}");
  const sl::DrawingView& front = r.drawing.views.at("front");
  expectJoint(front, "elbow.R", 70, -150);
  expectJoint(front, "hip.L", -10, -90);
  expectJoint(front, "knee.L", -28, -66);  // the leg defaults stay apart from the given hip
  // With arms, the hand port is taken from the joint, so the given x of 1 replaces the default.
  EXPECT_EQ(r.drawing.ports.at("hand.R").x, 1);
}

// Ten parts go in and six come out. Both eye parts, the mouth and "shirt-v" are left out, and the
// three whose names begin with "tail" move behind the rest in their own order, "tails-of-coat"
// included.
TEST(DrawnFigure, BackViewWithoutTheFace) {
  const Read r = read(R"({"parts": [
      {"name": "tail", "pts": [[0, -100], [40, -80]]},
      {"name": "tail-swirl", "pts": [[40, -80], [50, -70]]},
      {"name": "body", "pts": [[-30, -180], [30, -180], [30, -100]]},
      {"name": "head", "pts": [[-30, -240], [30, -240], [0, -180]]},
      {"name": "eye.L", "pts": [[-10, -210], [-8, -210]]},
      {"name": "eyebrow", "pts": [[-12, -220], [-6, -222]]},
      {"name": "shirt-v", "pts": [[-5, -170], [5, -170]]},
      {"name": "mouth", "circle": [0, -190, 3]},
      {"name": "hair", "pts": [[-30, -250], [30, -250]]},
      {"name": "tails-of-coat", "pts": [[-20, -100], [20, -100]]}], )" + kFace + "}");
  const sl::DrawingView& back = r.drawing.views.at("back");
  EXPECT_TRUE(back.back);
  // The back is not a turned view: its turn stays 0 like the front's, and the back flag is what
  // tells the two apart.
  EXPECT_EQ(back.turn, 0);
  EXPECT_EQ(namesOf(back.parts), (std::vector<std::string>{"body", "head", "hair", "tail", "tail-swirl", "tails-of-coat"}));
  // The swirl keeps its place in the list and is made invisible instead of being removed, so index
  // 4 is the swirl and index 3 the tail.
  EXPECT_EQ(back.parts[4].opacity, 0) << "the swirl is hidden from behind";
  EXPECT_EQ(back.parts[3].opacity, 1);
  EXPECT_FALSE(r.drawing.views.at("front").back);
  EXPECT_EQ(r.drawing.views.at("front").parts.size(), 10u);
  // Pins the size of the word list, so adding or dropping a word fails here and has to be a
  // deliberate step.
  EXPECT_EQ(sl::drawnFaceWords().size(), 23u);
}

// A slide is multiplied by the view's turn: 20 * 0.9 = 18 in the side view, 20 * 0.55 = 11 in the
// three-quarter view, 0 in front.
TEST(DrawnFigure, SlideMovesAPointPartOnce) {
  const Read r = read(R"({"parts": [{"name": "nose", "pts": [[0, 0], [10, 0]], "slide": 20},
                                    {"name": "spot", "circle": [0, 0, 5], "slide": 20}], )" + kFace + "}");
  const sl::DrawingView& side = r.drawing.views.at("side");  // turn 0.9: 18 across
  const sl::DPart& nose = side.parts[0];
  ASSERT_TRUE(nose.path);
  // Measured through the part's transform, so a shift applied to the points and once more to the
  // transform would show up as 36.
  const sl::PathBounds b = nose.path->bounds(nose.xform);
  EXPECT_NEAR(b.minX, 18, 1e-9) << "the outline drawn from the slid points moves 18, not 36";
  EXPECT_NEAR(b.maxX, 28, 1e-9);
  const sl::DPart& spot = side.parts[1];
  // The circle reaches from -5 to 5 before the slide, hence -5 + 18 = 13.
  EXPECT_NEAR(spot.path->bounds(spot.xform).minX, 13, 1e-9);
  EXPECT_NEAR(r.drawing.views.at("three-quarter").parts[0].pts[0].x, 11, 1e-9);
  EXPECT_EQ(r.drawing.views.at("front").parts[0].pts[0].x, 0);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
