// Numbers read by the scene JSON reader are the very doubles strtod gives
// in the classic locale, taking the same bytes, on every awkward form.
#include <gtest/gtest.h>
#include <locale.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "scene/json.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

struct Reading {
  std::size_t taken = 0;
  uint64_t bits = 0;
};

uint64_t bitsOf(double x) {
  uint64_t b = 0;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

// What the reader did before: strtod_l on the terminated text.
Reading withStrtod(const std::string& text) {
  static const locale_t classic = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  char* stop = nullptr;
  const double x = strtod_l(text.c_str(), &stop, classic);
  Reading r;
  r.taken = std::size_t(stop - text.c_str());
  if (r.taken) r.bits = bitsOf(x);
  return r;
}

Reading withReader(const std::string& text) {
  double x = 0;
  Reading r;
  r.taken = deduv::readJsonNumber(text.data(), text.size(), x);
  if (r.taken) r.bits = bitsOf(x);
  return r;
}

void expectSame(const std::string& text) {
  const Reading want = withStrtod(text), got = withReader(text);
  EXPECT_EQ(got.taken, want.taken) << '"' << text << '"';
  // nan's payload aside, the bits match exactly (the sign of zero too).
  EXPECT_EQ(got.bits, want.bits) << '"' << text << '"';
}

TEST(JsonNumber, AwkwardFormsMatchStrtod) {
  const char* const cases[] = {
      // plain, signs and zeros
      "0", "-0", "+0", "-0.0", "0.0e0", "-0e-5", "1", "-1", "+1", "+-1", "-+1", "--1", "++1", "007", "-00.500",
      // dots
      ".5", "-.5", "+.5", "5.", "-5.", ".", "-.", "+.", "..5", "5..", "1.2.3", ".e5", "5.e3", "5.e", ".5e-1",
      // exponents, whole and partial
      "1e5", "1E5", "1e+5", "1e-5", "1e", "1e+", "1e-", "1ex", "1e+x", "2.5E-3x", "1e05", "1e-0", "1e+0000000000001",
      "1e999999999999999999999", "1e-999999999999999999999",
      // huge, tiny and the denormal range
      "1.7976931348623157e308", "1.7976931348623158e308", "1.7976931348623159e308", "-1.8e308", "1e309", "-1e309",
      "2.2250738585072014e-308", "2.2250738585072011e-308", "4.9406564584124654e-324", "5e-324",
      "2.4703282292062328e-324",
      "2.4703282292062327e-324", "3e-324", "1e-400", "-1e-400", "1e-320", "-3.5e-310",
      // many digits, and halfway cases that need them all
      "0.1", "0.30000000000000004", "3.14159265358979323846264338327950288419716939937510582097494459",
      "9007199254740993", "9007199254740992.5", "9007199254740993.0000000000000000000000001",
      "123456789012345678901234567890123456789012345678901234567890",
      "0.000000000000000000000000000000000000000000000000000000000000000001234567890123456789",
      "2.47032822920623272088284396434110686182529901307162382212792841250337753635104375932649918180817996189898282"
      "347722858865463328355177969898199387398005390939063150356595155702263922908583924491051844359318028499365361"
      "5250e-324",
      "1.00000000000000011102230246251565404236316680908203125",
      "1.00000000000000011102230246251565404236316680908203124",
      "1.00000000000000011102230246251565404236316680908203126",
      // hexadecimal and hex-like garbage
      "0x10", "0X1f", "-0x1p3", "0x1.8p+1", "0x", "0xg", "0x.8", "00x5", "1x5", "0b101", "#ff", "0x1p99999",
      // words strtod knows, and ones it doesn't
      "inf", "-inf", "+INF", "infinity", "Infinity", "infin", "nan", "-nan", "NaN(123)", "nan(", "nan(abc_1)x",
      "infx", "in", "n", "null", "true", "e5", "-e5", "x1",
      // what follows the number
      "1,", "1]", "1}", "1 2", "1\n", "1/2", "3.5abc", "1_000", "1'000", "12,5",
      // nothing, or a sign alone
      "", "-", "+", " 1", "\t\n-2.5", " ", " x",
  };
  for (const char* c : cases) expectSame(c);
}

// Numbers as writers print them, across the whole range: the same doubles.
TEST(JsonNumber, PrintedNumbersMatchStrtod) {
  std::mt19937_64 random(38);
  char buf[64];
  for (int i = 0; i < 20000; ++i) {
    uint64_t bits = random();
    double x = 0;
    std::memcpy(&x, &bits, sizeof x);
    if (x != x) continue;
    const char* formats[] = {"%.17g", "%.6f", "%g", "%.3e", "%.25g"};
    std::snprintf(buf, sizeof buf, formats[i % 5], x);
    expectSame(buf);
    std::snprintf(buf, sizeof buf, "%.9f", double(int64_t(random() % 2000001) - 1000000) / 1000.0);
    expectSame(buf);
  }
}

// Short decimals are worked out without strtod where the digits and the
// power of ten are exact doubles: the edges of that, on either side.
TEST(JsonNumber, ExactDecimalEdgesMatchStrtod) {
  const char* const cases[] = {
      // the mantissa at 2^53 and just past it, and at 19 and 20 significant digits
      "9007199254740992", "9007199254740993", "9007199254740991e-3", "-9007199254740993e5", "1234567890123456789",
      "12345678901234567890", "0.1234567890123456789", "0000000000000000000000012345", "1000000000000000000000",
      // powers of ten at 10^22, 10^23 and their negatives, with and without a fraction
      "1e22", "1e23", "-1e22", "1e-22", "1e-23", "4.5e21", "4.5e22", "12.5e-21", "12.5e-22", "9007199254740992e22",
      "9007199254740993e-22", "0.0000000000000000000001", "0.00000000000000000000001", "3e-0", "7e+0",
      // long runs of zeros before and after the digits
      "0.0000000000000000000000000000000000000000000005", "5000000000000000000000000000000000000000000000",
      "1.0000000000000000000", "1.00000000000000000000", "-0.000", "0e999", "0e-999", "-0e30",
      // the decimals files hold
      "0.25", "-0.25", "0.07", "12.5", "3.5", "0.4", "96.03", "-1000", "1e-5", "2.5E-3", "0.333333333333333333",
  };
  for (const char* c : cases) expectSame(c);
  // Every decimal of up to three places in a range files use, and random
  // short mantissas under every small power of ten.
  char buf[64];
  for (int i = -20000; i <= 20000; ++i) {
    std::snprintf(buf, sizeof buf, "%d.%03d", i / 1000, std::abs(i % 1000));
    if (i < 0 && i > -1000) buf[0] = '-', std::snprintf(buf + 1, sizeof buf - 1, "0.%03d", -i);
    expectSame(buf);
  }
  std::mt19937_64 random(53);
  for (int i = 0; i < 20000; ++i) {
    const uint64_t m = random() >> (11 + random() % 40);
    std::snprintf(buf, sizeof buf, "%" PRIu64 "e%d", m, int(random() % 61) - 30);
    expectSame(buf);
  }
}

// Within a longer text the reader stops where the number does and reads no
// byte past the end it was given.
TEST(JsonNumber, StopsAtTheGivenEnd) {
  const std::string text = "12345e7]";
  double x = 0;
  EXPECT_EQ(deduv::readJsonNumber(text.data(), 3, x), 3u);
  EXPECT_EQ(x, 123);
  EXPECT_EQ(deduv::readJsonNumber(text.data(), 6, x), 5u);  // "12345e": the e is not taken
  EXPECT_EQ(x, 12345);
  EXPECT_EQ(deduv::readJsonNumber(text.data(), 7, x), 7u);
  EXPECT_EQ(x, 12345e7);
  const std::string hex = "0x1fff";
  EXPECT_EQ(deduv::readJsonNumber(hex.data(), 4, x), 4u);
  EXPECT_EQ(x, 0x1f);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
