// Framing lints: labels the frame's edge cuts, nearly empty frames, working
// models never seen whole, texts a stop cuts off, and the bounds on the
// scans.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drawing_fixture.h"
#include "scene/framing_lints.h"
#include "scene/stage.h"
#include "scene/world.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using namespace deduv;

CameraStop stop(const char* name, double x, double y, double arrive, double leave, double zoom = 1) {
  CameraStop s;
  s.name = name;
  s.x = x;
  s.y = y;
  s.arrive = arrive;
  s.leave = leave;
  s.zoom = zoom;
  return s;
}

// A drawing shown from `appear` (drawn at once) to `disappear`, with one
// label whose box is given.
Drawing labelled(double appear, double disappear, double minX, double maxX, const std::string& text = "VALVE") {
  Drawing d;
  d.name = "pump";
  d.strokes = {{{minX, 0}, {maxX, 0}}};
  d.fitBounds();
  d.appear = appear;
  d.drawSeconds = 0;
  d.disappear = disappear;
  DrawingLabel label;
  label.text = text;
  label.minX = minX;
  label.maxX = maxX;
  label.minY = -0.01;
  label.maxY = 0.01;
  d.labels = {label};
  return d;
}

// Rows of strokes across the whole view at zoom 1: about a quarter of the grid.
Drawing filler(double appear, double disappear) {
  Drawing d;
  d.name = "filler";
  for (int i = 0; i < 5; ++i) {
    const double y = -0.28125 + (i * 4 + 0.5) * 0.03125;
    d.strokes.push_back({{-0.5, y}, {0.5, y}});
  }
  d.fitBounds();
  d.appear = appear;
  d.disappear = disappear;
  return d;
}

std::string warnings(const World& w) {
  std::string out;
  for (const std::string& s : w.warnings) out += s + "\n";
  return out;
}

std::string cutLabel(const char* start, const char* how) {
  return std::string("camera: label \"VALVE\" in \"pump\" is cut by the frame's edge at ") + start + " s (" + how +
         "): every word whole in frame or out of it; move the stop (or frame the part: a stop's \"subject\": "
         "\"pump/<part>\"), or move the label\n";
}

