// Paint order on the stage while a drawing moves onto another: in every
// stage kit, over the frames of the move where the two meet on the screen,
// they swap at most once, whatever thread draws which frame; what shows of
// the moving drawing never drops from most of it to nearly nothing between
// two frames, while the camera glides to the next shot or after it; where
// they stand clearly apart the nearer stays in front, and a wide sheet's curl
// still puts what stands before its curled-back side in front of it, however
// the camera looks at the two.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "film/document/film_reader.h"
#include "film/document/kit_lookup.h"
#include "film/document/world.h"
#include "film/frames/compose_frame.h"
#include "film/vector/tile_frame.h"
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

// A loaf, listed first, moving onto the middle of a wider oven at the oven's
// depth from 1 s to 3 s, and the film's next shot (on "all") at nextShot.
std::shared_ptr<sl::World> loafFilm(const std::string& kit, double nextShot) {
  const std::string oven = R"({"id": "oven", "draw": "oven", "at": [1100, 700], "size": 600})";
  const std::string loaf = R"({"id": "loaf", "draw": "loaf", "at": [400, 760], "size": 220})";
  const std::string text = R"({"format": "storyloom/1", "meta": {"size": [1920, 1080], "fps": 24, "duration": 4.5,
    "captions": "off"}, "kit": ")" + kit + R"(", "layers": [)" + loaf + ", " + oven +
                           R"(], "actions": [{"on": {"s": 1}, "do": "move", "target": "loaf", "to": [1100, 700],
    "for": 2}], "shots": [{"on": 0, "subject": ["oven", "loaf"], "motive": "establish"},
    {"on": {"s": )" + std::to_string(nextShot) + R"(}, "subject": "all", "motive": "reveal"}]})";
  auto film = sl::buildWorld(filmtest::parsed(text), "loaf.json", "");
  EXPECT_TRUE(film->errors.empty()) << film->errors.front();
  return film;
}

constexpr int kW = 320, kH = 180;

// The pixels of list within the window (rows from the frame's bottom), one
// thread: straight colour bytes.
std::vector<std::uint8_t> pixelsIn(const sl::DrawList& list, const sl::RasterWindow& window) {
  sl::TileFrame frame;
  sl::prepDrawItems(list, list.view, kW, kH, frame);
  std::vector<float> pixels(std::size_t(window.rowStride) * std::size_t(window.toY - window.fromY));
  frame.rasterize(pixels.data(), window, sl::RasterThreads{1, {}});
  std::vector<std::uint8_t> out(pixels.size());
  for (std::size_t k = 0; k < pixels.size(); k += 4)
    for (std::size_t c = 0; c < 3; ++c) {
      const float straight = pixels[k + c] / std::max(pixels[k + 3], 1e-6f);
      out[k + c] = std::uint8_t(std::lround(std::clamp(straight, 0.0f, 1.0f) * 255));
    }
  return out;
}

int pixelsApart(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  int n = 0;
  for (std::size_t k = 0; k + 3 < a.size(); k += 4)
    n += std::abs(int(a[k]) - int(b[k])) > 6 || std::abs(int(a[k + 1]) - int(b[k + 1])) > 6 ||
         std::abs(int(a[k + 2]) - int(b[k + 2])) > 6;
  return n;
}

// The share of a layer that shows at t: the pixels its ops change where they
// are painted, over those they change painted last, over everything, within
// its box. -1 when it is too small on the screen to tell.
double shownShare(const sl::World& film, const std::string& id, double t) {
  sl::DrawList list;
  sl::renderFilmFrame(film, t, kW, kH, nullptr, list);
  const int tag = film.layerIndex.at(id);
  const sl::LayerBox box = list.layerBoxes[std::size_t(tag)];
  if (!box.shown) return -1;
  // Only what reaches near its box is drawn.
  std::vector<sl::DrawOp> all = std::move(list.ops);
  list.ops.clear();
  sl::DrawList near = list, without = list, onTop = list;
  std::vector<sl::DrawOp> own;
  for (const sl::DrawOp& op : all) {
    if (!op.path) continue;
    const sl::PathBounds b = op.path->bounds(op.xf);
    if (b.maxX < box.minX - 8 || b.minX > box.maxX + 8 || b.maxY < box.minY - 8 || b.minY > box.maxY + 8) continue;
    near.ops.push_back(op);
    (op.tag == tag ? own : without.ops).push_back(op);
  }
  onTop.ops = without.ops;
  onTop.ops.insert(onTop.ops.end(), own.begin(), own.end());
  sl::RasterWindow window;
  window.fromX = window.originX = std::clamp(int(std::floor(box.minX)) - 1, 0, kW);
  window.toX = std::clamp(int(std::ceil(box.maxX)) + 1, 0, kW);
  window.fromY = window.originY = std::clamp(kH - int(std::ceil(box.maxY)) - 1, 0, kH);
  window.toY = std::clamp(kH - int(std::floor(box.minY)) + 1, 0, kH);
  window.rowStride = (window.toX - window.fromX) * 4;
  const std::vector<std::uint8_t> none = pixelsIn(without, window);
  const int whole = pixelsApart(pixelsIn(onTop, window), none);
  if (whole < 40) return -1;
  return std::min(1.0, pixelsApart(pixelsIn(near, window), none) / double(whole));
}

