// Stock people: the generated text against checked-in copies (also under a
// comma-decimal locale), the look read from a figure object, the reader's
// figure branch, the three-quarter turn and the proportion pass.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

#include "film/document/drawing_read.h"
#include "film/document/mirror_name.h"
#include "film/document/stock_figure.h"
#include "film/document/stock_proportions.h"
#include "json_text.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using filmtest::parsed;

// The trailing slash matters, since checkGoldens appends the figure's name and ".json" straight to
// this string.
const std::string kGoldenDir = std::string(VELLORA_FILM_TEST_DATA) + "/drawings/stock/";

// The figures whose text is kept under drawings/stock/<name>.json.
const struct {
  // Serves as the file stem as well as the label in failure messages, so renaming an entry also
  // means renaming its kept file.
  const char* name;
  // The bare value of a "figure" member. checkGoldens hands it to the generator as it stands,
  // while GeneratedTextsRead wraps it into a whole drawing first.
  const char* figure;
} kGoldens[] = {
    {"empty", "{}"},
    {"snout-long", R"({"snout": "long"})"},
    {"build-slim", R"({"build": "slim"})"},
    {"shirt-gloves", R"({"clothes": {"shirt": "cloth"}, "gloves": "wool"})"},
    {"shirt-bare", R"({"clothes": {"shirt": "cloth", "trousers": "earth"}})"},
    {"backpack", R"({"clothes": {"backpack": "canvas", "scarf": "warm"}, "marks": "belly"})"},
    {"animal", R"({"head": "long", "ears": "tufted", "muzzle": "wide", "tail": "striped", "snout": "round",
                   "marks": ["stripe", "bands", "cheeks"], "roles": {"fur": "rust", "fur2": "cream", "head": "ginger"},
                   "clothes": {"vest": "cloth", "hat": "straw", "apron": "white"}, "age": "child"})"},
};

// Binary mode keeps line endings as stored, so the comparison is byte for byte. A file that can't
// be opened comes back as an empty string, which checkGoldens takes as missing.
std::string fileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A missing file ends the run at that figure through ASSERT, but a mismatch is an EXPECT, so the
// remaining figures are still compared. That ASSERT returns from this helper alone and the calling
// test carries on, which the locale test needs in order to reach its restore.
void checkGoldens() {
  // Setting the variable to anything, even an empty value, turns on rewriting, because only its
  // presence is tested.
  const bool update = std::getenv("VELLORA_UPDATE_GOLDEN") != nullptr;
  for (const auto& g : kGoldens) {
    const std::string text = sl::stockPersonJson(parsed(g.figure), "a figure");
    const std::string path = kGoldenDir + g.name + ".json";
    // The temporary stream is flushed and closed at the end of this statement, so the read that
    // follows sees the new text. In update mode the comparison therefore checks little more than
    // that the file could be written.
    if (update) std::ofstream(path, std::ios::binary) << text;
    const std::string expected = fileText(path);
    ASSERT_FALSE(expected.empty()) << "no " << path << " (run with VELLORA_UPDATE_GOLDEN=1)";
    EXPECT_EQ(text, expected) << g.name;
  }
}

TEST(StockFigure, GeneratedTextsAsKept) { checkGoldens(); }

// A host may set a locale whose decimal point is a comma.
TEST(StockFigure, GeneratedTextsUnderAGermanLocale) {
  // A default-constructed locale is a copy of the current global one, kept here so that it can be
  // put back after the checks.
  const std::locale previous;
  try {
    // Setting a named locale globally also sets the C locale, so printf-style formatting and
    // strtod-style parsing are affected along with newly made streams.
    std::locale::global(std::locale("de_DE.UTF-8"));
  } catch (const std::runtime_error&) {
    // The constructor throws before the global locale is replaced, so skipping here leaves nothing
    // to restore.
    GTEST_SKIP() << "de_DE.UTF-8 is not installed (scripts/deps.sh)";
  }
  checkGoldens();
  // The kept texts cover writing numbers. Reading a chibi figure also covers parsing them back and
  // reshaping, where a decimal cut off at the point would shift the box height.
  sl::Drawing d;
  std::vector<std::string> problems;
  EXPECT_TRUE(sl::readDrawing("d", parsed(R"({"figure": {"build": "chibi"}})"), d, problems));
  // The checks before this line must not leave the test early, or later tests would run with the
  // comma locale. That is why the read above uses EXPECT and not ASSERT.
  std::locale::global(previous);
  EXPECT_TRUE(problems.empty()) << problems.front();
  EXPECT_NEAR(d.boxHeight, 320.68, 0.01);
}

