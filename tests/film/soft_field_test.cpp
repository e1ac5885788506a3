// Wide soft edges. A soft ramp of any width draws within a level of the
// per-pixel rule (the distance to every segment, the winding of every
// edge), on fills, even-odd fills, strokes and dashed strokes, and in stacks
// of them in every medium; what a frame
// keeps for a soft op does not grow with the ramp's width, nor does the
// work a covered pixel takes. The blurred-kettle film (a pencil drawing
// with hatching, every op of it soft) keeps and measures about as much at
// the widest blur as at a blur of 40, is drawn in the same memory, and four
// such kettles draw.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "film/document/json.h"
#include "film/document/film_options.h"
#include "film/document/film_reader.h"
#include "film/frames/compose_frame.h"
#include "film/frames/draw_list.h"
#include "film/vector/path_data.h"
#include "film/vector/pixel_paint.h"
#include "film/vector/tile_frame.h"
#include "limited_run.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

constexpr int kW = 640, kH = 360;

std::shared_ptr<const sl::Path> pathOf(const std::string& data) {
  auto p = std::make_shared<sl::Path>();
  EXPECT_TRUE(sl::parsePathData(data, *p)) << data;
  return p;
}

// A closed wavy outline of n points about (cx, cy).
std::string blob(double cx, double cy, double r, int n, double wobble) {
  std::string d;
  for (int i = 0; i < n; ++i) {
    const double a = 2 * M_PI * i / n, rr = r * (1 + wobble * std::sin(5 * a));
    d += (i ? " L" : "M") + std::to_string(cx + rr * std::cos(a)) + " " + std::to_string(cy + rr * std::sin(a));
  }
  return d + " Z";
}

// An open wavy line of n points from x0 to x1 about height y.
std::string wave(double x0, double x1, double y, double amp, int n) {
  std::string d;
  for (int i = 0; i < n; ++i) {
    const double t = double(i) / (n - 1);
    d += (i ? " L" : "M") + std::to_string(x0 + (x1 - x0) * t) + " " + std::to_string(y + amp * std::sin(9 * t));
  }
  return d;
}

// Hatching: parallel lines across a box, each its own outline.
std::string hatching(double x0, double y0, double x1, double y1, double spacing) {
  std::string d;
  for (double x = x0; x < x1; x += spacing)
    d += "M" + std::to_string(x) + " " + std::to_string(y0) + " L" + std::to_string(x + (y1 - y0) * 0.6) + " " +
         std::to_string(y1) + " ";
  return d;
}

float segDistance(const float* s, float px, float py, float& t) {
  const float dx = s[2] - s[0], dy = s[3] - s[1];
  const float len2 = dx * dx + dy * dy;
  t = len2 > 1e-12f ? std::clamp(((px - s[0]) * dx + (py - s[1]) * dy) / len2, 0.0f, 1.0f) : 0.0f;
  const float ex = s[0] + dx * t - px, ey = s[1] + dy * t - py;
  return std::sqrt(ex * ex + ey * ey);
}

// Point (px, py) against a fill's outline, all of t's segments: its distance
// to the nearest, and whether the fill's rule counts it inside.
struct OutlinePlace {
  bool inside;
  float d;
};
OutlinePlace outlinePlace(const sl::DrawOp& op, const sl::OpTiles& t, float px, float py) {
  const std::size_t n = t.segs.size() / 4;
  int j = 0;
  float d = 1e9f;
  for (std::size_t k = 0; k < n; ++k) {
    const float* s = &t.segs[k * 4];
    if ((s[1] >= py) != (s[3] >= py)) {
      const float xc = s[0] + (s[2] - s[0]) * (py - s[1]) / (s[3] - s[1]);
      if (px > xc) j += s[1] < s[3] ? 1 : -1;
    }
    float tt;
    d = std::min(d, segDistance(s, px, py, tt));
  }
  return {op.evenOdd ? std::abs(j) % 2 == 1 : j != 0, d};
}

