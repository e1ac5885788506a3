// A hand-drawn film (hand, boil, ghost and erase) composed on eight threads
// at once gives the same frames as on one: the boil cache is shared, the
// rest is per frame.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "draw_list.h"
#include "film/document/film_cache.h"
#include "film/document/film_options.h"
#include "film/frames/compose_frame.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

std::string frameText(const sl::World& film, int frame) {
  sl::FilmLook look;
  sl::DrawList list;
  sl::renderFilmFrame(film, frame / film.fps, 640, 360, &look, list);
  return sl::jsonText(sl::drawListJson(list, list.view, nullptr));
}

TEST(HandThreads, EightThreadsDrawTheWhiteboardAsOne) {
  const auto film = sl::loadWorldCached(std::string(VELLORA_FILMS_DIR) + "/whiteboard.json", "", nullptr);
  ASSERT_TRUE(film->errors.empty());
  std::vector<int> frames;
  for (int f = 0; f <= 144; f += 4) frames.push_back(f);
  const std::size_t n = frames.size();
  std::vector<std::string> one(n);
  for (std::size_t i = 0; i < n; ++i) one[i] = frameText(*film, frames[i]);
  EXPECT_NE(one[1], one[2]) << "the film is drawn on";

  std::vector<std::vector<std::string>> many(8, std::vector<std::string>(n));
  std::vector<std::thread> threads;
  for (std::size_t k = 0; k < 8; ++k)
    threads.emplace_back([&, k] {
      for (std::size_t i = 0; i < n; ++i) {
        const std::size_t j = (i + k * 5) % n;
        many[k][j] = frameText(*film, frames[j]);
      }
    });
  for (std::thread& t : threads) t.join();
  for (std::size_t k = 0; k < 8; ++k)
    for (std::size_t i = 0; i < n; ++i) EXPECT_EQ(many[k][i], one[i]) << k << " frame " << frames[i];
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
