// The bundled text macro as a user meets it: every Build In and Build Out
// style over its length, the tape, the shadow, the look values the page
// drives, and long lines.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "deduv/worker_pool.h"
#include "macro/text_compose.h"
#include "macro/text_controls.h"
#include "macro/text_render.h"
#include "macro/text_rig.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using macro::TextSettings;
using Frame = std::vector<float>;

// Renders the bundled text macro through a real rig and compares whole frames, or the look values
// its expressions produce. Each test starts from the same one-word card, changes a few settings
// and picks frames on a 24 fps, 240-frame clip. Frames that should match are compared float for
// float, while frames that should differ must differ by a mean threshold. Within a test, render
// and look share one rig, so the state read from it belongs to the latest call.
constexpr double kFps = 24, kEnd = 240;

// A card with one word at the lower third, the build a second long and
// every step shown (no stop motion), so frames 0, 6, 12 and 24 are 0, a
// quarter, half and the end of the build.
TextSettings card() {
  TextSettings s;
  s.line1 = "Paper";
  s.line2 = "";
  s.buildInLength = 1.0;
  s.buildOutLength = 1.0;
  s.moveStopMotion = 1;
  return s;
}

// The mean runs over all four channels of every pixel, so a small change in a large frame gives a
// small number. Both frames must have the same size and not be empty: the length of a drives the
// loop and divides the sum.
double meanDifference(const Frame& a, const Frame& b) {
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i) sum += std::fabs(a[i] - b[i]);
  return sum / double(a.size());
}

// Sums the alpha channel, every fourth float from index 3. A fully opaque pixel adds 1, so the
// result reads as a count of opaque pixels.
double coverage(const Frame& px) {
  double sum = 0;
  for (size_t i = 3; i < px.size(); i += 4) sum += px[i];
  return sum;
}

// Clearly different pictures, not a rounding apart.
constexpr double kDiffers = 2e-4;

class TextBuild : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    // A fatal failure here keeps the test body from running on a rig that did not load.
    ASSERT_TRUE(rig.load(VELLORA_RESOURCES, &error)) << error;
  }

  // Composites into a buffer of its own, so a test can hold several renders side by side while the
  // rig goes on to the next.
  Frame render(const TextSettings& s, double t, int w = 320, int h = 180) {
    const macro::TextFrame* f = rig.render(s, t, kEnd, kFps, w, h, nullptr);
    Frame out(size_t(w) * h * 4);
    // The window is the whole frame and the stride is counted in floats, four to a pixel.
    f->compositeOnto(out.data(), 0, 0, w, h, ptrdiff_t(w) * 4, deduv::workerPool());
    return out;
  }

  // Gets the look values without drawing. The order matters: the controls and the frame settings
  // must be in the bridge before the expressions run, and the look is read from their results. The
  // frame is taken as 1920 x 1080 whatever size render uses.
  macro::CardLook look(const TextSettings& s, double t) {
    return rig.withState([&](macro::TextRigState& st) {
      macro::applyTextControls(st.bridge, s);
      macro::setExpressionPrefs(st.bridge, 1920, 1080, kFps, t, kEnd);
      // Counts expressions that failed and shows the first message; the failure is not fatal, so
      // the look is still returned.
      EXPECT_EQ(macro::runExpressions(st.bridge), 0) << (st.bridge.errors.empty() ? "" : st.bridge.errors[0]);
      return macro::readCardLook(st.bridge);
    });
  }

  macro::TextRig rig;
};

// Indexed by the Build In number, with Auto at 0.
const char* const kBuildIn[] = {"Auto", "Unroll", "Fold Open", "Tri-fold", "Flat", "Crumpled", "Pop", "Slide In",
                                "Tape Slap"};

