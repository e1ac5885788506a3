// Hostile films through the tool under an address-space limit: long texts,
// many layers, frames too full to draw, captions of one long word, a
// component lettering one text on every bar, set-ups of a large film, a frame
// too large for memory. Each is checked and rendered at 1080p, and ends with
// its message in bounded memory.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "limited_run.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

constexpr std::size_t kLimit = std::size_t(512) << 20;

using filmtest::Scratch;

std::string film(const std::string& layers, const std::string& meta = "", const std::string& rest = "") {
  return R"({"format": "storyloom/1", "meta": {"size": [1920, 1080], "duration": 2)" + meta + R"(}, "layers": [)" +
         layers + "]" + rest + "}";
}

std::string many(int n, const std::string& before, const std::string& after) {
  std::string s;
  for (int i = 0; i < n; ++i) s += (i ? "," : "") + before + std::to_string(i) + after;
  return s;
}

std::string textFilm(std::size_t characters) {
  return film(R"({"id": "t", "at": [960, 540], "text": ")" + std::string(characters, 'w') + "\"}");
}

// What one run of the tool must end with: its exit status and a text its
// standard output or error holds (none when empty).
struct Outcome {
  int code;
  std::string says;
};

struct Case {
  const char* what;
  std::string path;
  Outcome check, render;
};

void runCases(const Scratch& s, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_FALSE(c.path.empty());
    // Without the address limit the large films only take the sanitizers'
    // time: the smaller ones take the same refusals.
    if (!filmtest::kAddressLimit && std::filesystem::file_size(c.path) > (std::uintmax_t(64) << 10)) {
      std::printf("%s: left out under a sanitizer\n", c.what);
      continue;
    }
    const struct {
      const char* how;
      std::vector<std::string> args;
      const Outcome& outcome;
    } runs[] = {{"check", {"check", c.path}, c.check},
                {"render", {"render", c.path, "--time", "0.5", "--size", "1920x1080", "--out", s.file("frame.png")},
                 c.render}};
    for (const auto& run : runs) {
      SCOPED_TRACE(run.how);
      const auto r = filmtest::runLimited(VELLORA_FILM_TOOL, run.args, kLimit, s.file("run"));
      EXPECT_EQ(r.code, run.outcome.code) << r.err.substr(0, 400);
      const std::string both = r.out + r.err;
      if (!run.outcome.says.empty()) {
        EXPECT_NE(both.find(run.outcome.says), std::string::npos) << both.substr(0, 600);
      }
      EXPECT_EQ(both.find("bad_alloc"), std::string::npos);
      // Sanitizers' shadow memory swells the resident size; only the outcome counts there.
      if (filmtest::kAddressLimit) {
        EXPECT_LT(r.peakKb, long(kLimit / 1024));
      }
      std::printf("%s, %s: peak %ld MB\n", c.what, run.how, r.peakKb / 1024);
    }
  }
}

const std::string kHasErrors = "has errors; its frames show the problem panel";

}  // namespace

TEST(FilmMemory, LongTextsAreRefusedBeforeTheyAreLettered) {
  const Scratch s("vellora-film-memory");
  const std::string words = R"(, "words": [{"word": "hello", "start": 0, "end": 0.4},
      {"word": ")" + std::string(200000, 'w') + R"(", "start": 0.4, "end": 1}])";
  std::string values;
  for (int i = 0; i < 20000; ++i) values += (i ? "," : "") + std::to_string(i % 97 + 1);
  const std::string chart = R"({"id": "c", "component": "chart", "at": [960, 540], "size": 1600,
      "dials": {"values": [)" + values + R"(], "unit": ")" + std::string(9000, 'W') + "\"}}";
  const auto textRefused = [](const std::string& n) {
    return "E: layer 0 \"t\": the text has " + n + " characters, more than the 10000 one text may have";
  };
  runCases(s, {
      {"a text of 100 KB", s.write("100k.json", textFilm(100000)), {1, textRefused("100000")}, {1, kHasErrors}},
      {"a text of 1 MB", s.write("1m.json", textFilm(1000000)), {1, textRefused("1000000")}, {1, kHasErrors}},
      {"a text of 10 MB", s.write("10m.json", textFilm(10000000)), {1, textRefused("10000000")}, {1, kHasErrors}},
      {"a caption of one long word", s.write("caption.json", film("", words)),
       {1, "E: caption at 0.4 s: the text has 200000 characters, more than the 10000 one text may have"},
       {1, kHasErrors}},
      // Every bar's label carries the unit: the layer letters as many as its budget takes.
      {"a chart's long unit on 20000 bars", s.write("chart.json", film(chart)), {0, ""}, {0, ""}},
  });
}

