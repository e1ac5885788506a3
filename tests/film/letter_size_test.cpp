// A text layer's size is in film units, a frame being 1080 of them tall,
// whatever the film's size in pixels: in a 640 x 360 film, sizes 400 and
// 1000 are letters a third of 400 and 1000 pixels tall, and check says
// nothing of them. Rendered through the tool and measured in the picture.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "film/vector/path.h"
#include "film/vector/text_path.h"
#include "limited_run.h"
#include "platform/picture_codec.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

constexpr std::size_t kLimit = std::size_t(512) << 20;

// One "H" on its card in the middle of a 640 x 360 film.
std::string film(const std::string& size) {
  return R"({"format": "storyloom/1", "meta": {"size": [640, 360], "duration": 1},
    "layers": [{"id": "word", "text": "H", "at": [960, 540], "size": )" +
         size + "}]}";
}

struct Measured {
  int rows = 0;  // rows with ink
  bool drawn = false;
};

// The height of the dark letter on its light card, in pixel rows.
Measured inkRows(const std::string& png) {
  codec::Decoded frame;
  std::string error;
  Measured m;
  if (!codec::decodeFile(png, codec::DecodeOptions{}, &frame, &error)) {
    ADD_FAILURE() << error;
    return m;
  }
  EXPECT_EQ(frame.width, 640);
  EXPECT_EQ(frame.height, 360);
  for (int y = 0; y < frame.height; ++y) {
    bool ink = false;
    for (int x = 0; x < frame.width && !ink; ++x) {
      const std::uint8_t* p = &frame.pixels[(std::size_t(y) * std::size_t(frame.width) + std::size_t(x)) * 4];
      ink = 0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2] < 100;
    }
    m.rows += ink;
  }
  m.drawn = true;
  return m;
}

}  // namespace

TEST(LetterSize, TextIsLetteredAtItsSizeInFilmUnitsAtAnyFilmSize) {
  const filmtest::Scratch s("vellora-letter-size");
  // The letter's own height in film units per unit of size, from the
  // lettering itself.
  const sl::TextShape h = sl::buildTextPath("H", 0, 1000, 0, false, 0);
  const sl::PathBounds b = h.path->bounds(sl::Affine{});
  const double capPerSize = (b.maxY - b.minY) / 1000;
  ASSERT_GT(capPerSize, 0.5);
  struct Case {
    const char* size;
    double units;
  };
  for (const Case& c : {Case{"100", 100}, Case{"400", 400}, Case{"1000", 1000}}) {
    SCOPED_TRACE(c.size);
    const std::string path = s.write("word.json", film(c.size));
    const std::string png = s.file("word.png");
    const auto check = filmtest::runLimited(VELLORA_FILM_TOOL, {"check", path}, kLimit, s.file("run"));
    EXPECT_EQ(check.code, 0) << check.out.substr(0, 400);
    EXPECT_EQ(check.out.find("is held"), std::string::npos) << check.out.substr(0, 400);
    const auto render = filmtest::runLimited(
        VELLORA_FILM_TOOL, {"render", path, "--time", "0.5", "--size", "640x360", "--out", png}, kLimit, s.file("run"));
    ASSERT_EQ(render.code, 0) << render.err;
    const Measured m = inkRows(png);
    ASSERT_TRUE(m.drawn);
    // A frame 1080 units tall is 360 pixels here; the letter's weight line
    // (0.035 of the size across) adds half its width above and below.
    const double want = capPerSize * c.units * 360 / 1080, weight = 0.035 * c.units * 360 / 1080;
    std::printf("size %s: letter %d pixels tall (%.1f for its outline)\n", c.size, m.rows, want);
    EXPECT_GE(m.rows, want - 1);
    EXPECT_LE(m.rows, want + weight + 2);
  }
}

}}  // namespace VELLORA_TEST_FILE
