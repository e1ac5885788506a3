// The card body and text ink layers through the bundled macro and through
// small macros that set the values directly.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>

#include "deduv/rig.h"
#include "deduv/worker_pool.h"
#include "macro/text_body.h"
#include "macro/text_controls.h"
#include "macro/text_fallback.h"
#include "macro/text_ink.h"
#include "macro/text_rig.h"
#include "assets/font_list.h"
#include "macro/text_card_rows.h"
#include "macro/text_textures.h"
#include "textcard_fixture.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using macro::CardBox;
using macro::RgbaPlane;
using namespace textcard_test;

// The card box of the frame render: the card's corners widened by a margin.
CardBox cardBoxFor(const macro::CardGeometry& g, int32_t W, int32_t H) {
  const double aJ = H * (g.brtY - g.blbY), aK = 0.5 * W * (g.brtX - g.blbX);
  const double margin = 0.11 * H + 0.03 * W + 0.35 * std::min(aJ, aK);
  CardBox b;
  b.x0 = int32_t(std::max(0.0, std::floor(W * g.blbX - margin)));
  b.x1 = int32_t(std::min(double(W), std::ceil(W * g.brtX + margin)));
  b.y0 = int32_t(std::max(0.0, std::floor(H * g.blbY - margin)));
  b.y1 = int32_t(std::min(double(H), std::ceil(H * g.brtY + margin)));
  return b;
}

struct Drawn {
  CardBox box;
  macro::CardGeometry geometry;
  RgbaPlane body;
  macro::InkResult ink;
  std::string bodyKey;
};

// The bundled macro in a text rig, drawn the way the frame render does.
class BundledCard {
 public:
  BundledCard() { loaded = rig.load(bundleResources(), &error); }


  Drawn draw(const macro::TextSettings& s, int32_t W, int32_t H, double time, double end = 100) {
    return rig.withState([&](macro::TextRigState& st) {
      Drawn d;
      macro::applyTextControls(st.bridge, s);
      macro::setExpressionPrefs(st.bridge, W, H, 25, time, end);
      macro::runExpressions(st.bridge);
      d.geometry = macro::readCardGeometry(st.bridge);
      d.box = cardBoxFor(d.geometry, W, H);
      d.bodyKey = macro::drawCardBody(st, W, H, d.box, d.geometry, deduv::workerPool(), d.body);
      d.ink = macro::drawTextInk(st, s, W, H, d.box, d.geometry, time, "", deduv::workerPool(), d.body);
      return d;
    });
  }

  macro::TextRig rig;
  bool loaded = false;
  std::string error;
};

// Ink extent of a plane: the columns and rows whose colour differs from the
// plain body (ink is darker than the card).
struct Extent {
  int32_t x0 = INT32_MAX, x1 = INT32_MIN, y0 = INT32_MAX, y1 = INT32_MIN;
  int64_t pixels = 0;
};
Extent inkExtent(const RgbaPlane& withInk, const RgbaPlane& without) {
  Extent e;
  for (int32_t y = withInk.y0; y < withInk.y0 + withInk.height; ++y)
    for (int32_t x = withInk.x0; x < withInk.x0 + withInk.width; ++x) {
      if (std::fabs(withInk.at(x, y)[2] - without.at(x, y)[2]) < 0.05f) continue;
      e.x0 = std::min(e.x0, x);
      e.x1 = std::max(e.x1, x + 1);
      e.y0 = std::min(e.y0, y);
      e.y1 = std::max(e.y1, y + 1);
      ++e.pixels;
    }
  return e;
}

TEST(CardLayers, BundledLowerThirdWritesOn) {
  BundledCard card;
  ASSERT_TRUE(card.loaded) << card.error;
  macro::TextSettings s;
  s.line1 = "Hello";
  s.line2 = "world";
  s.writeOn = true;
  s.writeSpeed = 16;  // characters a second: 3.2 of them at frame 5
  s.handJitter = 1;  // the effect's default: letters move a pixel or two
  s.deduvPadding = 1;  // the effect's default
  s.buildIn = 9;  // None
  s.buildOut = 7;  // None
  const int32_t W = 1920, H = 1080;
  const Drawn early = card.draw(s, W, H, 5);
  const Drawn done = card.draw(s, W, H, 30);
  dumpPlane(early.body, "bundled_write_5");
  dumpPlane(done.body, "bundled_write_30");
  EXPECT_EQ(done.ink.fontFamily, "Vellora Neat");
  EXPECT_EQ(done.ink.warning, "");
  ASSERT_FALSE(done.box.empty());
  // The card is opaque in its middle and clear at the box's corner.
  const int32_t mx = (done.box.x0 + done.box.x1) / 2, my = (done.box.y0 + done.box.y1) / 2;
  EXPECT_GT(alphaAt(done.body, mx, my), 0.99f);
  EXPECT_EQ(alphaAt(done.body, done.box.x0, done.box.y0), 0.0f);
  // Part way through the write-on there is less ink than at its end; at
  // the first frame there is none.
  const Drawn plain = card.draw(s, W, H, 0);
  EXPECT_EQ(plain.box.x0, done.box.x0);
  const Extent some = inkExtent(early.body, plain.body), all = inkExtent(done.body, plain.body);
  EXPECT_GT(some.pixels, 0);
  EXPECT_LT(some.pixels * 2, all.pixels);
  // Every letter lies on the card.
  for (int32_t x : {all.x0, all.x1 - 1})
    for (int32_t y : {all.y0, all.y1 - 1}) EXPECT_GT(alphaAt(plain.body, x, y), 0.99f) << x << "," << y;
  EXPECT_NE(early.ink.key, done.ink.key);
}


