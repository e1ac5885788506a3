// Deduv sheet shading and the tile, picture and image samplers. Tiles and
// pictures are built in memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "deduv/img_desc.h"
#include "deduv/piece_shading.h"
#include "deduv/sampling.h"
#include "deduv/shading.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using deduv::Rgba;

// A picture in memory with optional row padding.
struct Pic {
  std::vector<uint8_t> bytes;
  std::vector<float> floats;
  pk::PicDesc desc{};
  const void* data() const {
    return desc.isFloat ? static_cast<const void*>(floats.data()) : static_cast<const void*>(bytes.data());
  }
};

template <class F>
Pic bytePic(int w, int h, int pad, F texel) {
  Pic p;
  p.desc = {w, h, w * 4 + pad, 0};
  p.bytes.assign(size_t(p.desc.stride) * h, 0xEE);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const std::array<uint8_t, 4> t = texel(x, y);
      for (int c = 0; c < 4; ++c) p.bytes[size_t(y) * p.desc.stride + x * 4 + c] = t[c];
    }
  return p;
}

template <class F>
Pic floatPic(int w, int h, int pad, F texel) {
  Pic p;
  p.desc = {w, h, w * 4 + pad, 1};
  p.floats.assign(size_t(p.desc.stride) * h, -7.0f);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const Rgba t = texel(x, y);
      float* q = &p.floats[size_t(y) * p.desc.stride + x * 4];
      q[0] = t.r, q[1] = t.g, q[2] = t.b, q[3] = t.a;
    }
  return p;
}

Pic constantPic(float r, float g, float b) {
  return floatPic(8, 8, 0, [&](int, int) { return Rgba{r, g, b, 1.0f}; });
}

// ---------------------------------------------------------------- samplers

// Store with junk before the tile so the byte offset matters; 4 x 3 texels.
struct TileStore {
  std::vector<uint8_t> texels;
  pk::TileDesc desc{4, 3, 7, 0};
  TileStore() {
    texels.assign(7 + 12 + 5, 255);
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 4; ++c) texels[7 + r * 4 + c] = uint8_t(at(c, r));
  }
  static int at(int c, int r) { return 10 * c + 50 * r + 5; }
  float sample(float u, float v) const { return deduv::sampleTileWrap(texels.data(), desc, u, v); }
};

TEST(SampleTileWrap, TexelCentresAndWrapAroundEdges) {
  const TileStore t;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(t.sample(c + 0.5f, r + 0.5f), TileStore::at(c, r) / 255.0f);
  struct Case {
    float u, v, expect;  // expect in texel values
  };
  const Case cases[] = {
      {0.0f, 1.5f, (TileStore::at(3, 1) + TileStore::at(0, 1)) / 2.0f},  // left edge blends with the last column
      {4.0f, 1.5f, (TileStore::at(3, 1) + TileStore::at(0, 1)) / 2.0f},  // right edge: the column after the last is 0
      {4.5f, 2.5f, float(TileStore::at(0, 2))},
      {-3.5f, 0.5f, float(TileStore::at(0, 0))},                         // negative remainders wrap
      {-0.5f, -0.5f, float(TileStore::at(3, 2))},
      {1.5f, 3.0f, (TileStore::at(1, 2) + TileStore::at(1, 0)) / 2.0f},  // top row blends with row 0
      {1.5f, 3.5f + 30.0f, float(TileStore::at(1, 0))},                  // many periods away
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.u << "," << c.v);
    EXPECT_FLOAT_EQ(t.sample(c.u, c.v), c.expect / 255.0f);
  }
}

TEST(SampleTileBlurred, SmallRadiusIsOneTapAndLargerIsATent) {
  const TileStore t;
  for (float r : {0.0f, 0.5f, 1.0f})
    EXPECT_EQ(deduv::sampleTileBlurred(t.texels.data(), t.desc, 1.3f, 2.2f, r), t.sample(1.3f, 2.2f));
  // Radius 1.5: n = 3 taps per axis at offsets -1, 0, +1 with tent weights 1/3, 1, 1/3.
  const float u = 1.7f, v = 0.4f;
  const float w[3] = {1.0f / 3.0f, 1.0f, 1.0f / 3.0f};
  double sum = 0, weights = 0;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      sum += double(w[i] * w[j]) * t.sample(u + float(j - 1), v + float(i - 1));
      weights += double(w[i] * w[j]);
    }
  EXPECT_NEAR(deduv::sampleTileBlurred(t.texels.data(), t.desc, u, v, 1.5f), sum / weights, 1e-6);
  // A flat tile stays flat under any footprint.
  const std::vector<uint8_t> flat(16, 128);
  const pk::TileDesc fd{4, 4, 0, 0};
  for (float r : {1.2f, 2.0f, 7.0f, 100.0f})
    EXPECT_FLOAT_EQ(deduv::sampleTileBlurred(flat.data(), fd, 3.3f, -8.1f, r), 128.0f / 255.0f) << r;
}

