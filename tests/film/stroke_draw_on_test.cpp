// Strokes drawn on: the ease, one plan stroke cut to the progress with its
// line medium, and the path-length cache (lengths, a new path at a reused
// address, a reloaded film, entries of paths gone, threads).
#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "film/document/draw_plans.h"
#include "film/document/drawing.h"
#include "film/document/film_reader.h"
#include "film/document/world.h"
#include "film/frames/draw_list.h"
#include "film/frames/layer_painter.h"
#include "film/frames/line_media.h"
#include "film/frames/stroke_draw_on.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

// Each call allocates a fresh path, so the length cache meets every square as a path it has not
// measured. The outline is closed and comes to four sides: square(25) gives the 100 that the frame
// below states as its pathLength.
std::shared_ptr<const sl::Path> square(double side) {
  auto p = std::make_shared<sl::Path>();
  p->addRect(0, 0, side, side);
  return p;
}

TEST(StrokeDrawOn, EaseStartsAtPointFourOfFullSpeed) {
  const struct {
    double x, y;
  } cases[] = {{-1, 0}, {0, 0}, {0.25, 0.6 * 0.0625 * 2.5 + 0.1}, {0.5, 0.5}, {1, 1}, {2, 1}};
  // Between 0 and 1 the value is 0.6 of a smoothstep plus 0.4 of x itself: at 0.25 that is 0.6 *
  // 0.15625 + 0.1 = 0.19375. Outside that range it is held at 0 or 1. The smoothstep is flat at 0,
  // so the starting slope checked below comes from the 0.4 alone.
  for (const auto& c : cases) EXPECT_NEAR(sl::drawOnEase(c.x), c.y, 1e-12) << c.x;
  EXPECT_NEAR(sl::drawOnEase(1e-6) / 1e-6, 0.4, 1e-5);
}

struct StrokeFrame {
  sl::World film;
  sl::DrawList list;
  std::vector<sl::LayerState> states;
  // Members are initialised in the order they are declared, so film, list and states must stay
  // above paint, which is built from them.
  sl::PaintContext paint{film, 0, list, states};
  sl::DPart part;
  sl::PartPlan entry;
  sl::PlanStroke stroke;

  StrokeFrame() {
    part.opacity = 0.5;
    entry.seed = 12345u;
    stroke.path = square(25);
    stroke.pathLength = 100;
    stroke.length = 200;  // under a placement that doubles the part: the dash keeps to the path
    stroke.start = 0.2;
    stroke.end = 0.4;
  }
  // The op drawn at progress p, or null.
  const sl::DrawOp* at(double p, bool drawingOn = true) {
    // Clearing first makes the last op the one this call drew, and an empty list means the stroke
    // drew nothing. The returned pointer leads into list.ops, so it must be read before the next
    // call to at().
    list.ops.clear();
    const sl::StrokeContext c{paint, drawingOn, p, 3, sl::RGBA{0.1f, 0.2f, 0.3f, 1}, 0.8, part, &entry};
    sl::drawPlanStroke(c, stroke, sl::Affine::scaling(2, 2), 1.5, 0.5, 1);
    return list.ops.empty() ? nullptr : &list.ops.back();
  }
};