// The coverage the per-pixel rule gives op at pixel (x, y), from every one
// of the segments the prep made of it.
float exactCoverage(const sl::DrawOp& op, const sl::OpTiles& t, int x, int y) {
  const float px = x + 0.5f, py = y + 0.5f;
  const sl::TileCmd& c = t.cmd;
  const std::size_t n = t.segs.size() / 4;
  if (!op.stroke) {
    const OutlinePlace at = outlinePlace(op, t, px, py);
    return std::clamp((at.inside ? at.d : -at.d) / (2 * c.soft) + 0.5f, 0.0f, 1.0f);
  }
  float g = 1e9f;
  for (std::size_t k = 0; k < n; ++k) {
    const float* s = &t.segs[k * 4];
    float tt;
    float d = segDistance(s, px, py, tt);
    if (c.dashOn > 0) {
      const float period = c.dashOn + c.dashOff;
      const float along = std::hypot(s[2] - s[0], s[3] - s[1]) * tt + t.segExtra[k * 2] + c.dashPhase;
      const float m = along - std::floor(along / period) * period;
      const float gap = m > c.dashOn ? std::min(m - c.dashOn, period - m) : 0.0f;
      d = std::sqrt(gap * gap + d * d);
    }
    g = std::min(g, d);
  }
  return std::clamp((c.soft + c.halfWidth - g) / (2 * c.soft), 0.0f, 1.0f);
}

struct Shape {
  const char* what;
  sl::DrawOp op;
};

std::vector<Shape> shapes() {
  std::vector<Shape> out;
  sl::DrawOp fill;
  fill.path = pathOf(blob(300, 180, 110, 140, 0.25));
  out.push_back({"a fill", fill});
  sl::DrawOp evenOdd;
  // A pentagram over a ring: holes where they overlap.
  std::string star;
  for (int i = 0; i < 5; ++i) {
    const double a = -M_PI / 2 + i * 4 * M_PI / 5;
    star += (i ? " L" : "M") + std::to_string(330 + 130 * std::cos(a)) + " " + std::to_string(185 + 130 * std::sin(a));
  }
  evenOdd.path = pathOf(star + " Z " + blob(330, 185, 60, 48, 0) + " " + blob(330, 185, 35, 40, 0));
  evenOdd.evenOdd = true;
  out.push_back({"an even-odd fill", evenOdd});
  sl::DrawOp stroke;
  stroke.path = pathOf(wave(80, 560, 180, 70, 60));
  stroke.stroke = true;
  stroke.width = 8;
  out.push_back({"a stroke", stroke});
  sl::DrawOp dashed = stroke;
  dashed.path = pathOf(blob(320, 180, 120, 90, 0.2));
  dashed.width = 5;
  dashed.dashOn = 40;
  dashed.dashOff = 25;
  dashed.dashPhase = 7;
  out.push_back({"a dashed stroke", dashed});
  sl::DrawOp hatch = stroke;
  hatch.path = pathOf(hatching(200, 100, 420, 260, 9));
  hatch.width = 2;
  out.push_back({"hatching", hatch});
  for (Shape& s : out) s.op.color = {0, 0, 0, 1};
  return out;
}

// The op in black over white: a pixel's red is one less its coverage.
std::vector<float> drawn(const sl::DrawOp& op, int w, int h) {
  sl::OpList list;
  list.background = {1, 1, 1, 1};
  list.ops.push_back(op);
  sl::TileFrame frame;
  sl::prepDrawItems(list, {}, w, h, frame);
  std::vector<float> out(std::size_t(w) * h * 4, -1.0f);
  frame.rasterize(out.data(), {0, 0, w * 4, 0, 0, w, h}, {2, {}});
  return out;
}

}  // namespace

TEST(SoftField, WideRampsStayWithinALevelOfTheExactRule) {
  for (const Shape& shape : shapes()) {
    for (const double width : {48.0, 100.0, 300.0, 1000.0}) {
      SCOPED_TRACE(std::string(shape.what) + ", a ramp of " + std::to_string(int(width)) + " px");
      sl::DrawOp op = shape.op;
      op.feather = width;
      sl::OpTiles t;
      sl::buildTileSegments(op, {}, kW, kH, false, false, true, t);
      ASSERT_TRUE(t.valid);
      EXPECT_GT(t.cmd.fieldStep, 0) << "drawn through the tree";
      const std::vector<float> out = drawn(op, kW, kH);
      float worst = 0;
      double sum = 0;
      for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
          // Output rows count upward.
          const float v = 1 - out[(std::size_t(kH - 1 - y) * kW + x) * 4];
          const float d = std::fabs(v - exactCoverage(op, t, x, y));
          if (!(d <= worst)) worst = d;
          sum += d;
        }
      }
      EXPECT_LE(worst * 255, 1.0f);
      EXPECT_LE(sum / (kW * kH) * 255, 0.01);
    }
  }
}