TEST(CardLayers, BundledTextStylePicksTheFace) {
  BundledCard card;
  ASSERT_TRUE(card.loaded) << card.error;
  const struct {
    int style;
    const char* override;
    const char* family;
    const char* warning;
  } cases[] = {{0, "", "Vellora Neat", ""},
               {2, "", "Vellora Cursive", ""},
               {11, "", "Vellora Pencil", ""},
               {2, "Vellora Marker Neat", "Vellora Marker Neat", ""},
               {0, "Nowhere Sans", "Vellora Neat", "font not supported: Nowhere Sans -- using Vellora Neat"}};
  for (const auto& c : cases) {
    macro::TextSettings s;
    s.line1 = "Hello";
    s.buildIn = 9;
    s.buildOut = 7;
    s.textStyle = c.style;
    s.fontOverride = c.override;
    const Drawn d = card.draw(s, 960, 540, 10);
    EXPECT_EQ(d.ink.fontFamily, c.family) << c.style << " " << c.override;
    EXPECT_EQ(d.ink.warning, c.warning) << c.style << " " << c.override;
  }
}

// A small macro: the card's corners and colour, plus the given tools.
std::string geoTools(const std::string& extraGeo = "") {
  return tool("Geo", "Custom",
              expr("BLB", "Point(0.25, 0.4)") + expr("BRT", "Point(0.75, 0.6)") + expr("SC", "Point(0.05, 0.5)") +
                  extraGeo) +
         tool("Anim", "Custom", value("PR", "0.9") + value("PG", "0.8") + value("PB", "0.7"));
}

struct SmallDraw {
  CardBox box;
  macro::CardGeometry g;
  RgbaPlane body;
  std::string key;
};

SmallDraw drawBody(MacroCard& m, int32_t W, int32_t H) {
  SmallDraw d;
  d.g = macro::readCardGeometry(m.state->bridge);
  d.box = cardBoxFor(d.g, W, H);
  d.key = macro::drawCardBody(*m.state, W, H, d.box, d.g, deduv::workerPool(), d.body);
  return d;
}

TEST(CardLayers, BodyShapes) {
  const int32_t W = 640, H = 360;
  const std::string lines = expr("LN1", "Point(0.3, 0.5)") + expr("LN2", "Point(0.3, 0.7)");
  const struct {
    const char* name;
    std::string tools;
    int32_t inX, inY;    // covered
    int32_t outX, outY;  // clear
  } cases[] = {
      // One rounded rectangle over BLB..BRT (x 160..480, y 144..216).
      {"box", tool("BodySw", "Switch", value("Source", "0")), 320, 180, 150, 180},
      // One line: LN1 (x 192..320) across, LHN.x (0.08 of H = 28.8 rows) below BRT.
      {"one line", tool("BodySw", "Switch", value("Source", "0")) + tool("DeduvBox", "Custom", value("Level4", "1")),
       250, 205, 400, 205},
      // LHN.y 3 still gives two lines; the second (LN2, to x 448) starts
      // 0.8 SC.x W below the first's top (rows 161.6 to 190.4).
      {"two lines", tool("BodySw", "Switch", value("Source", "0")) + tool("DeduvBox", "Custom", value("Level4", "1")),
       440, 175, 440, 205},
      {"mask", tool("BodySw", "Switch", value("Source", "1")) +
                   tool("RectMask", "RectangleMask",
                        expr("Center", "Point(0.3, 0.5)") + value("Width", "0.1") + value("Height", "0.1")),
       192, 180, 320, 180},
      {"fixed", tool("BodySw", "Switch", value("Source", "2")) +
                    tool("RectMask", "RectangleMask", expr("Center", "Point(0.3, 0.5)")) +
                    tool("RectFixed", "RectangleMask",
                         expr("Center", "Point(0.7, 0.5)") + value("Width", "0.1") + value("Height", "0.1")),
       448, 180, 192, 180},
  };
  for (const auto& c : cases) {
    const std::string lhn = std::string(c.name) == "two lines" ? "Point(0.08, 3)" : "Point(0.08, 1)";
    MacroCard m(geoTools(lines + expr("LHN", lhn)) + c.tools, W, H);
    ASSERT_TRUE(m.ok) << m.error;
    const SmallDraw d = drawBody(m, W, H);
    dumpPlane(d.body, std::string("shape_") + c.name);
    EXPECT_GT(alphaAt(d.body, c.inX, c.inY), 0.99f) << c.name;
    EXPECT_EQ(alphaAt(d.body, c.outX, c.outY), 0.0f) << c.name;
    EXPECT_FLOAT_EQ(d.body.at(c.inX, c.inY)[0], 0.9f) << c.name;
  }
}