TEST(StagePaintOrder, AMovingDrawingNeverPopsBehindWhileTheCameraGlides) {
  // The camera leaves the first shot up to 0.9 s before the next one starts
  // and glides across the oven's middle; the loaf, listed first, may slide
  // behind the oven as it moves onto it, never drop behind it in one frame.
  const struct {
    const char* what;
    double nextShot;
  } cases[] = {
      {"the next shot halfway through the move", 2},
      {"the next shot as it arrives", 3},
      {"the next shot after it has arrived", 3.5},
  };
  int stageKits = 0;
  for (const std::string& kit : sl::builtinKitNames()) {
    if (!loafFilm(kit, 3)->usesPerspective()) continue;
    ++stageKits;
    for (const auto& c : cases) {
      SCOPED_TRACE(kit + ": " + c.what);
      const auto film = loafFilm(kit, c.nextShot);
      std::string shares;
      double before = -1;
      int pops = 0;
      // From just before the two meet until the camera has arrived.
      const int last = int(std::ceil((std::max(c.nextShot, 3.0) + 0.1) * 24));
      for (int frame = 40; frame <= last; ++frame) {
        const double share = shownShare(*film, "loaf", frame / 24.0);
        char line[32];
        std::snprintf(line, sizeof line, " %d:%.2f", frame, share);
        shares += line;
        pops += before > 0.5 && share >= 0 && share < 0.1;
        before = share;
      }
      EXPECT_EQ(pops, 0) << "what shows of the loaf, frame by frame:" << shares;
      // At the end the loaf is on the screen, shown or hidden.
      EXPECT_GE(before, 0) << shares;
    }
  }
  EXPECT_GE(stageKits, 4);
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

TEST(StagePaintOrder, AWideSheetsCurlCountsWhereTheSheetBeforeItStands) {
  // A board standing a little behind a wide curling hill: in front of it
  // where the hill's side curls back further, behind it at the hill's middle,
  // wherever the shot looks from; a sky as wide as the hill stands above it
  // and a backdrop as wide far behind.
  const std::string shots[] = {
      R"({"on": 0, "subject": "board", "motive": "focus", "fill": 0.5})",
      R"({"on": 0, "subject": "hill", "motive": "establish"})",
      R"({"on": 0, "area": [0, 300, 700, 500], "motive": "establish"})",
      R"({"on": 0, "subject": "board", "motive": "focus", "fill": 0.5, "yaw": -25})",
      R"({"on": 0, "subject": "board", "motive": "focus", "fill": 0.5, "yaw": 25, "pitch": 20})",
  };
  for (const std::string& shot : shots) {
    for (const int boardX : {1400, 960}) {
      SCOPED_TRACE(shot + ", the board at x " + std::to_string(boardX));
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
                   {"id": "board", "draw": "board", "at": [)" +
                               std::to_string(boardX) + R"(, 700], "size": 200, "depth": -0.05}],
        "shots": [)" + shot + "]}";
      const auto film = sl::buildWorld(filmtest::parsed(text), "hill.json", "");
      ASSERT_TRUE(film->errors.empty()) << film->errors.front();
      EXPECT_EQ(paintedOver(*film, 1.0, "board", "hill"), boardX == 1400);
      EXPECT_TRUE(paintedOver(*film, 1.0, "hill", "back"));
    }
  }
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