// Every golden text reads back without a problem.
TEST(StockFigure, GeneratedTextsRead) {
  for (const auto& g : kGoldens) {
    sl::Json figure = parsed(std::string(R"({"figure": )") + g.figure + "}");
    sl::Drawing d;
    std::vector<std::string> problems;
    EXPECT_TRUE(sl::readDrawing(g.name, figure, d, problems)) << g.name << ": " << problems.front();
    EXPECT_EQ(d.views.size(), 4u) << g.name;
  }
}

// Result of one read. The drawing and the problems are kept even when ok is false, so a test can
// look at what a failed read left behind.
struct Read {
  bool ok = false;
  sl::Drawing drawing;
  std::vector<std::string> problems;
};

Read read(const std::string& text) {
  Read r;
  r.ok = sl::readDrawingEntry("d", parsed(text), r.drawing, r.problems);
  return r;
}

// Gives the first part with this name, or null when there is none. The pointer goes into the
// view's own list, so the Read that holds the drawing must outlive it.
const sl::DPart* partOf(const sl::DrawingView& view, const std::string& name) {
  for (const sl::DPart& p : view.parts)
    if (p.name == name) return &p;
  return nullptr;
}

struct Box {
  double x = 0, y = 0, w = 0, h = 0;
};

// A null part or one without a path gives a box of zeros, so a lookup that finds nothing shows up
// as a failed number and not as a crash.
Box boundsOf(const sl::DPart* part) {
  if (!part || !part->path) return {};
  const sl::PathBounds b = part->path->bounds();
  return {b.minX, b.minY, b.maxX - b.minX, b.maxY - b.minY};
}

TEST(StockFigure, EmptyFigureReadsAsAStockPerson) {
  const Read r = read(R"({"figure": {}})");
  ASSERT_TRUE(r.ok) << r.problems.front();
  const sl::Drawing& d = r.drawing;
  EXPECT_EQ(d.rig, "person");
  EXPECT_EQ(d.about, "a figure");
  EXPECT_EQ(d.age, "adult");
  EXPECT_EQ(d.eyes, "");
  EXPECT_EQ(d.boxHeight, 360);
  EXPECT_EQ(d.ports.at("feet").y, 350);
  // The hands mirror each other about the body's middle line at x 100: 200 - 153 = 47, the hand.L
  // joint checked at the end of this test.
  EXPECT_EQ(d.ports.at("hand.R").x, 153);
  EXPECT_EQ(d.tags, (std::vector<std::string>{"people", "character", "rig", "folk"}));
  ASSERT_EQ(d.views.size(), 4u);
  const sl::DrawingView& front = d.views.at("front");
  EXPECT_EQ(front.faceWidth, 78);
  EXPECT_EQ(d.views.at("side").faceX, 134);
  // The back view shows no face, which is expressed as a width of 0.
  EXPECT_EQ(d.views.at("back").faceWidth, 0);
  // The drawing's parts are the front view's, numbered.
  ASSERT_EQ(d.parts.size(), front.parts.size());
  EXPECT_EQ(d.parts.front().index, 0);
  const sl::DPart* ear = partOf(front, "ear.L");
  ASSERT_NE(ear, nullptr);
  EXPECT_EQ(ear->role, "fur");
  EXPECT_EQ(ear->bone, "head");
  EXPECT_EQ(ear->z, -1);
  ASSERT_NE(partOf(front, "nose"), nullptr);
  EXPECT_EQ(partOf(front, "nose")->role, "dark");
  EXPECT_EQ(partOf(front, "muzzle"), nullptr);
  EXPECT_EQ(partOf(front, "tail"), nullptr);
  // "%.1f" depths: 0.15 is read back as 0.1.
  EXPECT_EQ(partOf(front, "body-shade")->z, 0.1);
  EXPECT_EQ(front.joints.at("hand.L").x, 47);
}

