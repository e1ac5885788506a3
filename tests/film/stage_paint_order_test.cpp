// Paint order on the stage while a drawing moves onto another: in every
// stage kit, over every frame of the move, the two swap at most once, and
// where they stand clearly apart the nearer stays in front.
#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string>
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
  bool crateFirst;     // listed before the house: under it on a flat frame
  double houseDepth;   // the house's "depth"
  double toX;          // where the crate's move ends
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

}  // namespace

}}  // namespace VELLORA_TEST_FILE
