// The burst, clock, loop, motion-arrow, myth-truth and pop-word painters
// through the dispatcher: one table of cases each, and the same dials and time
// always giving the same ops.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "film/document/components.h"
#include "film/document/world.h"
#include "film/frames/appear_effect.h"
#include "film/frames/component_arrow.h"
#include "film/frames/component_canvas.h"
#include "film/frames/component_clock.h"
#include "film/frames/draw_list.h"
#include "film/frames/role_color.h"
#include "film/vector/text_path.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

constexpr double kPi = 3.14159265358979323846;
using Ops = std::vector<sl::DrawOp>;

// A parse error is recorded as a non-fatal failure, so the test goes on with whatever j holds.
sl::Json parse(const std::string& text) {
  sl::Json j;
  std::string error;
  EXPECT_TRUE(sl::parseJson(text, j, error)) << error;
  return j;
}

// The dials as the film reader leaves them: the given ones, then the defaults.
sl::Json dials(const std::string& name, const std::string& given = "{}") {
  sl::Json p = parse(given);
  // An unknown component adds no defaults. Only absent dials are set, so a given value, even false
  // or 0, stays as written.
  if (const sl::ComponentInfo* info = sl::findComponent(name))
    for (const sl::ComponentParam& d : info->params)
      if (!p.find(d.name)) p.set(d.name, d.defaultValue);
  return p;
}

// The tint cases pass fillMode 1 and the others 0. Expected colours are read back from this world,
// so the palette can change as long as the roles stay distinct enough to tell apart.
sl::World paletteFilm(int fillMode) {
  sl::World w;
  w.kit.roles["neutral"] = {{0.5f, 0.5f, 0.5f, 1}, {0.3f, 0.3f, 0.3f, 1}, {0.7f, 0.7f, 0.7f, 1}};
  w.kit.roles["water"] = {{0.2f, 0.4f, 0.8f, 1}, {0.1f, 0.2f, 0.6f, 1}, {0.6f, 0.7f, 0.9f, 1}};
  w.kit.roles["metal"] = {{0.6f, 0.6f, 0.65f, 1}, {0.4f, 0.4f, 0.45f, 1}, {0.8f, 0.8f, 0.85f, 1}};
  w.kit.roles["hot"] = {{0.9f, 0.2f, 0.1f, 1}, {0.6f, 0.1f, 0.05f, 1}, {1, 0.5f, 0.4f, 1}};
  w.kit.roles["plant"] = {{0.2f, 0.7f, 0.3f, 1}, {0.1f, 0.5f, 0.2f, 1}, {0.5f, 0.9f, 0.6f, 1}};
  w.kit.ink = {0.05f, 0.05f, 0.1f, 1};
  w.kit.accent = {0.9f, 0.3f, 0.1f, 1};
  w.kit.deduv = {0.98f, 0.95f, 0.9f, 1};
  w.kit.lineColor = {0, 0, 0, 1};
  w.kit.backgroundTop = {1, 1, 1, 1};
  w.kit.fillMode = fillMode;
  return w;
}

// Owns the world and the list that the returned ops live in. Nothing here clears the list, so the
// tests build a new Drawn for each draw.
struct Drawn {
  sl::World film;
  sl::DrawList list;
  explicit Drawn(int fillMode = 0) : film(paletteFilm(fillMode)) {}
  const Ops& draw(const std::string& name, const sl::Json& params, double t = 0) {
    // The colour function refers to film by reference, so a test may change film.kit after
    // construction and still have the change seen by the draw.
    const sl::World& f = film;
    const sl::ComponentCanvas canvas{film, list, 3, 1, sl::Affine(),
                                     [&f](const std::string& role, const std::string& part) {
                                       return sl::resolveRoleColor(f, role.empty() ? "neutral" : role, part, false);
                                     }};
    sl::drawComponent(name, params, t, canvas);
    return list.ops;
  }
};

// Allows 1e-6 a channel for rounding and leaves alpha out; opacity is checked on its own where it
// matters.
bool sameColor(sl::RGBA a, sl::RGBA b) {
  return std::fabs(a.r - b.r) < 1e-6 && std::fabs(a.g - b.g) < 1e-6 && std::fabs(a.b - b.b) < 1e-6;
}
// Uses the same resolver and the same last argument as the canvas, so an expected colour follows
// the palette instead of repeating its numbers.
sl::RGBA roleOf(const sl::World& w, const char* role, const char* part) {
  return sl::resolveRoleColor(w, role, part, false);
}

// Filled glyph ops only. Text that is painted as an outline and a fill therefore counts once,
// which is why twelve numerals give twelve entries. The pointers stay good only while ops is
// unchanged.
std::vector<const sl::DrawOp*> letters(const Ops& ops) {
  std::vector<const sl::DrawOp*> out;
  for (const sl::DrawOp& op : ops)
    if (op.glyph && !op.stroke) out.push_back(&op);
  return out;
}
// The ops that are not text, either the strokes or the fills, in paint order.
std::vector<const sl::DrawOp*> shapes(const Ops& ops, bool stroke) {
  std::vector<const sl::DrawOp*> out;
  for (const sl::DrawOp& op : ops)
    if (!op.glyph && op.stroke == stroke) out.push_back(&op);
  return out;
}

// Proves both the words and the size, by building the same text again and comparing it point by
// point. The op's transform plays no part, so a scaled or moved word still matches. A null op or
// path gives false.
bool shows(const sl::DrawOp* op, const std::string& text, double size) {
  if (!op || !op->path) return false;
  // The remaining arguments have to agree with those the painters use, or the points differ even
  // for the right text.
  const sl::TextShape want = sl::buildTextPath(text, 0, size, 0, false, 0.55);
  if (want.path->points.size() != op->path->points.size()) return false;
  for (std::size_t i = 0; i < want.path->points.size(); ++i)
    if (std::fabs(want.path->points[i].x - op->path->points[i].x) > 1e-6 ||
        std::fabs(want.path->points[i].y - op->path->points[i].y) > 1e-6)
      return false;
  return true;
}

// Exact equality, with no tolerance, since it is used where two runs or two mark shapes must give
// identical points.
bool samePoints(const std::vector<sl::V2>& a, const std::vector<sl::V2>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].x != b[i].x || a[i].y != b[i].y) return false;
  return true;
}

