// The component catalogue, the box of a component layer, the dial getters,
// the drawing primitives, and the chart, counter, diagram, gauge and heap
// painters through the dispatcher: one table of cases each.
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "film/document/components.h"
#include "film/document/world.h"
#include "film/frames/appear_effect.h"
#include "film/frames/component_canvas.h"
#include "film/frames/draw_list.h"
#include "film/frames/role_color.h"
#include "film/vector/text_path.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

// A parse error is recorded as a failure but doesn't stop the test: EXPECT can be used in a
// function that returns a value, ASSERT can't. The caller then goes on with whatever the parser
// left in j.
sl::Json parse(const std::string& text) {
  sl::Json j;
  std::string error;
  EXPECT_TRUE(sl::parseJson(text, j, error)) << error;
  return j;
}

// A component's dials as the film reader leaves them: the given ones, then
// every documented default.
sl::Json dials(const std::string& name, const std::string& given = "{}") {
  // Given dials go in first and a default is added only where the name is absent, so a given dial
  // wins even when its type is wrong: "labels": 5 stays a number and reaches the painter that way.
  sl::Json p = parse(given);
  // An unknown component adds no defaults, so the result is just the given dials.
  if (const sl::ComponentInfo* info = sl::findComponent(name))
    for (const sl::ComponentParam& d : info->params)
      if (!p.find(d.name)) p.set(d.name, d.defaultValue);
  return p;
}

// The fills of both roles differ from the accent, which lets a chart case tell a highlighted bar
// from a plain one by colour alone. Fill mode 0 is the default; the tint cases pass 1.
sl::World paletteFilm(int fillMode = 0) {
  sl::World w;
  w.kit.roles["neutral"] = {{0.5f, 0.5f, 0.5f, 1}, {0.3f, 0.3f, 0.3f, 1}, {0.7f, 0.7f, 0.7f, 1}};
  w.kit.roles["water"] = {{0.2f, 0.4f, 0.8f, 1}, {0.1f, 0.2f, 0.6f, 1}, {0.6f, 0.7f, 0.9f, 1}};
  w.kit.ink = {0.05f, 0.05f, 0.1f, 1};
  w.kit.accent = {0.9f, 0.3f, 0.1f, 1};
  w.kit.deduv = {0.98f, 0.95f, 0.9f, 1};
  w.kit.lineColor = {0, 0, 0, 1};
  w.kit.fillMode = fillMode;
  return w;
}

// One component drawn into a fresh list with an identity transform.
struct Drawn {
  // The colour lookup made by canvas() holds a reference to this film, so a canvas must not
  // outlive its Drawn.
  sl::World film;
  sl::DrawList list;
  explicit Drawn(int fillMode = 0) : film(paletteFilm(fillMode)) {}
  // The 3 is the tag the appended ops carry. The canvas works on this object's own film and list,
  // so a test can change the kit or clear the ops after making it, and the next call sees the
  // change.
  sl::ComponentCanvas canvas(double opacity = 1) {
    const sl::World& f = film;
    return {film, list, 3, opacity, sl::Affine(),
            [&f](const std::string& role, const std::string& part) {
              // An empty role falls back to neutral, which paletteFilm defines.
              return sl::resolveRoleColor(f, role.empty() ? "neutral" : role, part, false);
            }};
  }
  // The ops are appended, not replaced, so a second draw on the same Drawn adds to the first. The
  // result refers to this object's list and is valid only while the Drawn lives, which is why the
  // tests keep it in a named variable.
  const std::vector<sl::DrawOp>& draw(const std::string& name, const sl::Json& params, double t = 0) {
    sl::drawComponent(name, params, t, canvas());
    return list.ops;
  }
};

// Alpha is left out of the comparison.
bool sameColor(sl::RGBA a, sl::RGBA b) {
  return std::fabs(a.r - b.r) < 1e-6 && std::fabs(a.g - b.g) < 1e-6 && std::fabs(a.b - b.b) < 1e-6;
}

// Lettering ops are pairs (fill, then its thickening stroke) in the default
// kind; these are the fills.
std::vector<const sl::DrawOp*> letters(const std::vector<sl::DrawOp>& ops) {
  // The pointers lead into the caller's vector, so they go stale once it grows or is cleared.
  // Drawing order is kept, and the cases index the result by it. Hand-kind text is a single stroke
  // and would not be found here.
  std::vector<const sl::DrawOp*> out;
  for (const sl::DrawOp& op : ops)
    if (op.glyph && !op.stroke) out.push_back(&op);
  return out;
}
// Splits the ops that are not lettering into fills and strokes, in drawing order. In a chart the
// first stroke is therefore the baseline, and bar outlines come after it.
std::vector<const sl::DrawOp*> shapes(const std::vector<sl::DrawOp>& ops, bool stroke) {
  std::vector<const sl::DrawOp*> out;
  for (const sl::DrawOp& op : ops)
    if (!op.glyph && op.stroke == stroke) out.push_back(&op);
  return out;
}

// The op shows exactly this text at this size (default lettering kind).
bool shows(const sl::DrawOp* op, const std::string& text, double size) {
  if (!op || !op->path) return false;
  // An op holds outlines and no text, so the expected text is laid out again at the wanted size
  // and compared point by point. A wrong size fails just as a wrong letter does.
  const sl::TextShape want = sl::buildTextPath(text, 0, size, 0, false, 0.55);
  // The counts must agree before the loop, which indexes both paths with one counter.
  if (want.path->points.size() != op->path->points.size()) return false;
  for (std::size_t i = 0; i < want.path->points.size(); ++i)
    if (std::fabs(want.path->points[i].x - op->path->points[i].x) > 1e-9 ||
        std::fabs(want.path->points[i].y - op->path->points[i].y) > 1e-9)
      return false;
  return true;
}

// Height of a shape's path (a bar, a fill).
double heightOf(const sl::DrawOp* op) {
  // The height is never negative, so a bar that hangs below the baseline measures the same as one
  // that rises. The position has to be checked through the bounds themselves.
  const sl::PathBounds b = op->path->bounds();
  return b.maxY - b.minY;
}

