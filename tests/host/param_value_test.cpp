// Parameter values typed on a command line.

#include <gtest/gtest.h>

#include "vellora_host/param_value.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

// Runs typed text through parseParamValue and compares the result with the value wanted. The rows
// pin down the loose forms: case is ignored (OFF, and three for Three), blanks around a number are
// allowed, and a Choice takes either an index counted from 0 or an option's name, so "2" and
// "three" both give 2.
TEST(ParseParamValue, AcceptsEachTypesForms) {
  const std::vector<std::string> opts = {"One", "Two", "Three"};
  struct {
    const char* type;
    const char* text;
    vh::ParamValue want;
  } cases[] = {
      {"Boolean", "true", vh::ParamValue(true)},  {"Boolean", "OFF", vh::ParamValue(false)},
      {"Boolean", "1", vh::ParamValue(true)},     {"Integer", "-7", vh::ParamValue(-7)},
      {"Double", "2.5", vh::ParamValue(2.5)},     {"Double", " 3 ", vh::ParamValue(3.0)},
      {"Choice", "2", vh::ParamValue(2)},         {"Choice", "Two", vh::ParamValue(1)},
      {"Choice", "three", vh::ParamValue(2)},     {"Double2D", "1,2.5", vh::ParamValue({1.0, 2.5})},
      {"RGB", "0.1,0.2,0.3", vh::ParamValue({0.1, 0.2, 0.3})},
      {"String", "a, b=c", vh::ParamValue("a, b=c")},
  };
  for (auto& c : cases) {
    vh::ParamValue v;
    std::string err;
    // A failed parse ends the whole test here, since comparing v would then mean nothing; err says
    // why.
    ASSERT_TRUE(vh::parseParamValue(*vh::paramTypeInfo(c.type), opts, c.text, v, err)) << c.type << " " << err;
    EXPECT_EQ(v, c.want) << c.type << " '" << c.text << "'";
  }
}

// With two options the index 5 falls outside 0..1, and 99999999999 does not fit a 32-bit int; both
// must be refused, not clamped.
TEST(ParseParamValue, RejectsWithAReason) {
  const std::vector<std::string> opts = {"One", "Two"};
  struct {
    const char* type;
    const char* text;
    const char* reason;
  } cases[] = {
      {"Boolean", "maybe", "expected true/false"}, {"Integer", "2.5", "expected an integer"},
      {"Integer", "99999999999", "expected an integer"}, {"Double", "abc", "expected a number"},
      {"Double", "nan", "expected a number"},      {"Choice", "5", "out of range 0..1"},
      {"Choice", "Four", "is not an option (One, Two)"}, {"Double2D", "1", "expected 2 comma-separated"},
      {"RGB", "1,2,x", "expected a number, got 'x'"},   {"PushButton", "1", "use --press"},
  };
  for (auto& c : cases) {
    vh::ParamValue v;
    std::string err;
    EXPECT_FALSE(vh::parseParamValue(*vh::paramTypeInfo(c.type), opts, c.text, v, err)) << c.type << " " << c.text;
    // Only part of the message is matched, so the wording around it may change. EXPECT lets the
    // remaining rows run after a mismatch.
    EXPECT_NE(err.find(c.reason), std::string::npos) << "got: " << err;
  }
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