// First and last points are in path units without the transform, and the path must hold at least
// one point.
sl::V2 firstPoint(const sl::DrawOp* op) { return op->path->points.front(); }
sl::V2 lastPoint(const sl::DrawOp* op) { return op->path->points.back(); }
// Unlike the two helpers above this applies op.xf, which is needed for loop marks, as their
// position sits in the transform.
sl::V2 centreOf(const sl::DrawOp& op) {
  const sl::PathBounds b = op.path->bounds(op.xf);
  return {(b.minX + b.maxX) / 2, (b.minY + b.maxY) / 2};
}

// One row of a table: the trace text, the dials as JSON, the draw time, the fill mode and the
// checks. The two text fields are bare pointers, so their characters must live until run returns.
struct Case {
  const char* what;
  const char* params;
  double t;
  int fillMode;
  std::function<void(const Ops&, const sl::World&)> check;
};

// Draws every row in a fresh Drawn, so no ops leak from one case to the next. A failed ASSERT
// inside a check leaves just that lambda, and the following rows still run.
void run(const char* component, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Drawn d(c.fillMode);
    // The film goes to the check along with the ops so that expected colours come from the very
    // world that was drawn.
    c.check(d.draw(component, dials(component, c.params), c.t), d.film);
  }
}

// The rows leave the draw time at 0 and give the burst's age through the _t dial.
TEST(ComponentBurst, Cases) {
  run("burst", {
    {"zzz at _t 1000 still draws its three letters", R"({"kind": "zzz", "_t": 1000, "count": 30})", 0, 0,
     [](const Ops& ops, const sl::World&) {
       // Neither the count of 30 nor the great age changes the number of letters, and they come as
       // strokes, not as glyph fills.
       ASSERT_EQ(ops.size(), 3u);
       for (const sl::DrawOp& op : ops) EXPECT_TRUE(op.stroke);
     }},
    {"negative _t: zzz draws nothing", R"({"kind": "zzz", "_t": -0.1})", 0, 0,
     [](const Ops& ops, const sl::World&) { EXPECT_TRUE(ops.empty()); }},
    {"negative _t: hearts draw nothing", R"({"kind": "hearts", "_t": -0.5})", 0, 0,
     [](const Ops& ops, const sl::World&) { EXPECT_TRUE(ops.empty()); }},
    {"sweat without a role is light blue, five drops at most", R"({"kind": "sweat", "_t": 0.3, "count": 12})", 0, 0,
     [](const Ops& ops, const sl::World&) {
       ASSERT_EQ(ops.size(), 5u);
       EXPECT_TRUE(sameColor(ops[0].color, {0.72f, 0.88f, 1.0f, 1}));
       // 1 - 0.16 gives 0.84.
       EXPECT_NEAR(ops[0].opacity, 1 - 0.4 * 0.4, 1e-9);
     }},
    {"sweat with a role takes its body", R"({"kind": "sweat", "_t": 0.3, "role": "water"})", 0, 0,
     [](const Ops& ops, const sl::World& w) {
       ASSERT_FALSE(ops.empty());
       EXPECT_TRUE(sameColor(ops[0].color, roleOf(w, "water", "body")));
     }},
    {"sweat with a role under tint is the line colour", R"({"kind": "sweat", "_t": 0.3, "role": "water"})", 0, 1,
     [](const Ops& ops, const sl::World& w) {
       ASSERT_FALSE(ops.empty());
       EXPECT_TRUE(sameColor(ops[0].color, w.kit.lineColor));
     }},
    {"sweat without a role under tint stays light blue", R"({"kind": "sweat", "_t": 0.3})", 0, 1,
     [](const Ops& ops, const sl::World&) { EXPECT_TRUE(sameColor(ops[0].color, {0.72f, 0.88f, 1.0f, 1})); }},
    {"zzz on white is ink", R"({"kind": "zzz", "_t": 0.4})", 0, 0,
     [](const Ops& ops, const sl::World& w) {
       // The palette's backgroundTop is white here; the block after the table repeats the draw on
       // a dark one and expects the other colour.
       ASSERT_EQ(ops.size(), 3u);
       EXPECT_TRUE(sameColor(ops[0].color, w.kit.ink));
     }},
    {"sparkles at the appear have size 0", R"({"kind": "sparkles", "_t": 0})", 0, 0,
     [](const Ops& ops, const sl::World&) { EXPECT_TRUE(ops.empty()); }},
    {"sparkles at p 0.4 fly", R"({"kind": "sparkles", "_t": 0.2, "speed": 2})", 0, 0,
     [](const Ops& ops, const sl::World& w) {
       // Progress is 0.2 * 2 = 0.4. With the same speed the next row reaches 0.5 * 2 = 1, where
       // nothing is left to draw. The first two pieces show the body and light parts taking turns.
       ASSERT_EQ(ops.size(), 8u);
       EXPECT_TRUE(sameColor(ops[0].color, roleOf(w, "neutral", "body")));
       EXPECT_TRUE(sameColor(ops[1].color, roleOf(w, "neutral", "light")));
     }},
    {"sparkles past their time", R"({"kind": "sparkles", "_t": 0.5, "speed": 2})", 0, 0,
     [](const Ops& ops, const sl::World&) { EXPECT_TRUE(ops.empty()); }},
    {"sparkles with env 0 before the end", R"({"kind": "sparkles", "_t": 0.8})", 0, 0,
     [](const Ops& ops, const sl::World&) { EXPECT_TRUE(ops.empty()); }},
    {"count 3.9 draws three", R"({"kind": "puff", "_t": 0.2, "count": 3.9})", 0, 0,
     [](const Ops& ops, const sl::World&) { EXPECT_EQ(ops.size(), 3u); }},
    {"puff at most nine", R"({"kind": "puff", "_t": 0.2, "count": 12})", 0, 0,
     [](const Ops& ops, const sl::World&) { EXPECT_EQ(ops.size(), 9u); }},
    {"hearts at most seven, pink without a role", R"({"kind": "hearts", "_t": 0.9, "count": 12})", 0, 0,
     [](const Ops& ops, const sl::World&) {
       EXPECT_EQ(ops.size(), 7u);
       EXPECT_TRUE(sameColor(ops[0].color, {1.0f, 0.42f, 0.5f, 1}));
     }},
    {"splash: drops then the ring", R"({"kind": "splash", "_t": 0.2, "count": 6})", 0, 0,
     [](const Ops& ops, const sl::World&) {
       // Six drops and one ring make seven. The ring is painted last, so back() finds it.
       ASSERT_EQ(ops.size(), 7u);
       EXPECT_TRUE(ops.back().stroke);
     }},
    {"an unknown kind draws nothing", R"({"kind": "confetti", "_t": 0.2})", 0, 0,
     [](const Ops& ops, const sl::World&) { EXPECT_TRUE(ops.empty()); }},
    {"speed lines at 0 degrees trail to the left", R"({"kind": "speed-lines", "_t": 0.2, "angle": 0})", 0, 0,
     [](const Ops& ops, const sl::World&) {
       ASSERT_EQ(ops.size(), 8u);
       for (const sl::DrawOp& op : ops) {
         // The middle of the box is at 150, so a line trailing left must end before it. The stroke
         // width follows the same 150: 0.035 * 150 is 5.25.
         EXPECT_LT(op.path->bounds().maxX, 150);
         EXPECT_NEAR(op.width, 0.035 * 150, 1e-9);
       }
     }},
    {"speed lines at 90 degrees trail upwards", R"({"kind": "speed-lines", "_t": 0.2, "angle": 90})", 0, 0,
     [](const Ops& ops, const sl::World&) {
       ASSERT_EQ(ops.size(), 8u);
       // y grows downwards, so trailing upwards means staying below 150 in y.
       for (const sl::DrawOp& op : ops) EXPECT_LT(op.path->bounds().maxY, 150);
     }},
  });

  // The background decides the sleeping letters' colour.
  Drawn dark;
  // Has to be set before the draw, because the painter picks the letter colour from the background
  // while drawing.
  dark.film.kit.backgroundTop = {0.2f, 0.2f, 0.3f, 1};
  const Ops& z = dark.draw("burst", dials("burst", R"({"kind": "zzz", "_t": 0.4})"));
  ASSERT_EQ(z.size(), 3u);
  EXPECT_TRUE(sameColor(z[0].color, dark.film.kit.deduv));
}

