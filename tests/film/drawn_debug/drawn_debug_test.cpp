// With SL_DRAWN_DEBUG set, a drawn figure writes one line per painted part,
// and its drawn face fades in with the draw-on.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "figure_fixture.h"
#include "film/frames/draw_list.h"
#include "film/frames/layer_paint_hooks.h"
#include "film/frames/layer_painter.h"
#include "film/frames/layer_state.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

sl::World facedFilm() {
  sl::Drawing d = figuretest::personDrawing();
  d.face = std::make_shared<sl::DrawnFace>();
  for (auto& [name, view] : d.views) {
    sl::DPart empty;
    empty.name = "hat";
    empty.bone = "head";
    empty.clip = "nothing-here";
    view.parts.push_back(empty);
    view.parts.back().path.reset();
  }
  return figuretest::personFilm(d);
}

std::vector<sl::DrawOp> paint(const sl::World& w, double progress) {
  sl::DrawList list;
  std::vector<sl::LayerState> states(w.layers.size());
  sl::PaintContext context{w, 0, list, states};
  sl::drawDrawnFigure(context, 0, w.drawings.at("walker"), sl::Affine{}, "neutral", states[0], 1, progress, 0);
  return list.ops;
}

TEST(DrawnFigureDebug, OneLinePerEntryAndTheFaceFadesWithTheDrawOn) {
  ASSERT_NE(std::getenv("SL_DRAWN_DEBUG"), nullptr);
  const sl::World w = facedFilm();
  testing::internal::CaptureStderr();
  const auto full = paint(w, 1);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("drawn p part torso bone torso fill body stroke line clip  items "), std::string::npos) << err;
  EXPECT_NE(err.find("drawn p part hat bone head fill body stroke line clip nothing-here items 0 path 0\n"),
            std::string::npos)
      << err;
  std::size_t lines = 0;
  for (char c : err) lines += c == '\n';
  EXPECT_EQ(lines, 2u);
  // The torso's ops are unclipped and the face follows them.
  ASSERT_GT(full.size(), 2u);
  for (const auto& op : full) EXPECT_FALSE(op.clipPath);
  EXPECT_GT(full.size(), paint(w, 0.5).size());  // the face is hidden half way through the draw-on
  testing::internal::CaptureStderr();
  const auto half = paint(w, 0.8);
  const auto none = paint(w, 0.6);
  testing::internal::GetCapturedStderr();
  ASSERT_EQ(half.size(), full.size());
  EXPECT_NEAR(half.back().opacity, 0.5 * full.back().opacity, 1e-9);
  EXPECT_EQ(none.size(), 1u);  // the torso alone
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
