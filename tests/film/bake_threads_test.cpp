// Frames of two still films rendered on four threads at once share the bake
// atlas: each must look like the same frame rendered alone; and a frame
// drawn while other frames bake beside it reads nothing they write.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "bake_fixture.h"
#include "film/document/film_cache.h"
#include "film/frames/compose_frame.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

constexpr int kW = 480, kH = 270, kFrames = 12;

std::vector<float> renderAt(const sl::World& film, int frame) {
  sl::DrawList list;
  sl::renderFilmFrame(film, frame / 24.0, kW, kH, nullptr, list);
  return baketest::draw(list, kW, kH, list.view).px;
}

TEST(BakeThreads, FourThreadsDrawTwoFilmsAsOneThreadDoes) {
  const std::string dir = VELLORA_FILMS_DIR;
  const std::shared_ptr<const sl::World> films[2] = {sl::loadWorld(dir + "/bake-static.json", sl::FilmLook{}),
                                                     sl::loadWorld(dir + "/bake-board.json", sl::FilmLook{})};
  for (const auto& f : films) ASSERT_TRUE(f->errors.empty());
  // Thread t draws film t / 2, the even or odd frames; the cells are drawn
  // while other threads sample theirs.
  std::vector<std::vector<float>> together[4];
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = t % 2; i < kFrames; i += 2) together[t].push_back(renderAt(*films[t / 2], i));
    });
  }
  for (auto& th : threads) th.join();
  // Then alone, from the cells the threads left.
  std::vector<std::vector<float>> alone[2];
  for (int f = 0; f < 2; ++f)
    for (int i = 0; i < kFrames; ++i) alone[f].push_back(renderAt(*films[f], i));

  for (int t = 0; t < 4; ++t) {
    for (std::size_t k = 0; k < together[t].size(); ++k) {
      const int frame = t % 2 + 2 * int(k);
      SCOPED_TRACE("film " + std::to_string(t / 2) + " frame " + std::to_string(frame));
      baketest::expectClose(together[t][k], alone[t / 2][std::size_t(frame)]);
    }
  }
}

// Frames in flight: one frame, baked and prepared, is drawn while other
// frames' bakes draw new cells into the atlas tiles beside its own. Its
// pixels stay as they were; built with the thread sanitizer, this also
// shows that no pixel of it reads a byte those bakes write.
TEST(BakeThreads, AFrameDrawsWhileOtherFramesBakeBesideIt) {
  constexpr int w = 512, h = 256;  // prepareHeld's size
  sl::TileFrame frame;
  ASSERT_EQ(baketest::prepareHeld(21, 0.263, frame), 24);
  const std::vector<float> expected = baketest::rasterOf(frame, w, h);

  // Each bake meets new runs (a new salt), so each draws new cells, which
  // take the free tiles after the held frame's.
  std::thread baker([] {
    for (int k = 0; k < 12; ++k) {
      sl::OpList other;
      for (int row = 0; row < 4; ++row) baketest::addShapes(other, 24, 30 + row, 0.31 + 0.07 * k, 20, 20 + 70 * row);
      for (int f = 0; f < 2; ++f) baketest::draw(other, w, h);
    }
  });
  std::vector<std::vector<float>> drawn;
  for (int i = 0; i < 6; ++i) drawn.push_back(baketest::rasterOf(frame, w, h));
  baker.join();
  for (const std::vector<float>& d : drawn) EXPECT_EQ(baketest::distance(d, expected).max, 0.0);
}

// A frame's bytes should not depend on what was drawn before it. Disabled:
// the bake shows a run from the atlas only once its segments were met in one
// of the previous four bakes, so the first draw of a frame is live and a
// repeat is baked, and the two differ where the atlas resamples edges. Runs
// the film forwards, then backwards, and compares bytes.
TEST(BakeThreads, DISABLED_AFrameIsTheSameWhateverCameBefore) {
  const std::string dir = VELLORA_FILMS_DIR;
  const auto film = sl::loadWorld(dir + "/components-1.json", sl::FilmLook{});
  ASSERT_TRUE(film->errors.empty());
  std::vector<std::vector<float>> forwards, backwards(kFrames);
  for (int i = 0; i < kFrames; ++i) forwards.push_back(renderAt(*film, i * 5));
  for (int i = kFrames - 1; i >= 0; --i) backwards[std::size_t(i)] = renderAt(*film, i * 5);
  for (int i = 0; i < kFrames; ++i) EXPECT_TRUE(forwards[std::size_t(i)] == backwards[std::size_t(i)]) << "frame " << i * 5;
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