// Hand ends: the stroke ops of this width, in order.
std::vector<const sl::DrawOp*> hands(const Ops& ops, double width) {
  // The clock's strokes are told apart by width alone. With R at 176 the hour hand is 12.32 wide,
  // the minute hand 7.92 and the second hand 4.4, so the tight tolerance keeps them separate. A
  // changed width in the painter makes the lookup come back empty.
  std::vector<const sl::DrawOp*> out;
  for (const sl::DrawOp& op : ops)
    if (op.stroke && !op.glyph && std::fabs(op.width - width) < 1e-9) out.push_back(&op);
  return out;
}

// For points that went through sines, cosines or a curve, where exact equality would fail on
// rounding.
void expectNear(sl::V2 p, double x, double y) {
  EXPECT_NEAR(p.x, x, 1e-6);
  EXPECT_NEAR(p.y, y, 1e-6);
}

TEST(ComponentClock, Cases) {
  // R is 176 for a box 400 wide, and the hands turn about (200, 200).
  const double R = 0.44 * 400;
  run("clock", {
    {"time 3: hour hand at three, minute at twelve", R"({"time": 3})", 0, 0,
     [R](const Ops& ops, const sl::World& w) {
       EXPECT_EQ(letters(ops).size(), 12u);
       const auto hour = hands(ops, 0.07 * R), minute = hands(ops, 0.045 * R);
       ASSERT_EQ(hour.size(), 1u);
       ASSERT_EQ(minute.size(), 1u);
       // Three hours are 3 / 12 of a turn, a quarter, so the tip lies 88 to the right of the
       // centre at (288, 200). The hand also reaches 10.56 past the centre on the other side, and
       // that tail is its first point. The minute hand ends at 200 - 133.76 = 66.24.
       expectNear(lastPoint(hour[0]), 200 + 0.5 * R, 200);
       expectNear(firstPoint(hour[0]), 200 - 0.06 * R, 200);
       expectNear(lastPoint(minute[0]), 200, 200 - 0.76 * R);
       // Index 0 and 1 rely on the paint order: the rim goes down first and the face over it.
       EXPECT_TRUE(sameColor(ops[0].color, roleOf(w, "metal", "body"))) << "rim";
       EXPECT_TRUE(sameColor(ops[1].color, w.kit.deduv)) << "face";
       EXPECT_TRUE(hands(ops, 0.025 * R).empty()) << "no sweep";
     }},
    {"time 3.5: minute at six, hour half way", R"({"time": 3.5})", 0, 0,
     [R](const Ops& ops, const sl::World&) {
       // The hour hand moves on with the minutes: 3.5 / 12 of a turn is 105 degrees, which puts
       // the tip near (285, 222.8).
       const double a = 3.5 / 12 * 2 * kPi;
       expectNear(lastPoint(hands(ops, 0.07 * R)[0]), 200 + 0.5 * R * std::sin(a), 200 - 0.5 * R * std::cos(a));
       expectNear(lastPoint(hands(ops, 0.045 * R)[0]), 200, 200 + 0.76 * R);
     }},
    {"sweep 60 at _t 15: second hand at three", R"({"sweep": 60, "_t": 15})", 0, 0,
     [R](const Ops& ops, const sl::World& w) {
       const auto second = hands(ops, 0.025 * R);
       ASSERT_EQ(second.size(), 1u);
       // 15 of 60 seconds is a quarter turn, so the tip is at 200 + 147.84 = 347.84.
       expectNear(lastPoint(second[0]), 200 + 0.84 * R, 200);
       EXPECT_TRUE(sameColor(second[0]->color, w.kit.accent));
     }},
    {"numerals 0 (a number) still shows them", R"({"numerals": 0})", 0, 0,
     [](const Ops& ops, const sl::World&) { EXPECT_EQ(letters(ops).size(), 12u); }},
    {"numerals false hides them", R"({"numerals": false})", 0, 0,
     [](const Ops& ops, const sl::World&) { EXPECT_TRUE(letters(ops).empty()); }},
    {"an unknown kind: rim, face, ticks, cap", R"({"kind": "sundial"})", 0, 0,
     [](const Ops& ops, const sl::World&) {
       ASSERT_EQ(ops.size(), 4u);
       EXPECT_TRUE(ops[2].stroke);
       // A tick is one Move and one Line, so 120 verbs stand for sixty ticks in a single op.
       EXPECT_EQ(ops[2].path->verbs.size(), 120u) << "sixty separate ticks";
     }},
    {"tint: face the background, rim the line colour", R"({"role": "water"})", 0, 1,
     [](const Ops& ops, const sl::World& w) {
       // Under tint the given role colours neither part; without tint, in the next row, it colours
       // both.
       EXPECT_TRUE(sameColor(ops[0].color, w.kit.lineColor));
       EXPECT_TRUE(sameColor(ops[1].color, w.kit.backgroundTop));
     }},
    {"a role colours face and rim", R"({"role": "water"})", 0, 0,
     [](const Ops& ops, const sl::World& w) {
       EXPECT_TRUE(sameColor(ops[0].color, roleOf(w, "water", "body")));
       EXPECT_TRUE(sameColor(ops[1].color, roleOf(w, "water", "light")));
     }},
    {"stopwatch with sweep 0: no hand, no sector, no numerals", R"({"kind": "stopwatch", "sweep": 0, "_t": 3})", 0,
     0,
     [](const Ops& ops, const sl::World&) {
       // The age of 3 seconds must not bring a hand back when sweep is 0. This differs from a
       // missing sweep, which is tested after the table.
       EXPECT_EQ(ops.size(), 5u) << "rim, face, crown, ticks, cap";
       EXPECT_TRUE(letters(ops).empty());
     }},
    {"calendar page 2.5: page 2's text and a flat flipping page", R"({"kind": "calendar", "page": 2.5})", 0, 0,
     [](const Ops& ops, const sl::World&) {
       const auto t = letters(ops);
       ASSERT_EQ(t.size(), 1u);
       // The two limits are 243.2 and 91.2, and the smaller one sets the size.
       EXPECT_TRUE(shows(t[0], "2", std::min(0.8 * 304 / 1.0, 0.3 * 304)));
       ASSERT_EQ(ops.size(), 8u) << "shadow, page, outline, header, text twice, flip, its outline";
       // Half way through the turn the page is seen edge on, and its height stays at 1 instead of
       // falling to 0.
       EXPECT_NEAR(ops[6].path->bounds().maxY - ops[6].path->bounds().minY, 1, 1e-9);
     }},
    {"calendar page 2.7: page 3 and the flip above the header", R"({"kind": "calendar", "page": 2.7})", 0, 0,
     [](const Ops& ops, const sl::World&) {
       ASSERT_EQ(ops.size(), 8u);
       // Past the half the text has changed to the next page, while at exactly 2.5 it was still
       // the old one.
       EXPECT_TRUE(shows(letters(ops)[0], "3", 0.3 * 304));
       // The flipping page hangs on the header's lower edge, 56 + 66.88 = 122.88. In the second
       // half of the turn it stands above that line, so its bottom is the fixed side.
       EXPECT_NEAR(ops[6].path->bounds().maxY, 0.14 * 400 + 0.22 * 304, 1e-6);
       EXPECT_LT(ops[6].path->bounds().minY, 0.14 * 400 + 0.22 * 304 - 1);
     }},
    {"calendar page 2: no flipping page", R"({"kind": "calendar", "page": 2, "label": "Day"})", 0, 0,
     [](const Ops& ops, const sl::World&) {
       // The same total as with a flip, but here six ops belong to the page and the other two to
       // the label.
       EXPECT_EQ(ops.size(), 8u) << "shadow, page, outline, header, text twice, label twice";
       // The page text comes first among the letters, so the label is the second entry.
       EXPECT_TRUE(shows(letters(ops)[1], "Day", 40));
     }},
  });

  // A stopwatch without a "sweep" laps every 10 seconds, with its sector.
  sl::Json watch = dials("clock", R"({"kind": "stopwatch", "_t": 2.5})");
  // dials has filled in a default sweep, and the fallback lap is reached only when the key is
  // absent, so it is taken out again.
  watch.erase("sweep");
  Drawn d;
  const Ops& ops = d.draw("clock", watch);
  const auto second = hands(ops, 0.025 * R);
  ASSERT_EQ(second.size(), 1u);
  // 2.5 of 10 seconds is a quarter turn, which puts the hand at three.
  expectNear(lastPoint(second[0]), 200 + 0.84 * R, 200);
  bool sector = false;
  // The sector is found by being a fill at opacity 0.18, so this check doesn't depend on its place
  // in the list.
  for (const sl::DrawOp& op : ops) sector = sector || (!op.stroke && std::fabs(op.opacity - 0.18) < 1e-9);
  EXPECT_TRUE(sector);
  EXPECT_TRUE(hands(ops, 0.07 * R).empty()) << "no hour hand on a stopwatch";

  // Page words: entries while they last, then the number.
  const sl::Json pages = parse(R"({"pages": ["Mon", "Tue"]})");
  // Pages count from 1, so 2 picks the second entry, and 2.9 is cut down to 2. Past the end, at 0
  // and below it the number itself is the text. The last two checks get the same fallback when
  // pages is no list or its entry is no string.
  EXPECT_EQ(sl::pageLabel(pages, 2), "Tue");
  EXPECT_EQ(sl::pageLabel(pages, 2.9), "Tue");
  EXPECT_EQ(sl::pageLabel(pages, 3), "3");
  EXPECT_EQ(sl::pageLabel(pages, 0), "0");
  EXPECT_EQ(sl::pageLabel(pages, -1), "-1");
  EXPECT_EQ(sl::pageLabel(parse(R"({"pages": "Mon"})"), 1), "1");
  EXPECT_EQ(sl::pageLabel(parse(R"({"pages": [4]})"), 1), "1");
}

