// Films with one far number each (a blur, a lens zoom, a text size, a shake,
// a chart value, a turn, a halo, a line boil), rendered at 1080p through the tool under an
// address-space limit. The film keeps the number as written; the drawing
// holds what it derives from it to what the frame can show, so each frame is
// drawn in bounded memory and still shows the layer, and check warns of the
// number by layer and key. A frame that must still be refused names the
// layer of its first shape left out, in render and in check alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "limited_run.h"
#include "platform/picture_codec.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

constexpr std::size_t kLimit = std::size_t(512) << 20;

using filmtest::Scratch;

// A pot on a plain stage and a lens beside it; extra is spliced into the pot
// layer, more layers and actions follow.
std::string film(const std::string& potExtra, const std::string& moreLayers = "", const std::string& actions = "") {
  return R"({"format": "storyloom/1", "meta": {"size": [1920, 1080], "duration": 2},
    "drawings": {
      "pot": {"box": [-100, -100, 200, 200], "parts": [
        {"name": "body", "role": "metal", "rect": [-100, -60, 200, 160], "r": 20, "fill": "base"},
        {"name": "lid", "role": "ink", "ellipse": [0, -70, 60, 20], "fill": "base"}]},
      "lens": {"box": [-100, -100, 200, 200], "parts": [
        {"name": "handle", "role": "ink", "rect": [-10, 100, 20, 90], "fill": "base"}]}},
    "layers": [{"id": "pot", "draw": "pot", "at": [700, 560], "size": 500)" +
         potExtra + "}" + moreLayers + R"(], "actions": [)" + actions + "]}";
}

struct Pixels {
  codec::Decoded frame;
  const std::uint8_t* at(int x, int y) const { return &frame.pixels[(std::size_t(y) * 1920 + std::size_t(x)) * 4]; }
};

Pixels readFrame(const std::string& path) {
  Pixels p;
  std::string error;
  EXPECT_TRUE(codec::decodeFile(path, codec::DecodeOptions{}, &p.frame, &error)) << error;
  EXPECT_EQ(p.frame.width, 1920);
  EXPECT_EQ(p.frame.height, 1080);
  if (p.frame.width != 1920 || p.frame.height != 1080) p.frame.pixels.assign(std::size_t(1920) * 1080 * 4, 0);
  return p;
}

int difference(const std::uint8_t* a, const std::uint8_t* b) {
  int most = 0;
  for (int c = 0; c < 3; ++c) most = std::max(most, std::abs(int(a[c]) - int(b[c])));
  return most;
}

struct Spot {
  int x, y;
};

struct Case {
  const char* what;
  std::string film;
  // The warning check gives (empty: none is looked for).
  std::string checkSays;
  // Drawn: where the far layer must show against the frame without it (x
  // -1: anywhere). A refused frame has render's message instead.
  Spot shows;
  std::string renderSays;
  // The layer fills the frame at its size: the frame is all of the colour
  // at shows (the inside of a letter), not a picture of many.
  bool fills = false;
};

void runCases(const Scratch& s, const std::vector<Case>& cases) {
  // The stage alone, for what each frame adds to it.
  const std::string barePath = s.write("bare.json", film(R"(, "hidden": true)"));
  ASSERT_EQ(filmtest::runLimited(VELLORA_FILM_TOOL,
                                 {"render", barePath, "--time", "1", "--size", "1920x1080", "--out", s.file("bare.png")},
                                 kLimit, s.file("run"))
                .code,
            0);
  const Pixels bare = readFrame(s.file("bare.png"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = s.write("far.json", c.film);
    const std::string png = s.file("far.png");
    std::remove(png.c_str());
    const auto check = filmtest::runLimited(VELLORA_FILM_TOOL, {"check", path}, kLimit, s.file("run"));
    EXPECT_EQ(check.code, 0) << check.out.substr(0, 400);
    EXPECT_NE(check.out.find("W: " + c.checkSays), std::string::npos) << check.out.substr(0, 600);
    const auto render = filmtest::runLimited(
        VELLORA_FILM_TOOL, {"render", path, "--time", "1", "--size", "1920x1080", "--out", png}, kLimit, s.file("run"));
    if (filmtest::kAddressLimit) {
      EXPECT_LT(check.peakKb, long(kLimit / 1024));
      EXPECT_LT(render.peakKb, long(kLimit / 1024));
    }
    std::printf("%s: check peak %ld MB, render peak %ld MB\n", c.what, check.peakKb / 1024, render.peakKb / 1024);
    if (!c.renderSays.empty()) {
      EXPECT_EQ(render.code, 1);
      EXPECT_NE(render.err.find(c.renderSays), std::string::npos) << render.err;
      EXPECT_NE(check.out.find(c.renderSays), std::string::npos) << check.out.substr(0, 600);
      continue;
    }
    EXPECT_EQ(render.code, 0) << render.err;
    if (render.code != 0) continue;
    const Pixels frame = readFrame(png);
    // The layer shows where it stands.
    if (c.shows.x >= 0) {
      const int here = difference(frame.at(c.shows.x, c.shows.y), bare.at(c.shows.x, c.shows.y));
      EXPECT_GT(here, 12) << "at " << c.shows.x << ", " << c.shows.y;
    }
    // And the frame is a picture, not one colour.
    int colours = 0;
    const std::uint8_t* first = c.fills ? frame.at(c.shows.x, c.shows.y) : frame.at(0, 0);
    for (int y = 0; y < 1080; y += 27)
      for (int x = 0; x < 1920; x += 32) colours += difference(frame.at(x, y), first) > 12;
    if (c.fills)
      EXPECT_EQ(colours, 0);
    else
      EXPECT_GT(colours, 40);
  }
}

}  // namespace

TEST(FarNumbers, FarLayerNumbersDrawWithinBoundsAndCheckWarnsOfThem) {
  const Scratch s("vellora-far-numbers");
  const std::string held = " is held where it is drawn: ";
  const std::string lens = R"(, {"id": "lens", "draw": "lens", "at": [1450, 450], "size": 500,
      "magnify": {"zoom": 1e9, "at": [460, 640]}})";
  const std::string chart = R"(, {"id": "chart", "component": "chart", "at": [1450, 300], "size": 600,
      "dials": {"values": [3, -1e308, 2]}})";
  const std::string note = R"(, {"id": "note", "text": "Boil", "at": [1400, 300], "size": 1e30})";
  std::string closeShot = film("", R"(, {"id": "note", "text": "I", "style": "title", "at": [960, 540], "size": 10000})");
  closeShot.insert(closeShot.rfind('}'),
                   R"(, "shots": [{"on": 0, "area": [959, 539, 2, 2], "fill": 1000, "motive": "focus"}])");
  runCases(s, {
      // The pot's soft edge spans the frame, not a billion pixels: it still
      // shows where it stands.
      {"a blur of 1e9", film(R"(, "blur": 1e9)"), "layer 0 \"pot\": \"blur\" 1e+09" + held, {700, 560}, ""},
      {"a halo of 1e9", film(R"(, "halo": 1e9)"), "layer 0 \"pot\": \"halo\" 1e+09" + held, {100, 100}, ""},
      // The lens shows one pixel across, here of the pot's edge.
      {"a lens zoom of 1e9", film("", lens), "layer 1 \"lens\": \"magnify.zoom\" 1e+09" + held, {1450, 450}, ""},
      // Letters a thousand frames tall: the frame is inside one of them.
      {"a text size of 1e30", film("", note), "layer 1 \"note\": \"size\" 1e+30" + held, {1400, 300}, "", true},
      // A shot whose far fill brings the camera so close that an ordinary
      // letter would be billions of pixels tall: the frame is inside it.
      {"a close shot on an I of size 10000", closeShot, "layer 1 \"note\": \"size\" 10000" + held, {960, 540}, "",
       true},
      {"a shake of 1e30", film("", "", R"({"on": 0, "do": "shake", "amount": 1e30, "for": 2})"),
       "actions[0] (shake): \"amount\" 1e+30" + held, {700, 560}, ""},
      // The bar runs down off the frame; its value is printed as written.
      {"a chart value of -1e308", film("", chart), "layer 1 \"chart\": \"dials.values\" -1e+308" + held, {1450, 900},
       ""},
      {"a turn of 1e308", film(R"(, "turn": 1e308)"), "layer 0 \"pot\": \"turn\" 1e+308" + held, {700, 560}, ""},
      // The pot's outlines tremble across the frame, not a billion pixels.
      {"a line boil of 1e9", film(R"(, "line": {"boil": 1e9})"), "layer 0 \"pot\": \"line.boil\" 1e+09" + held,
       {-1, -1}, ""},
  });
}