TEST(StockFigure, DrawingMembersReplaceGeneratedOnes) {
  // Members written beside "figure" win over the generated ones, while "eyes" still comes from
  // inside the figure.
  const Read r = read(R"({"about": "a sailor", "age": "old", "box": [-10, 0, 220, 370], "tags": ["crew"],
                          "ports": {"hat": [100, 10]}, "figure": {"eyes": "sleepy"}})");
  ASSERT_TRUE(r.ok) << r.problems.front();
  const sl::Drawing& d = r.drawing;
  EXPECT_EQ(d.about, "a sailor");
  EXPECT_EQ(d.age, "old");
  EXPECT_EQ(d.boxX, -10);
  EXPECT_EQ(d.boxWidth, 220);
  EXPECT_EQ(d.tags, std::vector<std::string>{"crew"});
  // The given ports replace the generated set as a whole and are not merged into it: with "hat"
  // given, "feet" and the hands are gone.
  EXPECT_EQ(d.ports.size(), 1u);
  EXPECT_EQ(d.eyes, "sleepy");
}

TEST(StockFigure, FigureBesideViewsIsAnOrdinaryDrawing) {
  // Once "views" is present the figure adds no parts: one view and one part come out, where a
  // generated person has four views.
  const Read r = read(R"({"box": [0, 0, 10, 10], "rig": "person", "figure": {"head": "long"},
                          "views": {"front": {"parts": [{"name": "a", "circle": [5, 5, 2]}]}}})");
  EXPECT_TRUE(r.ok);
  ASSERT_EQ(r.drawing.views.size(), 1u);
  ASSERT_EQ(r.drawing.parts.size(), 1u);
  EXPECT_EQ(r.drawing.parts[0].name, "a");
}

// A copied member the part reader does not know makes the read fail: no
// reshaping then, and no eyes.
TEST(StockFigure, AProblemSkipsTheReshaping) {
  const Read r = read(R"({"figure": {"build": "chibi", "eyes": "wide"}, "parts": [{"name": "x", "colour": 1}]})");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.drawing.eyes, "");
  // The generated height. A chibi figure that had been reshaped would be 320.68 high, as the
  // locale test expects.
  EXPECT_EQ(r.drawing.boxHeight, 360);
}

// Words from the film used to go into the text as they were: a quote broke
// it ("figure: line 1, ...") and a role could add members to a part.
TEST(StockFigure, WordsWithQuotesReadCleanly) {
  const Read about = read(R"({"about": "a \"wise\" owl", "figure": {"age": "very \\ old"}})");
  ASSERT_TRUE(about.ok) << about.problems.front();
  EXPECT_EQ(about.drawing.about, "a \"wise\" owl");
  EXPECT_EQ(about.drawing.age, "very \\ old");

  // Each word would change the structure if pasted in unescaped. The fur role would give its part
  // a second "rig" member, the shirt would close its part and open one named "extra", and the
  // gloves' final backslash would escape the closing quote.
  const Read role = read(R"({"figure": {"roles": {"fur": "x\", \"rig\": \"animal"},
                                        "clothes": {"shirt": "red\"}, {\"name\": \"extra"}, "gloves": "a\\"}})");
  ASSERT_TRUE(role.ok) << role.problems.front();
  EXPECT_EQ(role.drawing.rig, "person");
  const sl::DrawingView& front = role.drawing.views.at("front");
  EXPECT_EQ(partOf(front, "skull")->role, "x\", \"rig\": \"animal");
  EXPECT_EQ(partOf(front, "body")->role, "red\"}, {\"name\": \"extra");
  EXPECT_EQ(partOf(front, "hand.L")->role, "a\\");
  EXPECT_EQ(partOf(front, "extra"), nullptr);
}