TEST(ComponentLoop, Cases) {
  // Default box 1000 x 640: radii 360 and 217.6, about 1843 units round: 20 marks.
  const double rx = 360, ry = 217.6;
  run("loop", {
    {"default: two track strokes, 20 marks, four stations", "{}", 0, 0,
     [=](const Ops& ops, const sl::World& w) {
       // This layout is what the later indices rest on: track strokes at 0 and 1, marks at 2 to
       // 21, then three ops a station starting at 22, the pill first.
       ASSERT_EQ(ops.size(), 2u + 20u + 4u * 3u);
       EXPECT_EQ(ops[0].width, 28);
       EXPECT_EQ(ops[1].width, 17);
       EXPECT_TRUE(sameColor(ops[0].color, roleOf(w, "metal", "shade")));
       const sl::V2 top = centreOf(ops[2]);
       EXPECT_NEAR(top.x, 500, 1e-6);
       EXPECT_NEAR(top.y, 320 - ry, 1e-6);
       // Stations start at the top and go clockwise: right, bottom, left. The pills are three ops
       // apart.
       const sl::V2 pills[] = {centreOf(ops[22]), centreOf(ops[25]), centreOf(ops[28]), centreOf(ops[31])};
       expectNear(pills[0], 500, 320 - ry);
       expectNear(pills[1], 500 + rx, 320);
       expectNear(pills[2], 500, 320 + ry);
       expectNear(pills[3], 500 - rx, 320);
     }},
    {"three stations: top and 120 degrees either side", R"({"stations": [{"text": "A"}, {"text": "B"}, {}]})", 0, 0,
     [=](const Ops& ops, const sl::World&) {
       // Three pills, plus two text ops each for A and B, make seven ops after the marks.
       ASSERT_EQ(ops.size(), 2u + 20u + 3u + 4u) << "the third has no text";
       // One third of a turn from the top is 120 - 90 = 30 degrees, so the second station sits
       // near (811.8, 428.8). Its pill is at 22 + 3.
       const double a = 2 * kPi / 3 - kPi / 2;
       expectNear(centreOf(ops[25]), 500 + rx * std::cos(a), 320 + ry * std::sin(a));
     }},
    {"running false draws no marks", R"({"running": false})", 0, 0,
     [](const Ops& ops, const sl::World&) { EXPECT_EQ(ops.size(), 2u + 12u); }},
    {"lit 2.7 lights station 2", R"({"lit": 2.7})", 0, 0,
     [](const Ops& ops, const sl::World& w) {
       // 2.7 is cut down to 2, not rounded up to 3. Station 2 has its pill at 22 + 2 * 3 = 28, and
       // 25 belongs to station 1.
       EXPECT_TRUE(sameColor(ops[28].color, w.kit.accent));
       EXPECT_FALSE(sameColor(ops[25].color, w.kit.accent));
     }},
    {"lit -1 lights none", R"({"lit": -1})", 0, 0,
     [](const Ops& ops, const sl::World& w) {
       // Steps of three visit the pills and pass over the text ops between them.
       for (std::size_t k = 22; k < ops.size(); k += 3) EXPECT_FALSE(sameColor(ops[k].color, w.kit.accent));
     }},
    {"tint: a hollow band and outlined pills, the lit one thicker", R"({"lit": 1})", 0, 1,
     [](const Ops& ops, const sl::World& w) {
       // The narrower background stroke covers the middle of the wider line stroke and leaves (26
       // - 21) / 2 = 2.5 of line colour showing on either side.
       EXPECT_EQ(ops[0].width, 26);
       EXPECT_TRUE(sameColor(ops[0].color, w.kit.lineColor));
       EXPECT_EQ(ops[1].width, 21);
       EXPECT_TRUE(sameColor(ops[1].color, w.kit.backgroundTop));
       EXPECT_TRUE(sameColor(ops[2].color, w.kit.lineColor)) << "marks";
       // Under tint a station takes four ops, as the pill gains an outline. The outlines are
       // therefore at 22 + 1 and 22 + 4 + 1, and the second of them belongs to the lit station.
       ASSERT_EQ(ops.size(), 2u + 20u + 4u * 4u);
       EXPECT_EQ(ops[23].width, 3);
       EXPECT_EQ(ops[27].width, 6);
     }},
  });

  // Sparks and bubbles are the dots' circles; arrows are not.
  auto markPath = [](const char* marks) {
    Drawn d;
    sl::Json p = dials("loop");
    p.set("marks", sl::Json(marks));
    // Index 2 is the first mark. The points are returned as a copy, which they must be since d
    // ends with this call.
    return d.draw("loop", p)[2].path->points;
  };
  EXPECT_TRUE(samePoints(markPath("sparks"), markPath("dots")));
  EXPECT_TRUE(samePoints(markPath("bubbles"), markPath("dots")));
  EXPECT_FALSE(samePoints(markPath("arrows"), markPath("dots")));

  // After P / 160 / N seconds a mark stands where the next one stood; reversed
  // it stands where the one before stood, turned round.
  const double P = kPi * (3 * (rx + ry) - std::sqrt((3 * rx + ry) * (rx + 3 * ry)));
  // P is Ramanujan's approximation to the length round an ellipse, about 1842. At 160 units a
  // second a mark needs about 0.576 seconds to cover one of the 20 gaps.
  const double step = P / 160 / 20;
  for (bool reverse : {false, true}) {
    SCOPED_TRACE(reverse);
    sl::Json p = dials("loop");
    p.set("reverse", sl::Json(reverse));
    // Two objects, because now and later are references into their lists and must both stay
    // readable.
    Drawn a, b;
    const Ops& now = a.draw("loop", p, 1.0);
    const Ops& later = b.draw("loop", p, 1.0 + step);
    // Mark 5 lies well away from both ends of the range, so neither neighbour needs wrapping round
    // from 19 to 0.
    const std::size_t from = 2 + 5, to = reverse ? 2 + 4 : 2 + 6;
    EXPECT_NEAR(later[from].xf.e, now[to].xf.e, 1e-6);
    EXPECT_NEAR(later[from].xf.f, now[to].xf.f, 1e-6);
  }
  Drawn fwd, back;
  sl::Json p = dials("loop");
  const sl::Affine ahead = fwd.draw("loop", p)[2].xf;
  p.set("reverse", sl::Json(true));
  const sl::Affine behind = back.draw("loop", p)[2].xf;
  // For a transform that rotates, atan2(b, a) gives back its angle, which is the way the mark
  // points.
  const double heading = std::atan2(ahead.b, ahead.a), turned = std::atan2(behind.b, behind.a);
  // The remainder brings the difference into the range from -pi to pi, where half a turn may come
  // out with either sign; fabs makes the two equal.
  EXPECT_NEAR(std::fabs(std::remainder(turned - heading, 2 * kPi)), kPi, 1e-9);
  EXPECT_NEAR(heading, 0, 1e-9) << "at the top a clockwise mark heads along +x";
}