namespace {

// Wide ramps in the line media. Marker and chalk take each pixel's nearest
// segment exactly (their streaks and ends jump where it changes), so the
// per-pixel reference, which measures every segment near a pixel, is their
// exact rule. A watercolour-edge fill's pixels are measured here from every
// segment: its edge distance, the wobble on it, its ramp and the edge's
// shading.
using Medium = Shape;

std::vector<Medium> media() {
  std::vector<Medium> out;
  sl::DrawOp marker;
  marker.path = pathOf(blob(320, 180, 120, 90, 0.2));
  marker.stroke = true;
  marker.width = 8;
  marker.pen = 1.2f;
  marker.penB = 0.2f;
  marker.strokeStyle = 2;
  const float markerParams[6] = {0.3f, 0.6f, 0.55f, 0, 1, 0.1f};
  std::copy_n(markerParams, 6, marker.styleParams);
  marker.seed = 5;
  out.push_back({"marker", marker});
  sl::DrawOp chalk = marker;
  chalk.path = pathOf(wave(80, 560, 180, 70, 60) + " " + hatching(200, 100, 420, 260, 11));
  chalk.width = 5;
  chalk.strokeStyle = 3;
  const float chalkParams[6] = {0.5f, 0, 0.4f, 0.5f, 1, 0.8f};
  std::copy_n(chalkParams, 6, chalk.styleParams);
  out.push_back({"chalk", chalk});
  sl::DrawOp dashed = marker;
  dashed.dashOn = 30;
  dashed.dashOff = 14;
  out.push_back({"dashed marker", dashed});
  sl::DrawOp wash;
  wash.path = pathOf(blob(300, 180, 110, 140, 0.25));
  wash.edgeAmount = 0.8f;
  wash.edgeB = 0.6f;
  wash.edgeC = 0.5f;
  wash.edgeWidth = 5;
  wash.seed = 3;
  out.push_back({"a watercolour edge", wash});
  wash.edgeD = 1.5f;
  wash.evenOdd = true;
  out.push_back({"a wobbled watercolour edge", wash});
  for (Medium& m : out) m.op.color = {0.2f, 0.35f, 0.6f, 1};
  return out;
}

// What the per-pixel rule lays of one op at a pixel: its colour, and the
// share of what lies under it that it covers (its alpha times coverage
// times opacity, for an over blend).
struct Ink {
  sl::Shade col;
  float e = 0;
};

// The ink the per-pixel rule gives watercolour-edge fill c (of op, whose
// segments t holds) at pixel (x, y).
Ink exactWashInk(const sl::DrawOp& op, const sl::OpTiles& t, const sl::TileCmd& c, int x, int y) {
  const float px = x + 0.5f, py = y + 0.5f;
  const OutlinePlace at = outlinePlace(op, t, px, py);
  const bool inside = at.inside;
  float d = at.d;
  const float* m = c.localMatrix;
  const float lx = m[0] * px + m[1] * py + m[2], ly = m[3] * px + m[4] * py + m[5];
  d = std::min(d, c.edgeReach);
  float u = inside ? d : -d;
  if (c.edgeD > 0) u += (sl::valueNoise(0.04f * lx + c.seedValue, 0.04f * ly) - 0.5f) * 2 * c.edgeD;
  const float v = std::clamp(c.edgeSharp > 0.5f ? u + 0.5f : u / (2 * c.soft) + 0.5f, 0.0f, 1.0f);
  sl::Shade col = sl::paintColor(c, px, py, nullptr, nullptr);
  sl::deduvShade(c, col, lx, ly, u, px, py, nullptr, 0);
  return {col, col.a * v * c.opacity};
}

// The colour over white the per-pixel rule gives watercolour-edge fill c.
sl::Shade exactWash(const sl::DrawOp& op, const sl::OpTiles& t, const sl::TileCmd& c, int x, int y) {
  const Ink ink = exactWashInk(op, t, c, x, y);
  const float e = ink.e;
  return {1 + (ink.col.r - 1) * e, 1 + (ink.col.g - 1) * e, 1 + (ink.col.b - 1) * e, 1};
}

}  // namespace