TEST(CardLayers, BodyIsCachedAndLinesLaidEveryTime) {
  const int32_t W = 640, H = 360;
  MacroCard m(geoTools() + tool("MarginSwitch", "Switch", value("Source", "1")) +
                  tool("LinesSwitch", "Switch", expr("Source", "iif(time > 5, 1, 0)")) +
                  tool("LinesMerge", "Merge", value("Edges", "1")),
              W, H);
  ASSERT_TRUE(m.ok) << m.error;
  const SmallDraw first = drawBody(m, W, H);
  // Mark the cached plane: a second draw with the same key copies it.
  m.state->bodyPlane.at(320, 180)[0] = 0.125f;
  const SmallDraw again = drawBody(m, W, H);
  EXPECT_EQ(again.key, first.key);
  EXPECT_EQ(again.body.at(320, 180)[0], 0.125f);
  // Switching the lines on is not part of the body key: the plane is copied
  // and the ruled lines are laid over it.
  m.run(W, H, 10);
  const SmallDraw ruled = drawBody(m, W, H);
  EXPECT_EQ(ruled.key, first.key);
  dumpPlane(ruled.body, "body_ruled");
  int changed = 0;
  for (int32_t y = 150; y < 210; ++y) changed += ruled.body.at(200, y)[2] != first.body.at(200, y)[2];
  EXPECT_GT(changed, 0);
  EXPECT_LT(changed, 30);
  // A changed card value redraws.
  m.state->bodyKey += "x";
  const SmallDraw redrawn = drawBody(m, W, H);
  EXPECT_FLOAT_EQ(m.state->bodyPlane.at(320, 180)[0], 0.9f);
  (void)redrawn;
}

// Shared, a body without lines is the kept plane itself (the caller's plane
// left empty), drawn or cached, bit for bit the body a copy would give;
// with lines on it is a copy as before, the kept plane without them.
TEST(CardLayers, SharedBodyIsTheKeptPlaneUntilLinesAreLaid) {
  const int32_t W = 640, H = 360;
  MacroCard m(geoTools() + tool("MarginSwitch", "Switch", expr("Source", "iif(time > 5, 1, 0)")) +
                  tool("LinesSwitch", "Switch", value("Source", "1")) + tool("LinesMerge", "Merge", value("Edges", "1")),
              W, H);
  ASSERT_TRUE(m.ok) << m.error;
  const SmallDraw copied = drawBody(m, W, H);
  const auto sameBits = [](const RgbaPlane& a, const RgbaPlane& b) {
    return a.sameBox(b.x0, b.y0, b.width, b.height) &&
           std::memcmp(a.rgba.data(), b.rgba.data(), a.rgba.size() * sizeof(float)) == 0;
  };
  for (const bool cached : {false, true}) {
    SCOPED_TRACE(cached ? "cached" : "drawn");
    if (!cached) m.state->bodyKey += "x";  // drawn again
    RgbaPlane body;
    const std::string key =
        macro::drawCardBody(*m.state, W, H, copied.box, copied.g, deduv::workerPool(), body, nullptr, true);
    EXPECT_EQ(key, copied.key);
    EXPECT_TRUE(body.rgba.empty());
    EXPECT_TRUE(sameBits(m.state->bodyPlane, copied.body));
  }
  m.run(W, H, 10);  // the lines on
  RgbaPlane ruled;
  macro::drawCardBody(*m.state, W, H, copied.box, copied.g, deduv::workerPool(), ruled, nullptr, true);
  ASSERT_FALSE(ruled.rgba.empty());
  EXPECT_FALSE(sameBits(ruled, copied.body));
  EXPECT_TRUE(sameBits(m.state->bodyPlane, copied.body));
}