TEST(ComponentMotionArrow, Cases) {
  // A straight line of 100 units along x lets the drawn share be read straight off the last
  // point's x.
  const char* line = R"("points": [[0, 0], [100, 0]])";
  auto with = [line](const std::string& rest) { return std::string("{") + line + ", " + rest + "}"; };
  // The rows hold c_str() pointers into these strings, so they must neither go away nor change
  // until run has finished. The whole list is filled before the table is built, and its order must
  // match the keep indices used there.
  static std::vector<std::string> keep;
  keep = {with(R"("_t": 0.4, "seconds": 0.8, "style": "painted", "head": false)"),
          with(R"("draw": 0.5, "style": "painted", "head": false)"),
          R"({"points": [[0, 0], [100, 0], [100, 100]], "closed": true, "style": "painted"})",
          with(R"("style": "painted", "width": 7)"),
          with(R"("_t": 0.15, "seconds": 1, "style": "painted", "width": 7)"),
          with(R"("style": "dotted", "head": false, "width": 5)"),
          with(R"("style": "dotted", "head": false, "width": 5, "loop": 10)"),
          with(R"("style": "wavy", "head": false, "width": 5, "loop": 10)"),
          R"({"points": [5, [1], [0, 0], "x", [100, 0]], "style": "painted", "head": false})",
          R"({"points": [[0, 0], [0, 0]]})",
          R"({"points": [[0, 0]]})"};
  run("motion-arrow", {
    {"half drawn at _t 0.4 of 0.8 s", keep[0].c_str(), 0, 0,
     [](const Ops& ops, const sl::World& w) {
       ASSERT_EQ(ops.size(), 1u);
       // 0.4 / 0.8 is half of the line, so the end lies at 50.
       expectNear(lastPoint(&ops[0]), 50, 0);
       // No width is given, so the default of 7 is at work, and the painted style draws it 1.6
       // times as wide.
       EXPECT_EQ(ops[0].width, 1.6 * 7);
       EXPECT_TRUE(sameColor(ops[0].color, w.kit.lineColor));
     }},
    {"draw 0.5 caps it after its seconds", keep[1].c_str(), 0, 0,
     [](const Ops& ops, const sl::World&) { expectNear(lastPoint(&ops[0]), 50, 0); }},
    {"closed: back to the start, no head", keep[2].c_str(), 0, 0,
     [](const Ops& ops, const sl::World&) {
       // The head dial is left at its default here, so it is the closed curve that leaves the head
       // out.
       ASSERT_EQ(ops.size(), 1u);
       expectNear(lastPoint(&ops[0]), 0, 0);
     }},
    {"a head: the body stops 2.2 w short", keep[3].c_str(), 0, 0,
     [](const Ops& ops, const sl::World&) {
       ASSERT_EQ(ops.size(), 2u);
       // With w at 7 the body ends at 84.6 and the head runs from 76.2 to its tip at 100. The two
       // overlap by 8.4, so no gap shows between them.
       expectNear(lastPoint(&ops[0]), 100 - 2.2 * 7, 0);
       EXPECT_FALSE(ops[1].stroke);
       expectNear(firstPoint(&ops[1]), 100, 0);
       EXPECT_NEAR(ops[1].path->bounds().minX, 100 - 3.4 * 7, 1e-9);
     }},
    {"no head until more than 3 w is drawn", keep[4].c_str(), 0, 0,
     [](const Ops& ops, const sl::World&) { EXPECT_EQ(ops.size(), 1u) << "15 units drawn, 21 needed"; }},
    {"dotted: from the start, every 2.6 w", keep[5].c_str(), 0, 0,
     [](const Ops& ops, const sl::World&) {
       ASSERT_EQ(ops.size(), 1u);
       const auto& v = ops[0].path->verbs;
       // All dots share one path and start with a Move each. The spacing is 2.6 * 5 = 13, and the
       // ninth dot at 104 would lie beyond the line.
       EXPECT_EQ(std::count(v.begin(), v.end(), sl::PathVerb::Move), 8) << "0, 13, .. 91";
       // The first dot is centred on the start, so its radius of 3.1 reaches to the left of 0.
       EXPECT_NEAR(ops[0].path->bounds().minX, -0.62 * 5, 1e-9);
     }},
    {"dotted, marching 10 units a second", keep[6].c_str(), 1, 0,
     [](const Ops& ops, const sl::World&) { EXPECT_NEAR(ops[0].path->bounds().minX, 10 - 0.62 * 5, 1e-9); }},
    {"an unknown style is one dashed op, marching", keep[7].c_str(), 1, 0,
     [](const Ops& ops, const sl::World&) {
       ASSERT_EQ(ops.size(), 1u);
       EXPECT_EQ(ops[0].width, 5);
       // On and off add up to 27, the length the phase wraps by. One second at loop 10 gives -10,
       // and adding 27 turns it into 17, so the phase isn't negative.
       EXPECT_NEAR(ops[0].dashOn, 16, 1e-9);
       EXPECT_NEAR(ops[0].dashOff, 11, 1e-9);
       EXPECT_NEAR(ops[0].dashPhase, 17, 1e-9) << "fmod(-10, 27) + 27";
       EXPECT_EQ(ops[0].tag, 3);
     }},
    {"odd points are skipped", keep[8].c_str(), 0, 0,
     [](const Ops& ops, const sl::World&) {
       // Just two of the five entries are pairs of numbers. The others drop out one by one and
       // don't spoil the whole curve.
       ASSERT_EQ(ops.size(), 1u);
       expectNear(firstPoint(&ops[0]), 0, 0);
       expectNear(lastPoint(&ops[0]), 100, 0);
     }},
    {"a zero-length curve draws nothing", keep[9].c_str(), 0, 0,
     [](const Ops& ops, const sl::World&) { EXPECT_TRUE(ops.empty()); }},
    {"one point draws nothing", keep[10].c_str(), 0, 0,
     [](const Ops& ops, const sl::World&) { EXPECT_TRUE(ops.empty()); }},
  });

  const std::vector<sl::V2> two = {{0, 0}, {100, 0}};
  const std::vector<sl::V2> s = sl::splinePoints(two, false, 16);
  // One segment cut into 16 steps has 17 points, so index 8 is the middle. A single point comes
  // back alone, as there is no segment to cut.
  ASSERT_EQ(s.size(), 17u);
  EXPECT_NEAR(s[8].x, 50, 1e-9);
  EXPECT_EQ(sl::splinePoints({{1, 2}}, false, 16).size(), 1u);
  const std::vector<sl::V2> ring = sl::splinePoints({{0, 0}, {100, 0}, {100, 100}}, true, 16);
  // Closing three points makes three segments, and 3 * 16 + 1 = 49 includes the start repeated at
  // the end.
  EXPECT_EQ(ring.size(), 49u);
  // Running lengths, one for each point: 10 along the first side, then 20 more along the second.
  std::vector<double> lengths = {0, 10, 30};
  const sl::PointOnCurve q = sl::curvePointAtLength({{0, 0}, {10, 0}, {10, 20}}, lengths, 20);
  // Length 20 is 10 into the second side of 20, so half way down it. The heading is a quarter turn
  // because y grows downwards.
  expectNear(q.at, 10, 10);
  EXPECT_NEAR(q.heading, kPi / 2, 1e-12);
  // A length past the end stops at the last point.
  expectNear(sl::curvePointAtLength({{0, 0}, {10, 0}, {10, 20}}, lengths, 99).at, 10, 20);

  // Points far apart: the dots stop at a bound and the op still comes.
  Drawn huge;
  // At a spacing of 2.6 this line would ask for some 380 billion dots, so without the bound the
  // draw would not finish in useful time.
  huge.draw("motion-arrow", dials("motion-arrow", R"({"points": [[0, 0], [1e12, 0]], "style": "dotted", "width": 1})"));
  // One op for the dots and one for the head, which is on by default.
  EXPECT_EQ(huge.list.ops.size(), 2u);
}

