// The ink made and laid over the card in one pass over the rows
// (inkAndLayRows) against the three passes it stands for (clearPlaneRows,
// inkRows over the reach, planeOverRows over the reach), bit for bit: odd
// boxes down to one pixel, reaches whole, inside, a single column or row and
// empty, coverage with +0, -0, NaN, infinities and piles above 1, grain on
// and off, bands of one row and pools of 1, 2 and 8 threads.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "deduv/worker_pool.h"
#include "macro/text_card_rows.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using macro::CardBox;
using macro::RgbaPlane;

struct Planes {
  std::vector<float> red, green, blue, cover;
};

Planes inkPlanes(int w, int h) {
  Planes p;
  const float odd[] = {0.0f, -0.0f, NAN, INFINITY, -INFINITY, 1.75f, 3e38f};
  for (int i = 0; i < w * h; ++i) {
    const float g = i % 5 == 0 ? odd[(i / 5) % 7] : float((i * 7) % 11) / 10.0f;
    p.cover.push_back(g);
    p.red.push_back(float((i * 3) % 13) / 12.0f * (g > 0 && g < 2 ? g : 1.0f));
    p.green.push_back(i % 17 == 3 ? NAN : float((i * 5) % 7) / 6.0f);
    p.blue.push_back(float((i * 11) % 9) / 8.0f);
  }
  return p;
}

RgbaPlane cardPlane(int x0, int y0, int w, int h) {
  RgbaPlane c(x0, y0, w, h);
  for (size_t i = 0; i < c.rgba.size(); ++i) c.rgba[i] = i % 13 == 0 ? -0.0f : float((i * 29) % 23) / 22.0f;
  return c;
}

bool same(const RgbaPlane& a, const RgbaPlane& b) {
  return a.rgba.size() == b.rgba.size() &&
         std::memcmp(a.rgba.data(), b.rgba.data(), a.rgba.size() * sizeof(float)) == 0;
}

TEST(InkRows, MadeAndLaidInOnePassMatchesTheThreePasses) {
  const struct {
    int w, h;
  } boxes[] = {{1, 1}, {1, 6}, {6, 1}, {5, 3}, {19, 11}};
  for (const auto& size : boxes)
    for (int grain = 0; grain < 2; ++grain) {
      const int x0 = 40, y0 = 20, w = size.w, h = size.h;
      const CardBox whole{x0, y0, x0 + w, y0 + h};
      const CardBox reaches[] = {whole,
                                 {x0 + w / 3, y0 + h / 3, x0 + w - w / 4, y0 + h - h / 4},
                                 {x0 + w - 1, y0, x0 + w, y0 + h},
                                 {x0, y0 + h / 2, x0 + w, y0 + h / 2 + 1},
                                 {x0, y0, x0, y0}};
      const Planes ink = inkPlanes(w, h);
      macro::InkGrainParams p;
      p.opacity = 0.9;
      p.grainOn = grain == 1;
      p.frameWidth = 64;
      p.xScale = 45;
      p.detail = 3;
      p.contrast = 2.2;
      p.alpha1 = 0.4;
      p.alpha2 = 1.0;
      for (const CardBox& reach : reaches) {
        SCOPED_TRACE(testing::Message() << w << " x " << h << " grain " << grain << " reach " << reach.x0 << ","
                                        << reach.y0 << " - " << reach.x1 << "," << reach.y1);
        // The three passes, each over the whole box before the next.
        RgbaPlane wantInk = cardPlane(x0, y0, w, h), wantCard = cardPlane(x0, y0, w, h);
        macro::clearPlaneRows(wantInk, y0, y0 + h);
        if (!reach.empty()) {
          macro::inkRows(ink.red.data(), ink.green.data(), ink.blue.data(), ink.cover.data(), p, wantInk, reach.y0,
                         reach.y1, reach.x0, reach.x1);
          macro::planeOverRows(wantInk, wantCard, reach.y0, reach.y1, reach.x0, reach.x1);
        }
        const auto check = [&](RgbaPlane& gotInk, RgbaPlane& gotCard) {
          EXPECT_TRUE(same(gotInk, wantInk));
          EXPECT_TRUE(same(gotCard, wantCard));
        };
        // Bands of one row, in reverse order, from the planes and from the
        // same values in one RGBA buffer.
        RgbaPlane inkRows = cardPlane(x0, y0, w, h), card = cardPlane(x0, y0, w, h);
        for (int y = y0 + h - 1; y >= y0; --y)
          macro::inkAndLayRows(ink.red.data(), ink.green.data(), ink.blue.data(), ink.cover.data(), 1, p, reach,
                               inkRows, &card, y, y + 1);
        check(inkRows, card);
        std::vector<float> rgba;
        for (size_t i = 0; i < ink.cover.size(); ++i)
          rgba.insert(rgba.end(), {ink.red[i], ink.green[i], ink.blue[i], ink.cover[i]});
        RgbaPlane mixedInk = cardPlane(x0, y0, w, h), mixedCard = cardPlane(x0, y0, w, h);
        for (int y = y0 + h - 1; y >= y0; --y)
          macro::inkAndLayRows(rgba.data(), rgba.data() + 1, rgba.data() + 2, rgba.data() + 3, 4, p, reach, mixedInk,
                               &mixedCard, y, y + 1);
        check(mixedInk, mixedCard);
        for (int threads : {1, 2, 8}) {
          SCOPED_TRACE(testing::Message() << threads << " threads");
          deduv::WorkerPool pool(threads);
          RgbaPlane pooledInk = cardPlane(x0, y0, w, h), pooledCard = cardPlane(x0, y0, w, h);
          pool.parallelFor(y0, y0 + h, [&](int32_t lo, int32_t hi) {
            macro::inkAndLayRows(ink.red.data(), ink.green.data(), ink.blue.data(), ink.cover.data(), 1, p, reach,
                                 pooledInk, &pooledCard, lo, hi);
          });
          check(pooledInk, pooledCard);
        }
      }
    }
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