TEST(CardLayers, TailRimAndTornEdge) {
  const int32_t W = 640, H = 360;
  const std::string tail = tool("DeduvFill", "Switch", value("Source", "1")) +
                           tool("FillTail", "Merge", expr("Center", "Point(0.4, 0.4)") + value("Size", "0.1"));
  {
    MacroCard m(geoTools() + tail, W, H);
    const SmallDraw d = drawBody(m, W, H);
    dumpPlane(d.body, "body_tail");
    // The tail hangs below the card's bottom edge (row 144) near x 256.
    EXPECT_GT(alphaAt(d.body, 250, 140), 0.5f);
    EXPECT_EQ(alphaAt(d.body, 350, 140), 0.0f);
  }
  {
    // Without the picture there is no tail and no failure.
    MacroCard m(geoTools() + tail, W, H);
    m.state->macroFolder = m.dir.path() + "/none";
    const SmallDraw d = drawBody(m, W, H);
    EXPECT_EQ(alphaAt(d.body, 250, 140), 0.0f);
  }
  {
    // A rim of 0.0384 px is none; one of 6.4 px is drawn in its colour.
    MacroCard thin(geoTools() + tool("RimDilate", "ErodeDilate", value("XAmount", "0.00006")), W, H);
    EXPECT_EQ(alphaAt(drawBody(thin, W, H).body, 320, 143), 0.0f);
    MacroCard rim(geoTools() + tool("RimDilate", "ErodeDilate", value("XAmount", "0.01")) +
                      tool("RimColor", "Background",
                           value("TopLeftRed", "0.2") + value("TopLeftGreen", "0.3") + value("TopLeftBlue", "0.4")),
                  W, H);
    const SmallDraw d = drawBody(rim, W, H);
    dumpPlane(d.body, "body_rim");
    EXPECT_GT(alphaAt(d.body, 320, 141), 0.99f);
    EXPECT_FLOAT_EQ(d.body.at(320, 141)[0], 0.2f);
    EXPECT_FLOAT_EQ(d.body.at(320, 180)[0], 0.9f);
  }
  {
    // A torn edge: the outline wanders, the inside is the card.
    MacroCard m(geoTools() + tool("DeduvTorn", "Displace",
                                  value("RefractionStrength", "0.3") + expr("Center", "Point(0.5, 0.5)")),
                W, H);
    const SmallDraw d = drawBody(m, W, H);
    dumpPlane(d.body, "body_torn");
    std::set<int> tops;
    for (int32_t x = 170; x < 470; x += 9) {
      int top = 0;
      for (int32_t y = d.box.y0; y < d.box.y1; ++y)
        if (alphaAt(d.body, x, y) > 0.5f) top = y;
      tops.insert(top);
    }
    EXPECT_GE(tops.size(), 3u);
    EXPECT_FLOAT_EQ(d.body.at(320, 180)[0], 0.9f);
  }
}

// A small macro for the ink: words, face, size, centre and alignment.
std::string inkTools(const std::string& words, double align, double writeEnd, const std::string& font = "Vellora Neat",
                     const std::string& extra = "", const std::string& inkInputs = "") {
  return geoTools() + tool("PubTXT", "PublishText", expr("Value", "'" + words + "'")) +
         tool("PubFont", "PublishText", expr("Value", "'" + font + "'")) +
         tool("PubStyle", "PublishText", expr("Value", "'Regular'")) +
         tool("PubEnd", "PublishNumber", value("Value", std::to_string(writeEnd))) +
         tool("InkOp", "PublishNumber", value("Value", "1")) +
         tool("Ink", "TextPlus",
              value("Size", "0.05") + expr("Center", "Point(0.5, 0.5)") +
                  value("HorizontalLeftCenterRight", std::to_string(align)) + inkInputs) +
         extra;
}

struct InkDraw {
  RgbaPlane plain, inked;
  macro::InkResult ink;
  Extent extent;
};

InkDraw drawInk(MacroCard& m, int32_t W, int32_t H, double time = 0, const macro::TextSettings& s = {}) {
  InkDraw d;
  const macro::CardGeometry g = macro::readCardGeometry(m.state->bridge);
  const CardBox box = cardBoxFor(g, W, H);
  macro::drawCardBody(*m.state, W, H, box, g, deduv::workerPool(), d.plain);
  d.inked = d.plain;
  d.ink = macro::drawTextInk(*m.state, s, W, H, box, g, time, "", deduv::workerPool(), d.inked);
  d.extent = inkExtent(d.inked, d.plain);
  return d;
}

void useSuiteFonts() { assets::setSuiteFontFolder(bundleResources() + "/vellora-text-fonts"); }

TEST(CardLayers, InkAlignmentFollowsTheCentre) {
  useSuiteFonts();
  const int32_t W = 640, H = 360;
  int32_t left[3], right[3];
  for (int a = -1; a <= 1; ++a) {
    MacroCard m(inkTools("Ink", a, 1), W, H);
    const InkDraw d = drawInk(m, W, H);
    dumpPlane(d.inked, "ink_align_" + std::to_string(a + 1));
    ASSERT_GT(d.extent.pixels, 0) << a;
    left[a + 1] = d.extent.x0;
    right[a + 1] = d.extent.x1;
  }
  // Left starts at the centre, right ends there, centred straddles it.
  EXPECT_NEAR(left[0], 320, 4);
  EXPECT_NEAR(right[2], 320, 6);
  EXPECT_NEAR((left[1] + right[1]) / 2.0, 320, 4);
  EXPECT_NEAR(right[0] - left[0], right[2] - left[2], 2);
}