TEST(ComponentCatalog, EntriesParametersAndBoxes) {
  const auto& catalog = sl::componentCatalog();
  const std::vector<std::string> names = {"chart", "crowd",   "counter", "diagram", "loop",
                                          "myth-truth", "gauge", "burst", "stream", "water",
                                          "motion-arrow", "clock", "heap", "fill-dots", "pop-word"};
  // A fatal check, because the loop below indexes names by the catalogue's size. The order of the
  // entries is part of what is tested.
  ASSERT_EQ(catalog.size(), names.size());
  std::map<std::string, int> byType;
  int total = 0;
  for (std::size_t i = 0; i < catalog.size(); ++i) {
    const sl::ComponentInfo& c = catalog[i];
    EXPECT_EQ(c.name, names[i]);
    EXPECT_FALSE(c.description.empty()) << c.name;
    // The size is unsigned, so with fewer than two dials the size() - 2 below would wrap round to
    // a huge index.
    ASSERT_GE(c.params.size(), 2u);
    // Every component ends its dials with w and then h, and their defaults must equal the box in
    // the entry. A new dial therefore has to go before these two.
    const sl::ComponentParam& w = c.params[c.params.size() - 2];
    const sl::ComponentParam& h = c.params.back();
    EXPECT_EQ(w.name, "w") << c.name;
    EXPECT_EQ(h.name, "h") << c.name;
    EXPECT_EQ(w.defaultValue.number, c.boxWidth) << c.name;
    EXPECT_EQ(h.defaultValue.number, c.boxHeight) << c.name;
    // Addresses are compared: the lookup must hand back the catalogue's own entry, not a copy.
    EXPECT_EQ(sl::findComponent(c.name), &c);
    for (const sl::ComponentParam& p : c.params) {
      ++byType[p.type];
      ++total;
      EXPECT_FALSE(p.help.empty()) << c.name << "." << p.name;
      // Choices are present exactly when the type is "choice": both an empty choice list and a
      // list on another type fail.
      EXPECT_EQ(p.choices.empty(), p.type != "choice") << c.name << "." << p.name;
      if (p.type == "number") {
        ASSERT_TRUE(p.defaultValue.isNumber()) << c.name << "." << p.name;
        EXPECT_TRUE(p.defaultValue.number >= p.min && p.defaultValue.number <= p.max) << c.name << "." << p.name;
      } else if (!(c.name == "counter" && p.name == "show")) {
        // Dials that are not numbers carry the plain range 0 to 1. The counter's "show" is exempt
        // because its maximum is 0, as checked further down.
        EXPECT_EQ(p.min, 0) << c.name << "." << p.name;
        EXPECT_EQ(p.max, 1) << c.name << "." << p.name;
      }
    }
  }
  // The five type counts add up to this: 89 + 21 + 11 + 11 + 9 = 141. Adding or removing a dial
  // changes the total and one of the counts.
  EXPECT_EQ(total, 141);
  EXPECT_EQ(byType["number"], 89);
  EXPECT_EQ(byType["text"], 21);
  EXPECT_EQ(byType["list"], 11);
  EXPECT_EQ(byType["choice"], 11);
  EXPECT_EQ(byType["flag"], 9);

  EXPECT_EQ(sl::findComponent("Chart"), nullptr) << "case matters";
  EXPECT_EQ(sl::findComponent("char"), nullptr);
  const sl::ComponentInfo& chart = *sl::findComponent("chart");
  EXPECT_EQ(chart.params.size(), 10u);
  EXPECT_EQ(chart.boxWidth, 900);
  EXPECT_EQ(chart.boxHeight, 560);

  // Finds one dial by component and name. The component must exist, since the lookup's result is
  // used without a null check; an unknown dial name is reported as a failure.
  const auto param = [](const char* c, const char* p) -> const sl::ComponentParam& {
    for (const sl::ComponentParam& d : sl::findComponent(c)->params)
      if (d.name == p) return d;
    // Static, so that there is still something to refer to after the function returns with a
    // failure.
    static const sl::ComponentParam none;
    ADD_FAILURE() << c << "." << p;
    return none;
  };
  EXPECT_EQ(param("diagram", "grow").defaultValue.number, 99);
  EXPECT_EQ(param("diagram", "grow").max, 99);
  EXPECT_EQ(param("counter", "from").min, -1e15);
  EXPECT_EQ(param("counter", "to").max, 1e15);
  EXPECT_EQ(param("counter", "show").max, 0);
  EXPECT_EQ(param("counter", "show").choices, (std::vector<std::string>{"", "land", "count"}));
  EXPECT_EQ(param("chart", "max").max, 1e9);
  EXPECT_EQ(param("water", "speed").min, -3000);
  EXPECT_EQ(param("motion-arrow", "loop").min, -2000);
  EXPECT_EQ(param("chart", "unit").help, "after each value (\"x\", \" kWh\", \"%\")");
  EXPECT_TRUE(sl::jsonEqual(param("loop", "stations").defaultValue,
                            parse(R"([{"text": "Step 1"}, {"text": "Step 2"}, {"text": "Step 3"}, {"text": "Step 4"}])")));
  const sl::Json& people = param("crowd", "people").defaultValue;
  ASSERT_EQ(people.size(), 6u);
  // Places 0 and 4 hold the same text: repeated entries in a default list stay as they are.
  EXPECT_EQ(people.at(0).text, "townsman");
  EXPECT_EQ(people.at(4).text, "townsman");
  const sl::Json& nodes = param("diagram", "nodes").defaultValue;
  ASSERT_EQ(nodes.size(), 2u);
  EXPECT_EQ(nodes.at(1).members[0].first, "id") << "members keep their written order";
  EXPECT_EQ(nodes.at(1).members[2].first, "at");
  EXPECT_TRUE(param("clock", "pages").defaultValue.isArray());
  EXPECT_EQ(param("motion-arrow", "head").defaultValue.kind, sl::JsonKind::Bool);
}