// The body is squeezed to 0.86 about x 100 and moved to x 102. Arm names swap sides compared with
// the front view, so each expected value starts from the front part or joint with the opposite
// suffix.
TEST(StockFigure, ThreeQuarterTurn) {
  const Read r = read(R"({"figure": {"ears": "tufted"}})");
  ASSERT_TRUE(r.ok) << r.problems.front();
  const sl::DrawingView& front = r.drawing.views.at("front");
  const sl::DrawingView& tq = r.drawing.views.at("three-quarter");
  // The front body's left arm (image left, x 62) carries ".R" names here.
  const Box frontLeft = boundsOf(partOf(front, "hand.L"));
  const Box nearHand = boundsOf(partOf(tq, "hand.R"));
  EXPECT_NEAR(nearHand.x + nearHand.w / 2, (frontLeft.x + frontLeft.w / 2 - 100) * 0.86 + 102, 1e-9);
  // The far arm lies 12 units further left than the body's squeeze.
  const Box frontRight = boundsOf(partOf(front, "hand.R"));
  const Box farHand = boundsOf(partOf(tq, "hand.L"));
  EXPECT_NEAR(farHand.x + farHand.w / 2, (frontRight.x + frontRight.w / 2 - 100) * 0.86 + 102 - 12, 1e-9);
  // Names and bones are swapped together. If just one of them were, a part would hang on the other
  // arm's bone.
  EXPECT_EQ(partOf(tq, "upperarm.L")->bone, "upperarm.L");
  // 90 is the body's 102 less the far arm's 12, so the front's 153 lands at 135.58. The near hand
  // below gets the plain squeeze, 47 to 56.42.
  EXPECT_NEAR(tq.joints.at("hand.L").x, (153 - 100) * 0.86 + 90, 1e-9);
  EXPECT_NEAR(tq.joints.at("hand.R").x, (47 - 100) * 0.86 + 102, 1e-9);
  // The squeeze alone would put the neck at 102, so 104 is a position of its own. The side view's
  // neck has the same x.
  EXPECT_EQ(tq.joints.at("neck").x, 104);
  EXPECT_EQ(tq.joints.at("neck").y, 138);
  EXPECT_EQ(tq.faceX, 116);
  EXPECT_EQ(tq.faceWidth, 72);
  EXPECT_EQ(tq.faceScale, 0.86);
  // The far ear goes back in depth and down a little; the near one does not.
  EXPECT_NEAR(partOf(tq, "ear.R")->z, -1.6, 1e-12);
  // Ear and tuft both go back by 0.6, from -1 to -1.6 and from -0.8 to -1.4, which keeps the tuft
  // in front of its ear.
  EXPECT_NEAR(partOf(tq, "tuft.R")->z, -1.4, 1e-12);
  // Unlike the arms, the ears keep their front-view names: the near ear is .L here, while the near
  // hand is .R.
  EXPECT_EQ(partOf(tq, "ear.L")->z, -1);
  const Box farEar = boundsOf(partOf(front, "ear.R"));
  EXPECT_NEAR(boundsOf(partOf(tq, "ear.R")).y, farEar.y + 4, 1e-9);
  // The nose comes forward.
  const Box nose = boundsOf(partOf(tq, "nose"));
  EXPECT_NEAR(nose.x + nose.w / 2, 118, 1e-9);
  // The front view is untouched.
  EXPECT_EQ(front.joints.at("neck").x, 100);
}

