#include "deduv/frame_hold.h"
#include "deduv/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

namespace { namespace VELLORA_TEST_FILE {

namespace {

using deduv::FrameHold;
using Key = FrameHold::Key;
using Rect = FrameHold::Rect;

// An image window with padded rows, not starting at the origin, so that
// offsets through x0, y0 and the stride all matter.
struct View {
  pk::ImgDesc desc{};
  std::vector<float> px;

  View(int x0, int y0, int x1, int y1, float fill) {
    desc.x0 = x0;
    desc.y0 = y0;
    desc.x1 = x1;
    desc.y1 = y1;
    desc.stride = (x1 - x0) * 4 + 12;
    px.assign(size_t(desc.stride) * size_t(y1 - y0), fill);
  }
  float* at(int x, int y) { return px.data() + (y - desc.y0) * desc.stride + (x - desc.x0) * 4; }
};

// Every float of the view gets a value of its own.
View patterned(float seed) {
  View v(-3, -2, 9, 7, 0);
  for (size_t k = 0; k < v.px.size(); ++k) v.px[k] = seed + float(k) * 0.25f;
  return v;
}

const Key kKey{{1, 2, 3, 4}, 12.5, 1920, 1080};
const Rect kRect{-1, 0, 6, 5};

TEST(FrameHold, MissHitAndClear) {
  FrameHold hold;
  View out(-3, -2, 9, 7, -7);
  EXPECT_FALSE(hold.fetch(kKey, out.px.data(), out.desc, kRect));
  EXPECT_EQ(hold.misses(), 1u);
  for (float f : out.px) ASSERT_EQ(f, -7) << "a miss leaves the output alone";

  View src = patterned(100);
  hold.store(kKey, src.px.data(), src.desc, kRect);
  // Change the source afterwards: the hold keeps its own copy.
  std::fill(src.px.begin(), src.px.end(), 0.0f);
  View expected = patterned(100);

  ASSERT_TRUE(hold.fetch(kKey, out.px.data(), out.desc, kRect));
  EXPECT_EQ(hold.hits(), 1u);
  for (int y = out.desc.y0; y < out.desc.y1; ++y)
    for (int x = out.desc.x0; x < out.desc.x1; ++x)
      for (int c = 0; c < 4; ++c) {
        const bool inRect = x >= kRect.x0 && x < kRect.x1 && y >= kRect.y0 && y < kRect.y1;
        const float want = inRect ? expected.at(x, y)[c] : -7.0f;
        ASSERT_EQ(out.at(x, y)[c], want) << x << "," << y;
      }

  // Into a view laid out differently: same frame pixels.
  View other(-1, 0, 6, 5, 0);
  ASSERT_TRUE(hold.fetch(kKey, other.px.data(), other.desc, kRect));
  EXPECT_EQ(other.at(5, 4)[3], expected.at(5, 4)[3]);

  hold.clear();
  EXPECT_FALSE(hold.fetch(kKey, out.px.data(), out.desc, kRect));
  EXPECT_EQ(hold.hits(), 2u);
  EXPECT_EQ(hold.misses(), 2u);
}

TEST(FrameHold, AnyDifferenceInKeyOrRectMisses) {
  FrameHold hold;
  View src = patterned(1);
  hold.store(kKey, src.px.data(), src.desc, kRect);

  std::vector<Key> keys(7, kKey);
  for (int w = 0; w < 4; ++w) keys[size_t(w)].words[w] ^= 1u << 20;
  keys[4].time = 12.25;
  keys[5].width = 1919;
  keys[6].height = 1081;
  std::vector<Rect> rects(4, kRect);
  rects[0].x0 -= 1;
  rects[1].y0 += 1;
  rects[2].x1 -= 1;
  rects[3].y1 += 1;

  View out(-3, -2, 9, 7, 0);
  for (const Key& k : keys) EXPECT_FALSE(hold.fetch(k, out.px.data(), out.desc, kRect));
  for (const Rect& r : rects) EXPECT_FALSE(hold.fetch(kKey, out.px.data(), out.desc, r));
  EXPECT_EQ(hold.misses(), keys.size() + rects.size());

  // Ordinary floating-point equality: -0 equals 0, and NaN equals nothing.
  Key zero = kKey, minusZero = kKey;
  zero.time = 0.0;
  minusZero.time = -0.0;
  hold.store(zero, src.px.data(), src.desc, kRect);
  EXPECT_TRUE(hold.fetch(minusZero, out.px.data(), out.desc, kRect));
  Key nan = kKey;
  nan.time = std::numeric_limits<double>::quiet_NaN();
  hold.store(nan, src.px.data(), src.desc, kRect);
  EXPECT_FALSE(hold.fetch(nan, out.px.data(), out.desc, kRect));
}

TEST(FrameHold, SmallerStoreHoldsExactlyTheNewRows) {
  FrameHold hold;
  View big = patterned(1), small = patterned(5000);
  hold.store(kKey, big.px.data(), big.desc, Rect{-3, -2, 9, 7});
  const Rect inner{0, 1, 2, 3};
  hold.store(kKey, small.px.data(), small.desc, inner);

  View out(-3, -2, 9, 7, -1);
  EXPECT_FALSE(hold.fetch(kKey, out.px.data(), out.desc, Rect{-3, -2, 9, 7}));
  ASSERT_TRUE(hold.fetch(kKey, out.px.data(), out.desc, inner));
  for (int y = -2; y < 7; ++y)
    for (int x = -3; x < 9; ++x) {
      const bool in = x >= 0 && x < 2 && y >= 1 && y < 3;
      ASSERT_EQ(out.at(x, y)[0], in ? small.at(x, y)[0] : -1.0f) << x << "," << y;
    }

  // An empty rectangle is a frame too.
  hold.store(kKey, small.px.data(), small.desc, Rect{4, 4, 4, 4});
  EXPECT_TRUE(hold.fetch(kKey, out.px.data(), out.desc, Rect{4, 4, 4, 4}));
}

TEST(FrameHold, ConcurrentStoresAndFetchesNeverTear) {
  // Each thread stores frames filled with one value derived from its key; a
  // fetch must see one whole frame.
  FrameHold hold;
  const Rect rect{0, 0, 64, 32};
  std::atomic<int> torn{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t)
    threads.emplace_back([&, t] {
      View v(0, 0, 64, 32, 0);
      for (int i = 0; i < 300; ++i) {
        Key k = kKey;
        k.words[0] = uint64_t(i % 3);
        if ((i + t) % 2) {
          std::fill(v.px.begin(), v.px.end(), float(k.words[0]));
          hold.store(k, v.px.data(), v.desc, rect);
        } else {
          std::fill(v.px.begin(), v.px.end(), -1.0f);
          if (!hold.fetch(k, v.px.data(), v.desc, rect)) continue;
          for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 64 * 4; ++x)
              if (v.px[size_t(y) * v.desc.stride + x] != float(k.words[0])) ++torn;
        }
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(torn.load(), 0);
}

}  // namespace

namespace {

TEST(FrameHoldTake, RowsDrawnIntoTheTakenMemoryAreHeldByPut) {
  FrameHold hold;
  View src = patterned(5);
  hold.store(kKey, src.px.data(), src.desc, kRect);
  deduv::HeldFloats rows = hold.take(kRect);
  const size_t rowFloats = size_t(kRect.x1 - kRect.x0) * 4;
  ASSERT_EQ(rows.size(), rowFloats * size_t(kRect.y1 - kRect.y0));
  View out(-3, -2, 9, 7, -7);
  EXPECT_FALSE(hold.fetch(kKey, out.px.data(), out.desc, kRect)) << "taking drops the held frame";

  for (size_t k = 0; k < rows.size(); ++k) rows[k] = 1000 + float(k);
  const Key next{{9, 9, 9, 9}, 13, 1920, 1080};
  hold.put(next, kRect, std::move(rows));
  ASSERT_TRUE(hold.fetch(next, out.px.data(), out.desc, kRect));
  for (int y = kRect.y0; y < kRect.y1; ++y)
    for (int x = kRect.x0; x < kRect.x1; ++x)
      for (int c = 0; c < 4; ++c)
        ASSERT_EQ(out.at(x, y)[c], 1000 + float(size_t(y - kRect.y0) * rowFloats + size_t(x - kRect.x0) * 4 + c));

  // Rows of another size than the rectangle's are not held.
  deduv::HeldFloats wrong = hold.take(kRect);
  wrong.pop_back();
  hold.put(next, kRect, std::move(wrong));
  EXPECT_FALSE(hold.fetch(next, out.px.data(), out.desc, kRect));
}

// A caller's packed rows handed to the hold by swap: the hold keeps them as
// they were however the caller then uses the memory it got back, and only
// the very key and rect hit.
TEST(FrameHoldSwap, SwappedRowsAreHeldAndTheOldMemoryIsTheCallersOwn) {
  const size_t rowFloats = size_t(kRect.x1 - kRect.x0) * 4;
  const size_t floats = rowFloats * size_t(kRect.y1 - kRect.y0);
  auto value = [&](size_t k) { return 2000 + float(k) * 0.5f; };
  auto heldRowsMatch = [&](View& out) {
    for (int y = kRect.y0; y < kRect.y1; ++y)
      for (int x = kRect.x0; x < kRect.x1; ++x)
        for (int c = 0; c < 4; ++c)
          if (out.at(x, y)[c] != value(size_t(y - kRect.y0) * rowFloats + size_t(x - kRect.x0) * 4 + c))
            return false;
    return true;
  };
  struct Case {
    const char* name;
    bool heldBefore;  // a frame held already, or an empty hold
    size_t extra;     // floats past rect's rows in the caller's buffer
  };
  for (const Case c : {Case{"into an empty hold", false, 0}, Case{"over a held frame", true, 0},
                       Case{"a longer buffer", true, 37}}) {
    SCOPED_TRACE(c.name);
    FrameHold hold;
    View src = patterned(5);
    if (c.heldBefore) hold.store(kKey, src.px.data(), src.desc, Rect{-3, -2, 9, 7});
    deduv::HeldFloats rows(floats + c.extra, -9.0f);
    for (size_t k = 0; k < floats; ++k) rows[k] = value(k);
    const float* handed = rows.data();
    const Key next{{7, 7, 7, 7}, 14, 1920, 1080};
    ASSERT_TRUE(hold.swapIn(next, kRect, rows));
    EXPECT_NE(rows.data(), handed) << "the caller gets other memory back";
    // The caller reuses what it got back as it likes (sized for the next frame).
    rows.assign(floats * 2, 123.0f);
    for (int round = 0; round < 2; ++round) {  // a hit leaves the frame held
      View out(-3, -2, 9, 7, -1);
      ASSERT_TRUE(hold.fetch(next, out.px.data(), out.desc, kRect));
      EXPECT_TRUE(heldRowsMatch(out));
      EXPECT_EQ(out.at(-3, -2)[0], -1.0f) << "nothing outside rect";
    }
    // Any other key or rect misses, the old frame's among them.
    View out(-3, -2, 9, 7, -1);
    EXPECT_FALSE(hold.fetch(kKey, out.px.data(), out.desc, Rect{-3, -2, 9, 7}));
    Key other = next;
    other.time = 14.5;
    EXPECT_FALSE(hold.fetch(other, out.px.data(), out.desc, kRect));
    Rect wider = kRect;
    wider.x1 += 1;
    EXPECT_FALSE(hold.fetch(next, out.px.data(), out.desc, wider));
    for (float f : out.px) ASSERT_EQ(f, -1.0f);
    // The held memory goes back out through take like any other.
    deduv::HeldFloats taken = hold.take(kRect);
    ASSERT_EQ(taken.size(), floats);
    EXPECT_EQ(taken.data(), handed);
    EXPECT_EQ(taken[floats - 1], value(floats - 1));
  }
}

TEST(FrameHoldSwap, RowsShorterThanTheRectChangeNothing) {
  FrameHold hold;
  View src = patterned(5);
  hold.store(kKey, src.px.data(), src.desc, kRect);
  const size_t floats = size_t(kRect.x1 - kRect.x0) * 4 * size_t(kRect.y1 - kRect.y0);
  deduv::HeldFloats rows(floats - 1, 3.0f);
  const float* mine = rows.data();
  const Key next{{7, 7, 7, 7}, 14, 1920, 1080};
  EXPECT_FALSE(hold.swapIn(next, kRect, rows));
  EXPECT_EQ(rows.data(), mine);
  View out(-3, -2, 9, 7, -1);
  EXPECT_FALSE(hold.fetch(next, out.px.data(), out.desc, kRect));
  ASSERT_TRUE(hold.fetch(kKey, out.px.data(), out.desc, kRect)) << "the frame held before stays";
  EXPECT_EQ(out.at(5, 4)[2], src.at(5, 4)[2]);
}

TEST(FrameHoldTake, LargeFramesCopyExactlyWhateverTheRowAlignment) {
  // Over a million pixels the copies stream into aligned rows; rows of a
  // padded window, or of a window one float in, start unaligned (every
  // other row, or all of them) and take the ordinary copy.
  const int w = 1100, h = 1000;
  for (int pad : {0, 4, 6})
    for (int in : {0, 1}) {
      SCOPED_TRACE(testing::Message() << "pad " << pad << " in " << in);
      pk::ImgDesc d{};
      d.x1 = w;
      d.y1 = h;
      d.stride = w * 4 + pad;
      std::vector<float> src(size_t(d.stride) * h), dst(size_t(d.stride) * h + size_t(in), -1);
      for (size_t k = 0; k < src.size(); ++k) src[k] = float(k % 100003) * 0.5f;
      FrameHold hold;
      const Rect r{0, 0, w, h};
      hold.store(kKey, src.data(), d, r, &deduv::workerPool());
      ASSERT_TRUE(hold.fetch(kKey, dst.data() + in, d, r, &deduv::workerPool()));
      for (int y = 0; y < h; ++y)
        ASSERT_EQ(std::memcmp(src.data() + size_t(y) * d.stride, dst.data() + in + size_t(y) * d.stride,
                              size_t(w) * 4 * sizeof(float)),
                  0)
            << "row " << y;
    }
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