// The table uses parse and not dials, so missing sizes must come from the box lookup itself. The
// unknown "gizmo" gets 600 by 400, and its given sizes are held to 1 .. 20000, while a known
// component uses the ranges of its own dials.
TEST(ComponentCatalog, BoxesAndGetters) {
  struct Case {
    const char* name;
    const char* params;
    double w, h;
  } cases[] = {
      {"gizmo", "{}", 600, 400},
      {"chart", "{}", 900, 560},
      {"chart", R"({"w": 1200})", 1200, 560},
      {"chart", R"({"w": "1200"})", 900, 560},       // a text is no number
      {"gauge", R"({"h": 10})", 180, 100},           // held to the dial's 100 .. 4000
      {"chart", R"({"w": 1e12, "h": -5})", 4000, 150},
      {"water", R"({"w": 1e12})", 20000, 300},
      {"gizmo", R"({"w": 1e12, "h": 0})", 20000, 1},
      {"gizmo", R"({"w": 700})", 700, 400},
  };
  for (const Case& c : cases) {
    // Both start at 0, a size no case expects, so a call that wrote nothing would show up.
    double w = 0, h = 0;
    sl::componentBox(c.name, parse(c.params), w, h);
    EXPECT_EQ(w, c.w) << c.name << " " << c.params;
    EXPECT_EQ(h, c.h) << c.name << " " << c.params;
  }

  // Each fallback below differs from what a loose conversion would give: "0.5" read as a number
  // would be 0.5 and not 1, and true would be 1 and not 7.
  const sl::Json p = parse(R"({"grow": "0.5", "unit": 3, "flag": true, "n": 2, "s": "x"})");
  EXPECT_EQ(sl::numberParam(p, "grow", 1), 1) << "a number in quotes";
  EXPECT_EQ(sl::numberParam(p, "flag", 7), 7) << "a bool";
  EXPECT_EQ(sl::numberParam(p, "n", 7), 2);
  EXPECT_EQ(sl::numberParam(p, "missing", 7), 7);
  EXPECT_EQ(sl::textParam(p, "unit", "d"), "d");
  EXPECT_EQ(sl::textParam(p, "s", "d"), "x");
  EXPECT_EQ(sl::textParam(sl::Json(3.0), "s", "d"), "d") << "not an object";
}

// Both the test in the current locale and the one under German run this, so the expected texts use
// a point for decimals and a comma for thousands whatever LC_NUMERIC says.
void checkNumberTexts() {
  // Decimals are held to 0 .. 4: asking for 9 gives "3.1416" and asking for -3 gives none. The
  // minus goes only when the rounded text is zero, so -0.004 becomes "0.00" but -0.006 stays
  // "-0.01". 2.5 is an exact tie and goes to the even 2.
  const struct {
    double x;
    int decimals;
    const char* want;
  } fixed[] = {{-0.004, 2, "0.00"}, {-0.006, 2, "-0.01"}, {3.14159, 9, "3.1416"}, {2.5, -3, "2"},
               {-0.4, 0, "0"},      {1234.56, 1, "1234.6"}, {-0.0, 0, "0"}};
  for (const auto& c : fixed) EXPECT_EQ(sl::formatFixed(c.x, c.decimals), c.want) << c.x << " " << c.decimals;
  // A chart value or counter of 1e100 prints all of its 101 digits.
  const std::string big = sl::formatFixed(1e100, 0);
  EXPECT_EQ(big.size(), 101u);
  EXPECT_EQ(big.substr(0, 2), "10");
  // One sign, 101 digits, a point and 4 decimals make 107 characters, so nothing is cut off at a
  // fixed buffer length.
  EXPECT_EQ(sl::formatFixed(-1e100, 4).size(), 107u);

  // Commas go only into the digits before the point, so the four decimals of "12.3456" stay
  // together. A leading minus is not counted as a digit: "-1234" gives "-1,234". An empty text and
  // a lone minus come back unchanged.
  const struct {
    const char* in;
    const char* want;
  } grouped[] = {{"100", "100"},          {"-1000.25", "-1,000.25"}, {"1000000", "1,000,000"},
                 {"1234567.5", "1,234,567.5"}, {"-1234", "-1,234"},   {"999", "999"},
                 {"", ""},                {"-", "-"},                {"12.3456", "12.3456"}};
  for (const auto& c : grouped) EXPECT_EQ(sl::groupThousands(c.in), c.want) << c.in;
  // As a chart or counter shows a value.
  EXPECT_EQ(sl::groupThousands(sl::formatFixed(1234.5, 1)), "1,234.5");
  EXPECT_EQ(sl::groupThousands(sl::formatFixed(-9876543.21, 2)), "-9,876,543.21");
}

TEST(ComponentPrimitives, NumbersAsText) {
  checkNumberTexts();

  for (int i = -200; i < 200; ++i) {
    // The arguments run from -74 to 73.63, so negative inputs are covered too.
    const double h = sl::hash01(i * 0.37);
    EXPECT_GE(h, 0);
    EXPECT_LT(h, 1);
    // The formula is repeated here to pin the values, since any change to it would move whatever
    // is placed by this hash. Taking floor and not truncation keeps the fraction in 0 .. 1 for a
    // negative v: -2.3 gives 0.7.
    const double v = std::sin(i * 0.37 * 12.9898 + 78.233) * 43758.5453;
    EXPECT_NEAR(h, v - std::floor(v), 1e-12);
  }
}