TEST(SoftField, WideRampsInTheLineMediaStayWithinALevelOfTheExactRule) {
  for (const Medium& medium : media()) {
    for (const double width : {48.0, 160.0, 1000.0}) {
      SCOPED_TRACE(std::string(medium.what) + ", a ramp of " + std::to_string(int(width)) + " px");
      sl::OpList list;
      list.background = {1, 1, 1, 1};
      list.ops.push_back(medium.op);
      list.ops.back().feather = width;
      sl::TileFrame frame;
      sl::prepDrawItems(list, {}, kW, kH, frame);
      ASSERT_EQ(frame.cmdCount, 1);
      const sl::ShadeInputs in = sl::shadeInputs(frame);
      const sl::TileCmd& c = in.cmds[0];
      EXPECT_GT(c.fieldStep, 0) << "drawn through the tree";
      sl::OpTiles t;
      sl::buildTileSegments(list.ops.back(), {}, kW, kH, false, false, true, t);
      std::vector<float> out(std::size_t(kW) * kH * 4, -1.0f);
      frame.rasterize(out.data(), {0, 0, kW * 4, 0, 0, kW, kH}, {2, {}});
      float worst = 0;
      double sum = 0;
      for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
          const sl::Shade want = medium.op.stroke ? sl::shadePixel(x, y, in) : exactWash(medium.op, t, c, x, y);
          const float* got = &out[(std::size_t(kH - 1 - y) * kW + x) * 4];
          for (const float d : {got[0] - want.r, got[1] - want.g, got[2] - want.b, got[3] - want.a}) {
            if (!(std::fabs(d) <= worst)) worst = std::fabs(d);
            sum += std::fabs(d);
          }
        }
      }
      EXPECT_LE(worst * 255, 1.0f);
      EXPECT_LE(sum / (kW * kH * 4) * 255, 0.01);
    }
  }
}

namespace {

// Stacks of wide ramps, one over another as a blurred drawing's parts lie.
// A tile of them is drawn from the top down and stops where what lies under
// can no longer show, runs of flat ones are folded into one blend, and the
// far squares grow with the ramp; each op of the stack is measured here by
// the per-pixel rule (plain fills and strokes, and watercolour edges, from
// all their segments; marker, chalk and pencil strokes by the per-pixel
// reference, shadePixel, over a frame of that op alone) and the stack laid
// over white in paint order.
struct Stack {
  const char* what;
  std::vector<sl::DrawOp> ops;
};

sl::DrawOp styled(int style, int seed) {
  sl::DrawOp op;
  op.stroke = true;
  op.width = 5;
  op.pen = 1.2f;
  op.penB = 0.2f;
  op.strokeStyle = float(style);
  const float marker[6] = {0.3f, 0.6f, 0.55f, 0, 1, 0.1f}, chalk[6] = {0.5f, 0, 0.4f, 0.5f, 1, 0.8f},
              pencil[6] = {0.8f, 0, 0, 0, 0.6f, 0.85f};
  std::copy_n(style == 2 ? marker : style == 3 ? chalk : pencil, 6, op.styleParams);
  op.seed = seed;
  return op;
}

std::vector<Stack> stacks() {
  std::vector<Stack> out;
  const sl::RGBA palette[4] = {{0.2f, 0.35f, 0.6f, 1}, {0.8f, 0.4f, 0.1f, 1}, {0.1f, 0.6f, 0.3f, 0.8f}, {0.3f, 0.2f, 0.3f, 1}};
  Stack flat{"flat fills and strokes", {}};
  for (int i = 0; i < 14; ++i) {
    sl::DrawOp op;
    op.path = pathOf(i % 4 == 3 ? wave(60 + 20 * i, 300 + 15 * i, 90 + 12 * i, 30, 24)
                                : blob(120 + 30 * i, 100 + 11 * i, 14 + 5 * (i % 5), 24, 0.2));
    op.stroke = i % 4 == 3;
    op.width = 3;
    op.color = palette[i % 4];
    op.opacity = i % 3 == 0 ? 0.6 : 1;
    flat.ops.push_back(op);
  }
  out.push_back(flat);
  Stack lines{"marker, chalk and pencil over fills", {}};
  for (int i = 0; i < 9; ++i) {
    sl::DrawOp fill;
    fill.path = pathOf(blob(140 + 40 * i, 120 + 9 * i, 18, 20, 0.1));
    fill.color = palette[i % 4];
    lines.ops.push_back(fill);
    const int style[3] = {2, 3, 1};  // marker, chalk, pencil
    sl::DrawOp line = styled(style[i % 3], 31 + i);
    line.path = pathOf(i % 2 ? wave(100 + 30 * i, 260 + 25 * i, 150, 20, 16) : blob(140 + 40 * i, 120 + 9 * i, 18, 20, 0.1));
    line.color = palette[(i + 1) % 4];
    lines.ops.push_back(line);
  }
  out.push_back(lines);
  Stack washes{"watercolour edges", {}};
  for (int i = 0; i < 8; ++i) {
    sl::DrawOp wash;
    wash.path = pathOf(blob(150 + 45 * i, 110 + 10 * i, 20 + 4 * i, 28, 0.2));
    wash.color = palette[i % 4];
    wash.edgeAmount = 0.8f;
    wash.edgeB = 0.6f;
    wash.edgeC = 0.5f;
    wash.edgeWidth = 5;
    wash.edgeD = i % 2 ? 1.0f : 0.0f;
    wash.seed = 3 + i;
    // Every third drawn by a turned and shifted mapping: their paper's grain
    // follows it, so tiles shared with the others must not share theirs.
    if (i % 3 == 1) wash.xf = {0.96, 0.28, -0.28, 0.96, 40, -25};
    washes.ops.push_back(wash);
  }
  out.push_back(washes);
  return out;
}

// What one op of a stack lays at a pixel by the per-pixel rule.
struct ExactOp {
  sl::DrawOp op;
  sl::OpTiles tiles;
  sl::TileFrame alone;  // the op by itself over nothing, for the reference
  sl::ShadeInputs in;
};

Ink exactInk(const ExactOp& o, int x, int y) {
  const sl::DrawOp& op = o.op;
  const sl::TileCmd& c = o.tiles.cmd;
  if (op.edgeAmount > 0) return exactWashInk(op, o.tiles, c, x, y);
  if (!op.stroke || op.strokeStyle == 0) return {{op.color.r, op.color.g, op.color.b, op.color.a},
                                                 op.color.a * exactCoverage(op, o.tiles, x, y) * c.opacity};
  // Laid over nothing, a pixel is its ink: colour times e, and e.
  const sl::Shade s = sl::shadePixel(x, y, o.in);
  return {s.a > 0 ? sl::Shade{s.r / s.a, s.g / s.a, s.b / s.a, 1} : sl::Shade{}, s.a};
}

}  // namespace

