// Routes between camera stops: the two ends resolved, the line sampled and
// trimmed where it runs under pictures, and the hand-drawn marks fitted and
// jittered along it. Everything is settled once, while the scene is read.
#include <algorithm>
#include <cmath>

#include "deduv/pixel/hash_mix.h"
#include "scene/fields.h"
#include "scene/paths.h"
#include "shared_helpers.h"

namespace deduv {
namespace {

constexpr int kSamples = 400;  // the route is kSamples + 1 points

struct PathStyle {
  const char* name;
  double size;     // default size, screen widths
  double spacing;  // between mark centres, in sizes
  double head;     // arrow head length, in sizes
};
const PathStyle kStyles[] = {{"dashes", 0.03, 1.55, 1.25}, {"dots", 0.016, 2.2, 2.3}, {"footsteps", 0.105, 0.56, 0.42}};

double unitOf(uint32_t x) { return double(mixHash(x) >> 8) / 16777216.0; }
double signedOf(uint32_t x) { return 2 * unitOf(x) - 1; }

bool insideCover(const PathCover& c, double x, double y) {
  return x > c.minX && x < c.maxX && y > c.minY && y < c.maxY;
}

// Neighbouring samples mostly lie under the same box: the one that covered
// the last sample is asked first.
bool covered(const std::vector<PathCover>& covers, double x, double y, std::size_t& last) {
  if (last < covers.size() && insideCover(covers[last], x, y)) return true;
  for (std::size_t k = 0; k < covers.size(); ++k)
    if (insideCover(covers[k], x, y)) {
      last = k;
      return true;
    }
  return false;
}

// The point at distance s along the route, and the direction (degrees) of
// the segment it lies on.
void pointAt(const PathPiece& p, const std::vector<double>& at, double s, double& x, double& y, double& theta) {
  const std::size_t n = at.size();
  std::size_t i = std::size_t(std::upper_bound(at.begin(), at.end(), s) - at.begin());
  i = std::clamp<std::size_t>(i, 1, n - 1);
  const double dx = p.pointsX[i] - p.pointsX[i - 1], dy = p.pointsY[i] - p.pointsY[i - 1];
  const double w = (s - at[i - 1]) / std::max(at[i] - at[i - 1], 0.000000001);
  x = p.pointsX[i - 1] + w * dx;
  y = p.pointsY[i - 1] + w * dy;
  theta = std::atan2(dy, dx) * 180 / kPi14;
}

void sampleRoute(const PathPiece& p, std::vector<double>& xs, std::vector<double>& ys) {
  const double dx = p.toX - p.fromX, dy = p.toY - p.fromY;
  const double D = std::hypot(dx, dy);
  const double nx = -dy / D, ny = dx / D;
  double p1 = 0, p2 = 0, f1 = 0, f2 = 0;
  if (p.shape == "squiggle") {
    const uint32_t b = uint32_t(p.seed) * 0x9E3779B1u;
    p1 = 6.283 * unitOf(b ^ 0x91C35F65u);
    p2 = 6.283 * unitOf(b ^ 0x0BD794EEu);
    f1 = 6.283 * (2.9 + 1.4 * unitOf(b ^ 0x9D9AF453u));
    f2 = 6.283 * (1.4 + unitOf(b ^ 0x17AF29DCu));
  }
  xs.resize(kSamples + 1);
  ys.resize(kSamples + 1);
  for (int i = 0; i <= kSamples; ++i) {
    const double u = double(i) / kSamples;
    double offset = 0;
    if (p.shape == "curve") {
      offset = p.amount * 0.5 * D * 4 * u * (1 - u);
    } else if (p.shape == "squiggle") {
      offset = p.amount * 0.2 * D * std::sqrt(std::max(std::sin(kPi14 * u), 0.0)) *
               (0.55 * std::sin(f1 * u + p1) + std::sin(f2 * u + p2)) / 1.55;
    }
    xs[std::size_t(i)] = p.fromX + u * dx + offset * nx;
    ys[std::size_t(i)] = p.fromY + u * dy + offset * ny;
  }
}

// Trims the ends tied to stops or pictures out from under what covers them;
// false (with the warning) when nothing is left.
bool trimRoute(World& w, PathPiece& p, const std::string& P, const std::vector<double>& xs,
               const std::vector<double>& ys, const std::vector<PathCover>& all) {
  double x0 = 1e300, x1 = -1e300, y0 = 1e300, y1 = -1e300;
  for (std::size_t i = 0; i < xs.size(); ++i) {
    x0 = std::min(x0, xs[i]);
    x1 = std::max(x1, xs[i]);
    y0 = std::min(y0, ys[i]);
    y1 = std::max(y1, ys[i]);
  }
  // Only boxes that reach the route's own box can cover it.
  std::vector<PathCover> covers;
  for (const PathCover& c : all)
    if (c.maxX > x0 && c.minX < x1 && c.maxY > y0 && c.minY < y1) covers.push_back(c);
  int first = 0, last = kSamples;
  std::size_t hit = covers.size();
  if (p.fromStop >= 0)
    while (first < kSamples && covered(covers, xs[std::size_t(first)], ys[std::size_t(first)], hit)) ++first;
  if (p.toStop >= 0)
    while (last > 0 && covered(covers, xs[std::size_t(last)], ys[std::size_t(last)], hit)) --last;
  if (last - first < 4) {
    addWarning(w, P, "the path is hidden under pictures all the way (move the stops apart, or the pictures)");
    return false;
  }
  p.pointsX.assign(xs.begin() + first, xs.begin() + last + 1);
  p.pointsY.assign(ys.begin() + first, ys.begin() + last + 1);
  p.length = 0;
  for (std::size_t i = 1; i < p.pointsX.size(); ++i)
    p.length += std::hypot(p.pointsX[i] - p.pointsX[i - 1], p.pointsY[i] - p.pointsY[i - 1]);
  return true;
}

void placeMarks(World& w, PathPiece& p, const std::string& P, const PathStyle& style, bool sizeGiven) {
  const std::size_t n = p.pointsX.size();
  std::vector<double> at(n, 0);
  for (std::size_t i = 1; i < n; ++i)
    at[i] = at[i - 1] + std::hypot(p.pointsX[i] - p.pointsX[i - 1], p.pointsY[i] - p.pointsY[i - 1]);
  const double L = p.length;
  const bool feet = p.style == "footsteps";
  double s = p.size, head = 0, gap = 0, usable = 0, count = 0;
  for (int pass = 0; pass < 12; ++pass) {
    head = p.arrow ? s * style.head : 0;
    gap = feet && p.fromStop >= 0 ? 0.35 * s : 0;
    usable = L - gap - (p.arrow ? 0.4 * s + head : 0);
    count = std::floor(usable / (s * style.spacing) + 0.35);
    if (sizeGiven || count >= (feet ? 3 : 2)) break;
    const double least = 0.6 * style.size;
    if (s <= least + 0.000000001) break;
    s = std::max(0.92 * s, least);
    p.size = s;
  }
  if (!(count >= 1)) {
    addWarning(w, P,
               "the path is too short to draw (its stops are too close, or the pictures cover it): start or end it at "
               "a picture's name instead of the stop's");
    return;
  }
  // A long route with small marks would ask for more marks than any frame
  // can show: they are spread wider instead, within the route's share and
  // what the scene's other routes left.
  std::size_t used = 0;
  for (const PathPiece& other : w.paths) used += other.marks.size();
  const std::size_t left = used + 1 < kMaxSceneMarks ? kMaxSceneMarks - used - 1 : 0;  // 1 for the arrow head
  const std::size_t room = std::min(kMaxPathMarks, left);
  if (room == 0) {
    addWarning(w, P,
               "the scene's paths already have " + std::to_string(used) + " marks, as many as it can hold; this one "
               "has none (give the paths a larger \"size\")");
    return;
  }
  if (count > double(room)) {
    addWarning(w, P,
               "would take " + numberText(count) + " marks; it's drawn with " + std::to_string(room) +
                   ", spaced wider (give it a larger \"size\")");
    count = double(room);
  }
  const int32_t marks = int32_t(count);
  const uint32_t seed = uint32_t(p.seed) * 0x28B7BC6Fu - uint32_t(p.pieceIndex) * 0x61C8864Fu;
  p.marks.reserve(std::size_t(marks) + 1);
  for (int32_t j = 0; j < marks; ++j) {
    const uint32_t J = uint32_t(j) * 0x17AF29DCu;
    const double along = (j + 0.5) * usable / count + gap;
    PathMark m;
    double theta = 0;
    pointAt(p, at, std::clamp(along, 0.0, L), m.x, m.y, theta);
    const double r = theta * kPi14 / 180;
    const double nx = -std::sin(r), ny = std::cos(r);
    const double a = signedOf(seed ^ (J - 0x3EDE4CE3u)), b = signedOf(seed ^ (J + 0x470D7D94u)),
                 c = signedOf(seed ^ (J - 0x3306B7F5u));
    m.variant = int32_t(std::floor(3 * unitOf(seed ^ (J + 0x52E51282u))));
    double shift = 0;
    if (p.style == "dots") {
      m.kind = 1;
      m.size = (1 + 0.1 * a) * s;
      m.angle = 90 * b;
      shift = 0.12 * s * c;
    } else if (feet) {
      const bool even = j % 2 == 0;
      m.kind = even ? 2 : 3;
      m.size = (1 + 0.04 * a) * s;
      m.angle = theta + (even ? 7 : -7) + 3 * b;
      shift = even ? 0.24 * s : -0.24 * s;
    } else {
      m.kind = 0;
      m.size = (1 + 0.12 * a) * s;
      m.angle = theta + 5 * b;
      shift = 0.06 * s * c;
    }
    m.x += shift * nx;
    m.y += shift * ny;
    m.t = along / L;
    p.marks.push_back(m);
  }
  if (!p.arrow) return;
  PathMark tip;
  tip.kind = 4;
  tip.size = head;
  double theta = 0, bx = 0, by = 0, ex = 0, ey = 0;
  pointAt(p, at, std::clamp(L - head / 2, 0.0, L), tip.x, tip.y, theta);
  pointAt(p, at, std::clamp(L - 1.5 * head, 0.0, L), bx, by, theta);
  pointAt(p, at, L, ex, ey, theta);
  tip.angle = std::atan2(ey - by, ex - bx) * 180 / kPi14;
  tip.t = 1;
  p.marks.push_back(tip);
}

}  // namespace

std::vector<PathCover> pathCovers(const World& w) {
  constexpr double kClear = 0.02;
  std::vector<PathCover> out;
  out.reserve(w.pieces.size());
  for (const Piece& p : w.pieces) {
    double cx, cy, hw, hh;
    p.footprint(cx, cy, hw, hh);
    out.push_back({cx - hw - kClear, cx + hw + kClear, cy - hh - kClear, cy + hh + kClear});
  }
  for (const Drawing& d : w.drawings) {
    if (d.pieceIndex < 0) continue;  // a route's own drawing hides nothing
    double x0 = 1e300, x1 = -1e300, y0 = 1e300, y1 = -1e300;
    for (const DrawingLine& stroke : d.strokes)
      for (const DrawingPoint& q : stroke) {
        x0 = std::min(x0, q[0] + d.x);
        x1 = std::max(x1, q[0] + d.x);
        y0 = std::min(y0, q[1] + d.y);
        y1 = std::max(y1, q[1] + d.y);
      }
    if (x0 > x1) continue;
    const double g = d.lineWidth + kClear;
    out.push_back({x0 - g, x1 + g, y0 - g, y1 + g});
  }
  return out;
}

std::uint64_t pathBytes(const PathPiece& p) {
  return sizeof(PathPiece) + p.name.capacity() + (p.pointsX.capacity() + p.pointsY.capacity()) * sizeof(double) +
         p.marks.capacity() * sizeof(PathMark);
}

uint32_t mixHash(uint32_t x) { return hashMix32(x); }

bool resolvePathEnd(World& w, const std::vector<StopPlace>& stops, const JsonValue& piece, const std::string& key,
                    const std::string& P, int32_t& stop, double& x, double& y) {
  const JsonValue* v = piece.find(key);
  const std::string K = keyPath(P, key);
  if (!v) {
    addError(w, P,
             "a path needs \"" + key + "\": a stop's name, its number in camera.stops (from 0), or a point [x, y]");
    return false;
  }
  if (v->kind == JsonList) {
    if (v->items.size() != 2 || v->items[0].kind != JsonNumber || v->items[1].kind != JsonNumber) {
      addError(w, K, "a point should be [x, y] (screens)");
      return false;
    }
    // Bounded as a piece's place is, so a far point can't ask for endless marks.
    for (const JsonValue& c : v->items)
      if (!(std::fabs(c.number) <= kMaxPathReach)) {
        addError(w, K,
                 numberText(c.number) + " is out of range (" + numberText(-kMaxPathReach) + " to " +
                     numberText(kMaxPathReach) + ") (screens)");
        return false;
      }
    x = v->items[0].number;
    y = v->items[1].number;
    stop = -1;
    return true;
  }
  if (v->kind == JsonNumber) {
    const double n = std::round(v->number);
    if (std::fabs(v->number - n) <= 0.000000001 && n >= 0 && n <= double(stops.size()) - 1) {
      stop = int32_t(n);
      x = stops[std::size_t(stop)].x;
      y = stops[std::size_t(stop)].y;
      return true;
    }
    addError(w, K,
             "there's no stop number " + numberText(v->number) + " (camera.stops counts from 0; this file has " +
                 std::to_string(stops.size()) + ")");
    return false;
  }
  if (v->kind == JsonText) {
    const std::string name = lowerCase(v->text);
    for (std::size_t k = 0; k < stops.size(); ++k)
      if (lowerCase(stops[k].name) == name) {
        stop = int32_t(k);
        x = stops[k].x;
        y = stops[k].y;
        return true;
      }
    for (const Piece& p : w.pieces)
      if (!p.picture.empty() && lowerCase(p.name) == name) {
        x = p.x;
        y = p.y;
        stop = nearestStop(stops, x, y);
        return !stops.empty();
      }
    std::string list;
    for (std::size_t k = 0; k < stops.size() && k < 12; ++k)
      list += (k ? ", \"" : "\"") + printableText(stops[k].name) + "\"";
    addError(w, K, "there's no stop or picture named \"" + printableText(v->text) + "\"; the stops are: " + list);
    return false;
  }
  addError(w, K, std::string("should be a stop's name, a stop number or a point [x, y], not ") + v->kindName());
  return false;
}

void readPathPieces(World& w, const std::vector<StopPlace>& stops, const JsonValue& piece, const std::string& P,
                    int32_t pieceIndex, const std::string& name, const std::vector<PathCover>* covers) {
  PathPiece p;
  p.name = name;
  p.pieceIndex = pieceIndex;
  warnUnknownKeys(w, piece, P, keys::kPath);
  if (const JsonValue* d = piece.find("deduv"); d && d->kind == JsonObject) warnUnknownKeys(w, *d, P + ".deduv", {});

  const bool fromOk = resolvePathEnd(w, stops, piece, "from", P, p.fromStop, p.fromX, p.fromY);
  const bool toOk = resolvePathEnd(w, stops, piece, "to", P, p.toStop, p.toX, p.toY);

  std::string text;
  if (readText(w, piece, "shape", text, P)) {
    text = lowerCase(text);
    if (text == "straight" || text == "curve" || text == "squiggle") {
      p.shape = text;
    } else {
      addError(w, keyPath(P, "shape"),
               "\"" + printableText(text) + "\" isn't a path shape; use one of: straight, curve, squiggle");
    }
  }
  p.amount = p.shape == "curve" ? 0.3 : p.shape == "squiggle" ? 0.5 : 0;
  readNumber(w, piece, "amount", p.amount, P, p.shape == "curve" ? -1 : 0, 1);
  double seed = 0;
  if (readNumber(w, piece, "seed", seed, P, 0, 1000000000)) p.seed = int32_t(seed);

  const PathStyle* style = &kStyles[0];
  if (readText(w, piece, "style", text, P)) {
    text = lowerCase(text);
    const PathStyle* found = nullptr;
    for (const PathStyle& s : kStyles)
      if (text == s.name) found = &s;
    if (found) style = found;
    else
      addError(w, keyPath(P, "style"),
               "\"" + printableText(text) + "\" isn't a path style; use one of: dashes, dots, footsteps");
  }
  p.style = style->name;
  p.size = style->size;
  const bool sizeGiven = readNumber(w, piece, "size", p.size, P, 0.002, 0.3, " (screen widths)");
  readBool(w, piece, "arrow", p.arrow, P);
  const auto& sheet = w.frame.style.deduvColor;
  if (0.2126 * sheet[0] + 0.7152 * sheet[1] + 0.0722 * sheet[2] < 0.45) p.colour = {0.93, 0.91, 0.87};
  readColour(w, piece, "color", p.colour, P);

  if (fromOk && toOk) {
    if (std::hypot(p.toX - p.fromX, p.toY - p.fromY) < 0.02) {
      addError(w, P, "\"from\" and \"to\" are the same place");
    } else {
      std::vector<double> xs, ys;
      sampleRoute(p, xs, ys);
      std::vector<PathCover> own;
      if (!covers) own = pathCovers(w);
      if (trimRoute(w, p, P, xs, ys, covers ? *covers : own)) placeMarks(w, p, P, *style, sizeGiven);
    }
  }
  w.paths.push_back(std::move(p));
}

}  // namespace deduv