// The tent sample as n x n separate sampleTileWrap reads, tap after tap: the
// form the shared-row sampler must give bit for bit.
float blurredTapByTap(const uint8_t* texels, const pk::TileDesc& tile, float u, float v, float radius) {
  if (radius <= 1.0f) return deduv::sampleTileWrap(texels, tile, u, v);
  const int n = int(std::min(std::max(std::ceil(2.0f * radius), 2.0f), 5.0f));
  float sum = 0.0f, weights = 0.0f;
  for (int i = 0; i < n; ++i) {
    const float a = (float(i) + 0.5f) / float(n);
    for (int j = 0; j < n; ++j) {
      const float b = (float(j) + 0.5f) / float(n);
      const float w = (1.0f - std::fabs(2.0f * b - 1.0f)) * (1.0f - std::fabs(2.0f * a - 1.0f));
      sum += w * deduv::sampleTileWrap(texels, tile, u + (2.0f * b - 1.0f) * radius, v + (2.0f * a - 1.0f) * radius);
      weights += w;
    }
  }
  return sum / weights;
}

TEST(SampleTileBlurred, SharedRowsAndColumnsGiveEveryTapsFloats) {
  // Odd sizes, an offset into the store, points near and far from the origin
  // on both sides, and every tap count.
  std::vector<uint8_t> store(9 + 37 * 23);
  uint32_t h = 12345u;
  for (uint8_t& b : store) {
    h = h * 1664525u + 1013904223u;
    b = uint8_t(h >> 24);
  }
  const pk::TileDesc tiles[] = {{37, 23, 9, 0}, {4, 3, 9, 0}, {1, 1, 9, 0}};
  for (const pk::TileDesc& tile : tiles)
    for (float radius : {1.01f, 1.3f, 1.5f, 1.9f, 2.2f, 2.5f, 3.7f, 40.0f})
      for (int k = 0; k < 400; ++k) {
        h = h * 1664525u + 1013904223u;
        const float u = (float(h >> 8) / 16777216.0f - 0.5f) * (k < 200 ? 90.0f : 9000.0f);
        h = h * 1664525u + 1013904223u;
        const float v = (float(h >> 8) / 16777216.0f - 0.5f) * (k < 200 ? 70.0f : 7000.0f);
        const float got = deduv::sampleTileBlurred(store.data(), tile, u, v, radius);
        const float want = blurredTapByTap(store.data(), tile, u, v, radius);
        ASSERT_EQ(std::memcmp(&got, &want, sizeof got), 0) << u << "," << v << " r " << radius << " w " << tile.width;
      }
}

// The picture footprint as nx x ny separate samplePictureBilinear reads.
Rgba footprintTapByTap(const void* pixels, const pk::PicDesc& pic, float x, float y, float fx, float fy) {
  if (fx <= 1.0f && fy <= 1.0f) return deduv::samplePictureBilinear(pixels, pic, x, y);
  const float rx = std::max(fx, 1.0f), ry = std::max(fy, 1.0f);
  if (x + rx < -1.0f || y + ry < -1.0f || x - rx > float(pic.width) + 1.0f || y - ry > float(pic.height) + 1.0f)
    return Rgba{0.0f, 0.0f, 0.0f, 0.0f};
  const int nx = int(std::min(std::max(std::ceil(2.0f * rx), 2.0f), 5.0f));
  const int ny = int(std::min(std::max(std::ceil(2.0f * ry), 2.0f), 5.0f));
  Rgba sum{0.0f, 0.0f, 0.0f, 0.0f};
  float weights = 0.0f;
  for (int j = 0; j < ny; ++j) {
    const float b = 2.0f * (float(j) + 0.5f) / float(ny) - 1.0f;
    for (int i = 0; i < nx; ++i) {
      const float a = 2.0f * (float(i) + 0.5f) / float(nx) - 1.0f;
      const float w = (1.0f - std::fabs(a)) * (1.0f - std::fabs(b));
      const Rgba t = deduv::samplePictureBilinear(pixels, pic, x + a * rx, y + b * ry);
      sum.r += w * t.r;
      sum.g += w * t.g;
      sum.b += w * t.b;
      sum.a += w * t.a;
      weights += w;
    }
  }
  const float k = 1.0f / weights;
  return Rgba{sum.r * k, sum.g * k, sum.b * k, sum.a * k};
}