TEST(SoftField, StacksOfWideRampsStayWithinALevelOfTheExactRule) {
  constexpr int kSw = 480, kSh = 270, kStep = 3;
  for (const Stack& stack : stacks()) {
    for (const double width : {120.0, 1000.0}) {
      SCOPED_TRACE(std::string(stack.what) + ", ramps of " + std::to_string(int(width)) + " px");
      sl::OpList list;
      list.background = {1, 1, 1, 1};
      std::vector<std::unique_ptr<ExactOp>> exact;
      for (sl::DrawOp op : stack.ops) {
        op.feather = width;
        list.ops.push_back(op);
        auto o = std::make_unique<ExactOp>();
        o->op = op;
        sl::buildTileSegments(op, {}, kSw, kSh, false, false, true, o->tiles);
        ASSERT_TRUE(o->tiles.valid);
        sl::OpList one;
        one.background = {0, 0, 0, 0};
        one.ops.push_back(op);
        sl::prepDrawItems(one, {}, kSw, kSh, o->alone);
        o->in = sl::shadeInputs(o->alone);
        exact.push_back(std::move(o));
      }
      sl::TileFrame frame;
      sl::prepDrawItems(list, {}, kSw, kSh, frame);
      std::vector<float> out(std::size_t(kSw) * kSh * 4, -1.0f);
      frame.rasterize(out.data(), {0, 0, kSw * 4, 0, 0, kSw, kSh}, {2, {}});
      float worst = 0;
      double sum = 0;
      int n = 0;
      for (int y = 0; y < kSh; y += kStep) {
        for (int x = (y / kStep) % kStep; x < kSw; x += kStep) {
          float want[3] = {1, 1, 1};
          for (const auto& o : exact) {
            const Ink ink = exactInk(*o, x, y);
            const float col[3] = {ink.col.r, ink.col.g, ink.col.b};
            for (int ch = 0; ch < 3; ++ch) want[ch] += (col[ch] - want[ch]) * ink.e;
          }
          const float* got = &out[(std::size_t(kSh - 1 - y) * kSw + x) * 4];
          for (int ch = 0; ch < 3; ++ch) {
            const float d = std::fabs(got[ch] - want[ch]);
            if (!(d <= worst)) worst = d;
            sum += d;
          }
          ++n;
        }
      }
      EXPECT_LE(worst * 255, 1.0f);
      EXPECT_LE(sum / (n * 3) * 255, 0.05);
    }
  }
}