TEST(StrokeDrawOn, APlanStrokeGrowsThroughItsWindow) {
  StrokeFrame f;
  EXPECT_EQ(f.at(0.1), nullptr);
  EXPECT_EQ(f.at(0.2), nullptr) << "nothing at the window's start";
  const sl::DrawOp* half = f.at(0.3);
  ASSERT_NE(half, nullptr);
  // Progress 0.3 is half way through the window from 0.2 to 0.4, and the ease of 0.5 is 0.5, so
  // half of pathLength 100 is drawn. Using length instead would give 100. The gap of 210 is longer
  // than the path, so the dash cannot repeat on it.
  EXPECT_NEAR(half->dashOn, 50, 1e-9) << "half the eased length";
  EXPECT_NEAR(half->dashOff, 210, 1e-9);
  EXPECT_TRUE(half->stroke);
  EXPECT_EQ(half->path, f.stroke.path);
  EXPECT_EQ(half->tag, 3);
  EXPECT_DOUBLE_EQ(half->width, 1.5);
  EXPECT_DOUBLE_EQ(half->xf.a, 2);
  EXPECT_FLOAT_EQ(half->color.g, 0.2f);
  EXPECT_NEAR(half->opacity, 0.5 * 0.8 * 0.5, 1e-12);
  EXPECT_EQ(half->seed, 12345) << "the part's seed";
  const sl::DrawOp* whole = f.at(0.4);
  ASSERT_NE(whole, nullptr);
  EXPECT_EQ(whole->dashOn, 0);
  EXPECT_EQ(f.at(0.9)->dashOn, 0);
  EXPECT_EQ(f.at(0.0, false)->dashOn, 0) << "not drawing on: whole";

  f.stroke.start = f.stroke.end = 0.5;
  EXPECT_EQ(f.at(0.5), nullptr);
  ASSERT_NE(f.at(0.5001), nullptr);
  EXPECT_EQ(f.at(0.5001)->dashOn, 0) << "an empty window draws the stroke whole once passed";
  f.stroke.start = 0;
  f.stroke.end = 1;
  // The eased length here is about 4e-8, held up to 0.001. The floor matters because a dashOn of 0
  // stands for a whole stroke: a dash rounded down to nothing would flash the full line at its
  // start.
  EXPECT_NEAR(f.at(1e-9)->dashOn, 0.001, 1e-12) << "the dash never vanishes";
}

TEST(StrokeDrawOn, LineMediumOfAPlanStroke) {
  sl::World film;
  sl::PartPlan entry;
  entry.seed = 77u;
  struct Case {
    const char* ink;
    double seeThrough, media, opacity;
    int medium;
  } cases[] = {{"", -1, 0.3, 0.545, 0}, {"", -1, 1, 1, 0}, {"graphite", 1, 1, 0.55, 1}, {"marker", 0, 0.3, 1, 2}};
  // With see-through at -1, media 0.3 thins the line to 0.545 and media 1 leaves it full. With
  // see-through at 0 the line stays full even at media 0.3.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.ink) + " " + std::to_string(c.media));
    film.kit.drawing.ink = c.ink;
    film.kit.drawing.seeThrough = c.seeThrough;
    sl::DrawOp op;
    sl::applyLineMedia(film, &entry, op, c.media);
    EXPECT_NEAR(op.opacity, c.opacity, 1e-6);
    EXPECT_EQ(op.strokeStyle, c.medium);
    EXPECT_EQ(op.seed, 77);
  }
  sl::DrawOp plain;
  // A seed other than 0 beforehand shows that the call itself clears it.
  plain.seed = 5;
  sl::applyLineMedia(film, nullptr, plain, 1);
  EXPECT_EQ(plain.seed, 0) << "no plan entry, no seed";
}

TEST(PathLengthCache, LengthsOfPaths) {
  EXPECT_EQ(sl::cachedPathLength(nullptr), 0);
  EXPECT_EQ(sl::cachedPathLength(std::make_shared<sl::Path>()), 0);
  auto open = std::make_shared<sl::Path>();
  open->moveTo(0, 0);
  open->lineTo(3, 4);
  EXPECT_DOUBLE_EQ(sl::cachedPathLength(open), 5);
  auto closed = std::make_shared<sl::Path>(*open);
  // Closing adds the way back from (3, 4) to the start, another 5. The copy is a path of its own,
  // so the length cached for the open one must not answer for it.
  closed->close();
  EXPECT_DOUBLE_EQ(sl::cachedPathLength(closed), 10);
  const long measured = sl::pathLengthsMeasured();
  EXPECT_DOUBLE_EQ(sl::cachedPathLength(closed), 10);
  EXPECT_EQ(sl::pathLengthsMeasured(), measured) << "measured once per path";
}

TEST(PathLengthCache, ANewPathAtAReusedAddressMeasuresItsOwnLength) {
  // Both paths live in one buffer, so the second has the first's address.
  alignas(sl::Path) unsigned char storage[sizeof(sl::Path)];
  auto place = [&](double side) {
    sl::Path* p = new (storage) sl::Path;
    p->addRect(0, 0, side, side);
    // The deleter runs the destructor but frees nothing, since the buffer is on the stack and is
    // used again.
    return std::shared_ptr<const sl::Path>(p, [](const sl::Path* q) { q->~Path(); });
  };
  std::shared_ptr<const sl::Path> first = place(10);
  const sl::Path* address = first.get();
  EXPECT_DOUBLE_EQ(sl::cachedPathLength(first), 40);
  // This destroys the path only if the cache holds no owning reference to it. With one, the next
  // place() would build over a live object. A cache that went by address alone would then answer
  // 40 for the second square, not 120.
  first.reset();
  const std::shared_ptr<const sl::Path> second = place(30);
  ASSERT_EQ(second.get(), address);
  EXPECT_DOUBLE_EQ(sl::cachedPathLength(second), 120);
}

