// The director check of nearly empty frames: a coarse grid of rays per
// sample, each covered where it meets a card or the drawn ink on one.
#include <algorithm>
#include <array>
#include <cmath>

#include "director_steps.h"

namespace deduv {
namespace {

constexpr int kInk = 48;

// Per cell of a card's content, the drawn length from which it shows ink
// (1e30: never); built once so each ray's hit is one lookup.
using InkGrid = std::vector<double>;

// Clamped before it becomes an int: a point far off the card stays in range.
int cell(double value, double low, double span) {
  const double c = std::floor((value - low) / span * kInk);
  return c >= kInk - 1 ? kInk - 1 : c > 0 ? int(c) : 0;
}

InkGrid inkGrid(const StageCard& card, const Drawing& d) {
  InkGrid grid(std::size_t(kInk * kInk), 1e30);
  const double x0 = card.boundsCentreX - card.boundsHalfWidth, y0 = card.boundsCentreY - card.boundsHalfHeight;
  const double w = 2 * card.boundsHalfWidth, h = 2 * card.boundsHalfHeight;
  const auto lower = [&](int c, int r, double value) {
    double& v = grid[std::size_t(r * kInk + c)];
    v = std::min(v, value);
  };
  for (std::size_t s = 0; s < d.strokes.size(); ++s) {
    const double value = s < d.strokeStart.size() ? d.strokeStart[s] : 0;
    int c0 = kInk, c1 = -1, r0 = kInk, r1 = -1;
    for (const DrawingPoint& p : d.strokes[s]) {
      const int c = cell(p[0] + d.x, x0, w), r = cell(p[1] + d.y, y0, h);
      for (int dr = -1; dr <= 1; ++dr)
        for (int dc = -1; dc <= 1; ++dc)
          if (c + dc >= 0 && c + dc < kInk && r + dr >= 0 && r + dr < kInk) lower(c + dc, r + dr, value);
      c0 = std::min(c0, c), c1 = std::max(c1, c), r0 = std::min(r0, r), r1 = std::max(r1, r);
    }
    // A part's outline is filled: its whole box shows.
    const int32_t part = s < d.strokePart.size() ? d.strokePart[s] : -1;
    if (part >= 0)
      for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c) lower(c, r, value);
  }
  return grid;
}

}  // namespace

void checkEmptyFrames(DirectorRun& run) {
  const StageDef& stage = run.stage;
  std::vector<InkGrid> grids(stage.cards.size());
  for (std::size_t i = 0; i < stage.cards.size(); ++i)
    if (const Drawing* d = cardDrawing(run.world, stage.cards[i])) grids[i] = inkGrid(stage.cards[i], *d);
  int written = 0;
  double start = -1, lowest = 1;
  bool said = false;
  // Every other view of the 0.125 s sweep is one of these.
  const std::vector<StageView>& views = run.views();
  for (std::size_t k = 0; 2 * k < views.size() && written < 3; ++k) {
    const double q = double(k) * 0.25;
    const StageView& view = views[2 * k];
    std::array<bool, 576> covered{};
    int count = 0;
    for (std::size_t i = 0; i < stage.cards.size() && count < 576; ++i) {
      const StageCard& card = stage.cards[i];
      if (card.screen || !cardPoseAt(stage, card, q, nullptr, true).shown) continue;
      const auto quad = cardQuadAt(stage, card, q);
      if (!quad) continue;
      const Drawing* d = cardDrawing(run.world, card);
      const double drawn = d ? d->drawnLengthAt(q, d->totalLength) : 0;
      if (d && drawn <= 0) continue;
      const V3 e1 = quad->c1 - quad->c0, e2 = quad->c3 - quad->c0;
      const double distance = dot(quad->centre - view.eye, quad->normal);
      for (int r = 0; r < 18; ++r)
        for (int c = 0; c < 32; ++c) {
          bool& cov = covered[std::size_t(r * 32 + c)];
          if (cov) continue;
          const V3 ray = view.forward + view.right * (((c + 0.5) / 32 * 2 - 1) * view.tanHalfWide) +
                         view.up * (((r + 0.5) / 18 * 2 - 1) * view.tanHalf);
          const double along = dot(ray, quad->normal);
          if (std::fabs(along) < 1e-9) continue;
          const double s = distance / along;
          if (!(s > 0)) continue;
          const V3 x = view.eye + ray * s - quad->c0;
          const double u = dot(x, e1) / dot(e1, e1), v = dot(x, e2) / dot(e2, e2);
          if (!(u >= 0 && u <= 1 && v >= 0 && v <= 1)) continue;
          if (d) {
            const int gc = cell(u, 0, 1), gr = cell(v, 0, 1);
            if (!(drawn > grids[i][std::size_t(gr * kInk + gc)])) continue;
          }
          cov = true;
          ++count;
        }
    }
    const double coverage = count / 576.0;
    if (!(coverage < 0.1)) {
      start = -1;
      continue;
    }
    if (start < 0) start = q, lowest = coverage, said = false;
    lowest = std::min(lowest, coverage);
    if (!said && q - start >= 0.999999999) {
      const int shot = shotOnScreenAt(stage, start);
      run.out.add(directorText("the frame is nearly empty from %.2f s (shot \"%s\"): only %.0f%% of it carries a drawing "
                               "or a card; the subject should fill 40-70%% of the frame's height: frame closer, draw "
                               "it bigger, or bring the first thing in sooner",
                               start, shot >= 0 ? stage.shots[std::size_t(shot)].name.c_str() : "", lowest * 100));
      said = true;
      ++written;
    }
  }
}

}  // namespace deduv
