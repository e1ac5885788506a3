// The flow mark shapes and their process-wide cache.
#include "film/frames/flow_marks.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <utility>

namespace sl {

namespace {

// Builds the outline of a flow mark from its word and size, and keeps it for later calls from any
// thread. flowMarkShape takes the lock, looks up the word with the size rounded to tenths, and
// calls buildShape only on a miss. The cache drops no entry, so its growth is bounded only by the
// distinct words and rounded sizes asked for.
struct MarkKey {
  std::string word;
  long tenths = 0;
  bool operator<(const MarkKey& o) const {
    if (word != o.word) return word < o.word;
    return tenths < o.tenths;
  }
};

struct MarkShape {
  std::shared_ptr<const Path> path;
  bool stroked = false;
};

// The size in tenths; sizes beyond what a long holds share the extremes.
long tenthsOf(double size) {
  const double x = size * 10;
  // Only NaN differs from itself. It must be caught here, because neither the clamp nor lround
  // gives it a usable value.
  if (!(x == x)) return 0;
  // 12.3 and 12.34 both give 123 and so share one shape, built at whichever size was asked for
  // first. The limits fit even a 32-bit long.
  return std::lround(std::clamp(x, -2e9, 2e9));
}

MarkShape buildShape(const std::string& word, double size) {
  // Shapes are written in units of half the size: at size 10 the drop's tip, 1.4, lands at x = 7.
  const double r = size / 2;
  auto p = std::make_shared<Path>();
  bool stroked = false;
  const auto move = [&](double x, double y) { p->moveTo(x * r, y * r); };
  const auto line = [&](double x, double y) { p->lineTo(x * r, y * r); };
  const auto cubic = [&](double ax, double ay, double bx, double by, double x, double y) {
    p->cubicTo(ax * r, ay * r, bx * r, by * r, x * r, y * r);
  };
  if (word == "drops") {
    move(1.4, 0);
    cubic(0.5, -0.55, -1, -0.95, -1, 0);
    cubic(-1, 0.95, 0.5, 0.55, 1.4, 0);
    p->close();
  } else if (word == "arrows") {
    move(1, 0);
    line(-0.6, -0.8);
    line(-0.25, 0);
    line(-0.6, 0.8);
    p->close();
  } else if (word == "chevrons") {
    move(-0.5, -0.8);
    line(0.4, 0);
    line(-0.5, 0.8);
    stroked = true;
  } else if (word == "sparks") {
    for (int k = 0; k < 8; ++k) {
      // Even corners reach 1.2 and odd ones 0.35, which makes a star with four points along the
      // axes.
      const double a = k * 45 * 3.14159265358979323846 / 180, radius = k % 2 == 0 ? 1.2 : 0.35;
      if (k == 0)
        move(radius * std::cos(a), radius * std::sin(a));
      else
        line(radius * std::cos(a), radius * std::sin(a));
    }
    p->close();
  } else if (word == "bubbles" || word == "rings") {
    p->addEllipse(0, 0, 0.8 * r, 0.8 * r);
    stroked = true;
  } else if (word == "boxes") {
    p->addRoundRect(-0.8 * r, -0.8 * r, 1.6 * r, 1.6 * r, 0.25 * r);
  } else if (word == "dashes") {
    move(-1, 0);
    line(1, 0);
    stroked = true;
  } else if (word == "heat") {
    move(-1, 0);
    cubic(-0.5, -0.7, 0, -0.7, 0, 0);
    cubic(0, 0.7, 0.5, 0.7, 1, 0);
    stroked = true;
  } else if (word == "wisps") {
    move(0, -1.6);
    cubic(-0.7, -0.8, 0.7, -0.1, 0, 0.6);
    cubic(-0.5, 1.1, 0.3, 1.4, 0, 1.8);
    stroked = true;
  } else if (word == "snow") {
    for (const double degrees : {0.0, 60.0, 120.0}) {
      const double a = degrees * 3.14159265358979323846 / 180;
      move(-std::cos(a), -std::sin(a));
      line(std::cos(a), std::sin(a));
    }
    stroked = true;
  } else {
    // An unknown word is no error: it gets a filled circle.
    p->addEllipse(0, 0, r, r);
  }
  return {std::move(p), stroked};
}

std::mutex& cacheLock() {
  static std::mutex lock;
  return lock;
}

std::map<MarkKey, MarkShape>& markShapeCache() {
  static std::map<MarkKey, MarkShape> shapes;
  return shapes;
}

}  // namespace

std::shared_ptr<const Path> flowMarkShape(const std::string& word, double size, bool& stroked) {
  const std::lock_guard<std::mutex> hold(cacheLock());
  MarkKey key{word, tenthsOf(size)};
  auto found = markShapeCache().find(key);
  // The key may be moved from here because buildShape reads the word parameter, not the key.
  // Building under the lock keeps two threads from making the same shape twice.
  if (found == markShapeCache().end()) found = markShapeCache().emplace(std::move(key), buildShape(word, size)).first;
  stroked = found->second.stroked;
  return found->second.path;
}

std::size_t flowMarkShapesCached() {
  const std::lock_guard<std::mutex> hold(cacheLock());
  return markShapeCache().size();
}

}  // namespace sl