// A thread keeps what it measured of a wide ramp from one tile of its block
// to the next: the pixels are the same on one thread and on many, live and
// in a bake, for pencil hatching with its pen's jitter, a plain stroke and a
// fill, squares of one tile and of 4 x 4.
TEST(SoftField, WideRampsDrawTheSamePixelsOnOneThreadAndMany) {
  for (const double width : {100.0, 700.0}) {
    SCOPED_TRACE(width);
    sl::OpList list;
    list.background = {1, 1, 1, 1};
    for (Shape& shape : shapes()) {
      shape.op.feather = width;
      shape.op.opacity = 0.6;
      list.ops.push_back(shape.op);
    }
    sl::DrawOp pencil = list.ops.back();
    pencil.strokeStyle = 1;
    pencil.pen = 1.3f;
    pencil.penB = 0.4f;
    pencil.styleParams[0] = 0.8f;
    pencil.styleParams[4] = 0.6f;
    pencil.styleParams[5] = 0.85f;
    pencil.seed = 7;
    list.ops.push_back(pencil);
    sl::TileFrame frame;
    sl::prepDrawItems(list, {}, kW, kH, frame);
    std::vector<float> one(std::size_t(kW) * kH * 4), many(one.size());
    frame.rasterize(one.data(), {0, 0, kW * 4, 0, 0, kW, kH}, {1, {}});
    frame.rasterize(many.data(), {0, 0, kW * 4, 0, 0, kW, kH}, {7, {}});
    EXPECT_EQ(one, many);
    std::vector<std::uint8_t> bakeOne, bakeMany;
    frame.rasterizeBakes(bakeOne, {1, {}});
    frame.rasterizeBakes(bakeMany, {5, {}});
    EXPECT_EQ(bakeOne, bakeMany);
  }
}

// What a frame keeps for one soft op, in 32-bit words: cells and their
// entries, tile lists, and the segment tree.
std::uint64_t frameWords(const sl::TileFrame& f) {
  return f.cellRanges.size() + f.cellSegs.size() + f.tileRanges.size() + f.tileCmds.size() + f.fieldBoxes.size() +
         f.fieldLinks.size() + f.fieldOrder.size();
}

// The segment entries one pixel of the op measures: the entries of its cell,
// or for a ramp drawn through its tree, an estimate that does not depend on
// the ramp: the few candidates a part of a tile keeps for its pixels (17 at
// most, on the safe side) and a share of the tile's searches in the tree
// (plain, pencil and fill ramps measure less: their pixels between measured
// points are interpolated). What those pixels cost is measured in
// bench/bench_film_soft.cpp.
double entriesPerPixel(const sl::TileFrame& f) {
  const sl::TileCmd& c = f.cmds[0];
  double entries = 0, pixels = 0;
  for (int ty = c.tileRow0; ty <= c.tileRow1; ++ty) {
    for (int tx = c.x0 / 16; tx <= (c.x1 - 1) / 16; ++tx) {
      const int ox = std::min(c.x1, tx * 16 + 16) - std::max(c.x0, tx * 16);
      const int oy = std::min(c.y1, ty * 16 + 16) - std::max(c.y0, ty * 16);
      if (ox <= 0 || oy <= 0) continue;
      double here;
      if (c.fieldStep > 0) {
        const double nodes = std::pow(std::ceil(16 / c.fieldStep) + 2, 2);
        here = 17 + nodes / 256 * 8;  // a node looks at some eight segments of the tree
      } else {
        const int cell = c.tileCols > 0 ? c.firstCell + (ty - c.tileRow0) * c.tileCols + tx - c.tileCol0
                                        : c.firstCell + (ty - c.tileRow0);
        here = f.cellRanges[std::size_t(cell) * 2 + 1];
      }
      entries += here * ox * oy;
      pixels += double(ox) * oy;
    }
  }
  return entries / pixels;
}

TEST(SoftField, WhatAFrameKeepsAndAPixelMeasuresDoNotGrowWithTheRampsWidth) {
  for (const Shape& shape : shapes()) {
    SCOPED_TRACE(shape.what);
    std::uint64_t narrowest = 0;
    double mostEntries = 0, fewestEntries = 1e18;
    for (const double width : {48.0, 100.0, 300.0, 1000.0, 1e9}) {
      sl::DrawOp op = shape.op;
      op.feather = width;
      sl::OpList list;
      list.ops.push_back(op);
      sl::TileFrame frame;
      sl::prepDrawItems(list, {}, 1920, 1080, frame);
      ASSERT_EQ(frame.cmdCount, 1);
      // Beside its tile lists (a word a tile of its box), the op keeps the
      // same whatever its ramp.
      const std::uint64_t tiles = std::uint64_t(frame.tilesX) * frame.tilesY;
      const std::uint64_t words = frameWords(frame) - frame.tileCmds.size();
      if (narrowest == 0) narrowest = words;
      EXPECT_LE(words, narrowest + 2 * tiles) << width;
      const double entries = entriesPerPixel(frame);
      mostEntries = std::max(mostEntries, entries);
      fewestEntries = std::min(fewestEntries, entries);
    }
    EXPECT_LE(mostEntries, 1.5 * fewestEntries);
  }
}

