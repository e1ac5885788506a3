// Pieces that travel with the camera: "travel" read into the stop a piece
// leaves and the one it lands at, and where the piece is while it hops,
// walks or hops and walks between them.
#include <algorithm>
#include <cmath>

#include "scene/fields.h"
#include "scene/paths.h"
#include "shared_helpers.h"

namespace deduv {
namespace {

// Expects lower case, which the reader sees to. 0 means an unknown style and is reported there;
// the other numbers choose the branch in travelAt.
int32_t travelStyleNumber(const std::string& style) {
  if (style == "hop") return 1;
  if (style == "walk") return 2;
  if (style == "hop-walk" || style == "hopwalk") return 3;
  return 0;
}

// The stop in whose 16:9 frame the piece lies nearest the middle, in frame
// widths across and frame heights up and down; -1 without stops.
int32_t startStop(const World& w, const Piece& piece) {
  int32_t best = -1;
  double bestMeasure = 0;
  for (std::size_t k = 0; k < w.stops.size(); ++k) {
    const CameraStop& s = w.stops[k];
    if (s.overview) continue;
    // The larger of the two distances counts. At zoom 2, a piece 0.1 away both ways measures 0.2
    // across and about 0.356 up and down, so 0.356 is its measure.
    const double m =
        std::max(std::fabs(piece.y - s.y) * s.zoom * 16.0 / 9.0, std::fabs(piece.x - s.x) * s.zoom);
    // Strictly less, so of equally near stops the earlier one is kept.
    if (best < 0 || m < bestMeasure) {
      best = int32_t(k);
      bestMeasure = m;
    }
  }
  return best;
}

// Both argument orders are needed: equal_range compares a piece with the number and the number
// with a piece.
struct ByIndex {
  bool operator()(const Piece& p, int32_t index) const { return p.index < index; }
  bool operator()(int32_t index, const Piece& p) const { return index < p.index; }
};

}  // namespace

// Reads the setting into a style, a start stop and a landing stop, then writes the trip into all
// pieces of the item. The pieces are touched only in the last loop, so an error that returns early
// leaves them as they were. Pieces, stops and paths must already be in the world, as all three are
// searched here.
void readTravel(World& w, const JsonValue& object, const std::string& piecePath, int32_t pieceIndex) {
  const JsonValue* v = object.find("travel");
  if (!v) return;
  const std::string P = piecePath + ".travel";
  std::string style, to;
  bool hasLand = false;
  double landX = 0, landY = 0;
  if (v->kind == JsonBool) {
    // "travel": false is the same as leaving it out.
    if (!v->boolean) return;
    style = "hop-walk";
  } else if (v->kind == JsonText) {
    style = lowerCase(v->text);
  } else if (v->kind == JsonObject) {
    warnUnknownKeys(w, *v, P, keys::kTravel);
    style = "hop-walk";
    readText(w, *v, "style", style, P);
    style = lowerCase(style);
    readText(w, *v, "to", to, P);
    if (const JsonValue* land = v->find("land")) {
      // Bounded as a piece's own place is.
      const bool point = land->kind == JsonList && land->items.size() == 2 && land->items[0].kind == JsonNumber &&
                         land->items[1].kind == JsonNumber && std::fabs(land->items[0].number) <= 1000 &&
                         std::fabs(land->items[1].number) <= 1000;
      if (point) {
        hasLand = true;
        landX = land->items[0].number;
        landY = land->items[1].number;
      } else {
        // Only the point is dropped: reading goes on, and the piece lands by the stops' offset as
        // if no "land" were given.
        addError(w, P + ".land", "should be a point [x, y]");
      }
    }
  } else {
    addError(w, P, "should be true, a style (\"hop\", \"walk\", \"hop-walk\") or { \"style\", \"to\", \"land\" }");
    return;
  }
  const int32_t styleNumber = travelStyleNumber(style);
  if (styleNumber == 0) {
    addError(w, P, "\"" + printableText(style) + "\" isn't a travel style; use \"hop\", \"walk\" or \"hop-walk\"");
    return;
  }
  // The reader appends pieces in the order of "pieces", so one item's
  // pieces (its lines, parts or crowd) sit together, found by halving.
  const auto [first, last] = std::equal_range(w.pieces.begin(), w.pieces.end(), pieceIndex, ByIndex{});
  // The item made no pieces, and the first one is read just below.
  if (first == last) return;
  // The first piece chooses the start for the whole item, so its lines or parts make the trip
  // together.
  const int32_t F = startStop(w, *first);
  if (F < 0) {
    addError(w, P, "needs camera stops to travel between");
    return;
  }
  const CameraStop& from = w.stops[std::size_t(F)];
  int32_t G = -1;
  if (!to.empty()) {
    const std::string name = lowerCase(to);
    // The search runs to the end, so of several stops with one name the last is taken. Overview
    // stops can't be landed at.
    for (std::size_t k = 0; k < w.stops.size(); ++k)
      if (!w.stops[k].overview && lowerCase(w.stops[k].name) == name) G = int32_t(k);
    if (G < 0) {
      addError(w, P + ".to", "there's no stop named \"" + printableText(to) + "\"");
      return;
    }
  } else {
    if (std::size_t(F) + 1 >= w.stops.size() || w.stops[std::size_t(F) + 1].overview) {
      addError(w, P,
               "the piece is at the last stop (\"" + printableText(from.name) +
                   "\"): there's no next stop to travel to");
      return;
    }
    G = F + 1;
  }
  const CameraStop& dest = w.stops[std::size_t(G)];
  // Ensures that the trip has a length in time, which travelAt divides by. Written as a negation
  // so that a time that is not a number is refused too.
  if (!(from.leave < dest.arrive)) {
    addError(w, P,
             "\"" + printableText(dest.name) + "\" isn't after \"" + printableText(from.name) +
                 "\" in time, so there's no camera travel to go with");
    return;
  }
  int32_t footsteps = -1;
  for (std::size_t k = 0; k < w.paths.size(); ++k) {
    const PathPiece& p = w.paths[k];
    // Footsteps count only when they join exactly these two stops; the last such path wins, and -1
    // leaves a straight line.
    if (p.style == "footsteps" && p.fromStop == F && p.toStop == G && p.pointsX.size() >= 2) footsteps = int32_t(k);
  }
  const bool early = first->disappear >= 0 && dest.arrive > first->disappear;
  for (auto it = first; it != last; ++it) {
    Piece& piece = *it;
    piece.travelStyle = styleNumber;
    piece.travelFrom = F;
    piece.travelTo = G;
    piece.travelPath = footsteps;
    // Without a landing point the piece keeps its offset from the stop: at 0.3 beside a stop at
    // 0.1, it lands at 2.3 beside a stop at 2.1.
    piece.landX = hasLand ? landX : piece.x - from.x + dest.x;
    piece.landY = hasLand ? landY : piece.y - from.y + dest.y;
    piece.travelStart = from.leave;
    piece.travelEnd = dest.arrive;
  }
  if (early) addWarning(w, P, "it disappears before it lands");
}

void Route::add(double px, double py) {
  // The running length must be worked out before the new point is appended, because x.back() and
  // y.back() still have to be the previous point.
  at.push_back(x.empty() ? 0 : at.back() + std::hypot(px - x.back(), py - y.back()));
  x.push_back(px);
  y.push_back(py);
}

RoutePoint pointAtFraction(const Route& route, double c) {
  const std::size_t m = route.x.size();
  if (m == 0) return {};
  if (m == 1) return {route.x[0], route.y[0]};
  const double d = std::min(std::max(c, 0.0), 1.0) * route.total();
  std::size_t i = std::size_t(std::upper_bound(route.at.begin(), route.at.end(), d) - route.at.begin());
  // Keeps a point on both sides of the segment, also at the very end, where upper_bound finds
  // nothing beyond d.
  i = std::min(std::max<std::size_t>(i, 1), m - 1);
  // With lengths 0, 1, 3 and c = 0.5, d is 1.5, the segment is the second and w is 0.25. The small
  // floor keeps repeated points from dividing by zero.
  const double w = (d - route.at[i - 1]) / std::max(route.at[i] - route.at[i - 1], 1e-12);
  return {route.x[i - 1] + w * (route.x[i] - route.x[i - 1]), route.y[i - 1] + w * (route.y[i] - route.y[i - 1])};
}

WalkStep walkStepAt(const Route& route, double a, double b, double c) {
  // Steps of about 0.07, at least three: a route 0.7 long takes ten.
  const double e = std::max(std::round(route.total() / 0.07), 3.0);
  const double q = std::floor(2 * e * c);  // half steps reached
  const double h = std::floor(q / 2);      // whole steps done
  const bool odd = std::fmod(q, 2) != 0;
  // The place jumps ahead halfway through each step and rests between. With ten steps, a = 0, b =
  // 1 and c = 0.27, q is 5 and h is 2, so the piece already stands at 3/10 of the route.
  const RoutePoint p = pointAtFraction(route, a + (b - a) * (odd ? h + 1 : h) / e);
  WalkStep s;
  s.x = p.x;
  s.y = p.y;
  // The lean changes sides with each whole step, which makes the walk waddle.
  s.turn = std::fmod(h, 2) != 0 ? 5 : -5;
  return s;
}

World::TravelPose World::travelAt(const Piece& piece, double t) const {
  TravelPose pose;
  pose.x = piece.x;
  pose.y = piece.y;
  if (t <= piece.travelStart) return pose;
  if (t >= piece.travelEnd) {
    pose.x = piece.landX;
    pose.y = piece.landY;
    return pose;
  }
  // The two returns above leave only times strictly inside the trip, so the divisor is above 0 and
  // F lies between 0 and 1.
  const double F = (t - piece.travelStart) / (piece.travelEnd - piece.travelStart);
  Route route;
  route.add(piece.x, piece.y);
  if (piece.travelPath >= 0 && std::size_t(piece.travelPath) < paths.size()) {
    const PathPiece& path = paths[std::size_t(piece.travelPath)];
    const std::size_t n = std::min(path.pointsX.size(), path.pointsY.size());
    if (n > 0) {
      // Every fourth point is enough for the route, and the last is added to keep the path's end.
      // With nine points the last comes twice, a segment of no length that pointAtFraction copes
      // with.
      for (std::size_t i = 0; i < n; i += 4) route.add(path.pointsX[i], path.pointsY[i]);
      route.add(path.pointsX[n - 1], path.pointsY[n - 1]);
    }
  }
  route.add(piece.landX, piece.landY);
  auto at = [&](double c) {
    const RoutePoint p = pointAtFraction(route, c);
    pose.x = p.x;
    pose.y = p.y;
  };
  if (piece.travelStyle == 1) {
    const double u = std::clamp(F, 0.0, 1.0);
    // Eases in and out: a quarter of the time covers about 0.156 of the route.
    at((3 - 2 * u) * u * u);
    // Zero at both ends and 1 halfway, so the hop starts and lands flat; at the top the piece is
    // 8% larger.
    const double s = std::sin(kPi * F);
    pose.y += 0.12 * s;
    pose.lift = 2.2 * s;
    pose.scale = 1 + 0.08 * s;
    pose.turn = -8 * std::sin(2 * kPi * F);
  } else if (piece.travelStyle == 2) {
    const WalkStep step = walkStepAt(route, 0, 1, F);
    pose.x = step.x;
    pose.y = step.y + step.height;
    pose.turn = step.turn;
    pose.lift = 0.3;
  } else if (F < 0.18) {
    const double j = F / 0.18;
    // The take-off uses 18% of the time for 4% of the route. It ends at offset 0.06, lift 1.4 and
    // scale 1.06, the values the walk holds, so these must change together. The offset is added
    // after at(), which overwrites y.
    at(0.04 * j);
    const double s = std::sin(j * kPi / 2);
    pose.y += 0.06 * s;
    pose.lift = 1.4 * s;
    pose.scale = 1 + 0.06 * s;
    pose.turn = -6 * j;
  } else if (F < 0.82) {
    // The middle 64% of the time is stretched to 0..1 and walks the route from 0.04 to 0.96, where
    // the landing takes over.
    const WalkStep step = walkStepAt(route, 0.04, 0.96, (F - 0.18) / 0.64);
    pose.x = step.x;
    pose.y = step.y + step.height + 0.06;
    pose.lift = 1.4;
    pose.scale = 1.06;
    pose.turn = step.turn;
  } else {
    const double k = (F - 0.82) / 0.18;
    at(0.96 + 0.04 * k);
    // Falls from the walk's 0.06 to 0, slowly at first. The sine below briefly squeezes the scale
    // and is back at 0 before the landing, so the piece ends at scale 1 without a turn.
    const double m = 0.06 * (1 - k * k);
    pose.y += m;
    pose.lift = 1.4 * (1 - k * k);
    pose.scale = 1 + m - 0.05 * std::sin(std::min(1.3 * k, 1.0) * kPi);
    pose.turn = 6 * (1 - k) * std::sin(k * kPi);
  }
  return pose;
}

}  // namespace deduv