TEST(SamplePictureFootprint, SharedRowsAndColumnsGiveEveryReadsFloats) {
  auto texel8 = [](int x, int y) {
    return std::array<uint8_t, 4>{uint8_t(37 * x + 11 * y), uint8_t(91 * y + 5), uint8_t(x * y), uint8_t(200 - 13 * x)};
  };
  auto texelF = [](int x, int y) { return Rgba{0.13f * x - 0.2f, 0.31f * y, 0.01f * x * y, 1.0f - 0.05f * x}; };
  const Pic pics[2] = {bytePic(13, 9, 8, texel8), floatPic(11, 7, 5, texelF)};
  uint32_t h = 777u;
  auto next = [&](float lo, float hi) {
    h = h * 1664525u + 1013904223u;
    return lo + (hi - lo) * float(h >> 8) / 16777216.0f;
  };
  for (const Pic& pic : pics)
    for (int k = 0; k < 3000; ++k) {
      // Footprints from one read to five a side, points inside, on and past every edge.
      const float x = next(-8.0f, 22.0f), y = next(-8.0f, 16.0f);
      const float fx = k % 5 == 0 ? next(0.2f, 1.0f) : next(0.5f, 7.0f), fy = k % 7 == 0 ? 1.0f : next(0.5f, 7.0f);
      const Rgba got = deduv::samplePictureFootprint(pic.data(), pic.desc, x, y, fx, fy);
      const Rgba want = footprintTapByTap(pic.data(), pic.desc, x, y, fx, fy);
      ASSERT_EQ(std::memcmp(&got, &want, sizeof got), 0) << x << "," << y << " footprint " << fx << " x " << fy;
    }
}

TEST(SampleTileRgbaWrap, BlendsRgbWrapsAndReturnsOpaque) {
  auto texel8 = [](int x, int y) { return std::array<uint8_t, 4>{uint8_t(40 * x + 10), uint8_t(100 * y), 255, 0}; };
  auto texelF = [](int x, int y) { return Rgba{0.1f * x + 0.05f, 0.5f * y, 1.0f, 0.0f}; };
  const Pic pics[2] = {bytePic(3, 2, 8, texel8), floatPic(3, 2, 5, texelF)};
  for (const Pic& p : pics) {
    SCOPED_TRACE(p.desc.isFloat ? "float" : "8-bit");
    const float k = p.desc.isFloat ? 1.0f : 0.003921569f;
    auto red = [&](int x) { return p.desc.isFloat ? 0.1f * x + 0.05f : float(40 * x + 10) * k; };
    auto green = [&](int y) { return p.desc.isFloat ? 0.5f * y : float(100 * y) * k; };
    Rgba s = deduv::sampleTileRgbaWrap(p.data(), p.desc, 1.5f, 1.5f);
    EXPECT_FLOAT_EQ(s.r, red(1));
    EXPECT_FLOAT_EQ(s.g, green(1));
    EXPECT_FLOAT_EQ(s.b, p.desc.isFloat ? 1.0f : 255 * k);
    EXPECT_EQ(s.a, 1.0f);  // the texels' alpha 0 is not read
    s = deduv::sampleTileRgbaWrap(p.data(), p.desc, 3.0f, 2.0f);  // corner: wraps both ways
    EXPECT_NEAR(s.r, (red(2) + red(0)) / 2, 1e-6f);
    EXPECT_NEAR(s.g, (green(1) + green(0)) / 2, 1e-6f);
    s = deduv::sampleTileRgbaWrap(p.data(), p.desc, -2.5f, 0.5f + 2.0f * 5);
    EXPECT_FLOAT_EQ(s.r, red(0));
    EXPECT_FLOAT_EQ(s.g, green(0));
  }
}

TEST(PictureTexel, ClampsCoordinatesAndKeepsAlpha) {
  const Pic p = bytePic(3, 2, 4, [](int x, int y) {
    return std::array<uint8_t, 4>{uint8_t(x), uint8_t(y), 7, uint8_t(200 + x + 10 * y)};
  });
  struct Case {
    int ix, iy, x, y;
  };
  const Case cases[] = {{1, 1, 1, 1}, {-5, -5, 0, 0}, {100, 0, 2, 0}, {2, 9, 2, 1}, {-1, 1, 0, 1}};
  const float k = 0.003921569f;
  for (const Case& c : cases) {
    const Rgba t = deduv::pictureTexel(p.data(), p.desc, c.ix, c.iy);
    EXPECT_EQ(t.r, float(c.x) * k);
    EXPECT_EQ(t.g, float(c.y) * k);
    EXPECT_EQ(t.b, 7.0f * k);
    EXPECT_EQ(t.a, float(200 + c.x + 10 * c.y) * k);
  }
}