TEST(StockFigure, LookFromTheFigureObject) {
  const struct {
    const char* figure;
    // A head share of 0 goes with figures that aren't reshaped. Numbers out of range are clamped:
    // muzzle 5 becomes 1.6 and 0.2 becomes 0.6. Legs given as 2 become 1.6 and override the chibi
    // build's 0.52.
    double muzzle, headShare, legs;
    // Set by a build such as chibi or by asking for a head share or hands, but not by "plump". An
    // unusable head share such as "big" still sets it, with the share 0.34.
    bool proportioned;
  } cases[] = {
      {"{}", 1.0, 0, 1.0, false},
      {R"({"muzzle": "wide"})", 1.3, 0, 1.0, false},
      {R"({"muzzle": 5})", 1.6, 0, 1.0, false},
      {R"({"muzzle": 0.2})", 0.6, 0, 1.0, false},
      {R"({"muzzle": true})", 1.0, 0, 1.0, false},
      {R"({"build": "chibi"})", 1.0, 0.5, 0.52, true},
      {R"({"build": "chibi", "legs": 2})", 1.0, 0.5, 1.6, true},
      {R"({"headShare": "big"})", 1.0, 0.34, 1.0, true},
      {R"({"hands": 1.2})", 1.0, 0.34, 1.0, true},
      {R"({"build": "plump"})", 1.0, 0, 1.0, false},
  };
  for (const auto& c : cases) {
    // A new look for each case, so that no value carries over from the one before.
    sl::FigureLook look;
    sl::animalLook(parsed(c.figure), look);
    EXPECT_EQ(look.muzzle, c.muzzle) << c.figure;
    EXPECT_EQ(look.headShare, c.headShare) << c.figure;
    EXPECT_EQ(look.legs, c.legs) << c.figure;
    EXPECT_EQ(look.proportioned, c.proportioned) << c.figure;
  }
  sl::FigureLook look;
  sl::animalLook(parsed(R"({"muzzle": true, "roles": {"fur": "gold", "fur2": 3, "head": "skin"},
                             "clothes": {"shirt": "red", "hat": 1}, "marks": ["a", 2, "b"]})"),
                 look);
  // A muzzle of true adds a mark and leaves the size at 1.0. The number among the marks is skipped
  // without losing the words around it.
  EXPECT_TRUE(look.marks.count("muzzle") && look.marks.count("a") && look.marks.count("b"));
  EXPECT_EQ(look.fur, "gold");
  EXPECT_EQ(look.fur2, "fur2");
  // No role is given for the paws, so they take the fur's. Values that aren't strings are ignored:
  // fur2 stays "fur2" and the hat stays empty.
  EXPECT_EQ(look.paws, "gold");
  EXPECT_EQ(look.nose, "dark");
  EXPECT_EQ(look.roleHead, "skin");
  EXPECT_EQ(look.shirt, "red");
  EXPECT_EQ(look.hat, "");
}

TEST(StockFigure, ProportionNumbers) {
  const struct {
    const char* figure;
    // The neck values fit 22 + 116 · headScale, as if the head grew down from y 22: 22 + 116 ·
    // 0.9415 = 131.21. In the first row neck to feet is 212, and 109.21 / (109.21 + 212) gives the
    // head share 0.34.
    double headScale, neckY, hipY, legWidth, feetY;
  } cases[] = {
      {R"({"build": "regular"})", 0.9415, 131.21, 241.21, 1.0, 343.21},
      {R"({"build": "chibi"})", 1.2159, 163.04, 251.04, 1.21, 318.68},
      {R"({"headShare": 0.6, "legs": 1.6})", 2.2, 277.2, 387.2, 1.0, 538.4},
      {R"({"headShare": 0.2, "legs": 0.35})", 0.7, 103.2, 213.2, 1.0, 261.9},
  };
  for (const auto& c : cases) {
    sl::FigureLook look;
    sl::animalLook(parsed(c.figure), look);
    const sl::FigureProportions k = sl::figureProportions(look);
    EXPECT_NEAR(k.headScale, c.headScale, 5e-5) << c.figure;
    EXPECT_NEAR(k.newNeckY, c.neckY, 0.005) << c.figure;
    EXPECT_NEAR(k.newHipY, c.hipY, 0.005) << c.figure;
    EXPECT_NEAR(k.legWidth, c.legWidth, 1e-12) << c.figure;
    EXPECT_NEAR(k.feetY, c.feetY, 0.005) << c.figure;
  }
}