TEST(FarNumbers, ARefusedFrameNamesTheLayerOfItsFirstShapeLeftOut) {
  const Scratch s("vellora-far-numbers");
  // Every circle covers the frame many times over: its cells pass the
  // frame's budget long before its points do.
  std::string rings;
  for (int i = 0; i < 400; ++i) rings += std::string(i ? "," : "") + R"({"circle": [0, 0, 5000], "fill": "base"})";
  std::string layers;
  for (int i = 0; i < 40; ++i)
    layers += R"(, {"id": "r)" + std::to_string(i) + R"(", "draw": "rings", "at": [960, 540], "size": 100})";
  std::string text = film(R"(, "hidden": true)", layers);
  text.insert(text.find(R"("lens":)"), R"("rings": {"box": [-50, -50, 100, 100], "parts": [)" + rings + "]}, ");
  // A kettle of 22 parts whose fills boil across the whole frame, and a lens
  // that shows it again: the lens's copies pass the budget first, and they
  // are the kettle's shapes, so the kettle is named.
  std::string parts;
  for (int i = 0; i < 22; ++i)
    parts += std::string(i ? "," : "") + R"({"name": "p)" + std::to_string(i) + R"(", "role": "metal", "ellipse": [)" +
             std::to_string(-80 + i % 6 * 32) + ", " + std::to_string(-60 + i / 6 * 35) +
             R"(, 30, 22], "fill": "base"})";
  std::string boiled = film(R"(, "hidden": true)", R"(, {"id": "kettle", "draw": "kettle", "at": [600, 600],
      "size": 520, "line": {"fillBoil": 1e9}}, {"id": "magnifier", "draw": "lens", "at": [1400, 420], "size": 420,
      "magnify": {"zoom": 2.5, "at": [600, 600]}})");
  boiled.insert(boiled.find(R"("lens":)"), R"("kettle": {"box": [-100, -100, 200, 200], "parts": [)" + parts + "]}, ");
  runCases(s, {{"40 layers of 400 frame-wide rings", text, "frame at ", {0, 0},
                "shapes left out, the first of them from layer 1 \"r0\""},
               {"a lens on a kettle whose fills boil across the frame", boiled, "frame at ", {0, 0},
                "shapes left out, the first of them from layer 1 \"kettle\""}});
}