TEST(SampleImageBilinear, ClampsToTheWindow) {
  // Window x 10..12, y 20..21 with padded rows; pixel (x, y) = (x, y, x + y, 1).
  const pk::ImgDesc d{10, 20, 13, 22, 16, {0, 0, 0}};
  std::vector<float> px(size_t(d.stride) * 2, -1.0f);
  for (int y = 20; y < 22; ++y)
    for (int x = 10; x < 13; ++x) {
      float* p = &px[size_t(y - 20) * d.stride + (x - 10) * 4];
      p[0] = float(x), p[1] = float(y), p[2] = float(x + y), p[3] = 1.0f;
    }
  struct Case {
    float x, y, r, g;
  };
  const Case cases[] = {
      {11.5f, 20.5f, 11, 20},      // a pixel centre
      {10.0f, 20.5f, 10, 20},      // left edge repeats
      {5.0f, 0.0f, 10, 20},        // far outside clamps to the corner
      {13.5f, 21.5f, 12, 21},
      {11.0f, 21.0f, 10.5f, 20.5f},  // between four pixels
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    const Rgba s = deduv::sampleImageBilinear(px.data(), d, c.x, c.y);
    EXPECT_FLOAT_EQ(s.r, c.r);
    EXPECT_FLOAT_EQ(s.g, c.g);
    EXPECT_FLOAT_EQ(s.b, c.r + c.g);
    EXPECT_FLOAT_EQ(s.a, 1.0f);
  }
}

// ---------------------------------------------------------------- shading

constexpr float kW = 640.0f, kH = 360.0f;

// A plain white 640 x 360 sheet on the flat grey substitute tile; pictures
// unset (a stage that read one would crash on the null pixels).
struct Sheet {
  pk::BackgroundU bg{};
  std::vector<uint8_t> texels = std::vector<uint8_t>(16, 128);
  pk::TileDesc deduvTile{4, 4, 0, 0};
  pk::TileDesc crinkleTile{4, 4, 0, 0};
  Pic pics[6];  // texture, overlay, stains, scratches, dust, mottle

  Sheet() {
    bg.width = kW;
    bg.height = kH;
    bg.centreX = kW / 2;
    bg.centreY = kH / 2;
    bg.cosA = 1;
    bg.viewScale = 1;
    bg.deduvR = bg.deduvG = bg.deduvB = 1;
    bg.grainBase = 1;
    bg.deduvTileScaleX = bg.deduvTileScaleY = 1;
  }
  // Black ruling at full opacity: the red channel reads 1 - U.
  void rule(float kind, float spacing) {
    bg.lineKind = kind;
    bg.lineSpacing = spacing;
    bg.lineOpacity = 1;
    bg.lineR = bg.lineG = bg.lineB = 0;
  }
  Rgba at(float x, float y) const {
    auto px = [&](int i) { return pics[i].desc.width ? pics[i].data() : nullptr; };
    return deduv::shadeDeduv(bg, x, y, texels.data(), deduvTile, crinkleTile, px(0), pics[0].desc, px(1),
                             pics[1].desc, px(2), pics[2].desc, px(3), pics[3].desc, px(4), pics[4].desc, px(5),
                             pics[5].desc);
  }
  // Point given relative to the frame centre (X', Y' for the identity transform).
  Rgba centred(float xc, float yc) const { return at(xc + kW / 2, yc + kH / 2); }
};

TEST(ShadeDeduv, PlainWhiteSheetIsWhiteEverywhere) {
  const Sheet s;
  for (float y : {-50.0f, 0.5f, 179.5f, 359.5f, 1000.0f})
    for (float x : {-300.0f, 0.5f, 320.0f, 639.5f, 5000.0f}) {
      const Rgba c = s.at(x, y);
      EXPECT_EQ(c.r, 1.0f);
      EXPECT_EQ(c.g, 1.0f);
      EXPECT_EQ(c.b, 1.0f);
      EXPECT_EQ(c.a, 1.0f);
    }
}

