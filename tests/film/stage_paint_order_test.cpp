// Paint order on the stage while a drawing moves onto another: in every
// stage kit, over the frames of the move where the two meet on the screen,
// they swap at most once, whatever thread draws which frame; where they
// stand clearly apart the nearer stays in front, and a wide sheet's curl
// still puts what stands before its curled-back side in front of it.
#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "film/document/film_reader.h"
#include "film/document/kit_lookup.h"
#include "film/document/world.h"
#include "film/frames/compose_frame.h"
#include "json_text.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

struct Move {
  const char* what;
  bool crateFirst;              // listed before the house: under it on a flat frame
  double houseDepth;            // the house's "depth"
  double toX;                   // where the crate's move ends
  char ends = 0;                // 'F' in front, 'b' behind at the end; 0 either
  const char* under = "house";  // the drawing the layer "house" shows
  double underSize = 500;
};

// A library house (or what the case names) and a crate moving onto it in
// under a second from 1 s, a shot on both; the two at one depth unless the
// case says.
std::shared_ptr<sl::World> moveFilm(const Move& m, const std::string& kit) {
  const std::string house = R"({"id": "house", "draw": ")" + std::string(m.under) + R"(", "at": [960, 700], "size": )" +
                            std::to_string(m.underSize) + R"(, "depth": )" + std::to_string(m.houseDepth) + "}";
  const std::string crate = R"({"id": "crate", "draw": "crate", "at": [200, 800], "size": 140})";
  const std::string text = R"({"format": "storyloom/1", "meta": {"size": [1920, 1080], "fps": 24, "duration": 3,
    "captions": "off"}, "kit": ")" + kit + R"(", "layers": [)" + (m.crateFirst ? crate + ", " + house : house + ", " + crate) +
                           R"(], "actions": [{"on": {"s": 1}, "do": "move", "target": "crate", "to": [)" +
                           std::to_string(m.toX) + R"(, 760], "for": 0.8}],
    "shots": [{"on": 0, "subject": ["house", "crate"], "motive": "establish"}]})";
  auto film = sl::buildWorld(filmtest::parsed(text), "move.json", "");
  EXPECT_TRUE(film->errors.empty()) << film->errors.front();
  return film;
}

// 'F' when the crate is painted over the house, 'b' when under it, '.' when
// the two do not meet on the screen (no order to see), '?' when either is
// missing. The group drawn later holds the later last op.
char crateOrder(const sl::World& film, double t) {
  sl::DrawList list;
  sl::renderFilmFrame(film, t, 320, 180, nullptr, list);
  const int crate = film.layerIndex.at("crate"), house = film.layerIndex.at("house");
  int lastCrate = -1, lastHouse = -1;
  for (std::size_t k = 0; k < list.ops.size(); ++k) {
    if (list.ops[k].tag == crate) lastCrate = int(k);
    if (list.ops[k].tag == house) lastHouse = int(k);
  }
  if (lastCrate < 0 || lastHouse < 0) return '?';
  const sl::LayerBox& a = list.layerBoxes[std::size_t(crate)];
  const sl::LayerBox& b = list.layerBoxes[std::size_t(house)];
  if (!(a.maxX > b.minX && b.maxX > a.minX && a.maxY > b.minY && b.maxY > a.minY)) return '.';
  return lastCrate > lastHouse ? 'F' : 'b';
}

TEST(StagePaintOrder, ADrawingMovingOntoAnotherSwapsWithItAtMostOnce) {
  const Move moves[] = {
      {"listed first, ending on the house's middle", true, 0, 960},
      {"listed first, passing the house's middle", true, 0, 1110},
      {"listed after, passing the house's middle", false, 0, 1110, 'F'},
      {"listed first, ending short of the middle", true, 0, 810},
      {"the house a hair further back", true, -0.02, 1110, 'F'},
      {"onto a crate of its own size, listed first", true, 0, 1010, 'b', "crate", 140},
  };
  int stageKits = 0;
  for (const std::string& kit : sl::builtinKitNames()) {
    if (!moveFilm(moves[0], kit)->usesPerspective()) continue;
    ++stageKits;
    for (const Move& m : moves) {
      SCOPED_TRACE(kit + ": " + m.what);
      const auto film = moveFilm(m, kit);
      std::string orders;
      for (int frame = 23; frame <= 44; ++frame) orders += crateOrder(*film, frame / 24.0);
      ASSERT_EQ(orders.find('?'), std::string::npos) << orders;
      if (m.ends) {
        EXPECT_EQ(orders.back(), m.ends) << orders;
      }
      char seen = 0;
      int swaps = 0;
      for (const char c : orders) {
        if (c == '.') continue;
        swaps += seen && c != seen;
        seen = c;
      }
      EXPECT_LE(swaps, 1) << orders << " (F: the crate in front; .: apart on the screen)";
    }
  }
  EXPECT_GE(stageKits, 4);
}