TEST(CardLayers, InkWritesOnLetterByLetter) {
  useSuiteFonts();
  const int32_t W = 640, H = 360;
  // Five letters: an end of 0.4 reveals positions 0 and 1 (0.5, 1.5 < 2),
  // as does 0.5 (2.5 is not below 2.5); 0.3 only position 0.
  auto extentFor = [&](double end) {
    MacroCard m(inkTools("HHHHH", -1, end), W, H);
    return drawInk(m, W, H).extent;
  };
  const Extent one = extentFor(0.3), two = extentFor(0.4), twoAgain = extentFor(0.5), all = extentFor(1);
  EXPECT_EQ(two.pixels, twoAgain.pixels);
  EXPECT_GT(two.pixels, one.pixels * 3 / 2);
  EXPECT_GT(all.pixels, one.pixels * 4);
  EXPECT_EQ(two.x0, one.x0);
  EXPECT_GT(two.x1, one.x1);
  EXPECT_GT(all.x1, two.x1);
  EXPECT_EQ(extentFor(0).pixels, 0);
  // Two lines: the second lies lower, its first letter at position 3.
  MacroCard lines(inkTools("ab\\ncd", -1, 0.8), W, H);  // reveal 4: a, b, and c at 3
  const InkDraw d = drawInk(lines, W, H);
  dumpPlane(d.inked, "ink_two_lines");
  MacroCard firstLine(inkTools("ab", -1, 1), W, H);
  const InkDraw ab = drawInk(firstLine, W, H);
  EXPECT_GT(d.extent.pixels, ab.extent.pixels);
  EXPECT_LT(d.extent.y0, ab.extent.y0);
}

TEST(CardLayers, InkModesColourAndOpacity) {
  useSuiteFonts();
  const int32_t W = 640, H = 360;
  const std::string colour = tool("InkR", "PublishNumber", value("Value", "0.8")) +
                             tool("InkG", "PublishNumber", value("Value", "0.1")) +
                             tool("InkB", "PublishNumber", value("Value", "0.2"));
  MacroCard m(inkTools("I", -1, 1, "Vellora Neat", colour), W, H);
  const InkDraw d = drawInk(m, W, H);
  ASSERT_GT(d.extent.pixels, 0);
  // The stem of the I is (nearly) solid ink of the chosen colour.
  const float* darkest = nullptr;
  for (int32_t y = d.extent.y0; y < d.extent.y1; ++y)
    for (int32_t x = d.extent.x0; x < d.extent.x1; ++x)
      if (!darkest || d.inked.at(x, y)[1] < darkest[1]) darkest = d.inked.at(x, y);
  ASSERT_TRUE(darkest);
  EXPECT_NEAR(darkest[0], 0.8f, 0.01f);
  EXPECT_NEAR(darkest[1], 0.1f, 0.01f);
  EXPECT_NEAR(darkest[2], 0.2f, 0.01f);
  // With grain the ink is mottled between the two alphas.
  MacroCard grained(inkTools("IIII", -1, 1, "Vellora Neat",
                             colour + tool("InkGrain", "FastNoise", value("Color1Alpha", "1") +
                                                                      value("Color2Alpha", "0.2") +
                                                                      value("XScale", "40"))),
                    W, H);
  const InkDraw g = drawInk(grained, W, H);
  dumpPlane(g.inked, "ink_grain");
  float lo = 1, hi = 0;
  for (int32_t y = g.extent.y0; y < g.extent.y1; ++y)
    for (int32_t x = g.extent.x0; x < g.extent.x1; ++x) {
      const float a = g.inked.at(x, y)[2];
      lo = std::min(lo, a);
      hi = std::max(hi, a);
    }
  EXPECT_GT(hi - lo, 0.2f);
}

// A flat spline the scanner reads (one line of keyframes).
std::string flatSpline(const std::string& name, double v) {
  return "\t\t\t\t" + name + " = BezierSpline {\n\t\t\t\t\tKeyFrames = { [0] = { " + std::to_string(v) +
         " }, [100000] = { " + std::to_string(v) + " } }\n\t\t\t\t},\n";
}