TEST(ShadeDeduv, FlatSubstituteTileGivesOneBrightness) {
  Sheet s;
  s.bg.grainBase = 0.95f;
  s.bg.grainGain = 0.4f;
  s.bg.deduvR = 0.9f;
  s.bg.deduvTileScaleX = 0.37f;
  s.bg.deduvTileScaleY = 1.9f;
  const float b = 0.95f + (128.0f / 255.0f - 0.5f) * 0.4f;
  for (float y : {0.5f, 77.25f, 359.5f})
    for (float x : {0.5f, 123.4f, 639.5f}) {
      const Rgba c = s.at(x, y);
      EXPECT_FLOAT_EQ(c.r, 0.9f * b);
      EXPECT_FLOAT_EQ(c.g, b);
    }
  // A real grain tile is not flat.
  s.texels = {0, 255, 40, 200, 90, 10, 255, 0, 128, 60, 30, 220, 5, 250, 100, 180};
  EXPECT_NE(s.at(10.5f, 10.5f).g, s.at(11.5f, 10.5f).g);
}

// U of each line kind at points relative to the centre, spacing 40
// (frame 640 x 360). The red channel of white under black lines is 1 - U.
TEST(ShadeDeduv, LineKindsTable) {
  struct Case {
    float kind, xc, yc, u;
  };
  const Case cases[] = {
      {0.4f, 13, 0, 0},      // rounds to None
      {-2.0f, 13, 0, 0},
      {0.6f, 13, 0, 1},      // rounds to Ruled
      {1, 13, 20, 0},
      {1, 13, 40.9f, 0.44f},  // 0.84 + 0.5 - 0.9
      {6, 13, -80, 1},
      {7, 13, 120, 1},
      {2, 13, 40.9f, 0.3f},   // blue-lined: 0.7 + 0.5 - 0.9
      {3, 40, 20, 1},        // grid: vertical lines too
      {3, 20, 20, 0},
      {4, 0, 0, 1},          // dot grid: 0.04 s + 0.5 - d
      {4, 2, 0, 0.1f},
      {4, 0, 20, 0},
      {5, 200, 13, 1},       // bold every 5
      {5, 201, 13, 0.76f},   // 1.26 + 0.5 - 1
      {5, 41, 13, 0.13f},    // fine line 0.63 + 0.5 - 1
      {10, 402, 13, 1},      // bold every 10: 3.022 + 0.5 - 2
      {10, 42, 13, 0.332f},  // fine: 1.832 + 0.5 - 2
      {8, 10, 40, 1},        // handwriting: solid lines at q = +-s
      {8, 10, -40, 1},
      {8, 0, 0, 1},          // dashed middle line, dash on
      {8, 10, 0, 0},         // between dashes
      {8, 0, 20, 0},
      {8, 0, 160, 1},        // next band of 4s
      {9, 5, 20, 1},         // music staff lines at 0, +-s/2, +-s
      {9, 5, -40, 1},
      {9, 5, 10, 0},
      {9, 5, 60, 0},         // |q| >= 1.25 s
      {9, 5, 160, 1},
      {11, 0, 0, 0},         // unknown kinds draw nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " at " << c.xc << "," << c.yc);
    Sheet s;
    s.rule(c.kind, 40);
    EXPECT_NEAR(s.centred(c.xc, c.yc).r, 1.0f - c.u, 2e-5f);
  }
  // Opacity and colour.
  Sheet s;
  s.rule(1, 40);
  s.bg.lineOpacity = 0.5f;
  s.bg.lineB = 1.0f;
  const Rgba c = s.centred(13, 0);
  EXPECT_FLOAT_EQ(c.r, 0.5f);
  EXPECT_FLOAT_EQ(c.b, 1.0f);
}

TEST(ShadeDeduv, RuledLinesAreNarrowSoftStripesOnMultiplesOfTheSpacing) {
  Sheet s;
  s.rule(1, 40);
  double coverage = 0;
  const float step = 1.0f / 32;
  for (float yc = -170.0f; yc < 170.0f; yc += step) {
    const float u = 1.0f - s.centred(3.25f, yc).r;
    const float d = std::fabs(yc - 40.0f * std::floor(yc / 40.0f + 0.5f));
    // Solid within 0.34 px of the centre line, a one-pixel ramp, nothing beyond 1.34 px.
    ASSERT_NEAR(u, std::fmin(std::fmax(1.34f - d, 0.0f), 1.0f), 2e-5f) << yc;
    coverage += u * step;
  }
  EXPECT_NEAR(coverage / 9.0, 1.68, 1e-3);  // nine lines from -160 to 160
}