TEST(StockFigure, ProportionPass) {
  const Read chibi = read(R"({"figure": {"build": "chibi"}})");
  ASSERT_TRUE(chibi.ok) << chibi.problems.front();
  const sl::Drawing& d = chibi.drawing;
  EXPECT_NEAR(d.boxHeight, 320.68, 0.005);
  EXPECT_NEAR(d.ports.at("feet").y, 318.68, 0.005);
  EXPECT_EQ(d.ports.at("feet").x, 100);
  // The chibi head scale with more digits than ProportionNumbers lists, because the products below
  // multiply any rounding error.
  const double s = 1.215862;
  // Head points are scaled about the old neck at y 138 and then moved to the new one: -114 ·
  // 1.215862 + 163.04 = 24.43.
  EXPECT_NEAR(d.ports.at("head").y, (24 - 138) * s + 163.04, 0.01);
  const sl::DrawingView& front = d.views.at("front");
  EXPECT_NEAR(front.faceWidth, 78 * s, 1e-4);
  EXPECT_NEAR(front.faceY, (86 - 138) * s + 163.04, 0.01);
  // The larger head shows in the face width, 78 · 1.215862 = 94.84, and the face scale is left
  // alone. Changing both would count the growth twice.
  EXPECT_EQ(front.faceScale, 1.0);
  EXPECT_NEAR(front.joints.at("neck").y, 163.04, 0.005);
  // The hand port follows the front view's hand.R joint: the arm warp about
  // the moved shoulder ((138 - 100) · 1.3 + 100, (160 - 138) · 0.8 + neck).
  const sl::V2 shoulder{149.4, 22 * 0.8 + 163.04};
  // From the shoulder outwards the arm shrinks to 0.78: 149.4 + 15 · 0.78 = 161.1.
  EXPECT_NEAR(front.joints.at("hand.R").x, shoulder.x + (153 - 138) * 0.78, 0.01);
  EXPECT_NEAR(d.ports.at("hand.R").x, front.joints.at("hand.R").x, 1e-12);
  EXPECT_NEAR(d.ports.at("hand.R").y, shoulder.y + (253 - 160) * 0.78, 0.01);
  // Hands grow about the hand joint; feet about the ankle.
  const Box hand = boundsOf(partOf(front, "hand.R"));
  // The front hand is 26 wide. It shrinks with the arm and is then enlarged by 1.35, giving 27.38.
  EXPECT_NEAR(hand.w, 26 * 0.78 * 1.35, 0.05);
  const Box foot = boundsOf(partOf(front, "foot.L"));
  // The foot takes its own factor of 1.25, 40 to 50, and not the chibi leg width of 1.21.
  EXPECT_NEAR(foot.w, 40 * 1.25, 0.05);
  // The neck keeps its x in the turned views; the drawing's parts follow the front view.
  EXPECT_EQ(d.views.at("side").joints.at("neck").x, 104);
  EXPECT_EQ(d.views.at("three-quarter").joints.at("neck").x, 104);
  // The drawing keeps its own list of parts, so that list has to show the reshaped front view and
  // not the shapes from before the pass.
  EXPECT_NEAR(boundsOf(&d.parts.back()).w, boundsOf(&front.parts.back()).w, 1e-12);

  const Read plain = read(R"({"figure": {"build": "stocky"}})");
  // A stocky build isn't reshaped, so the generated box and feet stay exactly as they were.
  EXPECT_EQ(plain.drawing.boxHeight, 360);
  EXPECT_EQ(plain.drawing.ports.at("feet").y, 350);

  // Only "hands" asked: the head share 0.34 comes with it.
  const Read hands = read(R"({"figure": {"hands": 1.5}})");
  // Feet at 343.21, as in the "regular" row of ProportionNumbers, plus the 2 units that the chibi
  // box also has below its feet.
  EXPECT_NEAR(hands.drawing.boxHeight, 345.21, 0.005);
}