TEST_F(TextBuild, EveryBuildInStyleMovesItsOwnWayAndEndsOnTheSettledCard) {
  const double times[] = {0, 6, 12, 24};
  std::vector<std::vector<Frame>> strips;
  // Starts at 1 because Auto has a test of its own.
  for (int style = 1; style <= 8; ++style) {
    SCOPED_TRACE(kBuildIn[style]);
    TextSettings s = card();
    s.buildIn = style;
    std::vector<Frame> strip;
    for (double t : times) strip.push_back(render(s, t));
    for (size_t i = 0; i < strip.size(); ++i)
      for (size_t j = i + 1; j < strip.size(); ++j)
        EXPECT_GT(meanDifference(strip[i], strip[j]), kDiffers) << "frames " << times[i] << " and " << times[j];
    EXPECT_GT(coverage(strip[0]), 0.0) << "something of the card shows from the first frame";
    // The settled card: no build (Tape Slap's card keeps the tape it slapped on).
    TextSettings settled = card();
    if (style == 8) settled.tape = 4;
    // Exact equality: a build must leave no residue at all, not even a rounding.
    EXPECT_EQ(strip.back(), render(settled, 24)) << "the end of the build is the settled card";
    // Style n lands at index n - 1, hence the a + 1 in the names below. The comparison between
    // styles stops before frame 24, where the builds have reached the settled card.
    strips.push_back(std::move(strip));
  }
  // No two styles share a frame before the end.
  for (size_t a = 0; a < strips.size(); ++a)
    for (size_t b = a + 1; b < strips.size(); ++b)
      for (size_t k = 0; k < 3; ++k)
        EXPECT_GT(meanDifference(strips[a][k], strips[b][k]), kDiffers)
            << kBuildIn[a + 1] << " and " << kBuildIn[b + 1] << " at frame " << times[k];
}

TEST_F(TextBuild, AutoPicksEachTypesOwnStyle) {
  // Dorud Strip unrolls, Taped Note is slapped on, Speech Bubble pops, Sticky
  // Note lands flat, Title Card tri-folds open, Torn Dorud opens out crumpled.
  const int styleOf[6] = {1, 8, 6, 4, 3, 5};
  // The table is indexed by card type and holds Build In numbers.
  for (int type = 0; type < 6; ++type) {
    SCOPED_TRACE(type);
    TextSettings autoBuild = card(), own = card();
    autoBuild.type = own.type = type;
    autoBuild.buildIn = 0;
    own.buildIn = styleOf[type];
    // Frame 6 is a quarter into the build, where no two styles look alike, so an equal frame
    // identifies the style.
    EXPECT_EQ(render(autoBuild, 6), render(own, 6));
  }
  // Canvas Mode: the note is there from the first frame.
  TextSettings canvas = card();
  canvas.buildIn = 0;
  canvas.canvasMode = true;
  TextSettings still = card();
  still.canvasMode = true;
  // Frame 0 is where a build would show, so equality here means that none runs.
  EXPECT_EQ(render(canvas, 0), render(still, 0));
}

TEST_F(TextBuild, EveryBuildOutStyleLeavesItsOwnWay) {
  const char* const names[] = {"Auto", "Roll Up", "Fold Closed", "Tri-fold", "Pop", "Slide Out", "Peel Off"};
  // A second before the clip's last frame (239) the build out starts.
  const double times[] = {215, 221, 227, 233};
  // With no Build Out chosen, this is the picture each style has to start from.
  TextSettings settled = card();
  const Frame before = render(settled, 215);
  std::vector<std::vector<Frame>> strips;
  for (int style = 1; style <= 6; ++style) {
    SCOPED_TRACE(names[style]);
    TextSettings s = card();
    s.buildOut = style;
    std::vector<Frame> strip;
    for (double t : times) strip.push_back(render(s, t));
    // 24 frames before frame 239 is 215, so the build out has only just reached its start. All
    // styles share this frame, which is why the comparison between them begins at the second time.
    EXPECT_EQ(strip[0], before) << "the card is settled until its build out";
    for (size_t i = 0; i < strip.size(); ++i)
      for (size_t j = i + 1; j < strip.size(); ++j)
        EXPECT_GT(meanDifference(strip[i], strip[j]), kDiffers) << "frames " << times[i] << " and " << times[j];
    strips.push_back(std::move(strip));
  }
  for (size_t a = 0; a < strips.size(); ++a)
    for (size_t b = a + 1; b < strips.size(); ++b)
      for (size_t k = 1; k < 4; ++k)
        EXPECT_GT(meanDifference(strips[a][k], strips[b][k]), kDiffers)
            << names[a + 1] << " and " << names[b + 1] << " at frame " << times[k];
  // Auto mirrors the Build In: Fold Open leaves by folding closed, Tape Slap by peeling off.
  for (const auto& [in, out] : {std::pair{2, 2}, std::pair{8, 6}, std::pair{1, 1}}) {
    SCOPED_TRACE(kBuildIn[in]);
    TextSettings mirrored = card(), own = card();
    // Both cards get the same Build In, so only the way the Build Out is chosen can set them
    // apart.
    mirrored.buildIn = own.buildIn = in;
    mirrored.buildOut = 0;
    own.buildOut = out;
    // Frame 227 is halfway: (227 - 215) / 24 = 0.5.
    EXPECT_EQ(render(mirrored, 227), render(own, 227));
  }
}