TEST(ShadeDeduv, MusicStaffIsEmptyOutsideItsFiveLines) {
  Sheet s;
  s.rule(9, 24);
  int lines = 0;
  bool inLine = false;
  for (float yc = -48.0f; yc < 48.0f; yc += 0.125f) {  // one band of 4s
    const float u = 1.0f - s.centred(-7.0f, yc).r;
    if (std::fabs(yc) >= 1.25f * 24) {
      ASSERT_EQ(u, 0.0f) << yc;
    }
    if (u > 0.5f && !inLine) ++lines;
    inLine = u > 0.5f;
  }
  EXPECT_EQ(lines, 5);
  // The staff repeats every 4s: its middle line (peak 0.0315 s / 2 + 0.5) again.
  for (float yc : {0.0f, 96.0f, -96.0f, 192.0f}) EXPECT_NEAR(s.centred(-7.0f, yc).r, 1.0f - 0.878f, 1e-5f) << yc;
}

TEST(ShadeDeduv, MarginAndHeaderLines) {
  struct Case {
    float lineKind, marginKind, xc, yc, m;
  };
  const float w16 = kH * 1.7777778f;  // 640
  const Case cases[] = {
      {1, 1, -0.34999f * w16, 20, 1},              // one margin line
      {1, 1, -0.34999f * w16 + w16, 20, 1},        // repeats every 16:9 width
      {1, 1, -0.32917f * w16, 20, 0},
      {6, 2, -0.32917f * w16, 20, 1},              // second line with two margins
      {6, 2, -0.34999f * w16 + 1.235f, 20, 0},     // half width 360 * 4.41 / 1080 / 2 + 0.5
      {6, 2, -0.34999f * w16 + 0.735f, 20, 0.5f},
      {7, 3, 10, kH / 3, 1},                       // header line
      {7, 3, 10, kH / 3 + 2, 0},
      {0, 1, -0.34999f * w16, 20, 0},              // no ruling, no margin
      {1, 0.4f, -0.34999f * w16, 20, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kinds " << c.lineKind << "/" << c.marginKind << " at " << c.xc << ","
                                    << c.yc);
    Sheet s;
    s.rule(c.lineKind, 40);
    s.bg.lineR = s.bg.lineG = s.bg.lineB = 1;  // invisible ruling
    s.bg.marginKind = c.marginKind;
    s.bg.marginR = 1;
    const Rgba col = s.centred(c.xc, c.yc);
    EXPECT_NEAR(col.g, 1.0f - c.m, 2e-3f);
    EXPECT_EQ(col.r, 1.0f);
  }
}

TEST(ShadeDeduv, OverlayAtHalfGreyKeepsTheColour) {
  for (int canvas : {0, 1}) {
    Sheet s;
    s.bg.deduvR = 0.3f;
    s.bg.deduvG = 0.6f;
    s.bg.deduvB = 0.9f;
    s.bg.canvasMode = canvas;
    s.bg.overlaySlot = 2;
    s.bg.overlayAmount = 1;
    s.bg.overlayScaleX = s.bg.overlayScaleY = 1.3f;
    s.pics[1] = constantPic(0.5f, 0.1f, 0.9f);  // only red drives the overlay
    s.bg.wearSlots[3] = 3;
    s.bg.wearAmounts[3] = 0.8f;
    s.pics[5] = constantPic(0.5f, 0.5f, 0.5f);
    for (float x : {3.5f, 320.0f, 611.25f}) {
      const Rgba c = s.at(x, 100.5f);
      EXPECT_NEAR(c.r, 0.3f, 1e-6f);
      EXPECT_NEAR(c.g, 0.6f, 1e-6f);
      EXPECT_NEAR(c.b, 0.9f, 1e-6f);
    }
    // Darker overlay: 2 v g; lighter: 1 - 2 (1 - v)(1 - g), by the amount.
    s.pics[1] = constantPic(0.25f, 0, 0);
    s.bg.wearSlots[3] = 0;
    s.bg.overlayAmount = 0.5f;
    EXPECT_NEAR(s.at(5, 5).g, 0.6f + (2 * 0.6f * 0.25f - 0.6f) * 0.5f, 1e-6f);
    s.pics[1] = constantPic(0.75f, 0, 0);
    EXPECT_NEAR(s.at(5, 5).g, 0.6f + (1 - 2 * 0.4f * 0.25f - 0.6f) * 0.5f, 1e-6f);
  }
}

