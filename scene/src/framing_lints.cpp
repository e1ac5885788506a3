// Framing lints: the finished scene seen through the camera, sampled every
// kFramingStep seconds. The scans share one table of camera views and one
// bound on their work, so a long video or a busy sheet cannot stall a load
// (it runs under the scene cache's lock).
#include "scene/framing_lints.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "nearest_points.h"
#include "scene/camera_view.h"
#include "scene/drawing_state.h"
#include "scene/fields.h"
#include "piece_passes.h"
#include "shared_helpers.h"

namespace deduv {
namespace {

constexpr double kHalfHeight = 0.28125;  // of a 16:9 view at zoom 1
constexpr int kColumns = 32, kRows = 18;
constexpr int kEnoughCells = 58;  // the fewest cells that make 10 % of 576

// The work all scans may still do, and the earliest sample time a scan
// stopped at for want of it (or at its sample cap).
struct ScanLimit {
  uint64_t left = kFramingWork;
  double stoppedAt = kNever;
  bool spend(uint64_t units, double t) {
    if (units > left) {
      left = 0;
      stop(t);
      return false;
    }
    left -= units;
    return true;
  }
  void stop(double t) { stoppedAt = std::min(stoppedAt, t); }
};

double sampleTime(int64_t k) { return double(k) * kFramingStep; }

// The camera at each sample time, and 0.05 s later (to tell a hold); as
// many samples as the cap and the work allow.
struct ViewTable {
  std::vector<CameraView> at, later;
  int64_t wanted = 0;  // samples up to the duration
};

ViewTable viewTable(const World& w, ScanLimit& limit) {
  ViewTable v;
  v.wanted = int64_t(std::floor((w.duration + 0.000000001) / kFramingStep)) + 1;
  const int64_t n = std::min(v.wanted, kMaxFramingSamples);  // a scan that wants more says so
  const uint64_t cost = 2 * (w.stops.size() / 8 + 1);  // a stop is passed over quickly
  v.at.reserve(std::size_t(n));
  v.later.reserve(std::size_t(n));
  for (int64_t k = 0; k < n && limit.spend(cost, sampleTime(k)); ++k) {
    v.at.push_back(cameraViewAt16x9(w, sampleTime(k)));
    v.later.push_back(cameraViewAt16x9(w, sampleTime(k) + 0.05));
  }
  return v;
}

bool holdsAt(const ViewTable& v, std::size_t k) {
  const CameraView& a = v.at[k];
  const CameraView& b = v.later[k];
  return std::fabs(b.x - a.x) + std::fabs(b.y - a.y) <= 0.0001 && std::fabs(b.zoom / a.zoom - 1) <= 0.0001;
}

bool insideView(const CameraView& v, double x, double y) {
  return std::fabs(x - v.x) <= 0.5 / v.zoom && std::fabs(y - v.y) <= kHalfHeight / v.zoom;
}

bool showsAt(double appear, double disappear, double t) {
  return (appear < 0 || t >= appear) && (disappear < 0 || t < disappear);
}

// snprintf into `limit` bytes, the cut (when there is one) at a letter.
template <typename... Args>
std::string formattedCut(std::size_t limit, const char* format, Args... args) {
  std::vector<char> buf(limit + 1024);
  std::snprintf(buf.data(), buf.size(), format, args...);
  return cutAtLetter(std::string(buf.data()), limit - 1);
}

// Each stroke's box (drawing units, NaN for a stroke without a number
// point), so that a stroke wholly outside a view is passed over at once.
using StrokeBoxes = std::vector<std::vector<std::array<double, 4>>>;

StrokeBoxes strokeBoxes(const World& w) {
  StrokeBoxes boxes(w.drawings.size());
  for (std::size_t i = 0; i < w.drawings.size(); ++i)
    for (const DrawingLine& line : w.drawings[i].strokes) {
      std::array<double, 4> b{kNever, kNever, -kNever, -kNever};
      for (const DrawingPoint& p : line) {
        if (std::isnan(p[0])) continue;
        b = {std::min(b[0], p[0]), std::min(b[1], p[1]), std::max(b[2], p[0]), std::max(b[3], p[1])};
      }
      boxes[i].push_back(b);
    }
  return boxes;
}

// The coverage grid at the view v; false when the work ran out first.
// With `enough` set, it stops counting once that many cells are marked
// (the share is then at least enough / 576).
bool coverageAt(const World& w, double t, const CameraView& v, const StrokeBoxes* boxes, int enough,
                uint64_t& work, double& share) {
  std::array<uint8_t, kColumns * kRows> cells{};
  int marked = 0;
  const double z = v.zoom;
  const double x0 = v.x - 0.5 / z, y0 = v.y - kHalfHeight / z;
  const double x1 = x0 + 1 / z, y1 = y0 + 2 * kHalfHeight / z;
  const double cellW = (1 / z) / kColumns, cellH = (2 * kHalfHeight / z) / kRows;
  auto spend = [&work](uint64_t units) {
    if (units > work) return false;
    work -= units;
    return true;
  };
  auto done = [&] {
    share = double(marked) / double(cells.size());
    return true;
  };
  auto markCell = [&](std::size_t c) {
    marked += cells[c] == 0;
    cells[c] = 1;
  };

  for (const Piece& p : w.pieces) {
    if (!spend(1)) return false;
    if (p.onCard || !showsAt(p.appear, p.disappear, t)) continue;
    double cx = 0, cy = 0, hw = 0, hh = 0;
    p.footprint(cx, cy, hw, hh);
    if (!(hw >= 0 && hh >= 0)) continue;
    // The cells whose centres may lie within, each then tested exactly.
    const double k0 = std::floor((cx - hw - x0) / cellW - 0.5) - 1, k1 = std::ceil((cx + hw - x0) / cellW - 0.5) + 1;
    const double i0 = std::floor((cy - hh - y0) / cellH - 0.5) - 1, i1 = std::ceil((cy + hh - y0) / cellH - 0.5) + 1;
    const int c0 = int(std::clamp(k0, 0.0, double(kColumns))), c1 = int(std::clamp(k1, -1.0, double(kColumns - 1)));
    const int r0 = int(std::clamp(i0, 0.0, double(kRows))), r1 = int(std::clamp(i1, -1.0, double(kRows - 1)));
    for (int i = r0; i <= r1; ++i) {
      const double centreY = y0 + (i + 0.5) * cellH;
      if (!(std::fabs(centreY - cy) <= hh)) continue;
      if (!spend(uint64_t(std::max(c1 - c0 + 1, 0)) / 4 + 1)) return false;
      for (int k = c0; k <= c1; ++k)
        if (std::fabs(x0 + (k + 0.5) * cellW - cx) <= hw) markCell(std::size_t(i * kColumns + k));
    }
    if (enough > 0 && marked >= enough) return done();
  }

  auto mark = [&](double x, double y) {
    const double col = std::floor((x - x0) / (1 / z) * kColumns);
    const double row = std::floor((y - y0) / (2 * kHalfHeight / z) * kRows);
    if (col >= 0 && col < kColumns && row >= 0 && row < kRows) markCell(std::size_t(int(row) * kColumns + int(col)));
  };
  const double halfCell = std::max(0.5 * cellW, 0.0001);
  std::vector<std::array<double, 3>> partState;  // dx, dy, opacity
  for (std::size_t di = 0; di < w.drawings.size(); ++di) {
    const Drawing& d = w.drawings[di];
    if (!spend(1 + d.drawPlan.size() / 4 + d.strokes.size() / 8)) return false;
    if (d.onCard || (d.disappear >= 0 && t >= d.disappear)) continue;
    const double drawn = d.drawnLengthAt(t, d.totalLength);
    if (!(drawn > 0)) continue;
    partState.assign(d.parts.size(), {0, 0, 1});
    for (std::size_t p = 0; p < d.parts.size(); ++p) {
      if (!spend(1 + d.parts[p].changes.size() / 4)) return false;
      d.partStateAt(int32_t(p), t, partState[p][0], partState[p][1], partState[p][2]);
    }
    for (std::size_t s = 0; s < d.strokes.size(); ++s) {
      const double start = s < d.strokeStart.size() ? d.strokeStart[s] : 0;
      if (start > drawn) continue;
      double mx = 0, my = 0;
      if (!d.parts.empty()) {
        const int32_t part = s < d.strokePart.size() ? d.strokePart[s] : 0;
        if (part >= 0 && std::size_t(part) < d.parts.size()) {
          if (partState[std::size_t(part)][2] < 0.2) continue;
          mx = partState[std::size_t(part)][0];
          my = partState[std::size_t(part)][1];
        }
      }
      const double ox = d.x + mx, oy = d.y + my;
      if (boxes && di < boxes->size() && s < (*boxes)[di].size()) {
        const std::array<double, 4>& b = (*boxes)[di][s];
        if (!(ox + b[2] >= x0 && ox + b[0] <= x1 && oy + b[3] >= y0 && oy + b[1] <= y1)) continue;  // marks nothing
      }
      const DrawingLine& line = d.strokes[s];
      if (!spend(line.size())) return false;
      for (std::size_t j = 0; j < line.size(); ++j) {
        if (std::isnan(line[j][0])) continue;  // a pen lift
        const double ax = ox + line[j][0], ay = oy + line[j][1];
        mark(ax, ay);
        if (j + 1 >= line.size() || std::isnan(line[j + 1][0])) continue;
        const double bx = ox + line[j + 1][0], by = oy + line[j + 1][1];
        const double n = std::min(std::floor(std::hypot(bx - ax, by - ay) / halfCell), 400.0);
        if (!(n >= 2)) continue;
        // Only the samples that can land in the view: the segment clipped
        // to the view's box (a cell wider), in steps of 1/n.
        double lo = 0, hi = 1;
        auto clip = [&](double a, double b, double min, double max) {
          const double dd = b - a;
          if (dd == 0) {
            if (a < min || a > max) hi = -1;
            return;
          }
          double ta = (min - a) / dd, tb = (max - a) / dd;
          if (ta > tb) std::swap(ta, tb);
          lo = std::max(lo, ta);
          hi = std::min(hi, tb);
        };
        clip(ax, bx, x0 - cellW, x1 + cellW);
        clip(ay, by, y0 - cellH, y1 + cellH);
        if (!(lo <= hi)) continue;
        const int64_t first = std::max<int64_t>(1, int64_t(std::floor(lo * n)));
        const int64_t last = std::min<int64_t>(int64_t(n) - 1, int64_t(std::ceil(hi * n)));
        if (last < first) continue;
        if (!spend(uint64_t(last - first + 1))) return false;
        for (int64_t k = first; k <= last; ++k) {
          const double f = double(k) / n;
          mark(ax + (bx - ax) * f, ay + (by - ay) * f);
        }
      }
      if (enough > 0 && marked >= enough) return done();
    }
  }
  return done();
}

// The pen length at which a label starts to show.
double labelStart(const Drawing& d, const DrawingLabel& label) {
  return label.stroke >= 0 && std::size_t(label.stroke) < d.strokeStart.size() ? d.strokeStart[std::size_t(label.stroke)]
                                                                                : 0;
}

void scanLabels(World& w, const ViewTable& views, ScanLimit& limit) {
  const int64_t n = int64_t(views.at.size());
  std::vector<double> drawn;
  for (const Drawing& d : w.drawings) {
    if (d.onCard || d.labels.empty()) continue;
    // The drawn length at each sample, shared by the drawing's labels.
    drawn.clear();
    for (int64_t k = 0; k < n && limit.spend(1 + d.drawPlan.size() / 4, sampleTime(k)); ++k)
      drawn.push_back(d.drawnLengthAt(sampleTime(k), d.totalLength));
    for (const DrawingLabel& label : d.labels) {
      FramingRun run;
      run.world = &w;
      run.label = label.text;
      run.drawing = d.name;
      const double from = labelStart(d, label) + 0.000000001;
      const uint64_t cost = 1 + (label.part >= 0 && std::size_t(label.part) < d.parts.size()
                                     ? d.parts[std::size_t(label.part)].changes.size() / 4
                                     : 0);
      int64_t k = 0;
      for (; k < int64_t(drawn.size()) && limit.spend(cost, sampleTime(k)); ++k) {
        const double t = sampleTime(k);
        double dx = 0, dy = 0, opacity = 1;
        d.partStateAt(label.part, t, dx, dy, opacity);
        const bool live = showsAt(d.appear, d.disappear, t) && drawn[std::size_t(k)] > from && opacity > 0.3;
        int inside = 0;
        if (live) {
          const CameraView& v = views.at[std::size_t(k)];
          for (const double x : {label.minX, label.maxX})
            for (const double y : {label.minY, label.maxY}) inside += insideView(v, d.x + dx + x, d.y + dy + y);
        }
        if (inside > 0 && inside < 4) {
          if (run.start < 0) run.start = t;
          if (holdsAt(views, std::size_t(k))) run.held = true;
        } else {
          lintCutLabels(run, t);
        }
      }
      lintCutLabels(run, k < views.wanted ? sampleTime(k) : w.duration + kFramingStep);
      if (k < views.wanted) limit.stop(sampleTime(k));
    }
  }
}

void scanEmptyFrames(World& w, const ViewTable& views, ScanLimit& limit) {
  uint64_t points = 0;
  for (const Drawing& d : w.drawings)
    for (const DrawingLine& line : d.strokes) points += line.size();
  if (!limit.spend(points / 4 + 1, 0)) return;
  const StrokeBoxes boxes = strokeBoxes(w);
  FramingRun run;
  run.world = &w;
  int64_t k = 2;  // from 0.25 s
  for (; k < int64_t(views.at.size()); ++k) {
    const double t = sampleTime(k);
    uint64_t work = limit.left;
    double share = 1;
    // Past 10 % a frame is not nearly empty: counting can stop there.
    const bool done = coverageAt(w, t, views.at[std::size_t(k)], &boxes, kEnoughCells, work, share);
    limit.left = work;
    if (!done) break;
    if (share < 0.1) {
      if (run.start < 0) run.start = t;
      run.lowest = std::min(run.lowest, share);
    } else {
      lintEmptyFrame(run, t);
    }
  }
  if (k < views.wanted) {
    limit.stop(sampleTime(k));
    lintEmptyFrame(run, sampleTime(k));
  } else {
    lintEmptyFrame(run, w.duration);
  }
}

void scanWorkingModels(World& w, const ViewTable& views, ScanLimit& limit) {
  for (const Drawing& d : w.drawings) {
    if (!d.fromSystem || d.onCard) continue;
    double minX = kNever, minY = kNever, maxX = -kNever, maxY = -kNever;
    uint64_t points = 0;
    for (const DrawingLine& line : d.strokes) points += line.size();
    if (!limit.spend(points / 4 + 1, 0)) return;
    for (const DrawingLine& line : d.strokes)
      for (const DrawingPoint& p : line) {
        if (std::isnan(p[0]) || std::isnan(p[1])) continue;
        minX = std::min(minX, p[0]);
        maxX = std::max(maxX, p[0]);
        minY = std::min(minY, p[1]);
        maxY = std::max(maxY, p[1]);
      }
    const double full = std::min(d.drawnLengthAt(w.duration, d.totalLength), d.totalLength);
    bool seen = false;
    int64_t k = 0;
    for (; k < int64_t(views.at.size()) && limit.spend(1 + d.drawPlan.size() / 4, sampleTime(k)); ++k) {
      const double t = sampleTime(k);
      if (!(d.drawnLengthAt(t, d.totalLength) >= 0.98 * full)) continue;
      const CameraView& v = views.at[std::size_t(k)];
      const double hw = 0.5 / v.zoom, hh = kHalfHeight / v.zoom;
      if (d.x + minX >= v.x - hw && d.x + maxX <= v.x + hw && d.y + minY >= v.y - hh && d.y + maxY <= v.y + hh) {
        seen = true;
        break;
      }
    }
    if (seen) continue;
    if (k < views.wanted) {
      limit.stop(sampleTime(k));  // not looked at to the end: no verdict
      continue;
    }
    addWarning(w, "camera",
               "the working model \"" + printableText(d.name) +
                   "\" is never seen whole once it's all drawn: show the whole system at least once (ideally at the "
                   "payoff, with the whole flow running), DIRECTOR.md 0");
  }
}

}  // namespace

void lintCutLabels(FramingRun& run, double t) {
  if (run.start >= 0 && !run.reported && (run.held || t - run.start >= 0.399999999) && run.world) {
    run.reported = true;
    const std::string label = printableText(cutAtLetter(run.label, 30));
    const std::string drawing = printableText(run.drawing);
    addWarning(*run.world, "camera",
               formattedCut(400,
                         "label \"%s\" in \"%s\" is cut by the frame's edge at %.2f s (%s): every word whole in "
                         "frame or out of it; move the stop (or frame the part: a stop's \"subject\": \"%s/<part>\"), "
                         "or move the label",
                         label.c_str(), drawing.c_str(), run.start,
                         run.held ? "while the camera holds" : "during a camera move", drawing.c_str()));
  }
  run.start = -1;
  run.held = false;
}

void lintEmptyFrame(FramingRun& run, double t) {
  if (run.start >= 0 && t - run.start >= 0.999999999 && run.given < 3 && run.world) {
    ++run.given;
    addWarning(*run.world, "camera",
               formattedCut(300,
                         "the frame is nearly empty from %.2f to %.2f s (at least %.0f %% of it carries anything): "
                         "fill it with the subject (frame closer, or bring the next thing on sooner), DRAWING.md 0",
                         run.start, t, run.lowest * 100));
  }
  run.start = -1;
  run.lowest = 1;
}

double coverageGrid(const World& world, double t) {
  uint64_t work = std::numeric_limits<uint64_t>::max();
  double share = 0;
  coverageAt(world, t, cameraViewAt16x9(world, t), nullptr, 0, work, share);
  return share;
}

void lintCutTexts(World& w) {
  NearestPoints stops;
  for (std::size_t k = 0; k < w.stops.size(); ++k)
    if (!w.stops[k].overview) stops.add(w.stops[k].x, w.stops[k].y, int32_t(k));
  stops.finish();
  if (stops.empty()) return;
  // The box of each text's lines, as the stop's fit test measures it.
  struct Box {
    double x0, x1, y0, y1;
  };
  // Kept by item index in one sorted list: a text's lines follow each other.
  std::vector<std::pair<int32_t, Box>> boxes;
  const auto grow = [](Box& b, const Box& line) {
    b = {std::min(b.x0, line.x0), std::max(b.x1, line.x1), std::min(b.y0, line.y0), std::max(b.y1, line.y1)};
  };
  // The texts to check (each text's line 0, off the cards) are noted in the
  // same pass, in piece order, with what the check reads: one pass over
  // the pieces instead of two.
  struct Candidate {
    int32_t index;
    double x, y, appear, disappear;
    const std::string* name;
  };
  std::vector<Candidate> candidates;
  for (const Piece& p : w.pieces) {
    prefetchPieceAhead(w.pieces, p);
    if (p.text.empty()) continue;
    double cx = 0, cy = 0, hw = 0, hh = 0;
    p.footprint(cx, cy, hw, hh);
    const Box line{cx - hw, cx + hw, cy - hh, cy + hh};
    if (!boxes.empty() && boxes.back().first == p.index) grow(boxes.back().second, line);
    else boxes.emplace_back(p.index, line);
    if (!p.onCard && p.line == 0) candidates.push_back({p.index, p.x, p.y, p.appear, p.disappear, &p.name});
  }
  using IndexBox = std::pair<int32_t, Box>;
  const auto byIndex = [](const IndexBox& a, const IndexBox& b) { return a.first < b.first; };
  if (!std::is_sorted(boxes.begin(), boxes.end(), byIndex)) {
    std::stable_sort(boxes.begin(), boxes.end(), byIndex);
    std::size_t kept = 0;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      if (kept && boxes[kept - 1].first == boxes[i].first) grow(boxes[kept - 1].second, boxes[i].second);
      else boxes[kept++] = boxes[i];
    }
    boxes.resize(kept);
  }
  const auto boxOf = [&](int32_t index) -> const Box& {
    return std::lower_bound(boxes.begin(), boxes.end(), index, [](const IndexBox& b, int32_t i) { return b.first < i; })
        ->second;
  };
  auto straight = [](double dx, double dy) { return std::hypot(dx, dy); };
  // Each stop's name as messages show it, made once (after a mark, so an
  // empty name is told from one not made yet).
  std::vector<std::string> shownStops(w.stops.size());
  for (const Candidate& p : candidates) {
    const int32_t k = stops.nearest(p.x, p.y, straight);
    if (k < 0) continue;
    const CameraStop& stop = w.stops[std::size_t(k)];
    const double leave = stop.leave < 0 ? kNever : stop.leave;
    const double gone = p.disappear < 0 ? kNever : p.disappear;
    if (!(leave > std::max(p.appear, 0.0) && stop.arrive < gone)) continue;
    const Box& b = boxOf(p.index);
    if (boxInView(b.x0, b.x1, b.y0, b.y1, stop, stopView(stop, kWide, 0).zoom, kWide, false)) continue;
    // The message in one allocation when the name is shown as it is: a
    // large scene may warn of every text.
    char room[40];
    const std::string_view base = indexedPath(room, "pieces", p.index);
    std::string& shown = shownStops[std::size_t(k)];
    if (shown.empty()) shown.append(1, '"').append(printableText(stop.name));
    const std::string_view shownStop = std::string_view(shown).substr(1);
    static constexpr std::string_view kCut = ": the frame would cut this text off at stop \"";
    static constexpr std::string_view kHidden =
        "\", so it is hidden there: move it (or the stop) so it fits inside that stop's frame";
    if (isPlainName(*p.name)) addWarningLine(w, {base, " (\"", *p.name, "\")", kCut, shownStop, kHidden});
    else addWarningLine(w, {namedPath(base, *p.name), kCut, shownStop, kHidden});
  }
}

void lintFraming(World& w) {
  if (!w.errors.empty() || w.stage || !(w.duration > 0)) return;
  const bool labels = std::any_of(w.drawings.begin(), w.drawings.end(),
                                  [](const Drawing& d) { return !d.onCard && !d.labels.empty(); });
  const bool models = std::any_of(w.drawings.begin(), w.drawings.end(),
                                  [](const Drawing& d) { return !d.onCard && d.fromSystem; });
  if (!labels && (w.stops.empty() || (w.words.empty() && !models))) return;
  ScanLimit limit;
  const ViewTable views = viewTable(w, limit);
  scanLabels(w, views, limit);
  if (!w.stops.empty()) {
    if (!w.words.empty()) scanEmptyFrames(w, views, limit);
    scanWorkingModels(w, views, limit);
  }
  if (limit.stoppedAt < kNever) {
    char buf[400];
    std::snprintf(buf, sizeof buf,
                  "the framing checks stop at %.2f s of the video's %.2f s (a long or busy scene): labels cut by the "
                  "frame, nearly empty frames and working models seen whole aren't checked after that",
                  limit.stoppedAt, w.duration);
    addWarning(w, "camera", buf);
  }
}

}  // namespace deduv
