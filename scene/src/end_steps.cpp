// The end steps after the camera: what needs every piece, drawing, stop and
// route in place before it can be settled.
#include "end_steps.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "scene/fields.h"
#include "scene/framing_lints.h"
#include "scene/paths.h"
#include "piece_passes.h"
#include "shared_helpers.h"

namespace deduv {
namespace {

// One thing on the sheet while it shows: from `from` (inclusive) to `to`.
struct Span {
  double from, to;
  int64_t layers;
};

void addSpan(std::vector<Span>& spans, double appear, double disappear, int64_t layers) {
  const double from = appear < 0 ? -kNever : appear;
  const double to = disappear < 0 ? kNever : disappear;
  if (to > from) spans.push_back({from, to, layers});
}

void spreadPathStops(World& w) {
  std::vector<int32_t> place;  // table index -> place in World::stops
  for (std::size_t k = 0; k < w.stops.size(); ++k)
    if (!w.stops[k].overview) place.push_back(int32_t(k));
  auto convert = [&](int32_t& stop) {
    if (stop >= 0 && std::size_t(stop) < place.size()) stop = place[std::size_t(stop)];
  };
  for (PathPiece& p : w.paths) {
    convert(p.fromStop);
    convert(p.toStop);
  }
}

// Overview boxes grow to show each travelling piece where it lands.
void growOverviewsForTravel(World& w, double margin) {
  // Without an overview there is nothing to grow: the pieces aren't looked at.
  if (std::none_of(w.stops.begin(), w.stops.end(), [](const CameraStop& s) { return s.overview; })) return;
  // The travelling pieces, found once rather than once per overview.
  std::vector<const Piece*> travelling;
  for (const Piece& p : w.pieces)
    if (p.travelStyle != 0) travelling.push_back(&p);
  if (travelling.empty()) return;
  for (CameraStop& stop : w.stops) {
    if (!stop.overview) continue;
    double x0 = stop.x - stop.boxWidth / 2, x1 = stop.x + stop.boxWidth / 2;
    double y0 = stop.y - stop.boxHeight / 2, y1 = stop.y + stop.boxHeight / 2;
    bool grown = false;
    for (const Piece* travel : travelling) {
      const Piece& p = *travel;
      if (stop.chapter >= 0) {
        if (p.travelTo < 0 || std::size_t(p.travelTo) >= w.stops.size()) continue;
        if (w.stops[std::size_t(p.travelTo)].chapter != stop.chapter) continue;
      }
      double cx, cy, hw, hh;
      p.footprint(cx, cy, hw, hh);
      cx += p.landX - p.x;
      cy += p.landY - p.y;
      x0 = std::min(x0, cx - hw - margin);
      x1 = std::max(x1, cx + hw + margin);
      y0 = std::min(y0, cy - hh - margin);
      y1 = std::max(y1, cy + hh + margin);
      grown = true;
    }
    if (!grown) continue;
    stop.x = (x0 + x1) / 2;
    stop.y = (y0 + y1) / 2;
    stop.boxWidth = x1 - x0;
    stop.boxHeight = y1 - y0;
  }
}

}  // namespace

void checkLayerBudget(World& w) {
  std::vector<double> samples{0};
  std::vector<Span> spans;
  spans.reserve(w.drawings.size() + w.pieces.size());
  for (const Drawing& d : w.drawings) {
    if (d.onCard) {
      if (d.parts.size() > 200)
        addWarning(w, "pieces (\"" + printableText(d.name) + "\")",
                   "draws " + std::to_string(d.parts.size()) +
                       " layers (one per ink of each part): a card shows at most about 240; use fewer parts or "
                       "--simple pieces");
      continue;
    }
    if (d.appear > 0) samples.push_back(d.appear + 0.01);
    addSpan(spans, d.appear, d.disappear, std::max<int64_t>(int64_t(d.parts.size()), 1));
  }
  for (const Piece& p : w.pieces) {
    prefetchPieceAhead(w.pieces, p);
    if (p.onCard) continue;
    // The lines of a text come together and share their time: a repeat of
    // the last sample adds nothing (the samples are sorted and made unique).
    if (p.appear > 0 && samples.back() != p.appear + 0.01) samples.push_back(p.appear + 0.01);
    addSpan(spans, p.appear, p.disappear, 1);
  }
  // The layers showing at each sample time: a span counts from the first
  // sample at or after its start to the first at or after its end. The
  // times are few (pieces share them), so each span finds its two places
  // among them instead of the spans being sorted.
  std::sort(samples.begin(), samples.end());
  samples.erase(std::unique(samples.begin(), samples.end()), samples.end());
  std::vector<int64_t> change(samples.size() + 1, 0);
  const auto firstAtOrAfter = [&samples](double t) {
    return std::size_t(std::lower_bound(samples.begin(), samples.end(), t) - samples.begin());
  };
  for (const Span& s : spans) {
    change[firstAtOrAfter(s.from)] += s.layers;
    change[firstAtOrAfter(s.to)] -= s.layers;
  }
  int64_t showing = 0, most = 0;
  for (std::size_t k = 0; k < samples.size(); ++k) {
    showing += change[k];
    most = std::max(most, showing);
  }
  if (most > 230)
    addWarning(w, "pieces",
               std::to_string(most) +
                   " layers on the flat sheet (a filled drawing uses one per ink of each part): a frame shows at most "
                   "about 240, the rest go missing; put drawings on stage cards, give pieces a \"disappear\" when "
                   "they're done, or use fewer parts (piece.py --simple)");
}

void flattenStrayDepth(World& w) {
  if (w.multiplane) return;
  std::size_t count = 0;
  std::string first;
  for (Piece& p : w.pieces) {
    if (p.flat.depth == 0 || p.depthScene >= 0) continue;
    p.flat.depth = 0;
    if (p.line != 0) continue;  // a text counts once
    if (count++ == 0) first = p.name;
  }
  if (count > 0)
    addWarning(w, "pieces",
               std::to_string(count) + " piece" + (count > 1 ? "s have" : " has") +
                   " a \"depth\" outside a depth scene (\"" + printableText(first) +
                   "\"...): the canvas stays flat, so it's drawn on the sheet. Depth works for a depth scene's "
                   "subject and pieces.");
  if (w.frame.deduvParallax != 0) {
    addWarning(w, "sheetDepth",
               "the canvas stays flat: \"sheetDepth\" is ignored (a travel scene has its own far layers and sky)");
    w.frame.deduvParallax = 0;
  }
}

void settlePathsAndTravel(World& w, const CameraReading& camera, const PieceReading& pieces) {
  spreadPathStops(w);
  lintCutTexts(w);
  for (std::size_t i = 0; i < w.paths.size() && i < pieces.pathItems.size(); ++i) {
    const PieceItem& item = pieces.pathItems[i];
    lintPathTiming(w, *item.object, item.path, w.paths[i]);
  }
  if (w.look == "whiteboard")
    for (const PathPiece& p : w.paths) {
      w.drawings.push_back(pathToDrawing(w, p));
      for (const DrawingLine& stroke : w.drawings.back().strokes) w.drawingPoints += stroke.size();
    }
  for (const PieceItem& item : pieces.travelItems) readTravel(w, *item.object, item.path, item.index);
  growOverviewsForTravel(w, camera.overviewMargin);
}

}  // namespace deduv
