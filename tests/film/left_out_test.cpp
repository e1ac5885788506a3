// The layer a refused frame names for an op: a lens's copy of another
// layer's shape is that layer's, also when the lens boiled the copy again;
// the lens's own shapes, and shapes of layers without a lens, are their own.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "film/document/world.h"
#include "film/frames/left_out.h"
#include "film/frames/line_boil.h"
#include "frames_fixture.h"

namespace { namespace VELLORA_TEST_FILE {

TEST(LeftOut, ALensCopyIsTheLayerItCopies) {
  sl::World film;
  filmtest::addLayer(film, "kettle");
  filmtest::addLayer(film, "lens").magnifyZoom = 3;
  filmtest::addLayer(film, "cup");
  const auto circle = [](double r) {
    auto p = std::make_shared<sl::Path>();
    p->addEllipse(0, 0, r, r);
    return std::shared_ptr<const sl::Path>(std::move(p));
  };
  const auto op = [](std::shared_ptr<const sl::Path> path, int tag, std::shared_ptr<const sl::Path> clip = nullptr) {
    sl::DrawOp o;
    o.path = std::move(path);
    o.tag = tag;
    o.clipPath = std::move(clip);
    return o;
  };
  const auto kettle = circle(50), cup = circle(20), disc = circle(100), rim = circle(110);
  std::vector<sl::DrawOp> ops = {op(kettle, 0), op(cup, 2), op(disc, 1)};
  ops.push_back(op(kettle, 1, disc));
  // The lens's own boil jitters its copy of the cup.
  const std::shared_ptr<const sl::Path> boiled = sl::boiledPath(1, ops[1], 5, 7);
  ops.push_back(op(boiled, 1, disc));
  ops.push_back(op(rim, 1));
  // A shape of the lens's own drawing, clipped, that no layer below has.
  ops.push_back(op(rim, 1, disc));
  ops.push_back(op(kettle, -1));
  const std::vector<int> want = {0, 2, 1, 0, 2, 1, 1, -1};
  for (std::size_t k = 0; k < ops.size(); ++k) EXPECT_EQ(sl::opOriginLayer(film, ops, k), want[k]) << "op " << k;
  EXPECT_EQ(sl::opOriginLayer(film, ops, ops.size()), -1);
}

}}  // namespace VELLORA_TEST_FILE
