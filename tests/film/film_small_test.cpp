// The small film functions: references, layer visibility over time, label
// sides, frame units, HSL colours and the text tests.
#include <gtest/gtest.h>

#include <memory>

#include "film/document/drawing.h"
#include "film/document/film_small.h"
#include "film/document/world.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

// Only the three fields set here differ from a default Action; the visibility test needs no
// others.
sl::Action action(const char* verb, const char* target, double start) {
  sl::Action a;
  a.verb = verb;
  a.target = target;
  a.start = start;
  return a;
}

// The head ends at the first dot or slash, whichever comes first, so "a.b/c" and "a/b.c" both give
// "a". A reference that starts with a dot has an empty head, and UTF-8 bytes pass through whole.
TEST(FilmSmall, RefHead) {
  const struct {
    const char* ref;
    const char* head;
  } cases[] = {
      {"", ""},           {".arm", ""},         {"sun", "sun"},          {"sun.ray", "sun"},
      {"sun/far", "sun"}, {"a.b/c", "a"},       {"a/b.c", "a"},          {"caf\xC3\xA9.x", "caf\xC3\xA9"},
  };
  for (const auto& c : cases) EXPECT_EQ(sl::refHead(c.ref), c.head) << c.ref;
}

TEST(FilmSmall, LayerShownAt) {
  sl::World film;
  for (const char* id : {"sun", "moon", "sea"}) {
    sl::Layer l;
    l.id = id;
    film.layers.push_back(l);
  }
  // No actions at all: every layer shows.
  EXPECT_TRUE(film.layerShownAt(0, 0));
  // Three layers make 0 to 2 the valid indices; one outside them counts as not shown.
  EXPECT_FALSE(film.layerShownAt(-1, 0));
  EXPECT_FALSE(film.layerShownAt(3, 0));

  // Sorted by start, as the reader leaves them.
  film.actions = {action("appear", "sun", 2), action("leave", "moon", 3), action("appear", "sun.ray", 4),
                  action("leave", "sun", 5)};
  // A layer's first action settles what came before it: the sun starts with "appear", so it is
  // hidden until 2, while the moon starts with "leave", so it shows until 3. An action takes
  // effect at its very start time.
  const struct {
    int layer;
    double t;
    bool shown;
  } cases[] = {
      {0, 1, false}, {0, 2, true},  {0, 4.9, true},  {0, 5, false}, {0, 9, false},
      {1, 0, true},  {1, 2.9, true}, {1, 3, false},  {1, 8, false},
      {2, 0, true},  {2, 100, true},  // the sea has no actions of its own
  };
  for (const auto& c : cases) EXPECT_EQ(film.layerShownAt(c.layer, c.t), c.shown) << c.layer << " at " << c.t;
}

// Sides 1 to 4 move the point right, left, up and down; other values leave it where it was. The
// distance is 0.7 of the size, at least 10, plus a gap of 5 across or 7 up and down. For the big
// layer on side 1, x is 100 + 70 + 5 = 175.
TEST(FilmSmall, BesideLayer) {
  sl::Layer small;
  small.size = 10;  // 0.7 x 10 is below the least distance of 10
  sl::Layer big;
  big.size = 100;
  const sl::V2 p{100, 200};
  const struct {
    const sl::Layer* layer;
    int side;
    double x, y;
  } cases[] = {
      {&small, 1, 100 + 10 + 5, 200}, {&small, 2, 100 - 10 - 5, 200}, {&small, 3, 100, 200 - 10 - 7},
      {&small, 4, 100, 200 + 10 + 7}, {&big, 1, 100 + 70 + 5, 200},   {&big, 0, 100, 200},
      {&big, 5, 100, 200},
  };
  for (const auto& c : cases) {
    sl::Layer l = *c.layer;
    l.side = c.side;
    const sl::V2 q = sl::besideLayer(p, l, 5, 7);
    EXPECT_DOUBLE_EQ(q.x, c.x) << "side " << c.side;
    EXPECT_DOUBLE_EQ(q.y, c.y) << "side " << c.side;
  }
}

// The style has to match exactly, so a capital letter or an added "s" turns callouts off.
TEST(FilmSmall, CalloutLabels) {
  sl::World film;
  for (const char* style : {"callout", "heading"}) {
    film.labelsStyle = style;
    EXPECT_TRUE(film.calloutLabels()) << style;
  }
  for (const char* style : {"", "Callout", "leader", "callouts"}) {
    film.labelsStyle = style;
    EXPECT_FALSE(film.calloutLabels()) << style;
  }
}

