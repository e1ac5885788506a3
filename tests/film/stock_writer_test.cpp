// The text writers of generated figures: part objects, shape members,
// numbers with one decimal, limb outlines and mirrored path data.
#include <gtest/gtest.h>

#include <string>

#include "film/document/json.h"
#include "film/document/stock_part_writer.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

TEST(StockPartWriter, PartObjects) {
  sl::PartWriter w;
  EXPECT_EQ(w.text, "");
  w.writePartJson("ear.L", sl::writeEllipsePart(52, 36, 21, 20), "body", "fur", "head", -1, "");
  EXPECT_EQ(w.text,
            "\n{\"name\": \"ear.L\", \"ellipse\": [52.0, 36.0, 21.0, 20.0], \"fill\": \"body\", \"role\": \"fur\", "
            "\"bone\": \"head\", \"z\": -1.0}");
  const std::string before = w.text;
  // An empty bone is still written; an empty role and stroke and a zero z are not.
  w.writePartJson("a", sl::writePathPart("M0 0 L1 1 Z"), "shade", "", "", 0, "");
  EXPECT_EQ(w.text, before + ",\n{\"name\": \"a\", \"d\": \"M0 0 L1 1 Z\", \"fill\": \"shade\", \"bone\": \"\"}");
  sl::PartWriter z;
  z.writePartJson("b", "\"rect\": [1.0, 2, 3, 4], \"r\": 5", "none", "dark", "torso", 0.5, "body");
  EXPECT_EQ(z.text, "\n{\"name\": \"b\", \"rect\": [1.0, 2, 3, 4], \"r\": 5, \"fill\": \"none\", \"role\": \"dark\", "
                    "\"bone\": \"torso\", \"z\": 0.5, \"stroke\": \"body\"}");
}

// Words from a film go in as JSON strings: a quote or a backslash can neither
// break the text nor add members.
TEST(StockPartWriter, WordsAreEscaped) {
  EXPECT_EQ(sl::jsonQuoted("fur2"), "\"fur2\"");
  EXPECT_EQ(sl::jsonQuoted("a \"wise\" owl"), "\"a \\\"wise\\\" owl\"");
  EXPECT_EQ(sl::jsonQuoted("back\\slash\n\x01"), "\"back\\\\slash\\n\\u0001\"");
  EXPECT_EQ(sl::jsonQuoted("caf\xc3\xa9"), "\"caf\xc3\xa9\"");
  sl::PartWriter w;
  w.writePartJson("hand.L", "\"ellipse\": [1.0, 1.0, 1.0, 1.0]", "body", "x\", \"rig\": \"animal", "hand.L", 0, "");
  EXPECT_EQ(w.text, "\n{\"name\": \"hand.L\", \"ellipse\": [1.0, 1.0, 1.0, 1.0], \"fill\": \"body\", "
                    "\"role\": \"x\\\", \\\"rig\\\": \\\"animal\", \"bone\": \"hand.L\"}");
}

TEST(StockPartWriter, Numbers) {
  const struct {
    double x;
    const char* text;
  } cases[] = {{0, "0.0"},         {0.5, "0.5"},        {-1.04, "-1.0"},   {-0.04, "-0.0"},  {-0.0, "-0.0"},
               {0.15, "0.1"},      {0.25, "0.2"},       {0.45, "0.5"},     {24.15, "24.1"},  {27.3, "27.3"},
               {1e20, "100000000000000000000.0"},       {-350, "-350.0"},  {1e300 * 1e10, "0.0"}};
  for (const auto& c : cases) EXPECT_EQ(sl::fixed1(c.x), c.text) << c.x;
  EXPECT_EQ(sl::fixed1(1.7976931348623157e308).size(), 311u);
  EXPECT_EQ(sl::pointText(1.25, -3), "1.2 -3.0");
}

TEST(StockPartWriter, LimbOutline) {
  EXPECT_EQ(sl::writeLimbPart(0, 0, 10, 0, 4, 2),
            "\"d\": \"M0.0 2.0 L10.0 1.0 Q11.5 0.0 10.0 -1.0 L0.0 -2.0 Q-3.0 0.0 0.0 2.0 Z\"");
  // The stock left thigh: nearly vertical, so sines and cosines leave small residues.
  EXPECT_EQ(sl::writeLimbPart(82, 246, 80, 292, 32, 28),
            "\"d\": \"M66.0 245.3 L66.0 291.4 Q79.1 313.0 94.0 292.6 L98.0 246.7 Q83.0 222.0 66.0 245.3 Z\"");
  EXPECT_EQ(sl::writeLimbPart(0, 0, 0, 10, 2, 2), "\"d\": \"M-1.0 0.0 L-1.0 10.0 Q0.0 11.5 1.0 10.0 L1.0 -0.0 "
                                                  "Q-0.0 -1.5 -1.0 0.0 Z\"");
}

TEST(StockPartWriter, MirroredPathData) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"M84 26 C92 20 108 20 116 26", "M116.0 26.0 C108.0 20.0 92.0 20.0 84.0 26.0"},
      {"M62 -40", "M138.0 -40.0"},
      {"M52 2 L48 -14 M52 2 L58 -12", "M148.0 2.0 L152.0 -14.0 M148.0 2.0 L142.0 -12.0"},
      // Digits run into a minus sign are one number: the digits before it.
      {"M10-5 20", "M190.0 20.0"},
      {"M1.5.5 3,4 Z", "M198.5 3.0,196.0 Z"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(sl::mirrorPathData(c.in), c.out) << c.in;
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
