// Frames of one shared film composed on eight threads at once give the same
// op lists and layer transforms as on one thread: everything a frame shares
// between evaluations is per thread.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "draw_list.h"
#include "film/document/film_cache.h"
#include "film/document/film_options.h"
#include "film/frames/compose_frame.h"
#include "film/frames/frame_builder.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

constexpr int kFrames = 48;

// The frame's op list in its written form, then every layer's transform.
std::string frameText(const sl::World& film, int frame) {
  sl::FilmLook look;
  const double t = frame / film.fps;
  sl::DrawList list;
  sl::renderFilmFrame(film, t, 640, 360, &look, list);
  std::string text = sl::jsonText(sl::drawListJson(list, list.view, nullptr));
  std::vector<sl::LayerState> states;
  for (const sl::Layer& l : film.layers) states.push_back(sl::layerStateAt(film, l, t));
  for (const sl::Affine& m : sl::frameLayerTransforms(film, t, 640, 360, list, 0, states))
    for (const double v : {m.a, m.b, m.c, m.d, m.e, m.f}) text.append(sl::formatJsonNumber(v)).push_back(' ');
  return text;
}

TEST(FrameThreads, EightThreadsComposeAsOne) {
  const auto film = sl::loadWorldCached(std::string(VELLORA_FILMS_DIR) + "/boxes.json", "", nullptr);
  ASSERT_TRUE(film->errors.empty());
  std::vector<std::string> one(kFrames);
  for (int f = 0; f < kFrames; ++f) one[std::size_t(f)] = frameText(*film, f);
  EXPECT_NE(one[0], one[24]) << "the boxes move";

  std::vector<std::vector<std::string>> many(8, std::vector<std::string>(kFrames));
  std::vector<std::thread> threads;
  for (int k = 0; k < 8; ++k)
    threads.emplace_back([&, k] {
      // Each thread starts at a different frame so neighbours differ in time.
      for (int i = 0; i < kFrames; ++i) {
        const int f = (i + k * 7) % kFrames;
        many[std::size_t(k)][std::size_t(f)] = frameText(*film, f);
      }
    });
  for (std::thread& t : threads) t.join();
  for (int k = 0; k < 8; ++k)
    for (int f = 0; f < kFrames; ++f) EXPECT_EQ(many[std::size_t(k)][std::size_t(f)], one[std::size_t(f)]) << k << " " << f;
}

TEST(FrameThreads, TheBoxesFilmComposes) {
  const auto film = sl::loadWorldCached(std::string(VELLORA_FILMS_DIR) + "/boxes.json", "", nullptr);
  sl::FilmLook look;
  sl::DrawList list;
  sl::renderFilmFrame(*film, 1, 1280, 720, &look, list);
  // Background, two grid ops and two border rules, then the layers' own ops.
  EXPECT_GT(list.ops.size(), 5u);
  ASSERT_EQ(list.layerBoxes.size(), film->layers.size());
  int shown = 0;
  for (const sl::LayerBox& box : list.layerBoxes) shown += box.shown ? 1 : 0;
  EXPECT_GT(shown, 0) << "painted layers mark their boxes shown";
  EXPECT_FLOAT_EQ(list.background.r, film->kit.backgroundTop.r);
  EXPECT_DOUBLE_EQ(list.frameCamera.height, list.camera.height);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