// A host may switch LC_NUMERIC to a locale whose decimal point is a comma.
TEST(ComponentPrimitives, NumbersAsTextUnderAGermanLocale) {
  const char* previous = std::setlocale(LC_NUMERIC, nullptr);
  // Copied into a string at once, because a later setlocale call may overwrite the text the
  // pointer leads to.
  const std::string saved = previous ? previous : "C";
  // A failed setlocale leaves the locale as it was, so skipping here needs no restore.
  if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) GTEST_SKIP() << "de_DE.UTF-8 is not installed (scripts/deps.sh)";
  checkNumberTexts();
  // The locale belongs to the whole process, so leaving it German would leak into the tests that
  // run after this one. The checks above are non-fatal, so this line is reached even when they
  // fail.
  std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(ComponentPrimitives, OpsTheyAppend) {
  Drawn d;
  // Scales first and then moves, so the offset stays 100. The other order would double it to 200,
  // and the check of xf.e below would fail.
  const sl::Affine xf = sl::Affine::translation(100, 50) * sl::Affine::scaling(2, 2);
  sl::ComponentCanvas c = d.canvas(0.5);
  c.transform = xf;
  auto path = std::make_shared<sl::Path>();
  path->addRect(0, 0, 10, 10);

  sl::addFillOp(c, path, {1, 0, 0, 1}, 0.5, true);
  ASSERT_EQ(d.list.ops.size(), 1u);
  EXPECT_EQ(d.list.ops[0].opacity, 0.25) << "0.5 of a canvas at 0.5";
  EXPECT_EQ(d.list.ops[0].tag, 3);
  EXPECT_TRUE(d.list.ops[0].evenOdd);
  EXPECT_FALSE(d.list.ops[0].stroke);
  EXPECT_EQ(d.list.ops[0].xf.e, 100);
  // The op shares the caller's path and doesn't copy it, so changing the path afterwards would
  // change the op as well.
  EXPECT_EQ(d.list.ops[0].path, path);

  // A dash needs both lengths above zero; with either one at zero the line counts as solid.
  const struct {
    double on, off;
    bool dashed;
  } dashes[] = {{10, 0, false}, {0, 10, false}, {0, 0, false}, {10, 5, true}};
  for (const auto& k : dashes) {
    // The canvas writes into this same list, so clearing it makes op 0 the one just added.
    d.list.ops.clear();
    sl::addStrokeOp(c, path, {0, 0, 0, 1}, 3, 1, k.on, k.off);
    ASSERT_EQ(d.list.ops.size(), 1u);
    EXPECT_TRUE(d.list.ops[0].stroke);
    EXPECT_EQ(d.list.ops[0].width, 3);
    EXPECT_EQ(d.list.ops[0].dashOn > 0 && d.list.ops[0].dashOff > 0, k.dashed) << k.on << " " << k.off;
  }

  // Text: nothing for an empty text, a fill and a thickening stroke in the
  // default kind, one stroke in the hand kind (unless the plain font is asked).
  const struct {
    const char* text;
    int font;
    bool plain;
    std::size_t ops;
  } texts[] = {{"", 0, false, 0}, {"Hi", 0, false, 2}, {"Hi", 1, false, 1}, {"Hi", 1, true, 2}};
  for (const auto& k : texts) {
    d.list.ops.clear();
    // The canvas was made before this line and still has to follow the change, which is how one
    // canvas serves all four rows.
    d.film.kit.bodyFont = k.font;
    sl::addTextOp(c, k.text, 40, 10, 20, {0, 0, 0, 1}, 0, 1, k.plain);
    ASSERT_EQ(d.list.ops.size(), k.ops) << k.text << " " << k.font;
    if (k.ops == 2) {
      EXPECT_FALSE(d.list.ops[0].stroke);
      EXPECT_TRUE(d.list.ops[1].stroke);
      // The thickening stroke grows with the lettering: size 40 gives a width of 1.4.
      EXPECT_DOUBLE_EQ(d.list.ops[1].width, 40 * 0.035);
      EXPECT_EQ(d.list.ops[0].opacity, 0.5);
    }
    if (k.ops == 1) {
      EXPECT_TRUE(d.list.ops[0].stroke);
    }
    for (const sl::DrawOp& op : d.list.ops) EXPECT_TRUE(op.glyph);
  }
  // Back to the default kind, so that the anchor checks below measure the same outlines as the
  // shape built next.
  d.film.kit.bodyFont = 0;

  // Anchors: the block's left edge, centre or right edge on x, centred on y.
  const sl::TextShape shape = sl::buildTextPath("Hello", 0, 40, 0, false, 0.55);
  for (int align : {-1, 0, 1}) {
    d.list.ops.clear();
    // With the identity transform the op's offset is the block's own left and top edge. The
    // earlier scaling by 2 would be mixed into both numbers.
    c.transform = sl::Affine();
    sl::addTextOp(c, "Hello", 40, 300, 200, {0, 0, 0, 1}, align, 1, false);
    // Aligned left the block starts at 300, centred it starts half its width before that, and
    // aligned right its whole width before, so that it ends at 300.
    const double left = align < 0 ? 300 : align == 0 ? 300 - shape.width / 2 : 300 - shape.width;
    EXPECT_NEAR(d.list.ops[0].xf.e, left, 1e-9) << align;
    EXPECT_NEAR(d.list.ops[0].xf.f, 200 - shape.height / 2, 1e-9) << align;
  }
}

TEST(ComponentDispatch, UnknownNamesDrawNothing) {
  Drawn d;
  EXPECT_TRUE(d.draw("gizmo", parse("{}")).empty());
  // The dials are complete and valid here, so only the capital letter can be the reason that
  // nothing is drawn.
  EXPECT_TRUE(d.draw("Chart", dials("chart")).empty());
}

// Out-of-range dials and huge values: every component finishes, within the
// op limit, with the dials held to their ranges.
TEST(ComponentDispatch, OutOfRangeDialsFinishBounded) {
  for (const sl::ComponentInfo& c : sl::componentCatalog()) {
    // Both signs and two magnitudes: 1e300 would overflow an integer conversion or a product, and
    // 1e9 fits an int but would still make a loop far too long if it were not held.
    for (double extreme : {1e300, -1e300, 1e9, -1e9}) {
      // Lists and texts keep their defaults, so only the number dials, w and h among them, are
      // pushed out of range.
      sl::Json p = dials(c.name);
      for (const sl::ComponentParam& d : c.params)
        if (d.type == "number") p.set(d.name, sl::Json(extreme));
      Drawn d;
      d.draw(c.name, p, 1e6);
      EXPECT_LE(d.list.ops.size(), sl::kComponentOpLimit) << c.name;
    }
  }

  // A chart 1e9 wide is drawn 4000 wide: its baseline ends there.
  Drawn wide;
  const auto& ops = wide.draw("chart", dials("chart", R"({"w": 1e9})"));
  const auto strokes = shapes(ops, true);
  ASSERT_FALSE(strokes.empty());
  // The given 1e9 is held to the chart's largest width here as well, the same 4000 that the box
  // lookup gives, so box and drawing agree.
  EXPECT_EQ(strokes[0]->path->bounds().maxX, 4000);

  // Gauge ticks held to 20 however many are asked for.
  Drawn gauge;
  const auto& g = gauge.draw("gauge", dials("gauge", R"({"ticks": 1e7})"));
  // The ticks are found by their opacity of 0.7. Without this flag the loop would pass silently if
  // no op matched.
  bool found = false;
  for (const sl::DrawOp& op : g)
    if (op.stroke && op.opacity == 0.7) {
      found = true;
      EXPECT_EQ(op.path->verbs.size(), 40u) << "20 ticks, a move and a line each";
    }
  EXPECT_TRUE(found);

  // A chart of 12000 bars would add about 60000 ops; one layer stops at the limit.
  sl::Json values = sl::Json::array(), labels = sl::Json::array();
  // Each bar takes up to five ops: its fill, a pair for the value and a pair for the label.
  for (int i = 0; i < 12000; ++i) {
    values.items.push_back(sl::Json(double(i + 1)));
    labels.items.push_back(sl::Json("x"));
  }
  sl::Json many = dials("chart");
  many.set("values", values);
  many.set("labels", labels);
  Drawn lots;
  lots.list.ops.resize(5);  // earlier layers' ops
  lots.draw("chart", many);
  // The five ops already in the list don't count towards the limit, so an earlier layer can't use
  // up the share of a later one.
  EXPECT_EQ(lots.list.ops.size(), 5 + sl::kComponentOpLimit);
}