// The shorter side becomes 1080 units and the longer keeps the proportion: 1280x720 gives 1280 x
// 1080 / 720 = 1920 wide. A frame of 0x0 must still give finite numbers.
TEST(FilmSmall, FrameUnits) {
  const struct {
    int w, h;
    double units[2];
  } cases[] = {
      {1920, 1080, {1920, 1080}}, {1080, 1920, {1080, 1920}}, {1080, 1080, {1080, 1080}},
      {1280, 720, {1920, 1080}},  {720, 1280, {1080, 1920}},  {100, 1, {108000, 1080}},
      {0, 0, {0, 1080}},          {1, 50, {1080, 54000}},
  };
  for (const auto& c : cases) {
    sl::World film;
    film.width = c.w;
    film.height = c.h;
    EXPECT_DOUBLE_EQ(sl::frameWidthUnits(film), c.units[0]) << c.w << "x" << c.h;
    EXPECT_DOUBLE_EQ(sl::frameHeightUnits(film), c.units[1]) << c.w << "x" << c.h;
  }
}

// Hue is a share of the full turn, not degrees, so 1/3 is green. With no saturation the hue has no
// effect. In the last row the channels spread by (1 - |2 x 0.75 - 1|) x 0.5 = 0.25 around 0.75,
// giving 0.875 and 0.625.
TEST(FilmSmall, HslToRgba) {
  const struct {
    double h, s, l;
    float r, g, b;
  } cases[] = {
      {0, 1, 0.5, 1, 0, 0},
      {1.0 / 3, 1, 0.5, 0, 1, 0},
      {2.0 / 3, 1, 0.5, 0, 0, 1},
      {0.25, 0, 0.3, 0.3f, 0.3f, 0.3f},
      {0.9, 0, 0.3, 0.3f, 0.3f, 0.3f},
      {0.5, 1, 0.25, 0, 0.5f, 0.5f},
      {1.0 / 6, 0.5, 0.75, 0.875f, 0.875f, 0.625f},
  };
  for (const auto& c : cases) {
    const sl::RGBA got = sl::hslToRgba(c.h, c.s, c.l, 0.4f);
    EXPECT_NEAR(got.r, c.r, 1e-6) << c.h << " " << c.s << " " << c.l;
    EXPECT_NEAR(got.g, c.g, 1e-6) << c.h << " " << c.s << " " << c.l;
    EXPECT_NEAR(got.b, c.b, 1e-6) << c.h << " " << c.s << " " << c.l;
    EXPECT_EQ(got.a, 0.4f);
  }
}

TEST(FilmSmall, TextTests) {
  // Only ASCII letters are lowered: the two bytes of the accented capital come back unchanged.
  EXPECT_EQ(sl::lowerText("Hello WORLD 42 \xC3\x89t\xC3\xA9"), "hello world 42 \xC3\x89t\xC3\xA9");
  EXPECT_EQ(sl::lowerText(""), "");
  for (const char* yes : {"so,", "and -", "thus:", "then;"}) EXPECT_TRUE(sl::endsClause(yes)) << yes;
  // Only the last character counts, so a comma inside the text doesn't end a clause, and neither
  // does a full stop at its end.
  for (const char* no : {"", "end.", "word", "so, then"}) EXPECT_FALSE(sl::endsClause(no)) << no;
}

TEST(FilmSmall, NamedPointsAndWarpedPaths) {
  const std::map<std::string, sl::V2> points = {{"hand", {3, 4}}};
  EXPECT_EQ(sl::namedPointOr(points, "hand", {9, 9}).x, 3);
  // Names are matched by case; an unknown one gives the fallback point.
  EXPECT_EQ(sl::namedPointOr(points, "Hand", {9, 9}).x, 9);

  auto shared = std::make_shared<sl::Path>();
  shared->moveTo(1, 2);
  shared->cubicTo(3, 4, 5, 6, 7, 8);
  sl::DPart part;
  part.path = shared;
  sl::DPart other = part;  // shares the path
  sl::warpPartPath([](sl::V2 p) { return sl::V2{p.x * 2, p.y + 1}; }, part);
  // The warp must give the part a new path, because other parts may hold the same one. The move
  // and the cubic make 1 + 3 = 4 points, and the last, (7, 8), becomes (14, 9).
  ASSERT_NE(part.path, shared);
  EXPECT_EQ(part.path->verbs, shared->verbs);
  ASSERT_EQ(part.path->points.size(), 4u);
  EXPECT_EQ(part.path->points[3].x, 14);
  EXPECT_EQ(part.path->points[3].y, 9);
  EXPECT_EQ(other.path->points[3].x, 7);  // the shared path is left alone

  // A part without a path is left as it is, still null.
  sl::DPart bare;
  sl::warpPartPath([](sl::V2 p) { return p; }, bare);
  EXPECT_EQ(bare.path, nullptr);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