TEST(ComponentMythTruthPopWord, MythTruthCases) {
  // Box 1300 x 460: card 611 wide, text 50.6.
  const double cw = 0.47 * 1300, s = 0.11 * 460;
  // The expected numbers describe two stretches of flip: the strike-out is half done at 0.375 and
  // complete at 0.5, and from there to 1 the truth card grows while the myth fades.
  run("myth-truth", {
    {"flip 0: the myth alone at full opacity", R"({"flip": 0, "myth": "Bats are blind"})", 0, 0,
     [=](const Ops& ops, const sl::World& w) {
       // A card and two texts of two ops each. The strike-out then takes index 5, and the truth
       // card starts at 6.
       ASSERT_EQ(ops.size(), 5u);
       for (const sl::DrawOp& op : ops) EXPECT_EQ(op.opacity, 1);
       EXPECT_TRUE(sameColor(ops[0].color, w.kit.deduv));
       const auto t = letters(ops);
       // The heading is smaller than the statement under it: 0.75 * 50.6 is 37.95.
       EXPECT_TRUE(shows(t[0], "MYTH", 0.75 * s));
       EXPECT_TRUE(sameColor(t[0]->color, roleOf(w, "hot", "body")));
       EXPECT_TRUE(shows(t[1], "Bats are blind", s));
     }},
    {"flip 0.375: the strike-out half way", R"({"flip": 0.375})", 0, 0,
     [=](const Ops& ops, const sl::World&) {
       const auto strike = shapes(ops, true);
       ASSERT_EQ(strike.size(), 1u);
       // The stroke runs from (0.12, 0.3) to (0.88, 0.75) as shares of card width and box height.
       // Half way along is (305.5, 241.5).
       expectNear(lastPoint(strike[0]), 0.12 * cw + 0.38 * cw, 0.3 * 460 + 0.225 * 460);
       EXPECT_NEAR(strike[0]->width, 0.22 * s, 1e-9);
     }},
    {"flip 0.5: struck through, no truth yet", R"({"flip": 0.5})", 0, 0,
     [=](const Ops& ops, const sl::World&) {
       EXPECT_EQ(ops.size(), 6u);
       expectNear(lastPoint(shapes(ops, true)[0]), 0.88 * cw, 0.75 * 460);
     }},
    {"flip 0.6: the truth card at easeOutBack(0.2, 1.5)", R"({"flip": 0.6, "truth": "They see"})", 0, 0,
     [=](const Ops& ops, const sl::World& w) {
       ASSERT_EQ(ops.size(), 11u);
       // 0.6 is a fifth of the way from 0.5 to 1, hence the 0.2.
       const double g = sl::easeOutBack(0.2, 1.5);
       EXPECT_NEAR(ops[6].xf.a, g, 1e-12);
       // This shift holds the card's centre, 1300 - 305.5 = 994.5, in place while the scale is g,
       // so the card grows about its middle and not from the box's corner.
       EXPECT_NEAR(ops[6].xf.e, (1300 - cw / 2) * (1 - g), 1e-9);
       EXPECT_TRUE(sameColor(ops[6].color, roleOf(w, "plant", "body")));
       // The myth fades together with the truth's progress: 0.91 here, down to 0.55 at flip 1.
       EXPECT_NEAR(ops[0].opacity, 1 - 0.45 * 0.2, 1e-12);
     }},
    {"flip 1: full truth, the myth at 0.55", R"({"flip": 1})", 0, 0,
     [](const Ops& ops, const sl::World&) {
       EXPECT_NEAR(ops[6].xf.a, 1, 1e-12);
       EXPECT_NEAR(ops[0].opacity, 0.55, 1e-12);
     }},
    {"tint: outlined cards", R"({"flip": 1})", 0, 1,
     [](const Ops& ops, const sl::World& w) {
       EXPECT_TRUE(ops[0].stroke);
       // Under tint the cards are strokes, and the truth's heavier outline sets it apart now that
       // no fill does.
       EXPECT_EQ(ops[0].width, 3);
       EXPECT_TRUE(ops[6].stroke);
       EXPECT_EQ(ops[6].width, 5);
       EXPECT_TRUE(sameColor(letters(ops)[0]->color, w.kit.ink));
     }},
  });
}