TEST(ComponentChart, Cases) {
  // With H = 560, g is min(42, 44) = 42 and the baseline lies at 560 - 100.8 = 459.2. A full bar
  // is then 459.2 - 92.4 = 366.8 high, or 291.2 when a title takes its room.
  const double H = 560, g = std::min(0.075 * H, 44.0), base = H - 2.4 * g;
  const double availNoTitle = base - 2.2 * g, availTitle = base - 4.0 * g;
  struct Case {
    const char* what;
    const char* params;
    int fillMode;
    std::function<void(const std::vector<sl::DrawOp>&)> check;
  };
  // The checks capture g, base and the two heights by reference, so the table has to be run inside
  // this test.
  const std::vector<Case> cases = {
      {"two full bars", R"({"values": [3, 1], "labels": ["A", "B"]})", 0,
       [&](const std::vector<sl::DrawOp>& ops) {
         const auto bars = shapes(ops, false);
         ASSERT_EQ(bars.size(), 2u);
         EXPECT_NEAR(heightOf(bars[0]), availNoTitle, 1e-9);
         // Bars are in proportion to their values: 3 fills the 366.8 and 1 gets a third of it,
         // about 122.3.
         EXPECT_NEAR(heightOf(bars[0]), 3 * heightOf(bars[1]), 1e-9);
         const auto t = letters(ops);
         ASSERT_EQ(t.size(), 4u);
         // The lettering goes bar by bar, the value and then the label, not all values first.
         EXPECT_TRUE(shows(t[0], "3", g));
         EXPECT_TRUE(shows(t[1], "A", 0.85 * g));
         EXPECT_TRUE(shows(t[2], "1", g));
         EXPECT_TRUE(shows(t[3], "B", 0.85 * g));
       }},
      {"grow 0: baseline, title and labels, empty bars", R"({"values": [3, 1], "grow": 0, "title": "T"})", 0,
       [&](const std::vector<sl::DrawOp>& ops) {
         const auto bars = shapes(ops, false);
         // A bar of no height still adds its fill, so the number of fills equals the number of
         // values at any growth.
         ASSERT_EQ(bars.size(), 2u);
         EXPECT_EQ(heightOf(bars[0]), 0);
         const auto t = letters(ops);
         // The labels come from the chart's defaults, which dials() adds because this case gives
         // none.
         ASSERT_EQ(t.size(), 3u) << "title and two labels, no values";
         EXPECT_TRUE(shows(t[0], "T", 1.1 * g));
         EXPECT_EQ(shapes(ops, true).size(), 1u) << "the baseline";
       }},
      {"grow 0.5 of three: shares 0.85, 0.5, 0.15", R"({"values": [1, 1, 1], "labels": [], "grow": 0.5})", 0,
       [&](const std::vector<sl::DrawOp>& ops) {
         const auto bars = shapes(ops, false);
         ASSERT_EQ(bars.size(), 3u);
         EXPECT_NEAR(heightOf(bars[0]), 0.85 * availNoTitle, 1e-9);
         EXPECT_NEAR(heightOf(bars[1]), 0.5 * availNoTitle, 1e-9);
         EXPECT_NEAR(heightOf(bars[2]), 0.15 * availNoTitle, 1e-9);
         const auto t = letters(ops);
         ASSERT_EQ(t.size(), 3u);
         // The last value is still fading in: 0.45 is three times its bar's share of 0.15, while
         // the first bar, at 0.85, has its value at full strength.
         EXPECT_NEAR(t[2]->opacity, 0.45, 1e-9);
         EXPECT_EQ(t[0]->opacity, 1);
       }},
      {"values count up with the bar, grouped, with a unit", R"({"values": [2.5, 1234], "unit": " kWh", "labels": 5})",
       0,
       [&](const std::vector<sl::DrawOp>& ops) {
         const auto t = letters(ops);
         ASSERT_EQ(t.size(), 2u) << "labels given as a number draw none";
         // Each value chooses its own decimals: 2.5 keeps one, and 1234 next to it shows none.
         EXPECT_TRUE(shows(t[0], "2.5 kWh", g));
         EXPECT_TRUE(shows(t[1], "1,234 kWh", g));
       }},
      {"max raises the axis only", R"({"values": [3, 1], "max": 10, "title": "x"})", 0,
       [&](const std::vector<sl::DrawOp>& ops) {
         // The axis runs to 10, so the value 3 takes 0.3 of the 291.2 left under a title, about
         // 87.4.
         EXPECT_NEAR(heightOf(shapes(ops, false)[0]), 0.3 * availTitle, 1e-9);
       }},
      {"max below the biggest value", R"({"values": [3, 1], "max": 2})", 0,
       [&](const std::vector<sl::DrawOp>& ops) {
         // The axis never ends below the biggest value: with max 2 the bar for 3 fills the height
         // and does not stick out at 1.5 times.
         EXPECT_NEAR(heightOf(shapes(ops, false)[0]), availNoTitle, 1e-9);
       }},
      {"highlight 1.9 is bar 1", R"({"values": [3, 1, 2], "highlight": 1.9, "labels": []})", 0,
       [&](const std::vector<sl::DrawOp>& ops) {
         const auto bars = shapes(ops, false);
         const sl::World w = paletteFilm();
         EXPECT_FALSE(sameColor(bars[0]->color, w.kit.accent));
         EXPECT_TRUE(sameColor(bars[1]->color, w.kit.accent));
         // The highlighted bar's value is lettered a quarter larger, at 52.5 where the others have
         // 42.
         EXPECT_TRUE(shows(letters(ops)[1], "1", 1.25 * g));
       }},
      {"tint outlines the bars, the highlight wider", R"({"values": [3, 1], "highlight": 0, "labels": []})", 1,
       [&](const std::vector<sl::DrawOp>& ops) {
         const auto outlines = shapes(ops, true);
         // The baseline comes first and then one outline per bar, so outlines[1] belongs to the
         // highlighted bar 0.
         ASSERT_EQ(outlines.size(), 3u);
         EXPECT_EQ(outlines[1]->width, 5);
         EXPECT_EQ(outlines[2]->width, 2.5);
       }},
      {"all values negative: the top is 1, bars go below", R"({"values": [-1, 0], "labels": []})", 0,
       [&](const std::vector<sl::DrawOp>& ops) {
         // The biggest value is 0, which can't serve as a scale, so the axis top becomes 1. The
         // bar for -1 then reaches a full height downwards, from 459.2 to 826, past the box's
         // lower edge at 560.
         const sl::PathBounds b = shapes(ops, false)[0]->path->bounds();
         EXPECT_NEAR(b.minY, base, 1e-9);
         EXPECT_NEAR(b.maxY, base + availNoTitle, 1e-9);
       }},
      {"a huge value prints whole", R"({"values": [1e100], "labels": []})", 0,
       [&](const std::vector<sl::DrawOp>& ops) {
         const auto t = letters(ops);
         ASSERT_EQ(t.size(), 1u);
         EXPECT_TRUE(shows(t[0], sl::groupThousands(sl::formatFixed(1e100, 0)), g));
       }},
      {"no values: nothing at all", R"({"values": [], "title": "T"})", 0,
       [&](const std::vector<sl::DrawOp>& ops) { EXPECT_TRUE(ops.empty()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Drawn d(c.fillMode);
    c.check(d.draw("chart", dials("chart", c.params)));
  }
}

TEST(ComponentCounter, Cases) {
  struct Case {
    const char* what;
    const char* params;
    const char* text;  // nullptr: nothing drawn
    double size;
  };
  // The size is the smaller of 0.6 times the height and the width divided by 0.75 per character,
  // with that divisor held to at least 2. "617.3" allows 600 / 3.75 = 160, so 144 wins; "5" gives
  // 600 / 2 = 300; the 21 characters of the largest number give about 38.1.
  const Case cases[] = {
      {"defaults", "{}", "100", 144},
      {"counting with its own decimals", R"({"progress": 0.5, "to": 1234.6, "decimalsMoving": 1})", "617.3",
       std::min(600 / (0.75 * 5), 144.0)},
      {"landed", R"({"progress": 1, "to": 1234.6, "decimalsMoving": 1})", "1,235", std::min(600 / (0.75 * 5), 144.0)},
      {"a share waits", R"({"progress": 0.5, "suffix": "%"})", nullptr, 0},
      {"a ratio waits", R"({"progress": 0.99, "suffix": "x"})", nullptr, 0},
      {"an about number waits", R"({"progress": 0.2, "prefix": "about "})", nullptr, 0},
      {"a share lands", R"({"progress": 1, "suffix": "%"})", "100%", 144},
      {"count counts", R"({"progress": 0.5, "suffix": "%", "show": "count"})", "50%", 144},
      {"land waits for a plain number", R"({"progress": 0.5, "show": "land"})", nullptr, 0},
      {"a plain number never waits", R"({"progress": 0.5})", "50", 144},
      {"no minus zero", R"({"from": -0.4, "to": -0.4})", "0", 144},
      {"one character, divisor 2", R"({"to": 5, "h": 2000})", "5", 300},
      {"a huge end is held to its range", R"({"to": 1e100})", "1,000,000,000,000,000",
       600 / (0.75 * 21)},
  };
  // A percent sign, an "x" suffix or an "about " prefix keeps the number hidden until progress is
  // 1, unless show is "count". A plain number counts from the start unless show is "land".
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Drawn d;
    const auto& ops = d.draw("counter", dials("counter", c.params));
    if (!c.text) {
      EXPECT_TRUE(ops.empty());
      continue;
    }
    ASSERT_EQ(ops.size(), 2u);
    EXPECT_TRUE(shows(&ops[0], c.text, c.size)) << c.text;
    // Read from the case's own text with the default 240 as fallback, since only one case changes
    // the height. No case changes the width, so the centre on x is always 300.
    const double H = sl::numberParam(parse(c.params), "h", 240);
    const sl::TextShape s = sl::buildTextPath(c.text, 0, c.size, 0, false, 0.55);
    EXPECT_NEAR(ops[0].xf.f, 0.5 * H - s.height / 2, 1e-9);
    EXPECT_NEAR(ops[0].xf.e, 300 - s.width / 2, 1e-9);
  }

  // A caption: the number higher and smaller, the line under it.
  Drawn d;
  d.film.kit.bodyFont = 0;
  const auto& ops = d.draw("counter", dials("counter", R"({"caption": "homes"})"));
  // Two pairs, number first: ops 0 and 1 are the number and ops 2 and 3 the caption. The sizes are
  // 108 and 34.56.
  ASSERT_EQ(ops.size(), 4u);
  EXPECT_TRUE(shows(&ops[0], "100", 0.45 * 240));
  EXPECT_TRUE(shows(&ops[2], "homes", 0.32 * 0.45 * 240));
}

TEST(ComponentDiagram, Cases) {
  // 0.06 * 700 is 42, so the cap of 40 applies and g is 40.
  const double g = std::min(0.06 * 700, 40.0);
  struct Case {
    const char* what;
    const char* params;
    std::function<void(const std::vector<sl::DrawOp>&)> check;
  };
  // Fills with four path commands or fewer are taken for arrow heads. A new node shape with an
  // outline that simple would be left out of these counts.
  const auto nodeFills = [](const std::vector<sl::DrawOp>& ops) {
    std::vector<const sl::DrawOp*> out;
    for (const sl::DrawOp& op : ops)
      if (!op.glyph && !op.stroke && op.path->verbs.size() > 4) out.push_back(&op);  // not an arrow head
    return out;
  };
  const std::vector<Case> cases = {
      {"the defaults: both nodes and the arrow", "{}",
       [&](const std::vector<sl::DrawOp>& ops) {
         // The arrow is a line and a head, and each node is a fill and a pair of lettering ops.
         // Arrows go before the nodes.
         ASSERT_EQ(ops.size(), 2u + 3u + 3u);
         EXPECT_TRUE(ops[0].stroke) << "the arrow first";
         EXPECT_EQ(ops[0].width, 6);
         const sl::PathBounds b = ops[0].path->bounds();
         const auto t = letters(ops);
         ASSERT_EQ(t.size(), 2u);
         EXPECT_TRUE(shows(t[0], "Cause", g));
         // A node is as wide as its text plus 2.2 g, here 88, and the arrow has to start outside
         // that box.
         const double halfCause = (sl::buildTextPath("Cause", 0, g, 0, false, 0.55).width + 2.2 * g) / 2;
         EXPECT_NEAR(b.minX, 250 + halfCause + 10, 1e-9) << "starts 10 off the outline";
         EXPECT_EQ(nodeFills(ops)[0]->xf.a, 1);
       }},
      {"grow 0: the first node whole", R"({"grow": 0})",
       [&](const std::vector<sl::DrawOp>& ops) {
         ASSERT_EQ(ops.size(), 3u);
         EXPECT_NEAR(ops[0].xf.a, 1, 1e-12);
       }},
      {"grow 1: still the first node", R"({"grow": 1})",
       [&](const std::vector<sl::DrawOp>& ops) { EXPECT_EQ(ops.size(), 3u); }},
      {"grow 1.5: the second node half popped, the arrow half grown", R"({"grow": 1.5})",
       [&](const std::vector<sl::DrawOp>& ops) {
         ASSERT_EQ(ops.size(), 8u);
         const sl::PathBounds line = ops[0].path->bounds();
         // A second drawing at the default grow of 99 gives the finished arrow to measure the
         // half-grown one against.
         Drawn full;
         const sl::PathBounds whole = full.draw("diagram", dials("diagram"))[0].path->bounds();
         EXPECT_NEAR(line.maxX - line.minX, (whole.maxX - whole.minX) / 2, 1e-9);
         const auto fills = nodeFills(ops);
         ASSERT_EQ(fills.size(), 2u);
         // Node and arrow share the step from grow 1 to 2, so 1.5 is halfway for both. The node's
         // scale follows an easing that runs ahead and past 1, while the arrow's length grows
         // evenly.
         EXPECT_NEAR(fills[1]->xf.a, sl::easeOutBack(0.5, 1.4), 1e-12);
         EXPECT_GT(fills[1]->xf.a, 0.5) << "overshoots";
       }},
      {"an edge to no node", R"({"edges": [{"from": "a", "to": "zz"}, {"from": "b", "to": "a", "text": "back"}]})",
       [&](const std::vector<sl::DrawOp>& ops) {
         // The edge to "zz" is skipped without stopping the one after it, which adds a line, a
         // head and a pair for its label.
         EXPECT_EQ(ops.size(), 2u + 2u + 6u) << "the second edge with its label, the nodes";
         EXPECT_TRUE(shows(letters(ops)[0], "back", 0.7 * g));
       }},
      {"two nodes at one point", R"({"nodes": [{"id": "a", "at": [5, 5]}, {"id": "b", "at": [5.5, 5]}]})",
       [&](const std::vector<sl::DrawOp>& ops) {
         // The default edge from a to b is still in the dials here, but half a unit between the
         // centres leaves no room for an arrow. A node without text keeps its fill.
         EXPECT_EQ(ops.size(), 2u) << "two fills, no text, no edge";
       }},
      {"a vertical edge clips by heights",
       R"({"nodes": [{"id": "a", "text": "Up", "at": [700, 100]}, {"id": "b", "text": "Down", "at": [700, 600]}]})",
       [&](const std::vector<sl::DrawOp>& ops) {
         const sl::PathBounds b = ops[0].path->bounds();
         // Along a vertical edge the node's height counts: the text's height plus 1.6 g, here 64.
         // Clipping by the width would start the arrow at the wrong distance.
         const double h = sl::buildTextPath("Up", 0, g, 0, false, 0.55).height + 1.6 * g;
         EXPECT_NEAR(b.minY, 100 + h / 2 + 10, 1e-9);
       }},
      {"circles", R"({"shape": "circle", "grow": 0})",
       [&](const std::vector<sl::DrawOp>& ops) {
         const sl::PathBounds b = ops[0].path->bounds();
         EXPECT_NEAR(b.maxX - b.minX, b.maxY - b.minY, 1e-9);
       }},
      {"an edge label sits clear of a level arrow", R"({"edges": [{"from": "a", "to": "b", "text": "so"}]})",
       [&](const std::vector<sl::DrawOp>& ops) {
         const auto t = letters(ops);
         ASSERT_EQ(t.size(), 3u);
         const sl::TextShape s = sl::buildTextPath("so", 0, 0.7 * g, 0, false, 0.55);
         // The label is centred 36 below the line at y 350, so at 386. Half the text height is
         // taken off because the op's offset is the top of the block.
         EXPECT_NEAR(t[0]->xf.f, 350 + 0.9 * g - s.height / 2, 1e-9) << "0.9 g below the line's middle";
         EXPECT_GT(t[0]->xf.f, 350 + 3) << "its top below the line";
       }},
      {"edge label only past 90 percent", R"({"edges": [{"from": "a", "to": "b", "text": "so"}], "grow": 1.85})",
       [&](const std::vector<sl::DrawOp>& ops) { EXPECT_EQ(letters(ops).size(), 2u) << "the two node texts"; }},
      {"nodes given as an object", R"({"nodes": {"id": "a"}})",
       [&](const std::vector<sl::DrawOp>& ops) { EXPECT_TRUE(ops.empty()); }},
      {"an at that is an object: the centre", R"({"nodes": [{"text": "C", "at": {"x": 1}}], "edges": []})",
       [&](const std::vector<sl::DrawOp>& ops) {
         // A position that is not a list falls back to the middle of the 1400 by 700 box.
         const sl::PathBounds b = ops[0].path->bounds();
         EXPECT_NEAR((b.minX + b.maxX) / 2, 700, 1e-9);
         EXPECT_NEAR((b.minY + b.maxY) / 2, 350, 1e-9);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Drawn d;
    c.check(d.draw("diagram", dials("diagram", c.params)));
  }

  // Growth by nodes: five in a chain, node k in full from grow 2k.
  std::string chain = R"({"nodes": [)";
  // The nodes stand 250 apart at x 100, 350, 600, 850 and 1100. Their ids are built from a single
  // digit, so this loop can't go past ten nodes.
  for (int k = 0; k < 5; ++k) chain += (k ? ", " : "") + std::string(R"({"id": "n)") + char('0' + k) +
                                       R"(", "text": "N", "at": [)" + std::to_string(100 + 250 * k) + ", 300]}";
  chain += R"(], "edges": [)";
  for (int k = 1; k < 5; ++k)
    chain += (k > 1 ? ", " : "") + std::string(R"({"from": "n)") + char('0' + k - 1) + R"(", "to": "n)" +
             char('0' + k) + "\"}";
  chain += "]}";
  for (int k = 0; k < 5; ++k) {
    Drawn d;
    sl::Json p = dials("diagram", chain);
    // Replaces the 99 that dials() has already filled in.
    p.set("grow", sl::Json(2.0 * k));
    const auto& ops = d.draw("diagram", p);
    EXPECT_EQ(nodeFills(ops).size(), std::size_t(k + 1)) << "grow " << 2 * k;
    // Node k arrives together with the arrow that leads to it, so k + 1 nodes go with k arrows.
    // Node fills have no outline in fill mode 0, so the strokes counted here are the arrow lines
    // alone.
    EXPECT_EQ(shapes(ops, true).size(), std::size_t(k)) << "arrows at grow " << 2 * k;
  }

  // A hundred thousand nodes: only the fifty that can ever show are laid out.
  sl::Json many = sl::Json::array();
  for (int k = 0; k < 100000; ++k) many.items.push_back(parse(R"({"text": "n"})"));
  sl::Json p = dials("diagram");
  p.set("nodes", many);
  Drawn big;
  // Node k starts to pop after grow 2k - 1, and grow ends at 99. Node 49 starts at 97 and is whole
  // at 98, while node 50 would only start at 99.
  EXPECT_EQ(nodeFills(big.draw("diagram", p)).size(), 50u);
}

TEST(ComponentGaugeHeap, GaugeCases) {
  struct Case {
    const char* what;
    const char* params;
    int fillMode;
    std::function<void(const std::vector<sl::DrawOp>&)> check;
  };
  const std::vector<Case> cases = {
      {"no label: the whole box is tube", R"({"level": 0.5})", 0,
       [](const std::vector<sl::DrawOp>& ops) {
         ASSERT_EQ(ops.size(), 4u) << "tube fill and outline, the fill, the ticks";
         const sl::PathBounds b = ops[0].path->bounds();
         // The tube leaves a tenth of the 180 wide box free on each side: 18, then 144 of tube.
         EXPECT_NEAR(b.minX, 18, 1e-9);
         EXPECT_NEAR(b.maxX - b.minX, 144, 1e-9);
         EXPECT_NEAR(b.maxY, 560, 1e-9);
         EXPECT_EQ(ops[1].width, 6);
         // The fill is measured inside the tube, 20 less than its height: half of 540 is 270.
         EXPECT_NEAR(heightOf(&ops[2]), (560 - 20) * 0.5, 1e-9);
       }},
      {"level 0: no fill", R"({"level": 0})", 0,
       [](const std::vector<sl::DrawOp>& ops) { EXPECT_EQ(ops.size(), 3u); }},
      {"level 2 is full", R"({"level": 2})", 0,
       [](const std::vector<sl::DrawOp>& ops) { EXPECT_NEAR(heightOf(&ops[2]), 540, 1e-9); }},
      {"a label's band is 105.6", R"({"level": 1, "label": "Tank"})", 0,
       [](const std::vector<sl::DrawOp>& ops) {
         // The band is 2.2 times the lettering size of 48, which leaves 454.4 of the height for
         // the tube.
         EXPECT_NEAR(ops[0].path->bounds().maxY, 560 - 105.6, 1e-9);
         const auto t = letters(ops);
         ASSERT_EQ(t.size(), 1u);
         const sl::TextShape s = sl::buildTextPath("Tank", 0, 48, 0, false, 0.55);
         EXPECT_NEAR(t[0]->xf.f + s.height / 2, 560 - 28.8, 1e-9);
       }},
      {"ticks 0: none", R"({"ticks": 0})", 0,
       [](const std::vector<sl::DrawOp>& ops) { EXPECT_EQ(ops.size(), 3u); }},
      {"ticks 3.9: three", R"({"ticks": 3.9})", 0,
       [](const std::vector<sl::DrawOp>& ops) { EXPECT_EQ(ops.back().path->verbs.size(), 6u); }},
      {"tint: outlines in the line colour", R"({"level": 0.5})", 1,
       [](const std::vector<sl::DrawOp>& ops) {
         ASSERT_EQ(ops.size(), 4u);
         // In this mode the first op is already a stroke, so the indexes differ from the plain
         // case even though the number of ops is the same.
         EXPECT_TRUE(ops[0].stroke);
         EXPECT_EQ(ops[0].width, 4);
         EXPECT_EQ(ops[2].width, 2);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Drawn d(c.fillMode);
    c.check(d.draw("gauge", dials("gauge", c.params)));
  }
}

TEST(ComponentGaugeHeap, HeapCases) {
  struct Case {
    const char* what;
    const char* params;
    double level;  // 0: nothing drawn
    std::size_t ops;
  };
  // The level is rate times _t, held to 1: 0.5 * 1 gives 0.5 and 0.5 * 3 gives 1. The time comes
  // from the "_t" dial and not from the painter's time argument, which stays 0 here. Grain adds
  // one op to the four.
  const Case cases[] = {
      {"rising at its rate", R"({"rate": 0.5, "_t": 1})", 0.5, 4},
      {"risen full", R"({"rate": 0.5, "_t": 3})", 1, 4},
      {"the level dial without a rate", R"({"level": 0.25})", 0.25, 4},
      {"too little to show", R"({"level": 0.0005})", 0, 0},
      {"grain", R"({"level": 0.8, "kind": "grain"})", 0.8, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Drawn d;
    const auto& ops = d.draw("heap", dials("heap", c.params));
    ASSERT_EQ(ops.size(), c.ops);
    // Nothing was drawn in this case, so there is no op 0 to look at below.
    if (!c.ops) continue;
    // The mound stands on y 160 and grows upwards: level 0.25 puts its top at 120 and level 1 at
    // 0.
    EXPECT_NEAR(ops[0].path->bounds().minY, 160 - c.level * 160, 1e-9) << "the mound's top";
    EXPECT_EQ(ops[1].clipPath, ops[0].path) << "the shade stays inside the mound";
    EXPECT_TRUE(ops.back().stroke);
    EXPECT_EQ(ops.back().width, 1.5);
    EXPECT_EQ(ops.back().opacity, 0.9);
  }
  // Forty grains, the same at any time.
  Drawn a, b;
  // Neither call gives a rate, so the level is the same and only "_t" differs. Any change in the
  // grains would have to come from the time.
  const auto& x = a.draw("heap", dials("heap", R"({"kind": "grain", "_t": 1})"));
  const auto& y = b.draw("heap", dials("heap", R"({"kind": "grain", "_t": 9})"));
  // The grains share one path, op 3, and each starts with a move of its own, so counting moves
  // counts grains.
  const std::size_t ellipses = std::count(x[3].path->verbs.begin(), x[3].path->verbs.end(), sl::PathVerb::Move);
  EXPECT_EQ(ellipses, 40u);
  ASSERT_EQ(x[3].path->points.size(), y[3].path->points.size());
  for (std::size_t i = 0; i < x[3].path->points.size(); ++i) {
    // Compared exactly, without a tolerance: the places must be computed the same way each time,
    // or the grains would flicker from frame to frame.
    EXPECT_EQ(x[3].path->points[i].x, y[3].path->points[i].x);
    EXPECT_EQ(x[3].path->points[i].y, y[3].path->points[i].y);
  }
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