TEST(CardLayers, InkPaletteAndJitterFollowTheSplines) {
  useSuiteFonts();
  const int32_t W = 640, H = 360;
  const std::string splines = flatSpline("PalR", 0.9) + flatSpline("PalG", 0.05) + flatSpline("PalB", 0.05) +
                              flatSpline("JitX", 0.6) + flatSpline("JitY", 0.5);
  auto darkestBlue = [](const InkDraw& d) {
    float best[3] = {1, 1, 1};
    for (int32_t y = d.extent.y0; y < d.extent.y1; ++y)
      for (int32_t x = d.extent.x0; x < d.extent.x1; ++x)
        if (d.inked.at(x, y)[2] < best[2]) std::copy(d.inked.at(x, y), d.inked.at(x, y) + 3, best);
    return std::vector<float>(best, best + 3);
  };
  MacroCard follows(inkTools("I", -1, 1, "Vellora Neat",
                             splines + tool("InkFollow", "TextFollower", value("OverrideColor3", "1")),
                             value("Enabled3", "1")),
                    W, H);
  const std::vector<float> pal = darkestBlue(drawInk(follows, W, H));
  EXPECT_NEAR(pal[0], 0.9f, 0.02f);
  EXPECT_NEAR(pal[2], 0.05f, 0.02f);
  MacroCard own(inkTools("I", -1, 1, "Vellora Neat", splines), W, H);
  const std::vector<float> ink = darkestBlue(drawInk(own, W, H));
  EXPECT_NEAR(ink[0], 0.12f, 0.02f);  // the ink colour's default
  EXPECT_NEAR(ink[2], 0.56f, 0.02f);
  // Hand jitter moves each letter by (JitX - 0.5) x jitter x W.
  macro::TextSettings steady, jittery;
  steady.handJitter = 0;
  jittery.handJitter = 0.1;
  MacroCard still(inkTools("I", -1, 1, "Vellora Neat", splines), W, H);
  MacroCard moved(inkTools("I", -1, 1, "Vellora Neat", splines), W, H);
  const Extent a = drawInk(still, W, H, 0, steady).extent, b = drawInk(moved, W, H, 0, jittery).extent;
  EXPECT_NEAR(b.x0 - a.x0, 0.1 * 0.1 * W, 1.5);
  EXPECT_EQ(b.y0, a.y0);
}

TEST(CardLayers, FaceFallbackWarns) {
  useSuiteFonts();
  const int32_t W = 640, H = 360;
  {
    MacroCard m(inkTools("Hello", -1, 1, "No Such Face"), W, H);
    const InkDraw d = drawInk(m, W, H);
    EXPECT_EQ(d.ink.warning, "font not supported: No Such Face Regular -- using Vellora Neat");
    EXPECT_EQ(d.ink.fontFamily, "Vellora Neat");
    EXPECT_GT(d.extent.pixels, 0);  // drawn in the fallback
  }
  {
    // A face that lacks most of the letters, which no other face has either.
    MacroCard m(inkTools("\xf4\x8f\xbf\xbd\xf4\x8f\xbf\xbd\xf4\x8f\xbf\xbd ab", -1, 1, "Vellora Cursive"), W, H);
    const InkDraw d = drawInk(m, W, H);
    EXPECT_EQ(d.ink.warning,
              "font not supported: Vellora Cursive Regular -- using Vellora Neat; "
              "font not supported: no installed font has U+10FFFD");
    EXPECT_EQ(d.ink.fontStyle, "Regular");
  }
  if (macro::fallbackFaceFor(0x65E5)) {
    // Kanji another installed face draws: the chosen face keeps the rest.
    MacroCard m(inkTools("\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e ab", -1, 1, "Vellora Cursive"), W, H);
    const InkDraw d = drawInk(m, W, H);
    EXPECT_EQ(d.ink.warning, "");
    EXPECT_EQ(d.ink.fontFamily, "Vellora Cursive");
  }
  {
    // A face that draws the words keeps the warning it was given.
    MacroCard m(inkTools("Hello", -1, 1, "Vellora Cursive"), W, H);
    const macro::CardGeometry g = macro::readCardGeometry(m.state->bridge);
    RgbaPlane body;
    const CardBox box = cardBoxFor(g, W, H);
    macro::drawCardBody(*m.state, W, H, box, g, deduv::workerPool(), body);
    const macro::InkResult r =
        macro::drawTextInk(*m.state, {}, W, H, box, g, 0, "earlier", deduv::workerPool(), body);
    EXPECT_EQ(r.warning, "earlier");
    EXPECT_EQ(r.fontFamily, "Vellora Cursive");
  }
  {
    // No words: no ink, the body unchanged.
    MacroCard m(inkTools("", -1, 1), W, H);
    const InkDraw d = drawInk(m, W, H);
    EXPECT_EQ(d.ink.key, "noink");
    EXPECT_EQ(d.inked.rgba, d.plain.rgba);
  }
}

// The words worked over their inked pixels alone give the held ink and the
// laid body of the whole-box work, float for float: one line, two lines,
// right-aligned, grained, half written on, and no ink at all.
TEST(CardLayers, InkOverItsReachGivesTheWholeBoxPixels) {
  useSuiteFonts();
  const int32_t W = 640, H = 360;
  const std::string grain = tool("InkGrain", "FastNoise", value("Color1Alpha", "0.4") + value("Color2Alpha", "1"));
  const struct {
    std::string words;
    double align, writeEnd;
    std::string extra;
  } cases[] = {{"Hello", -1, 1, ""},          {"Two\nlines", 0, 1, ""}, {"Right", 1, 1, ""},
               {"Grained ink", -1, 1, grain}, {"Half written", 0, 0.5, ""}, {"", -1, 1, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words);
    InkDraw d[2];
    deduv::KeptFloats held[2];
    for (int whole = 0; whole < 2; ++whole) {
      MacroCard m(inkTools(c.words, c.align, c.writeEnd, "Vellora Neat", c.extra), W, H);
      macro::setInkOverWholeBox(whole == 1);
      d[whole] = drawInk(m, W, H);
      macro::setInkOverWholeBox(false);
      held[whole] = m.state->heldInk;
    }
    // Bit for bit; empty vectors have no data to compare (no ink keeps none).
    const auto sameBits = [](const deduv::KeptFloats& a, const deduv::KeptFloats& b) {
      return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0);
    };
    EXPECT_TRUE(sameBits(d[0].inked.rgba, d[1].inked.rgba));
    EXPECT_TRUE(sameBits(held[0], held[1]));
  }
}

