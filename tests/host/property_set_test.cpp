// The property store through the C suite a plug-in uses.

#include <gtest/gtest.h>

#include <string>

#include "vellora_host/property_set.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

class PropertySuiteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ps.defineInt("i2", {1, 2});
    ps.defineDouble("d1", {0.5});
    ps.defineString("sv", {"a"}, 0);  // variable
    ps.definePointer("p1", {nullptr});
    ps.defineInt("iv", {}, 0);
  }
  const OfxPropertySuiteV1* s = vh::propertySuite();
  vh::PropertySet ps;
  OfxPropertySetHandle h() { return ps.handle(); }
};

TEST_F(PropertySuiteTest, ErrorsFollowTheStandard) {
  int i = 0;
  double d = 0;
  char* str = nullptr;
  struct Case {
    const char* what;
    OfxStatus got, want;
  } cases[] = {
      {"get unknown", s->propGetInt(h(), "nope", 0, &i), kOfxStatErrUnknown},
      {"set unknown", s->propSetInt(h(), "nope", 0, 1), kOfxStatErrUnknown},
      {"dimension unknown", s->propGetDimension(h(), "nope", &i), kOfxStatErrUnknown},
      {"reset unknown", s->propReset(h(), "nope"), kOfxStatErrUnknown},
      {"get int as double", s->propGetDouble(h(), "i2", 0, &d), kOfxStatErrValue},
      {"set double as int", s->propSetInt(h(), "d1", 0, 1), kOfxStatErrValue},
      {"set string as pointer", s->propSetPointer(h(), "sv", 0, nullptr), kOfxStatErrValue},
      {"get past fixed dimension", s->propGetInt(h(), "i2", 2, &i), kOfxStatErrBadIndex},
      {"set past fixed dimension", s->propSetInt(h(), "i2", 2, 9), kOfxStatErrBadIndex},
      {"negative index", s->propGetInt(h(), "i2", -1, &i), kOfxStatErrBadIndex},
      {"get past variable size", s->propGetString(h(), "sv", 1, &str), kOfxStatErrBadIndex},
      {"getN past size", s->propGetIntN(h(), "i2", 3, &i), kOfxStatErrBadIndex},
      {"null set", s->propGetInt(nullptr, "i2", 0, &i), kOfxStatErrBadHandle},
      {"not a set", s->propGetInt(reinterpret_cast<OfxPropertySetHandle>(&d), "i2", 0, &i), kOfxStatErrBadHandle},
  };
  for (auto& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
  // Failed sets leave the values alone.
  EXPECT_EQ(ps.ints("i2"), (std::vector<int>{1, 2}));
}

TEST_F(PropertySuiteTest, VariablePropertiesGrowAndShrink) {
  ASSERT_EQ(s->propSetString(h(), "sv", 3, "d"), kOfxStatOK);
  int n = 0;
  ASSERT_EQ(s->propGetDimension(h(), "sv", &n), kOfxStatOK);
  EXPECT_EQ(n, 4);
  EXPECT_EQ(ps.strings("sv"), (std::vector<std::string>{"a", "", "", "d"}));
  const char* two[] = {"x", "y"};
  ASSERT_EQ(s->propSetStringN(h(), "sv", 2, two), kOfxStatOK);
  EXPECT_EQ(ps.strings("sv"), (std::vector<std::string>{"x", "y"}));
  int vals[3] = {4, 5, 6};
  ASSERT_EQ(s->propSetIntN(h(), "iv", 3, vals), kOfxStatOK);
  EXPECT_EQ(ps.dimension("iv"), 3);
  ASSERT_EQ(s->propReset(h(), "sv"), kOfxStatOK);
  EXPECT_EQ(ps.strings("sv"), (std::vector<std::string>{"a"}));
}

TEST_F(PropertySuiteTest, FixedPropertiesKeepTheirDimension) {
  int one = 7;
  ASSERT_EQ(s->propSetIntN(h(), "i2", 1, &one), kOfxStatOK);
  EXPECT_EQ(ps.ints("i2"), (std::vector<int>{7, 2}));
  int three[3] = {1, 2, 3};
  EXPECT_EQ(s->propSetIntN(h(), "i2", 3, three), kOfxStatErrBadIndex);
  int back[2];
  ASSERT_EQ(s->propGetIntN(h(), "i2", 2, back), kOfxStatOK);
  EXPECT_EQ(back[0], 7);
  EXPECT_EQ(back[1], 2);
  ASSERT_EQ(s->propReset(h(), "i2"), kOfxStatOK);
  EXPECT_EQ(ps.ints("i2"), (std::vector<int>{1, 2}));
}

TEST_F(PropertySuiteTest, ValuesRoundTripByType) {
  int marker;
  ASSERT_EQ(s->propSetPointer(h(), "p1", 0, &marker), kOfxStatOK);
  ASSERT_EQ(s->propSetDouble(h(), "d1", 0, 2.25), kOfxStatOK);
  void* p = nullptr;
  double d = 0;
  ASSERT_EQ(s->propGetPointer(h(), "p1", 0, &p), kOfxStatOK);
  ASSERT_EQ(s->propGetDouble(h(), "d1", 0, &d), kOfxStatOK);
  EXPECT_EQ(p, &marker);
  EXPECT_EQ(d, 2.25);
  char* str = nullptr;
  ASSERT_EQ(s->propGetString(h(), "sv", 0, &str), kOfxStatOK);
  EXPECT_STREQ(str, "a");
}

TEST_F(PropertySuiteTest, CopiesAreIndependent) {
  vh::PropertySet copy = ps;
  copy.setInt("i2", 0, 99);
  EXPECT_EQ(ps.intOr("i2"), 1);
  EXPECT_EQ(copy.intOr("i2"), 99);
  EXPECT_EQ(copy.names(), ps.names());
  EXPECT_EQ(vh::PropertySet::fromHandle(copy.handle()), &copy);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
