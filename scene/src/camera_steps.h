#pragma once
// Steps of the camera reader shared by its two files (camera.cpp reads the
// stops and times them, chapters.cpp reads chapters and places overviews),
// and the lookups that keep them linear in the scene's size.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "scene/camera.h"

namespace deduv {

// "arrive", "hold" and "travel" of a stop or overview object, at e.path.
void readStopTimes(World& world, const JsonValue& object, StopEntry& e);
// "ease": "smooth" or "linear" (exact).
void readEase(World& world, const JsonValue& object, const std::string& path, bool& smooth);

// "camera.overview" (camera may be null).
void readOverview(World& world, const JsonValue* camera, CameraReading& cam);
// "chapters": the kept chapters into cam.chapters.
void readChapters(World& world, const JsonValue& root, CameraReading& cam);
// Reorders cam.entries chapter by chapter, with each chapter's overview.
void orderByChapter(World& world, CameraReading& cam);
// Chapter overview boxes and title cards, then the whole-scene overview.
void placeOverviews(World& world, CameraReading& cam);

// Pieces by lower-cased name, sorted (one name's pieces in piece order).
struct PieceNames {
  std::vector<std::pair<std::string, int32_t>> sorted;
  explicit PieceNames(const World& world);
};
void fitSubjectTo(World& world, const JsonValue& stopObject, const std::string& path, const std::string& subject,
                  CameraStop& stop, const PieceNames& names);

// Nearest-point queries for many points at once: the points sorted by x and
// searched outward from the query's x until no nearer one can follow. The
// distance must never be less than |dx| (both used here aren't).
class PointSweep {
 public:
  void add(double x, double y, int32_t id) { points_.push_back({x, y, id}); }
  void finish() {
    std::stable_sort(points_.begin(), points_.end(), [](const Point& a, const Point& b) { return a.x < b.x; });
  }
  bool empty() const { return points_.empty(); }

  // The id of the nearest point strictly nearer than limit, the smallest id
  // on ties; -1 for none.
  template <typename Distance>
  int32_t nearest(double x, double y, Distance distance, double limit = INFINITY) const {
    const std::ptrdiff_t n = std::ptrdiff_t(points_.size());
    std::ptrdiff_t r =
        std::lower_bound(points_.begin(), points_.end(), x, [](const Point& p, double v) { return p.x < v; }) -
        points_.begin();
    std::ptrdiff_t l = r - 1;
    int32_t best = -1;
    double bestDistance = limit;
    while (l >= 0 || r < n) {
      const double dl = l >= 0 ? x - points_[std::size_t(l)].x : INFINITY;
      const double dr = r < n ? points_[std::size_t(r)].x - x : INFINITY;
      if (std::min(dl, dr) > bestDistance) break;
      const Point& p = dl <= dr ? points_[std::size_t(l--)] : points_[std::size_t(r++)];
      const double d = distance(p.x - x, p.y - y);
      if (d < bestDistance || (d == bestDistance && best >= 0 && p.id < best)) {
        best = p.id;
        bestDistance = d;
      }
    }
    return best;
  }

 private:
  struct Point {
    double x, y;
    int32_t id;
  };
  std::vector<Point> points_;
};

inline double straightDistance(double dx, double dy) { return std::hypot(dx, dy); }
// Height weighs as in a 16:9 frame.
inline double frameDistance(double dx, double dy) { return std::max(std::fabs(dx), std::fabs(dy) * 16.0 / 9.0); }

PointSweep stopSweep(const std::vector<StopPlace>& table);

// The box of each chapter 0..count-1 in one pass over the pieces; a chapter
// nothing belongs to keeps an inverted box (min 1e30, max -1e30).
std::vector<SceneBox> chapterBoxes(const World& world, const std::vector<StopPlace>& table,
                                   const std::vector<int32_t>& chapters, std::size_t count);

}  // namespace deduv