// The words are rasterised in batches and laid a band of rows at a time on
// the pool: a pool of one thread (one band, one batch at a time) and pools
// of several give the same held ink and laid body, float for float. Long
// words over several batches, grained, huge letters whose bytes pass the
// box's size (laid as they come), overlapping letters in a palette's colours.
TEST(CardLayers, InkIsTheSameOnAnyPool) {
  useSuiteFonts();
  const int32_t W = 640, H = 360;
  const std::string grain = tool("InkGrain", "FastNoise", value("Color1Alpha", "0.4") + value("Color2Alpha", "1"));
  const std::string many = "The quick brown fox jumps\\nover the lazy dog and then\\nover the quick brown fox again";
  const struct {
    std::string what, words, extra, inkInputs;
  } cases[] = {{"many", many, "", ""},
               {"many grained", many, grain, ""},
               {"huge", "WMWM", "", value("Size", "0.45")},
               {"tight", "illlllli mmmwww", "", value("Size", "0.02")}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<float> held[3], laid[3];
    const int threads[3] = {1, 2, 8};
    for (int k = 0; k < 3; ++k) {
      deduv::WorkerPool pool(threads[k]);
      MacroCard m(inkTools(c.words, 0, 1, "Vellora Neat", c.extra, c.inkInputs), W, H);
      const macro::CardGeometry g = macro::readCardGeometry(m.state->bridge);
      const CardBox box = cardBoxFor(g, W, H);
      RgbaPlane body;
      macro::drawCardBody(*m.state, W, H, box, g, pool, body);
      macro::drawTextInk(*m.state, {}, W, H, box, g, 0, "", pool, body);
      held[k].assign(m.state->heldInk.begin(), m.state->heldInk.end());
      laid[k].assign(body.rgba.begin(), body.rgba.end());
    }
    ASSERT_FALSE(held[0].empty());
    for (int k = 1; k < 3; ++k) {
      ASSERT_EQ(held[k].size(), held[0].size());
      EXPECT_EQ(std::memcmp(held[k].data(), held[0].data(), held[0].size() * sizeof(float)), 0) << threads[k];
      ASSERT_EQ(laid[k].size(), laid[0].size());
      EXPECT_EQ(std::memcmp(laid[k].data(), laid[0].data(), laid[0].size() * sizeof(float)), 0) << threads[k];
    }
  }
}

TEST(CardLayers, InkIsReusedWithinAPeriod) {
  useSuiteFonts();
  EXPECT_EQ(macro::inkKeyTime(10, false), 0);
  EXPECT_EQ(macro::inkKeyTime(20, false), 0);
  EXPECT_EQ(macro::inkKeyTime(1900, false), 1900);
  EXPECT_EQ(macro::inkKeyTime(2050, false), 1);
  EXPECT_EQ(macro::inkKeyTime(20, true), 20);
  const int32_t W = 640, H = 360;
  MacroCard m(inkTools("Hi", -1, 1), W, H);
  const InkDraw first = drawInk(m, W, H, 10);
  ASSERT_FALSE(m.state->heldInk.empty());
  // Mark the held ink: a render at 20 lays it again without redrawing.
  const size_t marked = m.state->heldInk.size() / 2 / 4 * 4;
  m.state->heldInk[marked + 3] = 1.0f;
  m.state->heldInk[marked] = 0.5f;
  const InkDraw second = drawInk(m, W, H, 20);
  EXPECT_EQ(second.ink.key, first.ink.key);
  EXPECT_EQ(m.state->heldInk[marked], 0.5f);
  const InkDraw late = drawInk(m, W, H, 1900);
  EXPECT_NE(late.ink.key, first.ink.key);
  EXPECT_NE(m.state->heldInk[marked], 0.5f);
}