TEST(ShadeDeduv, CanvasTextureWearAndVignette) {
  Sheet s;
  s.bg.textureSlot = 1;
  s.bg.textureScaleX = s.bg.textureScaleY = 2;
  s.bg.textureTintR = 1;
  s.bg.textureTintG = 0.5f;
  s.bg.textureTintB = 2;
  s.bg.grainGain = 5;  // the grain tile is not used with a texture
  s.pics[0] = bytePic(16, 16, 0, [](int, int) { return std::array<uint8_t, 4>{200, 100, 50, 0}; });
  const float k = 0.003921569f;
  Rgba c = s.at(17.5f, 300.5f);
  EXPECT_FLOAT_EQ(c.r, 200 * k);
  EXPECT_FLOAT_EQ(c.g, 100 * k * 0.5f);
  EXPECT_FLOAT_EQ(c.b, 50 * k * 2);

  // Scratches picture multiplies by its amount; a zero amount or slot reads nothing.
  s.bg.wearSlots[1] = 4;
  s.bg.wearAmounts[1] = 0.5f;
  s.pics[3] = constantPic(0.5f, 1.0f, 0.0f);
  s.bg.wearSlots[0] = 9;  // stains slot set, amount 0: not read
  c = s.at(17.5f, 300.5f);
  EXPECT_FLOAT_EQ(c.r, 200 * k * 0.75f);
  EXPECT_FLOAT_EQ(c.g, 100 * k * 0.5f);
  EXPECT_FLOAT_EQ(c.b, 50 * k * 2 * 0.5f);

  // Vignette: none at the centre, full strength at the corners.
  Sheet v;
  v.bg.vignette = 0.6f;
  v.bg.vignetteSoftness = 0.3f;
  EXPECT_EQ(v.at(kW / 2, kH / 2).r, 1.0f);
  EXPECT_NEAR(v.at(0, 0).r, 0.4f, 1e-6f);
  EXPECT_NEAR(v.at(kW, kH).g, 0.4f, 1e-6f);
  const float mid = v.at(kW / 2 + kW * 0.2f, kH / 2 + kH * 0.2f).r;  // r = 0.4: only the soft part
  EXPECT_LT(mid, 1.0f);
  EXPECT_GT(mid, 1.0f - 0.6f * 0.3f);
}

TEST(ShadeDeduv, SheetTransformTurnsTheRuling) {
  Sheet s;
  s.rule(1, 40);
  s.bg.cosA = 0;
  s.bg.sinA = 1;  // quarter turn: ruled lines run vertically
  EXPECT_NEAR(s.centred(0, 17).r, 0.0f, 1e-5f);
  EXPECT_NEAR(s.centred(-40, 95).r, 0.0f, 1e-5f);
  EXPECT_NEAR(s.centred(20, 17).r, 1.0f, 1e-5f);
  s.bg.cosA = 1;
  s.bg.sinA = 0;
  s.bg.offsetY = 10;  // the shake shifts the lines up by the offset
  EXPECT_NEAR(s.centred(5, 10).r, 0.0f, 1e-5f);
  EXPECT_NEAR(s.centred(5, 0).r, 1.0f, 1e-5f);
  s.bg.offsetY = 0;
  s.bg.viewScale = 2;  // zoomed out: twice as many lines
  EXPECT_NEAR(s.centred(5, 20).r, 0.0f, 1e-5f);
}

// Light and dark sheets with every procedural imperfection on.
Sheet stainedSheet(bool dark, int style) {
  Sheet s;
  const float base = dark ? 0.12f : 0.97f;
  s.bg.deduvR = s.bg.deduvG = s.bg.deduvB = base;
  s.bg.darkDeduv = dark ? 1.0f : 0.0f;
  s.bg.stainStyle = style;
  s.bg.stains = 1;
  s.bg.scratches = 1;
  s.bg.dust = 1;
  return s;
}