TEST(PathLengthCache, AReloadedFilmsPathsMeasureTheirOwnLengths) {
  auto load = [](int side) {
    sl::Json json;
    std::string error;
    const std::string text = R"({"format": "storyloom/1", "meta": {"duration": 2}, "kit": "whiteboard", "drawings": {"d": {"box": [0, 0, 400, 400],
        "parts": [{"name": "p", "rect": [0, 0, )" + std::to_string(side) + ", " + std::to_string(side) + R"(]}]}},
        "layers": [{"id": "l", "draw": "d", "at": [500, 500]}]})";
    EXPECT_TRUE(sl::parseJson(text, json, error)) << error;
    return sl::buildWorld(json, "/no/such/folder/film.json", "");
  };
  const sl::Path* before = nullptr;
  // Each side differs from the one before, so a length left over from the last film would show.
  // Whether an address really comes back is up to the allocator, so the test notes it without
  // requiring it; the old pointer is compared and never followed.
  for (int side : {100, 50, 25, 200}) {
    SCOPED_TRACE(side);
    // The film before is gone: its memory is there to be reused.
    std::shared_ptr<sl::World> film = load(side);
    const std::shared_ptr<const sl::Path>& path = film->drawings.at("d").parts.at(0).path;
    EXPECT_DOUBLE_EQ(sl::cachedPathLength(path), 4.0 * side);
    const sl::DLayerPlan* plan = sl::planOf(*film, 0);
    ASSERT_NE(plan, nullptr);
    EXPECT_NEAR(plan->strokes.at(0).pathLength, 4.0 * side, 1e-9);
    if (before == path.get()) SUCCEED() << "the path took the address of the last film's";
    before = path.get();
  }
}

TEST(PathLengthCache, EntriesOfPathsGoneAreDropped) {
  // The temporary square dies at the end of its statement, so each of the 2000 rounds leaves an
  // entry whose path is gone.
  for (int i = 0; i < 2000; ++i) EXPECT_DOUBLE_EQ(sl::cachedPathLength(square(1 + i % 7)), 4.0 * (1 + i % 7));
  EXPECT_LE(sl::pathLengthEntries(), 64u) << "only the live paths' entries stay";
  std::vector<std::shared_ptr<const sl::Path>> kept;
  for (int i = 0; i < 500; ++i) {
    kept.push_back(square(2));
    sl::cachedPathLength(kept.back());
  }
  EXPECT_GE(sl::pathLengthEntries(), 500u) << "live paths keep theirs";
  const long measured = sl::pathLengthsMeasured();
  // Had a live path's entry been dropped, its length would still come out as 8, but only by
  // measuring again, which the counter would show.
  for (const auto& p : kept) EXPECT_DOUBLE_EQ(sl::cachedPathLength(p), 8);
  EXPECT_EQ(sl::pathLengthsMeasured(), measured);
}

TEST(PathLengthCache, ThreadsShareIt) {
  const auto shared = square(5);
  std::vector<std::thread> threads;
  // One slot per thread, sized before the threads start, lets them count without a lock; the slots
  // are read only after the joins.
  std::vector<int> wrong(6, 0);
  for (int t = 0; t < 6; ++t) {
    threads.emplace_back([&, t] {
      // Looking up the shared path while short-lived squares come and go mixes reads of a lasting
      // entry with the adding and dropping of others.
      for (int i = 0; i < 300; ++i) {
        if (sl::cachedPathLength(shared) != 20) ++wrong[std::size_t(t)];
        if (sl::cachedPathLength(square(1 + (i + t) % 5)) != 4.0 * (1 + (i + t) % 5)) ++wrong[std::size_t(t)];
      }
    });
  }
  for (std::thread& th : threads) th.join();
  for (int w : wrong) EXPECT_EQ(w, 0);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