TEST(CardLayers, SoftenBlursOnlyAboveThreshold) {
  std::vector<float> plane(32 * 8, 0.0f);
  plane[4 * 32 + 16] = 1.0f;
  std::vector<float> same = plane;
  macro::softenPlane(same.data(), 32, 8, 0.2, deduv::workerPool());
  EXPECT_EQ(same, plane);
  // Sigma 0.384 is blurred with radii of 0 (a copy); 1.5 spreads the dot.
  const deduv::BlurRadii small = deduv::boxBlurRadii(0.384);
  EXPECT_EQ(small.r[0] + small.r[1] + small.r[2], 0);
  macro::softenPlane(plane.data(), 32, 8, 1.5, deduv::workerPool());
  EXPECT_LT(plane[4 * 32 + 16], 1.0f);
  EXPECT_GT(plane[4 * 32 + 17], 0.0f);
  EXPECT_GT(plane[5 * 32 + 16], 0.0f);
  double sum = 0;
  for (float v : plane) sum += v;
  EXPECT_NEAR(sum, 1.0, 1e-4);  // far from the ends nothing is lost
}


// The card's textures laid on the CPU rig the way the frame render lays them.
RgbaPlane withTextures(macro::TextRigState& st, const Drawn& d, int32_t W, int32_t H) {
  deduv::RigBackend& rig = deduv::cpuRigFor(deduv::workerPool());
  deduv::RImgPtr card = rig.upload(d.body.rgba.data(), W, H, d.box.x0, d.box.y0, d.box.width(), d.box.height());
  macro::TextureMergeContext ctx{st.bridge, W, H, d.box, rig, card};
  auto tex = [&](const std::string& name) {
    return macro::loadCardTexture(macro::cardTexturePath(st.macroFolder, name));
  };
  const int photo = int(macro::exprNumber(st.bridge, "PhotoSwitch", "Source", 0));
  const auto paper = tex(photo == 0 ? "deduv_photo.png" : "deduv_fibre.png");
  macro::mergeTextureLayer(ctx, "Texture", paper, 1, pk::kApplySoftLight);
  macro::mergeTextureLayer(ctx, "TextureS", paper, 1, pk::kApplyScreen);
  const int crinkle = int(macro::exprNumber(st.bridge, "CrinkleSw", "Source", 9));
  static const char* const kCrinkles[9] = {"crinkle1_photo6.png", "crinkle2_photo5.png", "crinkle3_photo4.png",
                                           "crinkle4_photo3.png", "crinkle5_photo2.png", "crinkle6_photo1.png",
                                           "crinkle7_old1.png",   "crinkle8_old2.png",   "crinkle9_old3.png"};
  if (crinkle >= 0 && crinkle <= 8)
    macro::mergeTextureLayer(ctx, "TextureC", tex(std::string("crinkles_light/") + kCrinkles[crinkle]),
                             macro::exprNumber(st.bridge, "CrinkleGain", "GainRed", 2), pk::kApplyMultiply);
  if (int(macro::exprNumber(st.bridge, "GrainSwitch", "Source", 1)) == 0)
    macro::mergeTextureLayer(ctx, "Texture2", tex("grain/grain.png"),
                             macro::exprNumber(st.bridge, "GrainGain", "GainRed", 2), pk::kApplyMultiply);
  RgbaPlane out(d.box.x0, d.box.y0, d.box.width(), d.box.height());
  rig.download(*card, out.rgba.data());
  return out;
}

TEST(CardLayers, BundledCardsWithTextures) {
  BundledCard card;
  ASSERT_TRUE(card.loaded) << card.error;
  const int32_t W = 1280, H = 720;
  const struct {
    const char* name;
    int type, deduvType, texture;
    double amount;
  } looks[] = {{"strip_plain", 0, 0, 2, 0.75}, {"bubble_ruled", 2, 2, 5, 1.0}, {"note_notepad", 3, 5, 7, 0.75},
               {"fibre_grid", 5, 4, 0, 0.5}};
  for (const auto& look : looks) {
    macro::TextSettings s;
    s.line1 = "Hello";
    s.line2 = "world";
    s.type = look.type;
    s.deduvType = look.deduvType;
    s.deduvTexture = look.texture;
    s.textureAmount = look.amount;
    s.grain = 0.25;
    s.deduvPadding = 1;
    s.buildIn = 9;
    s.buildOut = 7;
    s.line1 = look.type == 2 ? "Speech bubbles" : s.line1;
    const Drawn d = card.draw(s, W, H, 30);
    const RgbaPlane textured = card.rig.withState([&](macro::TextRigState& st) { return withTextures(st, d, W, H); });
    dumpPlane(textured, std::string("textured_") + look.name);
    // Textures change the card's colour, never its outline.
    int64_t changed = 0;
    for (size_t i = 0; i < textured.rgba.size(); i += 4) {
      EXPECT_NEAR(textured.rgba[i + 3], d.body.rgba[i + 3], 1e-5f) << look.name;
      changed += std::fabs(textured.rgba[i] - d.body.rgba[i]) > 0.01f;
      if (d.body.rgba[i + 3] == 0.0f) {
        ASSERT_EQ(textured.rgba[i], 0.0f) << look.name;
      }
    }
    EXPECT_GT(changed, 1000) << look.name;
  }
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
