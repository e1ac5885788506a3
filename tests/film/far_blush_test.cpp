// A drawn face's blush with a far size or spread draws as the largest blush:
// the same soft ellipses as at the bound, so a frame's time does not grow
// with the number written.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "film/document/film_reader.h"
#include "film/frames/compose_frame.h"
#include "film/frames/draw_list.h"
#include "json_text.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

// The soft ops (feather above 0) of a frame of the drawn cast with its
// blush written as given.
std::vector<double> softOps(const std::string& blush) {
  std::ifstream in(VELLORA_FILMS_DIR "/drawn-cast.json");
  std::stringstream text;
  text << in.rdbuf();
  std::string film = text.str();
  const std::string written = R"("blush": [30, -214, 8, 5])";
  const auto at = film.find(written);
  EXPECT_NE(at, std::string::npos);
  if (at == std::string::npos) return {};
  film.replace(at, written.size(), R"("blush": )" + blush);
  const auto world = sl::buildWorld(filmtest::parsed(film), VELLORA_FILMS_DIR "/drawn-cast.json", "");
  EXPECT_TRUE(world->errors.empty());
  sl::DrawList list;
  sl::renderFilmFrame(*world, 2.0, 320, 180, nullptr, list);
  std::vector<double> out;
  for (const sl::DrawOp& op : list.ops)
    if (op.feather > 0) {
      const auto box = op.path->bounds();
      out.insert(out.end(), {op.feather, box.maxX - box.minX, box.maxY - box.minY});
    }
  return out;
}

TEST(FarBlush, DrawsAsTheLargestBlush) {
  const std::vector<double> largest = softOps("[30, -214, 100, 100]");
  ASSERT_FALSE(largest.empty());
  for (const char* far : {"[30, -214, 1e30, 1e30]", "[30, -214, 1e308, 1e9]", "[30, -214, 1e9, 1e308]"}) {
    SCOPED_TRACE(far);
    EXPECT_EQ(softOps(far), largest);
  }
  // Within the bound the blush is drawn as written.
  EXPECT_NE(softOps("[30, -214, 8, 5]"), largest);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