// The frame's budget counts a wide ramp's tile lists, row cells and tree:
// some two thousand blurred drawings over the whole frame fit in it, and
// those past it are still left out.
TEST(SoftField, ManyWideRampsStillMeetTheFramesBudget) {
  sl::DrawOp op;
  op.path = pathOf(blob(960, 540, 200, 40, 0.2));
  op.feather = 960;
  op.opacity = 0.3;
  const std::uint64_t points = op.path->flattenedPoints(op.xf, sl::kFlattenTolerance);
  const std::uint64_t each = sl::opCellWords(op, {}, 1920, 1080, points);
  sl::OpTiles t;
  sl::buildTileSegments(op, {}, 1920, 1080, false, false, true, t);
  const std::uint64_t tiles = std::uint64_t(t.tileX1 - t.tileX0 + 1) * std::uint64_t(t.tileY1 - t.tileY0 + 1);
  EXPECT_GE(each, tiles + t.cellRanges.size() + t.fieldBoxes.size() + t.fieldLinks.size() + t.fieldOrder.size());
  EXPECT_LE(each, tiles * 11 / 10 + 2000);
  const std::vector<sl::DrawOp> ops(3000, op);
  const sl::FrameBudgetTally tally = sl::tallyFrameBudgets(ops, {}, 1920, 1080);
  EXPECT_EQ(tally.overCells, 3000 - int(sl::kMaxFrameCellWords / each));
  EXPECT_GT(tally.overCells, 0);
  EXPECT_LT(tally.overCells, 1500);
}

// A ramp wider than the frame: every pixel within it is shaded, finitely.
TEST(SoftField, RampsPastTheFrameAndFarShapesStayFinite) {
  sl::DrawOp far;
  far.path = pathOf("M -1e7 -1e7 L 1e7 -1e7 L 1e7 -9.99e6 Z");
  far.feather = 1e9;
  sl::DrawOp stroke;
  stroke.path = pathOf("M 10 10 L 20 12");
  stroke.stroke = true;
  stroke.feather = 3e38;
  stroke.pen = 5;
  stroke.strokeStyle = 3;
  stroke.styleParams[2] = 0.5f;
  stroke.styleParams[3] = 0.5f;
  for (const sl::DrawOp& op : {far, stroke}) {
    const std::vector<float> out = drawn(op, 200, 120);
    for (const float v : out) ASSERT_TRUE(std::isfinite(v));
  }
}

namespace {

// The fixture film with the kettle's "blur" as given, and more layers.
std::string kettleFilm(const std::string& blur, const std::string& moreLayers = "") {
  std::string film = filmtest::slurp(VELLORA_FILMS_DIR "/blurred-kettle.json");
  const std::string key = "\"blur\": 40";
  const std::size_t at = film.find(key);
  EXPECT_NE(at, std::string::npos);
  if (at != std::string::npos) film.replace(at, key.size(), "\"blur\": " + blur);
  const std::string lens = "\"magnify\": {\"on\": \"kettle\", \"zoom\": 2.5}}";
  const std::size_t lensAt = film.find(lens);
  EXPECT_NE(lensAt, std::string::npos);
  if (lensAt != std::string::npos) film.insert(lensAt + lens.size(), moreLayers);
  return film;
}

// The words of the frame's cells, tile lists and trees, and the segment
// entries its pixels measure (the bound of entriesPerPixel over every
// command and tile), for the film's frame at one second.
struct FrameCost {
  std::uint64_t words = 0;
  double entries = 0, pixels = 0;  // pixels: a command's pixels, over all commands
};

FrameCost kettleFrameCost(const std::string& blur) {
  sl::Json json;
  std::string error;
  EXPECT_TRUE(sl::parseJson(kettleFilm(blur), json, error)) << error;
  const auto w = sl::buildWorld(std::move(json), VELLORA_FILMS_DIR "/blurred-kettle.json", "");
  EXPECT_TRUE(w->errors.empty());
  const sl::FilmLook look;
  sl::DrawList list;
  sl::renderFilmFrame(*w, 1.0, 1920, 1080, &look, list);
  sl::TileFrame f;
  sl::prepDrawItems(list, list.view, 1920, 1080, f);
  FrameCost cost;
  cost.words = frameWords(f);
  for (int t = 0; t < f.tilesX * f.tilesY; ++t) {
    const int tx = t % f.tilesX, ty = t / f.tilesX;
    for (std::int32_t k = 0; k < f.tileRanges[std::size_t(t) * 2 + 1]; ++k) {
      const sl::TileCmd& c = f.cmds[std::size_t(f.tileCmds[std::size_t(f.tileRanges[std::size_t(t) * 2] + k)])];
      const int ox = std::min(c.x1, tx * 16 + 16) - std::max(c.x0, tx * 16);
      const int oy = std::min(c.y1, ty * 16 + 16) - std::max(c.y0, ty * 16);
      if (ox <= 0 || oy <= 0 || ty < c.tileRow0 || ty > c.tileRow1) continue;
      double here;
      if (c.fieldStep > 0) {
        here = 17 + std::pow(std::ceil(16 / c.fieldStep) + 2, 2) / 256 * 8;
      } else {
        const int cell = c.tileCols > 0 ? c.firstCell + (ty - c.tileRow0) * c.tileCols + tx - c.tileCol0
                                        : c.firstCell + (ty - c.tileRow0);
        here = f.cellRanges[std::size_t(cell) * 2 + 1];
      }
      cost.entries += here * ox * oy;
      cost.pixels += double(ox) * oy;
    }
  }
  return cost;
}

constexpr std::size_t kLimit = std::size_t(512) << 20;

}  // namespace