TEST(FilmMemory, ManyLayersEndInBoundedMemory) {
  const Scratch s("vellora-film-memory");
  const std::string textLayers = many(10000, R"({"id": "l)", R"(", "text": "a", "at": [960, 540]})");
  const std::string moreTextLayers = many(100000, R"({"id": "l)", R"(", "text": "a", "at": [960, 540]})");
  const std::string cups = many(10000, R"({"id": "d)", R"(", "draw": "cup", "at": [960, 540]})");
  // 30000 small parts drawn by 200 layers: far more ops than a frame's list holds.
  std::string parts;
  for (int i = 0; i < 30000; ++i) parts += std::string(i ? "," : "") + R"({"d": "M0 0L1 1"})";
  const std::string partsFilm =
      film(many(200, R"({"id": "l)", R"(", "draw": "a", "at": [960, 540], "size": 100})"), "",
           R"(, "drawings": {"a": {"box": [0, 0, 100, 100], "parts": [)" + parts + "]}}");
  // Each set-up is a copy of the film's 20000 layers.
  const std::string setupLayers = many(20000, R"({"id": "l)", R"(", "text": 1, "at": [9, 9]})");
  const std::string setups = R"(, "setups": {)" + many(200, R"("s)", R"(": {})") + R"(}, "shots": [)" +
                             many(200, R"({"subject": "l0", "on": {"s": )", R"(}})") + "]";
  const std::string leftOut = "the frame's layers come to more than 100000 shapes: ";
  const std::string cells = "the frame's shapes need more than 64 MB of tile cells: ";
  runCases(s, {
      {"10000 text layers", s.write("layers.json", film(textLayers)), {0, ""}, {0, ""}},
      {"100000 text layers (5 MB)", s.write("more-layers.json", film(moreTextLayers)),
       {1, "more than the 4000000 all the texts of a film may have"}, {1, kHasErrors}},
      {"10000 cups", s.write("cups.json", film(cups)), {0, "; render writes no picture of it"}, {1, cells}},
      {"a drawing of 30000 parts in 200 layers", s.write("parts.json", partsFilm), {0, leftOut}, {1, leftOut}},
      {"200 set-ups of a film of 20000 layers", s.write("setups.json", film(setupLayers, "", setups)),
       {1, "E: setups.s3: each set-up is a copy of the film, some 33 MB here; 4 of them come to more than the 128 MB"},
       {1, kHasErrors}},
  });
}

TEST(FilmMemory, WhatRunsOutIsNamed) {
  const Scratch s("vellora-film-memory");
  std::string rings;
  for (int i = 0; i < 20000; ++i) rings += std::string(i ? "," : "") + R"({"circle": [0, 0, 1e6]})";
  const std::string drawing = s.write("rings.json", R"({"box": [0, 0, 100, 100], "parts": [)" + rings + "]}");
  const std::string small = s.write("small.json", film(R"({"id": "t", "text": "Tea", "at": [960, 540]})"));
  struct {
    const char* what;
    std::vector<std::string> args;
    std::string says;
    bool needsLimit;  // the memory runs out only under the limit
  } const cases[] = {
      {"a drawing of 40980000 points", {"drawing", drawing, "--out", s.file("rings.png")},
       "drawing \"rings\": its outlines come to 40980000 points, more than the 2000000 one drawing may have", false},
      {"a frame of 16384 x 16384 pixels",
       {"render", small, "--time", "0", "--size", "16384x16384", "--out", s.file("big.png")},
       "the frame of 16384 x 16384 pixels (", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.needsLimit && !filmtest::kAddressLimit) continue;
    const auto r = filmtest::runLimited(VELLORA_FILM_TOOL, c.args, kLimit, s.file("run"));
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_NE((r.out + r.err).find(c.says), std::string::npos) << r.out.substr(0, 400) << r.err;
    std::printf("%s: peak %ld MB\n", c.what, r.peakKb / 1024);
  }
}

}}  // namespace VELLORA_TEST_FILE