// A boil's amount is in pixels of a frame 1080 tall: the bound of a tremble
// as wide as the frame is the same at every film size, and a small film's
// ordinary boil is not held.
TEST(FarNumbers, TheBoilsBoundIsTheFramesWidthAtAnyFilmSize) {
  const Scratch s("vellora-far-numbers");
  for (const char* size : {"[640, 360]", "[1920, 1080]", "[360, 640]"}) {
    for (const char* key : {"boil", "fillBoil"}) {
      SCOPED_TRACE(std::string(size) + " " + key);
      std::string text = film(std::string(R"(, "line": {")") + key + R"(": 1800})");
      text.replace(text.find("[1920, 1080]"), 12, size);
      const auto check =
          filmtest::runLimited(VELLORA_FILM_TOOL, {"check", s.write("boil.json", text)}, kLimit, s.file("run"));
      EXPECT_EQ(check.code, 0) << check.out.substr(0, 400);
      EXPECT_EQ(check.out.find("is held"), std::string::npos) << check.out.substr(0, 400);
      text.replace(text.find("1800"), 4, "1e9");
      const auto far =
          filmtest::runLimited(VELLORA_FILM_TOOL, {"check", s.write("boil.json", text)}, kLimit, s.file("run"));
      EXPECT_NE(far.out.find(std::string("\"line.") + key + "\" 1e+09 is held"), std::string::npos)
          << far.out.substr(0, 400);
    }
  }
}

}}  // namespace VELLORA_TEST_FILE
