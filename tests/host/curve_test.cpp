// Keyframes: interpolation, key lookup, derivative and integral.

#include <gtest/gtest.h>

#include "vellora_host/curve.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using vh::ParamCurve;
using vh::ParamValue;

// Each test builds a small ParamCurve by hand and compares its answers with exact numbers. A
// static value answers until the first key is set; after that setKey may add keys in any order,
// and the queries find them by time. Times outside the keys matter as much as times between them,
// because values, slopes and areas all depend on the curve staying flat there.
TEST(ParamCurve, LinearInterpolatesAndHoldsOutside) {
  ParamCurve c(ParamValue(7.0), true);
  EXPECT_EQ(c.valueAt(3).number(), 7.0);  // no keys: the static value
  c.setKey(0, ParamValue({0.0, 10.0}));
  c.setKey(10, ParamValue({10.0, 0.0}));
  struct {
    double t, x, y;
  } cases[] = {{-5, 0, 10}, {0, 0, 10}, {2.5, 2.5, 7.5}, {10, 10, 0}, {99, 10, 0}};
  for (auto& k : cases) {
    // Components blend separately: at 2.5, a quarter of the way, x is 0 + 0.25 * 10 = 2.5 and y is
    // 10 - 0.25 * 10 = 7.5.
    ParamValue v = c.valueAt(k.t);
    EXPECT_DOUBLE_EQ(v.number(0), k.x) << "t=" << k.t;
    EXPECT_DOUBLE_EQ(v.number(1), k.y) << "t=" << k.t;
  }
}

TEST(ParamCurve, StepHoldsTheLastKey) {
  ParamCurve c(ParamValue(1), false);
  c.setKey(0, ParamValue(1));
  c.setKey(10, ParamValue(5));
  EXPECT_EQ(c.valueAt(-1).integer(), 1);
  EXPECT_EQ(c.valueAt(9.999).integer(), 1);
  EXPECT_EQ(c.valueAt(10).integer(), 5);
  ParamCurve s(ParamValue("a"), false);
  s.setKey(2, ParamValue("b"));
  s.setKey(4, ParamValue("c"));
  EXPECT_EQ(s.valueAt(3).str(), "b");
  EXPECT_EQ(s.stepValueAt(5).str(), "c");
}

TEST(ParamCurve, KeysAreFoundByTimeAndDirection) {
  ParamCurve c(ParamValue(0.0));
  for (double t : {10.0, 0.0, 5.0}) c.setKey(t, ParamValue(t));
  // A key 1e-7 away replaces the value at 5 instead of adding a fourth key.
  c.setKey(5.0000001, ParamValue(50.0));  // the same key
  ASSERT_EQ(c.keyCount(), 3u);
  EXPECT_EQ(c.valueAt(5).number(), 50.0);
  double t = -1;
  EXPECT_TRUE(c.keyTime(1, t));
  EXPECT_EQ(t, 5.0);
  EXPECT_FALSE(c.keyTime(3, t));
  struct {
    double t;
    // want is an index in time order, -1 for none. Direction 0 needs a key at t itself; -1 and 1
    // skip that key, so 5 gives 0 and 2.
    int dir, want;
  } cases[] = {{5, 0, 1}, {4, 0, -1}, {5, -1, 0}, {5, 1, 2}, {0, -1, -1}, {10, 1, -1}, {7, -1, 1}, {7, 1, 2}};
  for (auto& k : cases) EXPECT_EQ(c.keyIndex(k.t, k.dir), k.want) << k.t << " dir " << k.dir;
  EXPECT_TRUE(c.deleteKey(5));
  EXPECT_FALSE(c.deleteKey(5));
  EXPECT_EQ(c.keyTimes(), (std::vector<double>{0, 10}));
}

TEST(ParamCurve, DerivativeAndIntegralOfLinearKeys) {
  ParamCurve c(ParamValue(0.0));
  c.setKey(0, ParamValue(0.0));
  c.setKey(10, ParamValue(10.0));
  EXPECT_DOUBLE_EQ(c.derivativeAt(5)[0], 1.0);
  EXPECT_DOUBLE_EQ(c.derivativeAt(15)[0], 0.0);
  EXPECT_DOUBLE_EQ(c.integral(0, 10)[0], 50.0);
  // The ramp gives 50, the ten flat units after it 10 * 10 = 100.
  EXPECT_DOUBLE_EQ(c.integral(0, 20)[0], 150.0);  // flat at 10 after the last key
  EXPECT_DOUBLE_EQ(c.integral(10, 0)[0], -50.0);
  ParamCurve flat(ParamValue(2.0));
  EXPECT_DOUBLE_EQ(flat.integral(1, 4)[0], 6.0);
}

TEST(ParamCurve, CopyShiftsKeysIntoTheRange) {
  ParamCurve from(ParamValue(1.0));
  for (double t : {0.0, 5.0, 10.0}) from.setKey(t, ParamValue(t));
  ParamCurve to;
  // Shifted by 100 the keys land at 100, 105 and 110; the last lies beyond 106 and is dropped.
  to.copyFrom(from, 100, 100, 106);
  EXPECT_EQ(to.keyTimes(), (std::vector<double>{100, 105}));
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