TEST(ComponentMythTruthPopWord, PopWordCases) {
  run("pop-word", {
    {"_t 0: scale 0", R"({"_t": 0})", 0, 0,
     [](const Ops& ops, const sl::World& w) {
       // At scale 0 the ops are still put in the list, unlike the burst's sparkles of size 0. The
       // star takes index 0 and 1, the text 2 to 5.
       ASSERT_EQ(ops.size(), 6u) << "star fill and outline, shadow and word (two ops each)";
       EXPECT_NEAR(ops[0].xf.a, 0, 1e-12);
       EXPECT_NEAR(ops[0].xf.d, 0, 1e-12);
       EXPECT_TRUE(sameColor(ops[0].color, w.kit.accent));
     }},
    {"_t 0.12: the punch complete, wobbling", R"({"_t": 0.12, "turn": 0})", 0, 0,
     [](const Ops& ops, const sl::World&) {
       // A turn of 0 takes the rotation out, so xf.a is the plain scale. The wobble gives about
       // 0.966 here, a little under full size.
       EXPECT_NEAR(ops[0].xf.a, 1 + 0.1 * std::exp(-9 * 0.12) * std::sin(40 * 0.12), 1e-12);
     }},
    {"_t 1.1 with hold 0.9: fading", R"({"_t": 1.1, "hold": 0.9})", 0, 0,
     [](const Ops& ops, const sl::World&) {
       ASSERT_EQ(ops.size(), 6u);
       // 1.1 is 0.2 past the hold of 0.9, and the fade lasts 0.35, which leaves 0.429. The star
       // starts from 0.95, the word from 1. In the next row 0.4 has passed, more than the fade,
       // and nothing is drawn.
       EXPECT_NEAR(ops[0].opacity, 0.95 * (1 - 0.2 / 0.35), 1e-9);
       EXPECT_NEAR(ops[5].opacity, 1 - 0.2 / 0.35, 1e-9);
     }},
    {"_t 1.3: gone", R"({"_t": 1.3, "hold": 0.9})", 0, 0,
     [](const Ops& ops, const sl::World&) { EXPECT_TRUE(ops.empty()); }},
    {"without _t: nothing", "{}", 0, 0, [](const Ops& ops, const sl::World&) { EXPECT_TRUE(ops.empty()); }},
    {"a one-letter word sized as three", R"({"_t": 0.5, "text": "A", "w": 200, "h": 400, "burst": false})", 0, 0,
     [](const Ops& ops, const sl::World& w) {
       ASSERT_EQ(ops.size(), 4u) << "burst false: shadow and word only";
       const auto t = letters(ops);
       // The height limit would allow 0.42 * 400 = 168, so it is the width of 200 that holds the
       // letter to 100. In the next row the height limit is the smaller one.
       EXPECT_TRUE(shows(t[0], "A", 100));
       // The shadow is painted first and the word over it, so their fills are the first and second
       // letters.
       EXPECT_TRUE(sameColor(t[0]->color, w.kit.lineColor));
       EXPECT_TRUE(sameColor(t[1]->color, w.kit.deduv));
     }},
    {"never taller than 0.42 H", R"({"_t": 0.5, "text": "A"})", 0, 0,
     [](const Ops& ops, const sl::World&) { EXPECT_TRUE(shows(letters(ops)[0], "A", 0.42 * 240)); }},
    {"tint: the star in the background colour", R"({"_t": 0.5, "role": "water"})", 0, 1,
     [](const Ops& ops, const sl::World& w) { EXPECT_TRUE(sameColor(ops[0].color, w.kit.backgroundTop)); }},
    {"a role colours the star", R"({"_t": 0.5, "role": "water"})", 0, 0,
     [](const Ops& ops, const sl::World& w) { EXPECT_TRUE(sameColor(ops[0].color, roleOf(w, "water", "body"))); }},
  });
}