// Pieces that come and go with the figure's words, as found in the text.
TEST(StockFigure, AnimalPiecesInTheText) {
  const struct {
    const char* figure;
    // Pieces are matched as exact text, so a change in number format or member order breaks them
    // too. Some absent pieces are open-ended on purpose: "name": "ear without a closing quote
    // rules out ear.L and ear-in alike. Muzzle radii show the clamp: 0.2 counts as 0.6, and 30 ·
    // 0.6 = 18.0.
    std::vector<std::string> present, absent;
  } cases[] = {
      {R"({"roles": {"fur2": ""}})",
       {R"({"name": "ear-in", "ellipse": [82.0, 38.0, 10.0, 10.0], "fill": "shade", "bone": "head", "z": -0.9, "stroke": "none"})"},
       {"\"ear-in.L\"", "\"ear-in.R\""}},
      {R"({"ears": "none"})", {}, {"\"name\": \"ear"}},
      {R"({"ears": "tufted"})",
       {R"({"name": "tuft.R", "d": "M148.0 2.0 L152.0 -14.0 M148.0 2.0 L142.0 -12.0 M148.0 2.0 L147.0 -18.0", "fill": "none", "role": "dark", "bone": "head", "z": -0.8, "stroke": "body"})"},
       {}},
      {R"({"marks": "bands", "roles": {"head": "skin"}})",
       {R"("name": "band.L", "d": "M50 44 C56 30)", R"("name": "band", "d": "M58 46 C70 30)",
        R"({"name": "stripe-back", "d": "M84 26 C92 20 108 20 116 26 L114 120 C106 128 94 128 86 120 Z", "fill": "body", "role": "dark", "bone": "head", "z": 0.3})"},
       {}},
      {R"({"muzzle": 0.2})", {R"("ellipse": [100.0, 104.0, 18.0, 16.8])"}, {}},
      {R"({"muzzle": "wide"})", {R"("ellipse": [100.0, 104.0, 39.0, 24.1])"}, {}},
      {R"({"snout": "long"})",
       {R"("ellipse": [100.0, 104.0, 26.0, 24.0])", R"("ellipse": [189.0, 100.0, 8.0, 6.5])", R"({"name": "snout", "d": "M120 92)",
        R"("face": [100, 86, 74])", R"("face": [140, 86, 62, 0.55])"},
       {}},
      {R"({"snout": "round"})", {R"("face": [100, 86, 78])", R"("face": [128, 86, 66, 0.55])"}, {"\"muzzle\""}},
      {R"({"tail": "bush"})",
       {R"("role": "fur", "bone": "torso", "z": 300.0})", R"("role": "fur", "bone": "torso", "z": 301.0, "stroke": "none")",
        R"("role": "fur", "bone": "torso", "z": -350.0})", R"("role": "fur", "bone": "torso", "z": -349.0, "stroke": "none")"},
       {}},
      {R"({"tail": "whip"})", {}, {"\"tail"}},
      {R"({"build": "slim"})", {R"("d": "M66 158 C62 140)", R"("d": "M80 160 C72 140)"}, {R"("d": "M62 158 C58 140)"}},
  };
  for (const auto& c : cases) {
    const std::string text = sl::stockPersonJson(parsed(c.figure), "a figure");
    for (const std::string& piece : c.present) EXPECT_NE(text.find(piece), std::string::npos) << c.figure << ": " << piece;
    for (const std::string& piece : c.absent) EXPECT_EQ(text.find(piece), std::string::npos) << c.figure << ": " << piece;
  }
}

// Only a final .L or .R is swapped, and something must stand before it: ".L" stays as it is, and
// "a.R.L" changes just its last suffix. Names without such a suffix come back unchanged, so centre
// parts can go through the same call.
TEST(StockFigure, MirrorName) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {{"arm.L", "arm.R"}, {"hand.R", "hand.L"}, {".L", ".L"}, {"x.L", "x.R"}, {"arm.X", "arm.X"},
               {"armL", "armL"},   {"", ""},              {"a.R.L", "a.R.R"}};
  for (const auto& c : cases) EXPECT_EQ(sl::mirrorName(c.in), c.out) << c.in;
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