TEST(StagePaintOrder, FramesDrawnOnManyThreadsInAnyOrderAgree) {
  // Nothing is carried from frame to frame: the move's frames drawn by four
  // threads, each from its own frame on, give the orders of one thread.
  const auto film = moveFilm({"threads", true, 0, 1110}, "deduv-diorama");
  constexpr int kFirst = 23, kCount = 22;
  std::string one;
  for (int k = 0; k < kCount; ++k) one += crateOrder(*film, (kFirst + k) / 24.0);
  std::vector<std::string> many(4, std::string(kCount, ' '));
  std::vector<std::thread> threads;
  for (int n = 0; n < 4; ++n)
    threads.emplace_back([&, n] {
      for (int i = 0; i < kCount; ++i) {
        const int k = (kCount - 1 - i + n * 5) % kCount;
        many[std::size_t(n)][std::size_t(k)] = crateOrder(*film, (kFirst + k) / 24.0);
      }
    });
  for (std::thread& t : threads) t.join();
  for (const std::string& orders : many) EXPECT_EQ(orders, one);
}

TEST(StagePaintOrder, DepthsClearlyApartKeepTheNearerInFront) {
  // The house a depth unit back, the crate listed first: in front wherever
  // the two meet; the crate a depth unit back: behind, whatever the list says.
  for (const std::string& kit : sl::builtinKitNames()) {
    for (const double houseDepth : {-1.0, 1.0}) {
      const auto film = moveFilm({"apart", true, houseDepth, 1110}, kit);
      if (!film->usesPerspective()) break;
      SCOPED_TRACE(kit + ", the house at depth " + std::to_string(houseDepth));
      std::string orders;
      for (int frame = 23; frame <= 44; frame += 3) orders += crateOrder(*film, frame / 24.0);
      const char nearer = houseDepth < 0 ? 'F' : 'b';
      EXPECT_EQ(orders.back(), nearer) << orders;
      for (const char c : orders) EXPECT_TRUE(c == '.' || c == nearer) << orders;
    }
  }
}

// True when layer a is painted over layer b (its last op comes later).
bool paintedOver(const sl::World& film, double t, const std::string& a, const std::string& b) {
  sl::DrawList list;
  sl::renderFilmFrame(film, t, 320, 180, nullptr, list);
  int lastA = -1, lastB = -1;
  for (std::size_t k = 0; k < list.ops.size(); ++k) {
    if (list.ops[k].tag == film.layerIndex.at(a)) lastA = int(k);
    if (list.ops[k].tag == film.layerIndex.at(b)) lastB = int(k);
  }
  EXPECT_GE(lastA, 0) << a;
  EXPECT_GE(lastB, 0) << b;
  return lastA > lastB;
}

TEST(StagePaintOrder, AWideSheetsCurlStillCounts) {
  // A board standing a little behind a wide curling hill, where the hill's
  // side curls back further: in front of the hill, with a sky as wide as the
  // hill standing above it and a backdrop as wide far behind.
  const std::string text = R"({"format": "storyloom/1",
    "meta": {"size": [1920, 1080], "fps": 24, "duration": 3, "captions": "off", "ground": 900},
    "kit": "deduv-diorama",
    "drawings": {
      "hill": {"box": [0, 0, 1920, 420], "parts": [{"name": "ground", "role": "land",
               "d": "M 0 420 L 0 160 C 480 20 1200 0 1920 140 L 1920 420 Z", "fill": "base"}]},
      "band": {"box": [0, 0, 1920, 300], "parts": [{"name": "band", "role": "sky", "rect": [0, 0, 1920, 300]}]},
      "board": {"box": [0, 0, 200, 300], "parts": [{"name": "face", "role": "accent", "rect": [0, 0, 200, 300],
                "fill": "base"}]}},
    "layers": [{"id": "back", "draw": "band", "at": [960, 400], "size": 1920, "depth": -4},
               {"id": "sky", "draw": "band", "at": [960, 330], "size": 1920},
               {"id": "hill", "draw": "hill", "at": [960, 690], "size": 1920},
               {"id": "board", "draw": "board", "at": [1400, 700], "size": 200, "depth": -0.05}],
    "shots": [{"on": 0, "subject": "board", "motive": "focus", "fill": 0.5}]})";
  const auto film = sl::buildWorld(filmtest::parsed(text), "hill.json", "");
  ASSERT_TRUE(film->errors.empty()) << film->errors.front();
  EXPECT_TRUE(paintedOver(*film, 1.0, "board", "hill"));
  EXPECT_TRUE(paintedOver(*film, 1.0, "hill", "back"));
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