TEST(ShadeDeduv, StainStylesOnLightAndDarkSheets) {
  const Sheet dark0 = stainedSheet(true, 0);
  Sheet clean = dark0;
  clean.bg.stains = clean.bg.scratches = clean.bg.dust = 0;
  int lighter = 0;
  for (int j = 0; j < 60; ++j)
    for (int i = 0; i < 60; ++i) {
      const float x = i * 37.3f - 500, y = j * 29.1f - 300;
      const Rgba a = dark0.at(x, y), b = clean.at(x, y);
      ASSERT_GE(a.r, b.r);
      ASSERT_GE(a.g, b.g);
      ASSERT_GE(a.b, b.b);
      lighter += a.r > b.r;
    }
  EXPECT_GT(lighter, 100);

  // Every style changes a dark sheet somewhere; none changes a light one.
  const Sheet light0 = stainedSheet(false, 0);
  for (int style : {1, 2, 3, 7}) {
    SCOPED_TRACE(style);
    const Sheet light = stainedSheet(false, style);
    const Sheet dark = stainedSheet(true, style);
    int differs = 0;
    for (int j = 0; j < 60; ++j)
      for (int i = 0; i < 60; ++i) {
        const float x = i * 37.3f - 500, y = j * 29.1f - 300;
        const Rgba a = light.at(x, y), b = light0.at(x, y);
        ASSERT_EQ(a.r, b.r);
        ASSERT_EQ(a.g, b.g);
        ASSERT_EQ(a.b, b.b);
        differs += dark.at(x, y).r != dark0.at(x, y).r;
      }
    EXPECT_GT(differs, 0);
  }
}

TEST(ShadeDeduv, ScratchesAreSparseThinStrokesRunningEveryWay) {
  // Sampled over four 1080-high frames of sheet, a pixel apart. Scratches
  // once were long horizontal streaks of stretched noise: their brightness
  // changed a hundred times faster down the frame than across it.
  pk::BackgroundU bg{};
  bg.scratches = 1;
  constexpr int kW = 1920 * 2, kH = 1080 * 2;
  constexpr float kPx = 1.0f / 1080.0f;
  std::vector<float> q(static_cast<size_t>(kW) * kH);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) q[static_cast<size_t>(y) * kW + x] = deduv::sheetScratch(bg, x * kPx, y * kPx);
  double across = 0, down = 0;
  size_t marked = 0;
  for (int y = 0; y + 1 < kH; ++y)
    for (int x = 0; x + 1 < kW; ++x) {
      const float v = q[static_cast<size_t>(y) * kW + x];
      marked += v > 0.02f;
      across += std::fabs(q[static_cast<size_t>(y) * kW + x + 1] - v);
      down += std::fabs(q[static_cast<size_t>(y + 1) * kW + x] - v);
    }
  ASSERT_GT(marked, 0u);
  // Strokes at every angle: neither direction dominates.
  EXPECT_GT(across / down, 0.5);
  EXPECT_LT(across / down, 2.0);
  // Sparse: a small share of the sheet is marked at all.
  EXPECT_LT(static_cast<double>(marked) / (static_cast<double>(kW) * kH), 0.02);
  // Thin: along a row, a mark is a few pixels across.
  size_t runs = 0, runPixels = 0;
  for (int y = 0; y < kH; y += 7) {
    int run = 0;
    for (int x = 0; x < kW; ++x) {
      const bool on = q[static_cast<size_t>(y) * kW + x] > 0.02f;
      if (on) ++run;
      if ((!on || x == kW - 1) && run > 0) {
        ++runs;
        runPixels += static_cast<size_t>(run);
        run = 0;
      }
    }
  }
  ASSERT_GT(runs, 0u);
  EXPECT_LT(static_cast<double>(runPixels) / static_cast<double>(runs), 8.0);
}

TEST(ShadeDeduv, MottleAndCrinkleStayAroundTheBase) {
  Sheet s;
  s.texels.assign(64 * 64, 0);
  for (size_t i = 0; i < s.texels.size(); ++i) s.texels[i] = uint8_t((i * 2654435761u) >> 24);
  s.deduvTile = {64, 64, 0, 0};
  s.crinkleTile = {64, 64, 0, 0};
  s.bg.crinkleAmount = 0.3f;
  s.bg.crinkleScaleX = s.bg.crinkleScaleY = 0.5f;
  s.bg.mottle = 1;
  s.bg.cellScaleX = 4 / kW;
  s.bg.cellScaleY = 2 / kH;
  s.bg.cellsX = 4;
  s.bg.cellsY = 2;
  for (int i = 0; i < 400; ++i) {
    const float x = i * 7.7f, y = i * 3.1f;
    const float r = s.at(x, y).r;
    ASSERT_GE(r, 0.7f * 0.76f - 1e-6f);
    ASSERT_LE(r, 1.3f * 1.24f + 1e-6f);
  }
  // The mottle wraps with its cells: one sheet width later the noise repeats.
  s.bg.crinkleAmount = 0;
  s.texels.assign(s.texels.size(), 128);
  s.bg.grainGain = 0;
  EXPECT_NEAR(s.at(100.5f, 50.5f).r, s.at(100.5f + kW, 50.5f + kH).r, 1e-5f);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