// The same dials and time draw the same ops, op for op.
TEST(ComponentsTwo, SameDialsSameOps) {
  // At least one row for each of the six painters. The texts are literals and live for the whole
  // program, so they need no keeper.
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"burst", R"({"kind": "sparkles", "_t": 0.3})"},   {"burst", R"({"kind": "splash", "_t": 0.3})"},
      {"burst", R"({"kind": "hearts", "_t": 0.6})"},     {"clock", R"({"kind": "stopwatch", "sweep": 10, "_t": 4})"},
      {"clock", R"({"kind": "calendar", "page": 3.4})"}, {"loop", R"({"marks": "drops", "lit": 1})"},
      {"motion-arrow", R"({"style": "dotted", "loop": 20})"}, {"myth-truth", R"({"flip": 0.7})"},
      {"pop-word", R"({"_t": 0.3})"}};
  for (const auto& [name, given] : cases) {
    SCOPED_TRACE(std::string(name) + " " + given);
    // Separate worlds and lists, so equal ops can't come from both names referring to the same
    // vector.
    Drawn a, b;
    const Ops& x = a.draw(name, dials(name, given), 2.25);
    const Ops& y = b.draw(name, dials(name, given), 2.25);
    // Two empty lists would agree without proving anything, so a row that draws nothing fails
    // here.
    ASSERT_FALSE(x.empty());
    // Must stop the test on a mismatch, because the loop below uses one index for both lists.
    ASSERT_EQ(x.size(), y.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
      // Points, opacity and the transform values are compared exactly, as a repeated calculation
      // has to give the same bits; colours go through the tolerant helper.
      EXPECT_TRUE(samePoints(x[i].path->points, y[i].path->points));
      EXPECT_EQ(x[i].opacity, y[i].opacity);
      EXPECT_TRUE(sameColor(x[i].color, y[i].color));
      EXPECT_EQ(x[i].xf.a, y[i].xf.a);
      EXPECT_EQ(x[i].xf.e, y[i].xf.e);
    }
  }
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