TEST_F(TextBuild, TapeAndTapeStyleChangeTheCard) {
  // Tape: "Auto", "None", "Top", "Corners", "Ends"; the strip has none of its own.
  std::vector<Frame> tapes;
  for (int tape = 0; tape <= 4; ++tape) {
    TextSettings s = card();
    s.tape = tape;
    // Tape covers little of the picture, so these renders are twice as wide and high as the
    // default and the threshold is lower than kDiffers. Frame 30 lies after the 24-frame build.
    tapes.push_back(render(s, 30, 640, 360));
  }
  EXPECT_EQ(tapes[0], tapes[1]) << "the strip's own tape is none";
  // Starts at 1, since 0 and 1 were just shown to be equal.
  for (int a = 1; a <= 4; ++a)
    for (int b = a + 1; b <= 4; ++b) EXPECT_GT(meanDifference(tapes[a], tapes[b]), 1e-5) << a << " and " << b;
  TextSettings masking = card();
  masking.tape = 2;
  masking.tapeStyle = 1;
  // Both cards carry tape 2, so only the tape's style differs.
  EXPECT_GT(meanDifference(render(masking, 30, 640, 360), tapes[2]), 1e-5) << "masking tape is not clear tape";
  // The Taped Note brings its tape along.
  TextSettings note = card();
  note.type = 1;
  // Copied after the type is set, so the two notes differ in their tape alone.
  TextSettings bare = note;
  bare.tape = 1;
  EXPECT_GT(meanDifference(render(note, 30, 640, 360), render(bare, 30, 640, 360)), 1e-5);
}

TEST_F(TextBuild, DropShadowOffRemovesTheShadow) {
  TextSettings on = card(), off = card(), none = card();
  off.dropShadow = false;
  none.shadowStrength = 0;
  const Frame withShadow = render(on, 30), without = render(off, 30);
  // The shadow has to add at least fifty opaque pixels' worth of alpha, well beyond rounding.
  EXPECT_GT(coverage(withShadow), coverage(without) + 50.0);
  // Switching the shadow off and giving it no strength must lead to the same picture, float for
  // float.
  EXPECT_EQ(without, render(none, 30));
  EXPECT_EQ(look(off, 30).shadowStrength, 0.0);
  TextSettings draft = card();
  draft.draft = true;
  EXPECT_EQ(look(draft, 30).shadowStrength, 0.0) << "Draft skips the shadow";
}