TEST(FramingLints, LabelRunsReportedOnce) {
  struct Step {
    double t;
    bool cut, held;
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
    double end;
    std::vector<std::string> want;
  };
  auto run = [](double from, double to, bool held) {
    std::vector<Step> s;
    for (double t = from; t < to - 1e-9; t += 0.125) s.push_back({t, true, held});
    return s;
  };
  auto join = [](std::vector<Step> a, const std::vector<Step>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const std::vector<Case> cases = {
      {"0.3 s while moving", run(1, 1.375, false), 2, {}},
      {"0.3 s while holding", run(1, 1.375, true), 2, {"1.00", "while the camera holds"}},
      {"0.4 s while moving", run(1, 1.5, false), 2, {"1.00", "during a camera move"}},
      {"cut twice", join(run(1, 1.5, false), run(3, 4, true)), 5, {"1.00", "during a camera move"}},
      {"a run open at the end", run(4.5, 5, false), 5.125, {"4.50", "during a camera move"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    World w;
    FramingRun r;
    r.world = &w;
    r.label = "VALVE";
    r.drawing = "pump";
    double last = -1;
    for (const Step& s : k.steps) {
      // A gap between the steps given closes the run, as a whole frame would.
      if (last >= 0 && s.t - last > 0.2) lintCutLabels(r, last + 0.125);
      if (r.start < 0) r.start = s.t;
      if (s.held) r.held = true;
      last = s.t;
    }
    lintCutLabels(r, last + 0.125);  // the next frame is whole
    lintCutLabels(r, k.end);
    EXPECT_EQ(warnings(w), k.want.empty() ? "" : cutLabel(k.want[0].c_str(), k.want[1].c_str()));
  }
}

TEST(FramingLints, CutLabelsThroughTheCamera) {
  struct Case {
    const char* what;
    std::vector<CameraStop> stops;
    Drawing drawing;
    std::string want;
  };
  // The label straddles the view's right edge at x 0.5 while shown.
  const std::vector<Case> cases = {
      {"0.3 s while holding", {stop("a", 0, 0, 0, -1)}, labelled(1, 1.4, 0.45, 0.55),
       cutLabel("1.12", "while the camera holds")},
      // The camera moves down a little: the label stays on the right edge.
      {"0.3 s while moving", {stop("a", 0, 0, 0, 0.5), stop("b", 0, 0.05, 2.5, -1)}, labelled(1, 1.4, 0.45, 0.55), ""},
      {"1 s while moving", {stop("a", 0, 0, 0, 0.5), stop("b", 0, 0.05, 2.5, -1)}, labelled(1, 2, 0.45, 0.55),
       cutLabel("1.12", "during a camera move")},
      {"wholly inside", {stop("a", 0, 0, 0, -1)}, labelled(1, 5, 0.3, 0.4), ""},
      {"wholly outside", {stop("a", 0, 0, 0, -1)}, labelled(1, 5, 0.6, 0.7), ""},
      // Cut at a, whole at b, cut again at c: reported once.
      {"cut twice",
       {stop("a", 0, 0, 0, 2), stop("b", 0.2, 0, 2.5, 4), stop("c", 0, 0, 4.5, -1)},
       labelled(-1, -1, 0.45, 0.55),
       cutLabel("0.00", "while the camera holds")},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    World w;
    w.duration = 6;
    w.stops = k.stops;
    w.drawings = {k.drawing};
    lintFraming(w);
    EXPECT_EQ(warnings(w), k.want);
  }

  // A label that has faded below 0.3, or is not drawn yet, is not cut.
  World w;
  w.duration = 6;
  w.stops = {stop("a", 0, 0, 0, -1)};
  Drawing d = labelled(-1, -1, 0.45, 0.55);
  d.parts = {DrawingPart{}, DrawingPart{}};
  d.parts[1].dimAt = 0;
  d.parts[1].dimLevel = 0.2;
  d.labels[0].part = 1;
  w.drawings = {d};
  lintFraming(w);
  EXPECT_EQ(warnings(w), cutLabel("0.00", "while the camera holds")) << "dimmed only after 0 s";
  w.warnings.clear();
  w.drawings[0].parts[1].dimAt = -1;
  w.drawings[0].parts[1].leaveAt = 0;
  lintFraming(w);
  EXPECT_EQ(warnings(w), "");
}

TEST(FramingLints, ALabelsTextIsCutAtALetter) {
  // 'a' and fifteen two-byte letters: 31 bytes, so 30 would split the last.
  std::string text = "a";
  for (int i = 0; i < 15; ++i) text += "\xc3\xa9";
  World w;
  FramingRun r;
  r.world = &w;
  r.label = text;
  r.drawing = "pump";
  r.start = 1;
  r.held = true;
  lintCutLabels(r, 1.125);
  ASSERT_EQ(w.warnings.size(), 1u);
  const std::string& m = w.warnings[0];
  EXPECT_NE(m.find("label \"" + text.substr(0, 29) + "\" in \"pump\""), std::string::npos) << m;

  // A message cut at its length bound ends on a whole letter too.
  std::string name;
  for (int i = 0; i < 300; ++i) name += "\xc3\xa9";
  World v;
  FramingRun s;
  s.world = &v;
  s.label = "x";
  s.drawing = "b" + name;
  s.start = 0;
  s.held = true;
  lintCutLabels(s, 1);
  ASSERT_EQ(v.warnings.size(), 1u);
  const std::string& cut = v.warnings[0];
  EXPECT_LE(cut.size(), std::string("camera: ").size() + 399);
  std::size_t continuation = 0;
  for (std::size_t i = cut.size(); i-- > 0 && (static_cast<unsigned char>(cut[i]) & 0xc0) == 0x80;) ++continuation;
  const unsigned char lead = static_cast<unsigned char>(cut[cut.size() - 1 - continuation]);
  EXPECT_TRUE(continuation == 0 ? lead < 0x80 : (continuation == 1 && (lead & 0xe0) == 0xc0)) << "a whole letter last";
}

TEST(FramingLints, NearlyEmptyFrames) {
  struct Case {
    const char* what;
    bool words;
    std::vector<Drawing> drawings;
    std::string want;
  };
  auto empty = [](const char* from, const char* to, const char* least) {
    return std::string("camera: the frame is nearly empty from ") + from + " to " + to + " s (at least " + least +
           " % of it carries anything): fill it with the subject (frame closer, or bring the next thing on sooner), "
           "DRAWING.md 0\n";
  };
  const std::vector<Case> cases = {
      {"no word timings", false, {}, ""},
      {"an empty frame throughout", true, {}, empty("0.25", "6.00", "0")},
      {"filled throughout", true, {filler(-1, -1)}, ""},
      {"0.9 s empty", true, {filler(-1, 2.05), filler(2.95, -1)}, ""},
      {"1.0 s empty", true, {filler(-1, 2.05), filler(3.05, -1)}, empty("2.12", "3.12", "0")},
      {"at most three",
       true,
       {filler(-1, 1.05), filler(2.05, 2.55), filler(3.55, 4.05), filler(5.05, -1)},
       empty("1.12", "2.12", "0") + empty("2.62", "3.62", "0") + empty("4.12", "5.12", "0")},
      {"at most three, and no fourth", true,
       {filler(-1, 0.5), filler(1.45, 2.0), filler(2.95, 3.5), filler(4.45, 4.75)},
       empty("0.50", "1.50", "0") + empty("2.00", "3.00", "0") + empty("3.50", "4.50", "0")},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    World w;
    w.duration = 6;
    w.stops = {stop("a", 0, 0, 0, -1)};
    if (k.words) w.words.push_back({"one", "one", 0, 0.5});
    w.drawings = k.drawings;
    lintFraming(w);
    EXPECT_EQ(warnings(w), k.want);
  }

  // The run closer on its own: 0.9 s nothing, 1.0 s one warning.
  World w;
  FramingRun r;
  r.world = &w;
  r.start = 1;
  r.lowest = 0.05;
  lintEmptyFrame(r, 1.9);
  EXPECT_EQ(warnings(w), "");
  EXPECT_EQ(r.start, -1) << "closed either way";
  r.start = 1;
  r.lowest = 0.05;
  lintEmptyFrame(r, 2);
  EXPECT_EQ(warnings(w), empty("1.00", "2.00", "5"));
}

TEST(FramingLints, CoverageGrid) {
  World w;
  w.stops = {stop("a", 0, 0, 0, -1)};
  EXPECT_EQ(coverageGrid(w, 1), 0);
  w.drawings = {filler(-1, -1)};
  EXPECT_NEAR(coverageGrid(w, 1), 5.0 / 18, 1e-12) << "five whole rows";
  w.drawings[0].x = 0.25;  // half of each row leaves the view
  EXPECT_NEAR(coverageGrid(w, 1), 5.0 * 24 / 576, 1e-12);
  w.drawings[0].disappear = 0.5;
  EXPECT_EQ(coverageGrid(w, 1), 0);
  // A faint part's strokes do not count; a pen lift is skipped.
  w.drawings = {filler(-1, -1)};
  w.drawings[0].strokes[0].insert(w.drawings[0].strokes[0].begin() + 1, DrawingPoint{std::nan(""), 0});
  // The lifted row marks only its left end: its right end lies on the
  // view's edge, just outside the grid.
  EXPECT_NEAR(coverageGrid(w, 1), 4.0 / 18 + 1.0 / 576, 1e-12);
  w.drawings[0].parts = {DrawingPart{}, DrawingPart{}};
  w.drawings[0].strokePart = {1, 1, 1, 1, 1};
  w.drawings[0].parts[1].leaveAt = 0;
  EXPECT_EQ(coverageGrid(w, 1), 0);
}

TEST(FramingLints, WorkingModels) {
  auto model = [] {
    Drawing d;
    d.name = "heat pump";
    d.fromSystem = true;
    d.strokes = {{{-0.2, -0.1}, {0.2, -0.1}, {0.2, 0.1}, {-0.2, 0.1}}};
    d.fitBounds();
    d.appear = 0;
    d.drawSeconds = 4;
    return d;
  };
  const std::string never =
      "camera: the working model \"heat pump\" is never seen whole once it's all drawn: show the whole system at "
      "least once (ideally at the payoff, with the whole flow running), DIRECTOR.md 0\n";
  struct Case {
    const char* what;
    std::vector<CameraStop> stops;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"seen whole once drawn", {stop("a", 0, 0, 0, -1)}, ""},
      {"seen whole only below 98 %", {stop("a", 0, 0, 0, 3.8), stop("b", 3, 0, 4, -1)}, never},
      {"never whole: too close", {stop("a", 0, 0, 0, -1, 4)}, never},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    World w;
    w.duration = 8;
    w.stops = k.stops;
    w.drawings = {model()};
    lintFraming(w);
    EXPECT_EQ(warnings(w), k.want);
  }
}

TEST(FramingLints, OnlyCleanFlatScenesWithADuration) {
  struct Case {
    const char* what;
    bool error, stage;
    double duration;
  };
  for (const Case& k : std::vector<Case>{{"an error", true, false, 6}, {"a stage", false, true, 6}, {"no duration", false, false, 0}}) {
    SCOPED_TRACE(k.what);
    World w;
    w.duration = k.duration;
    w.stops = {stop("a", 0, 0, 0, -1)};
    w.words.push_back({"one", "one", 0, 0.5});
    w.drawings = {labelled(-1, -1, 0.45, 0.55)};
    if (k.error) w.errors.push_back("pieces[0]: something");
    if (k.stage) w.stage = std::make_shared<StageDef>();
    lintFraming(w);
    EXPECT_EQ(warnings(w), "");
  }
}

TEST(FramingLints, LongScansStopAtTheirCapAndSaySoOnce) {
  // A label cut only at 5000 s of a 1,000,000 s video, two labels, word
  // timings and a working model: every scan stops at its cap, the label's
  // late cut goes unseen, and one warning says how far the checks went.
  World w;
  w.duration = kMaxSceneSeconds;
  // The label is wholly outside a's frame (right edge 0.5) and cut by b's (0.6).
  w.stops = {stop("a", 0, 0, 0, 4999), stop("b", 0.1, 0, 5000, -1)};
  w.words.push_back({"one", "one", 0, 0.5});
  Drawing d = labelled(-1, -1, 0.55, 0.65);
  d.labels.push_back(d.labels[0]);
  Drawing m = labelled(-1, -1, -0.1, 0.1);
  m.labels.clear();
  m.fromSystem = true;
  w.drawings = {d, m};
  lintFraming(w);
  const double reach = double(kMaxFramingSamples) * kFramingStep;
  char want[800];
  std::snprintf(want, sizeof want,
                "camera: the frame is nearly empty from 0.25 to %.2f s (at least 1 %% of it carries anything): fill it "
                "with the subject (frame closer, or bring the next thing on sooner), DRAWING.md 0\n"
                "camera: the framing checks stop at %.2f s of the video's 1000000.00 s (a long or busy scene): labels "
                "cut by the frame, nearly empty frames and working models seen whole aren't checked after that\n",
                reach, reach);
  EXPECT_EQ(warnings(w), want);

  // Within the cap the same late cut is found, while the camera moves on
  // to b and holds there.
  w.warnings.clear();
  w.duration = 6000;
  w.words.clear();
  w.drawings.pop_back();
  w.stops[0].leave = 1000;
  w.stops[1].arrive = 1001;
  lintFraming(w);
  EXPECT_NE(warnings(w).find("is cut by the frame's edge at 1000.50 s (while the camera holds)"), std::string::npos)
      << warnings(w);
}


// Texts a stop cuts off: one warning per text (at its line 0), at the
// nearest stop that shows it, in piece order; names and stop names shown
// safe for one line. Each case: the pieces (text, name, index, line, x,
// appear, on a card) and the warnings.
TEST(FramingLints, CutTexts) {
  struct Line {
    const char* text;
    const char* name;
    int32_t index, line;
    double x, appear;
    bool onCard;
  };
  struct Case {
    std::vector<Line> pieces;
    std::string expected;
  };
  const std::string wide(120, 'w');
  const char* far = wide.c_str();
  const std::string tail =
      "\", so it is hidden there: move it (or the stop) so it fits inside that stop's frame\n";
  const Case cases[] = {
      {{{"fits", "a", 0, 0, 0, -1, false}}, ""},
      {{{far, "a", 0, 0, 0, -1, false}}, "pieces[0] (\"a\"): the frame would cut this text off at stop \"one" + tail},
      // Only line 0 is checked, for the box of all its lines.
      {{{"short", "b", 3, 0, 0, -1, false}, {far, "b", 3, 1, 0, -1, false}},
       "pieces[3] (\"b\"): the frame would cut this text off at stop \"one" + tail},
      {{{far, "c", 4, 1, 0, -1, false}}, ""},
      {{{far, "d", 5, 0, 0, -1, true}}, ""},  // on a card
      {{{far, "e", 6, 0, 0, 50, false}}, ""},  // after every stop leaves
      // The nearest stop, its name made safe; every text at a stop told.
      {{{far, "f", 12, 0, 9.5, -1, false}, {far, "g", 1234567, 0, 10.5, -1, false}, {far, "h", 8, 0, 0.2, -1, false}},
       "pieces[12] (\"f\"): the frame would cut this text off at stop \"t\\nwo" + tail +
           "pieces[1234567] (\"g\"): the frame would cut this text off at stop \"t\\nwo" + tail +
           "pieces[8] (\"h\"): the frame would cut this text off at stop \"one" + tail},
      // A name shown as namedPath has it: control bytes written out, a long one cut.
      {{{far, "x\x01y", 2, 0, 0, -1, false}},
       "pieces[2] (\"x\\u0001y\"): the frame would cut this text off at stop \"one" + tail},
      {{{far, far, 2147483647, 0, 0, -1, false}},
       "pieces[2147483647] (\"" + wide.substr(0, 64) + "...\"): the frame would cut this text off at stop \"one" + tail},
  };
  for (const Case& c : cases) {
    World w;
    w.stops = {stop("one", 0, 0, 0, 10), stop("t\nwo", 10, 0, 0, 10)};
    for (const Line& l : c.pieces) {
      Piece p;
      p.text = l.text;
      p.name = l.name;
      p.index = l.index;
      p.line = l.line;
      p.lineCount = 2;
      p.x = l.x;
      p.appear = l.appear;
      p.onCard = l.onCard;
      w.pieces.push_back(p);
    }
    lintCutTexts(w);
    std::string got;
    for (const std::string& m : w.warnings) got += m + "\n";
    EXPECT_EQ(got, c.expected) << c.pieces.front().name;
  }
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
