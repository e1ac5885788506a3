// The sketchbook fixture frame by frame: the cottage's strokes come in the
// order and at the times of its plan, each drawn stroke once, construction
// lines before outlines and fill lines last.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>
#include <string>

#include "film/document/draw_plans.h"
#include "film/document/film_cache.h"
#include "film/frames/frame_builder.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

TEST(SketchFrames, StrokesComeInPlanOrder) {
  const auto film = sl::loadWorldCached(std::string(VELLORA_FILMS_DIR) + "/sketch.json", "", nullptr);
  ASSERT_TRUE(film->errors.empty());
  const sl::DLayerPlan* plan = sl::planOf(*film, 0);
  ASSERT_NE(plan, nullptr);
  ASSERT_TRUE(film->drawPlans);
  EXPECT_FALSE(film->drawPlans->steps.empty());
  EXPECT_EQ(plan->strokes.front().kind, 0) << "the kit sketches construction lines first";

  // A construction line and its part's outline share one path.
  std::map<const sl::Path*, std::vector<int>> strokesOf;
  for (std::size_t k = 0; k < plan->strokes.size(); ++k)
    if (plan->strokes[k].kind != 4) strokesOf[plan->strokes[k].path.get()].push_back(int(k));
  const double seconds = 3.2;  // the cottage's "for"
  int last = -1;
  for (double t = 0.1; t < seconds + 0.5; t += 0.25) {
    SCOPED_TRACE(t);
    sl::DrawList list;
    sl::buildFrameOps(*film, t, 960, 540, list, 0);
    const double p = std::min(t / seconds, 1.0);
    std::map<const sl::Path*, int> drawn;
    for (const sl::DrawOp& op : list.ops)
      if (op.tag == 0 && op.stroke && strokesOf.count(op.path.get())) ++drawn[op.path.get()];
    int total = 0;
    for (const auto& [path, strokes] : strokesOf) {
      int opened = 0;
      for (const int k : strokes) opened += plan->strokes[std::size_t(k)].start < p;
      EXPECT_EQ(drawn[path], opened) << "the strokes of stroke " << strokes.front() << " whose window has opened";
      total += drawn[path];
    }
    EXPECT_GE(total, last);
    last = total;
  }
  EXPECT_EQ(last, int(plan->strokes.size()) - int(std::count_if(plan->strokes.begin(), plan->strokes.end(),
                                                                 [](const sl::PlanStroke& s) { return s.kind == 4; })));
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
