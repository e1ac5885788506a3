// expf over runs (expf_lanes.h) against the library's own expf called one
// float at a time, bit for bit: awkward inputs (signed zeros, infinities,
// NaNs, denormal results, the overflow and underflow edges, the points
// either side of each multiple of ln 2 / 32 and of the halfway points
// between them), floats sampled across every bit pattern, and runs of every
// length with such inputs at each lane, in place and not.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "expf_lanes.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

namespace el = deduv::expf_lanes;

float fromBits(uint32_t u) {
  float f;
  std::memcpy(&f, &u, sizeof f);
  return f;
}

uint32_t bitsOf(float f) {
  uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

// Each x with its neighbours a float or two either way.
void addAround(std::vector<float>& out, float x) {
  float lo = x, hi = x;
  out.push_back(x);
  for (int k = 0; k < 2; ++k) {
    lo = std::nextafter(lo, -std::numeric_limits<float>::infinity());
    hi = std::nextafter(hi, std::numeric_limits<float>::infinity());
    out.push_back(lo);
    out.push_back(hi);
  }
}

std::vector<float> awkwardInputs() {
  std::vector<float> out;
  const float inf = std::numeric_limits<float>::infinity();
  for (uint32_t u : {0x00000000u, 0x80000000u, 0x7f800000u, 0xff800000u, 0x7fc00000u, 0xffc00000u, 0x7f800001u,
                     0xff800001u, 0x7fbfffffu, 0x7fffffffu, 0x00000001u, 0x80000001u, 0x007fffffu, 0x807fffffu,
                     0x00800000u, 0x80800000u, 0x7f7fffffu, 0xff7fffffu, 0x33800000u, 0xb3800000u, 0x33000000u})
    out.push_back(fromBits(u));
  // The library's branch for |x| >= 88, its overflow and underflow edges,
  // where results turn denormal, and where the lane forms differ.
  for (float x : {88.0f, -88.0f, 0x1.62e42ep6f, -0x1.9fe368p6f, -0x1.9d1d9ep6f, -0x1.5d589ep6f, -87.0f, -100.0f,
                  -103.0f, -104.0f, 89.0f, 0x1.04845ep+5f, -0x1.f8cbb2p+5f, 1.0f, -1.0f, 0.5f, 30.0f, -30.0f})
    addAround(out, x);
  for (float x = -110.0f; x <= 95.0f; x += 0.25f) out.push_back(x);
  // Multiples of ln 2 / 32 and the halfway points between them, where the
  // rounding to the table's index turns.
  const double step = std::log(2.0) / 32.0;
  for (int32_t k = -4800; k <= 4100; ++k) {
    addAround(out, float(double(k) * step));
    out.push_back(float((double(k) + 0.5) * step));
  }
  out.push_back(-inf);
  return out;
}

// Every 4099th bit pattern (about a million floats across all of them).
std::vector<float> sampledInputs() {
  std::vector<float> out;
  for (uint64_t u = 0; u < (uint64_t(1) << 32); u += 4099) out.push_back(fromBits(uint32_t(u)));
  return out;
}

// The points of xs whose run result is not the library's expf of them.
std::vector<float> mismatches(const std::vector<float>& xs) {
  std::vector<float> y(xs.size());
  el::expfRun(xs.data(), y.data(), int32_t(xs.size()));
  std::vector<float> bad;
  for (size_t i = 0; i < xs.size(); ++i)
    if (bitsOf(y[i]) != bitsOf(el::libraryExpf(xs[i]))) bad.push_back(xs[i]);
  return bad;
}

TEST(ExpfLanes, AwkwardAndSampledInputsGiveTheLibrarysBits) {
  for (const std::vector<float>& xs : {awkwardInputs(), sampledInputs()}) {
    const std::vector<float> bad = mismatches(xs);
    for (size_t i = 0; i < bad.size() && i < 10; ++i)
      ADD_FAILURE() << std::hexfloat << bad[i] << " (bits 0x" << std::hex << bitsOf(bad[i]) << ")";
    EXPECT_EQ(bad.size(), 0u) << "of " << xs.size();
  }
}

TEST(ExpfLanes, RunsOfEveryLengthInPlaceOrNot) {
  // Each length with an input the library works out apart (or one whose
  // forms differ) at each place, so every lane and the padded tail meet one.
  const float odd[] = {std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::infinity(), 95.0f,
                       -120.0f, 0x1.04845ep+5f, -0.0f};
  for (int32_t n : {1, 2, 3, 4, 5, 6, 7, 8, 9, 13, 31, 64, 127, 128, 131}) {
    for (int32_t at = 0; at < n && at < 9; ++at) {
      for (float o : odd) {
        SCOPED_TRACE(testing::Message() << "n " << n << ", odd input " << o << " at " << at);
        std::vector<float> x(size_t(n) + 4);
        for (int32_t i = 0; i < n; ++i) x[size_t(i)] = -9.0f + 0.37f * float(i);
        x[size_t(at)] = o;
        std::vector<float> want(static_cast<size_t>(n));
        for (int32_t i = 0; i < n; ++i) want[size_t(i)] = el::libraryExpf(x[size_t(i)]);
        // Past the run stays as it was.
        std::vector<float> y(size_t(n) + 4, 7.0f);
        el::expfRun(x.data(), y.data(), n);
        std::vector<float> same = x;
        el::expfRun(same.data(), same.data(), n);
        for (int32_t i = 0; i < n; ++i) {
          EXPECT_EQ(bitsOf(y[size_t(i)]), bitsOf(want[size_t(i)])) << "point " << i;
          EXPECT_EQ(bitsOf(same[size_t(i)]), bitsOf(want[size_t(i)])) << "point " << i << " in place";
        }
        for (size_t i = size_t(n); i < y.size(); ++i) EXPECT_EQ(y[i], 7.0f);
      }
    }
  }
}

#if VELLORA_EXPF_LANES
TEST(ExpfLanes, LanesTakeTheLibrarysBuild) {
  // Where the library is left to pick its build, the lanes pick the same:
  // the fused form on processors with FMA and AVX2, else the plain one.
  if (std::getenv("GLIBC_TUNABLES") != nullptr) GTEST_SKIP() << "the library's choice is tuned";
  EXPECT_EQ(el::chosenForm(), el::fusedUsable() ? el::Form(el::fusedForm) : el::Form(el::plainForm));
}
#endif

}  // namespace

}}  // namespace VELLORA_TEST_FILE