// At the widest blur every op of the kettle reaches over the whole frame, so
// more pixels shade it; each of them measures no more segments than at a
// blur of 40, and the frame keeps about as many words.
TEST(SoftField, TheBlurredKettleKeepsAndMeasuresAboutAsMuchAtTheWidestBlur) {
  const FrameCost at40 = kettleFrameCost("40"), widest = kettleFrameCost("960"), far = kettleFrameCost("1e9");
  std::printf("blur 40: %llu words, %.1f entries a command's pixel over %.1f M; widest: %llu words, %.1f over %.1f M\n",
              (unsigned long long)at40.words, at40.entries / at40.pixels, at40.pixels / 1e6,
              (unsigned long long)widest.words, widest.entries / widest.pixels, widest.pixels / 1e6);
  EXPECT_LE(widest.words, 2 * at40.words);
  EXPECT_LE(widest.entries / widest.pixels, 20);
  EXPECT_EQ(far.words, widest.words);
}

// Through the tool under an address-space limit: the kettle at the widest
// blur, far past it, and four kettles far past it, each against the kettle at
// a blur of 40 (one film a test, so each stays short under the sanitizers).
class BlurredKettles : public ::testing::TestWithParam<int> {};

TEST_P(BlurredKettles, DrawInTheSameMemoryAsABlurOf40) {
  std::string fourKettles;
  for (int i = 2; i <= 4; ++i)
    fourKettles += ", {\"id\": \"kettle" + std::to_string(i) + "\", \"draw\": \"kettle\", \"at\": [" +
                   std::to_string(300 + 400 * i) + ", 850], \"size\": 400, \"blur\": 1e9}";
  const struct {
    const char* what;
    std::string film;
  } films[] = {{"the widest blur", kettleFilm("960")},
               {"a blur of 1e9", kettleFilm("1e9")},
               {"four kettles of blur 1e9", kettleFilm("1e9", fourKettles)}};
  const auto& wide = films[GetParam()];
  const filmtest::Scratch s("vellora-soft-field-" + std::to_string(GetParam()));
  long peak[2] = {0, 0};
  int k = 0;
  for (const std::string& film : {kettleFilm("40"), wide.film}) {
    SCOPED_TRACE(k == 0 ? "blur 40" : wide.what);
    const std::string path = s.write("kettle.json", film);
    const auto check = filmtest::runLimited(VELLORA_FILM_TOOL, {"check", path}, kLimit, s.file("run"));
    EXPECT_EQ(check.code, 0);
    EXPECT_EQ(check.out.find("tile cells"), std::string::npos) << check.out.substr(0, 400);
    const auto render = filmtest::runLimited(
        VELLORA_FILM_TOOL, {"render", path, "--time", "1", "--size", "1920x1080", "--out", s.file("kettle.png")},
        kLimit, s.file("run"));
    EXPECT_EQ(render.code, 0) << render.err;
    EXPECT_EQ(render.err.find("left out"), std::string::npos) << render.err;
    std::printf("%s: render peak %ld MB\n", k == 0 ? "blur 40" : wide.what, render.peakKb / 1024);
    peak[k++] = render.peakKb;
  }
  if (filmtest::kAddressLimit) {
    EXPECT_LE(double(peak[1]), 1.25 * double(peak[0]));
  }
}

INSTANTIATE_TEST_SUITE_P(Blurs, BlurredKettles, ::testing::Values(0, 1, 2));

}}  // namespace VELLORA_TEST_FILE