TEST_F(TextBuild, TheLookValuesFollowThePage) {
  // The settled look at frame 30, which every case below is measured against, even those that look
  // at another frame.
  const macro::CardLook base = look(card(), 30);
  EXPECT_NEAR(base.shadowAngle, 37.5, 1e-12);
  EXPECT_NEAR(base.shadowDistance, 0.015, 1e-12);
  EXPECT_NEAR(base.shadowStrength, 0.802, 1e-12);
  EXPECT_NEAR(base.shadowBlur, 0.364, 1e-12);
  EXPECT_EQ(base.tapeOver, 0.0);
  EXPECT_EQ(base.revealSwitch, 0.0);
  EXPECT_EQ(base.cardSizeX, 1.0);
  EXPECT_EQ(base.cardAngle, 0.0);
  // Each case changes one aspect, reads the look at its own time and tests it against the settled
  // look. The lambdas capture nothing, so they fit plain function pointers. Times follow from 24
  // fps: a Move Time of 0.2 s is 4.8 frames, over by frame 12, and a Build In Length of 0.1 s is
  // 2.4 frames, over by frame 6.
  const struct {
    const char* what;
    void (*set)(TextSettings&);
    double time;
    bool (*holds)(const macro::CardLook&, const macro::CardLook&);
  } cases[] = {
      {"Shadow Angle", [](TextSettings& s) { s.shadowAngle = 90; }, 30,
       [](const macro::CardLook& l, const macro::CardLook&) { return l.shadowAngle == 90; }},
      {"Shadow Distance", [](TextSettings& s) { s.shadowDistance = 0.05; }, 30,
       [](const macro::CardLook& l, const macro::CardLook&) { return std::fabs(l.shadowDistance - 0.05) < 1e-12; }},
      {"Shadow Strength", [](TextSettings& s) { s.shadowStrength = 0.4; }, 30,
       [](const macro::CardLook& l, const macro::CardLook&) { return std::fabs(l.shadowStrength - 0.4) < 1e-12; }},
      {"Shadow Blur", [](TextSettings& s) { s.shadowBlur = 0.1; }, 30,
       [](const macro::CardLook& l, const macro::CardLook&) { return std::fabs(l.shadowBlur - 0.1) < 1e-12; }},
      {"Tape", [](TextSettings& s) { s.tape = 2; }, 30,
       [](const macro::CardLook& l, const macro::CardLook&) { return l.tapeOver == 1; }},
      {"Tape Style", [](TextSettings& s) { s.tapeStyle = 1; }, 30,
       [](const macro::CardLook& l, const macro::CardLook& b) { return l.maskHigh != b.maskHigh; }},
      {"Tape Slap before its tape", [](TextSettings& s) { s.buildIn = 8; }, 3,
       [](const macro::CardLook& l, const macro::CardLook&) { return l.tapeOver == 0 && l.tapeBlend == 0; }},
      {"Tape Slap's tape on", [](TextSettings& s) { s.buildIn = 8; }, 30,
       [](const macro::CardLook& l, const macro::CardLook&) { return l.tapeOver == 1 && l.tapeBlend == 1; }},
      {"Pop at its start", [](TextSettings& s) { s.buildIn = 6; }, 1,
       [](const macro::CardLook& l, const macro::CardLook&) {
         // The reveal is switched on only while the build runs; the settled look has it at 0.
         return l.revealSwitch == 1 && l.reveal < 1 && l.cardSizeX < 1 && l.cardSizeY < 1;
       }},
      {"Flat lands from above", [](TextSettings& s) { s.buildIn = 4; }, 3,
       [](const macro::CardLook& l, const macro::CardLook& b) {
         // Early in the landing the card is larger than life and its shadow lies farther off than
         // at rest.
         return l.cardSizeX > 1 && l.shadowDistance > b.shadowDistance && l.reveal < 1;
       }},
      {"Rotation", [](TextSettings& s) { s.rotation = 12; }, 30,
       [](const macro::CardLook& l, const macro::CardLook&) { return l.cardAngle == 12; }},
      {"Move In from below", [](TextSettings& s) { s.moveIn = 1; }, 3,
       [](const macro::CardLook& l, const macro::CardLook& b) { return l.cardCenterY < b.cardCenterY - 0.01; }},
      {"Move Out to the right", [](TextSettings& s) { s.moveOut = 4; }, kEnd - 3,
       [](const macro::CardLook& l, const macro::CardLook& b) { return l.cardCenterX > b.cardCenterX + 0.01; }},
      {"Move Time", [](TextSettings& s) { s.moveIn = 1, s.moveTime = 0.2; }, 12,
       [](const macro::CardLook& l, const macro::CardLook& b) { return l.cardCenterY == b.cardCenterY; }},
      {"Build In Length", [](TextSettings& s) { s.buildIn = 6, s.buildInLength = 0.1; }, 6,
       [](const macro::CardLook& l, const macro::CardLook&) { return l.revealSwitch == 0 && l.cardSizeX == 1; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh card for each case, so no setting carries over to the next.
    TextSettings s = card();
    c.set(s);
    EXPECT_TRUE(c.holds(look(s, c.time), base));
  }
  // A turned card turns about its own middle, wherever Position puts it.
  TextSettings left = card(), right = card();
  left.positionPreset = right.positionPreset = 0;
  left.rotation = right.rotation = 30;
  left.position[0] = 0.3;
  right.position[0] = 0.7;
  const macro::CardLook a = look(left, 30), b = look(right, 30);
  // The turn is corrected through the centre, so the two positions need different centres.
  EXPECT_NE(a.cardCenterX, b.cardCenterX);
  const macro::Placement p = macro::placementMatrix(1920, 1080, a.cardCenterX, a.cardCenterY, 0.5, 0.5, a.cardSizeX,
                                                    a.cardSizeY, a.cardAngle);
  // The card's middle at Position 0.3 is (576, 540), and the placement must map that point to
  // itself. Turned 30 degrees about the frame's middle with no correction, it would land near
  // (627, 348).
  const double x = 0.3 * 1920, y = 0.5 * 1080;
  EXPECT_NEAR(p[0] * x + p[1] * y + p[4], x, 1e-6);
  EXPECT_NEAR(p[2] * x + p[3] * y + p[5], y, 1e-6);
}

TEST_F(TextBuild, ALongLineWrapsAndStaysInsideTheFrame) {
  const int W = 1920, H = 1080;
  for (int preset : {1, 3, 4}) {  // lower third left and right, centre
    SCOPED_TRACE(preset);
    TextSettings s = card();
    s.line1 = "Sixty characters of words that would run off the frame here!";
    // Guards the sample text, so an edit cannot quietly make it short enough to fit.
    ASSERT_EQ(s.line1.size(), 60u);
    s.positionPreset = preset;
    const Frame f = render(s, 30, W, H);
    // Sums the alpha along all four edges. Corners count twice, which does no harm as the sum has
    // to be almost zero.
    double border = 0;
    for (int y = 0; y < H; ++y) border += f[(size_t(y) * W) * 4 + 3] + f[(size_t(y) * W + W - 1) * 4 + 3];
    for (int x = 0; x < W; ++x) border += f[size_t(x) * 4 + 3] + f[(size_t(H - 1) * W + x) * 4 + 3];
    EXPECT_LT(border, 1e-3) << "nothing touches the frame's edge";
    // An empty frame would pass the edge check too, so the text must also cover a fair area.
    EXPECT_GT(coverage(f), 1e4);
  }
  // Reads what the last render of the loop left in the rig, so no other render may come between.
  rig.withState([&](macro::TextRigState& st) {
    const std::string text = macro::exprText(st.bridge, "PubTXT", "Value");
    EXPECT_NE(text.find('\n'), std::string::npos) << text;
    EXPECT_EQ(text.find(" \n"), std::string::npos) << "wrapped at a space, which goes";
  });
  // A line that fits stays one line, spaces and all.
  TextSettings s = card();
  s.line1 = "  Paper  ";
  // The picture is dropped; the call is needed to bring the rig's state up to date with the new
  // line.
  render(s, 30);
  rig.withState([&](macro::TextRigState& st) { EXPECT_EQ(macro::exprText(st.bridge, "PubTXT", "Value"), "  Paper  "); });
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
