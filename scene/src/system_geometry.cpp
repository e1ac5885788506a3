// A working model's geometry: parts moved to their places and measured,
// their ports, link endpoints found by name, and link routes (straight,
// curved, or square with rounded corners).
#include <algorithm>
#include <cmath>

#include "scene/fields.h"
#include "scene/system.h"

namespace deduv {

namespace {

// Points under other keys are passed over by walkDrawing; "box", "circle" and "labelAt" are moved
// by translateShapes instead.
bool isGeometryKey(const std::string& key) {
  return key == "points" || key == "rings" || key == "shapes" || key == "lines" || key == "arrow";
}

bool isPoint(const JsonValue& v) {
  return v.kind == JsonList && v.items.size() == 2 && v.items[0].kind == JsonNumber &&
         v.items[1].kind == JsonNumber;
}

// Calls visit(x, y) for every point of an element's geometry members.
template <typename Value, typename Visit>
void walkDrawing(Value& v, Visit&& visit) {
  // The point test comes before the list test, so a list of exactly two numbers is a point at any
  // depth. Value may be const or not, which lets the same walk measure a drawing or change it in
  // place.
  if (isPoint(v)) {
    visit(v.items[0].number, v.items[1].number);
  } else if (v.kind == JsonList) {
    for (auto& item : v.items) walkDrawing(item, visit);
  } else if (v.kind == JsonObject) {
    for (auto& m : v.members)
      if (isGeometryKey(m.first)) walkDrawing(m.second, visit);
  }
}

// Shifts the first two numbers and keeps the rest: a "box" of [1, 2, 5, 6] moved by (10, 0)
// becomes [11, 2, 5, 6]. A missing key or a list of another length is left alone.
void moveCentre(JsonValue& element, const char* key, std::size_t size, double dx, double dy) {
  JsonValue* v = nullptr;
  for (auto& m : element.members)
    if (m.first == key) {
      v = &m.second;
      break;
    }
  if (!v || v->kind != JsonList || v->items.size() != size) return;
  if (v->items[0].kind == JsonNumber) v->items[0].number += dx;
  if (v->items[1].kind == JsonNumber) v->items[1].number += dy;
}

double distance(double ax, double ay, double bx, double by) { return std::hypot(bx - ax, by - ay); }

bool pointOf(const JsonValue* v, double& x, double& y) {
  if (!v || !isPoint(*v)) return false;
  x = v->items[0].number;
  y = v->items[1].number;
  return true;
}

// Draws a Catmull-Rom spline, which passes through its control points: both ends, the via points,
// and one extra point in front of each port that pulls the curve along the port's direction. With
// lead 0.5, a port at (0, 0) facing right gets its extra point at (2, 0).
LinkRoute curveRoute(const SystemPort& a, const SystemPort& b, const LinkRoute& via, double lead) {
  LinkRoute control{{a.x, a.y}, {a.x + 4 * lead * a.dx, a.y + 4 * lead * a.dy}};
  control.insert(control.end(), via.begin(), via.end());
  control.push_back({b.x + 4 * lead * b.dx, b.y + 4 * lead * b.dy});
  control.push_back({b.x, b.y});
  const std::size_t n = control.size();
  LinkRoute out;
  for (std::size_t s = 0; s + 1 < n; ++s) {
    // The first and last spans have no outer neighbour, so the end point stands in for it.
    const RoutePoint& p0 = control[s == 0 ? 0 : s - 1];
    const RoutePoint& p1 = control[s];
    const RoutePoint& p2 = control[s + 1];
    const RoutePoint& p3 = control[std::min(s + 2, n - 1)];
    for (int k = 0; k < 12; ++k) {
      const double t = k / 12.0, t2 = t * t, t3 = t2 * t;
      auto at = [&](double c0, double c1, double c2, double c3) {
        return 0.5 * (2 * c1 + (c2 - c0) * t + (2 * c0 - 5 * c1 + 4 * c2 - c3) * t2 + (3 * c1 - c0 - 3 * c2 + c3) * t3);
      };
      addRoutePoint(out, at(p0.x, p1.x, p2.x, p3.x), at(p0.y, p1.y, p2.y, p3.y));
    }
  }
  // Each span is sampled from t = 0 up to 11/12, so B itself has to be added after the loop.
  addRoutePoint(out, b.x, b.y);
  return out;
}

// Right-angle corners: out of A by the lead, through the via points, into
// B by the lead; repeated and collinear points go, then corners are rounded.
LinkRoute squareRoute(const SystemPort& a, const SystemPort& b, const LinkRoute& via, double lead, double radius) {
  const bool leadA = lead > 0 && (a.dx != 0 || a.dy != 0);
  const bool leadB = lead > 0 && (b.dx != 0 || b.dy != 0);
  LinkRoute pts{{a.x, a.y}};
  if (leadA) pts.push_back({a.x + lead * a.dx, a.y + lead * a.dy});
  // Tells whether the path is now running sideways; a port without a direction, such as "center",
  // counts as horizontal.
  bool horizontal = std::abs(a.dx) >= std::abs(a.dy);
  LinkRoute targets = via;
  targets.push_back({b.x + lead * b.dx, b.y + lead * b.dy});
  for (std::size_t t = 0; t < targets.size(); ++t) {
    const RoutePoint T = targets[t];
    const RoutePoint P = pts.back();
    const double ax = std::abs(P.x - T.x), ay = std::abs(P.y - T.y);
    // Already in line with the target on one axis, so no corner is needed.
    if (ax < 1e-6 || ay < 1e-6) {
      pts.push_back(T);
      horizontal = ax > ay;
      continue;
    }
    if (t + 1 == targets.size()) {
      const bool bHorizontal = std::abs(b.dx) >= std::abs(b.dy);
      // Both ends run along the same axis, so the path steps across halfway: from (0, 0) to (10,
      // 4), both horizontal, it goes by (5, 0) and (5, 4).
      if (horizontal == bHorizontal) {
        if (horizontal) {
          const double mx = (P.x + T.x) / 2;
          pts.push_back({mx, P.y});
          pts.push_back({mx, T.y});
        } else {
          const double my = (P.y + T.y) / 2;
          pts.push_back({P.x, my});
          pts.push_back({T.x, my});
        }
      } else {
        pts.push_back(bHorizontal ? RoutePoint{T.x, P.y} : RoutePoint{P.x, T.y});
      }
    } else {
      // Keeps to the current direction until level with the via point, then turns once: running
      // sideways from (0, 0) to (3, 5) puts the corner at (3, 0).
      pts.push_back(horizontal ? RoutePoint{T.x, P.y} : RoutePoint{P.x, T.y});
    }
    pts.push_back(T);
    horizontal = !horizontal;
  }
  if (leadB) pts.push_back({b.x, b.y});

  LinkRoute unique;
  for (const RoutePoint& p : pts)
    if (unique.empty() || distance(unique.back().x, unique.back().y, p.x, p.y) > 1e-6) unique.push_back(p);
  // Collinear points judged against their neighbours in the list above.
  LinkRoute corners;
  for (std::size_t i = 0; i < unique.size(); ++i) {
    if (i > 0 && i + 1 < unique.size()) {
      const RoutePoint &p = unique[i], &q = unique[i - 1], &r = unique[i + 1];
      if (std::abs((p.x - q.x) * (r.y - p.y) - (p.y - q.y) * (r.x - p.x)) < 1e-12) continue;
    }
    corners.push_back(unique[i]);
  }

  LinkRoute out;
  for (std::size_t i = 0; i < corners.size(); ++i) {
    const RoutePoint& p = corners[i];
    if (i == 0 || i + 1 == corners.size() || radius <= 0) {
      addRoutePoint(out, p.x, p.y);
      continue;
    }
    const RoutePoint &q = corners[i - 1], &r = corners[i + 1];
    const double d1 = distance(q.x, q.y, p.x, p.y), d2 = distance(p.x, p.y, r.x, r.y);
    if (d1 <= 0 || d2 <= 0) {  // a neighbour on the corner itself: nothing to round
      addRoutePoint(out, p.x, p.y);
      continue;
    }
    // Taking at most 0.45 of the shorter leg leaves room for the rounding at the leg's other end.
    // Legs of 10 and 4 with radius 3 give min(1.8, 3) = 1.8.
    const double c = std::min(0.45 * std::min(d1, d2), radius);
    const double sx = p.x - (p.x - q.x) * c / d1, sy = p.y - (p.y - q.y) * c / d1;
    const double ex = p.x + (r.x - p.x) * c / d2, ey = p.y + (r.y - p.y) * c / d2;
    // A quadratic curve with the corner as its control point, from the cut on the incoming leg to
    // the cut on the outgoing one.
    for (int k = 0; k <= 5; ++k) {
      const double t = k / 5.0, u = 1 - t;
      addRoutePoint(out, u * u * sx + 2 * u * t * p.x + t * t * ex, u * u * sy + 2 * u * t * p.y + t * t * ey);
    }
  }
  return out;
}

}  // namespace

// Only ever widens the box; bounds already in the part stay in the measure.
void includePoint(SystemPart& part, double x, double y) {
  part.minX = std::min(part.minX, x);
  part.maxX = std::max(part.maxX, x);
  part.minY = std::min(part.minY, y);
  part.maxY = std::max(part.maxY, y);
}

// Measures the drawing as if placed at (ox, oy) without changing it.
void includeDrawing(SystemPart& part, const JsonValue& value, double ox, double oy) {
  walkDrawing(value, [&](double x, double y) { includePoint(part, ox + x, oy + y); });
}

void translateDrawing(JsonValue& value, double dx, double dy) {
  walkDrawing(value, [&](double& x, double& y) {
    x += dx;
    y += dy;
  });
}

// Looks at the element's own members and doesn't go into nested ones, unlike translateDrawing.
void translateShapes(JsonValue& value, double dx, double dy) {
  if (value.kind != JsonObject) return;
  moveCentre(value, "box", 4, dx, dy);
  moveCentre(value, "circle", 3, dx, dy);
  moveCentre(value, "labelAt", 2, dx, dy);
}

void setPort(SystemPart& part, const std::string& name, double x, double y, double dx, double dy) {
  part.ports[name] = SystemPort{x, y, dx, dy};
}

// Needs the part's final bounds and place, since ports are stored in placed coordinates and don't
// follow later moves. The part's own ports are set after the five standard ones, so one named
// "left" replaces the standard "left".
void setPartPorts(World& w, SystemPart& part, const JsonValue& item, const std::string& path) {
  const double mx = (part.minX + part.maxX) / 2, my = (part.minY + part.maxY) / 2;
  setPort(part, "left", part.minX, my, -1, 0);
  setPort(part, "right", part.maxX, my, 1, 0);
  setPort(part, "top", mx, part.maxY, 0, 1);
  setPort(part, "bottom", mx, part.minY, 0, -1);
  setPort(part, "center", mx, my, 0, 0);

  const JsonValue* ports = item.find("ports");
  if (!ports) return;
  if (ports->kind != JsonObject) {
    addError(w, path + ".ports",
             "should be { \"in\": [x, y], \"out\": [x, y] } (relative to its place), or { \"in\": { \"at\": [x, y], "
             "\"way\": \"left\" } }");
    return;
  }
  for (const auto& [key, value] : ports->members) {
    if (key == "note") continue;
    const std::string P = path + ".ports." + printableText(key);
    std::string way;
    const JsonValue* spot = &value;
    if (value.kind == JsonObject) {
      spot = value.find("at");
      if (const JsonValue* wv = value.find("way"); wv && wv->kind == JsonText) way = wv->text;
    }
    double x = 0, y = 0;
    if (!pointOf(spot, x, y)) {
      addError(w, P, "should be [x, y] (relative to the part's place)");
      continue;
    }
    const double px = part.placeX + x, py = part.placeY + y;
    // Without a "way", the port faces the nearest side. In a box 10 wide and 4 high from (0, 0), a
    // port at (9, 2) is 1 from the right edge and faces right. Ties go to left, right, down, then
    // up.
    if (way.empty()) {
      const double dl = px - part.minX, dr = part.maxX - px, db = py - part.minY, dt = part.maxY - py;
      const double m = std::min({dl, dr, db, dt});
      way = dl == m ? "left" : dr == m ? "right" : db == m ? "down" : "up";
    }
    double dx = 0, dy = 0;
    if (way == "left") dx = -1;
    else if (way == "right") dx = 1;
    else if (way == "up" || way == "top") dy = 1;
    else if (way == "down" || way == "bottom") dy = -1;
    else if (way != "none")
      addError(w, P + ".way", "should be \"left\", \"right\", \"up\", \"down\" or \"none\"");
    // An unknown "way" is reported, but the port is still set, with no direction, so links to it
    // can be resolved.
    setPort(part, key, px, py, dx, dy);
    part.namedPorts.push_back(key);
  }
}

// Takes the name up to the first dot, or the whole text without one. The pointer goes into
// `parts`, so it lasts only until that vector reallocates.
SystemPart* findSystemPart(std::vector<SystemPart>& parts, const std::string& endpoint) {
  const std::string name = endpoint.substr(0, endpoint.find('.'));
  for (SystemPart& p : parts)
    if (p.name == name) return &p;
  return nullptr;
}

// Finds the port for "part.port", or picks a side when just the part is named. The part is marked
// as joined even if its port then turns out to be unknown.
bool resolvePort(World& w, std::vector<SystemPart>& parts, const std::string& endpoint, const std::string& path,
                 const SystemPart* other, SystemPort& port, std::string& partName) {
  const std::size_t dot = endpoint.find('.');
  const std::string name = endpoint.substr(0, dot);
  const std::string portName = dot == std::string::npos ? "" : endpoint.substr(dot + 1);
  SystemPart* part = findSystemPart(parts, name);
  if (!part) {
    addError(w, path, "there's no part called \"" + printableText(name) + "\" in the system's \"parts\"");
    return false;
  }
  part->joined = true;
  partName = part->name;
  if (!portName.empty()) {
    const auto it = part->ports.find(portName);
    if (it != part->ports.end()) {
      port = it->second;
      return true;
    }
    std::string message = std::string("\"").append(printableText(name)).append("\" has no port \"");
    message += printableText(portName) + "\" (its ports: ";
    for (const std::string& n : part->namedPorts) message += printableText(n) + ", ";
    addError(w, path, message + "left, right, top, bottom, center)");
    return false;
  }
  const double cx = (part->minX + part->maxX) / 2, cy = (part->minY + part->maxY) / 2;
  const double ox = other ? (other->minX + other->maxX) / 2 : 0, oy = other ? (other->minY + other->maxY) / 2 : 0;
  const double gx = ox - cx, gy = oy - cy;
  const double width = part->maxX - part->minX, height = part->maxY - part->minY;
  // Compares the offset between centres in proportion to the part's size, multiplied out to avoid
  // dividing by zero. For a part 10 wide and 2 high with the other 6 right and 3 up, 6 * 2 is less
  // than 3 * 10, so "top" wins. The 1e-6 keeps the choice meaningful for a part of no size.
  const char* side = std::abs(gx) * (height + 1e-6) >= std::abs(gy) * (width + 1e-6) ? (gx >= 0 ? "right" : "left")
                                                                                      : (gy >= 0 ? "top" : "bottom");
  // Relies on setPartPorts having run; otherwise the lookup would quietly create an empty port.
  port = part->ports[side];
  return true;
}

// A straight link ignores the ports' directions, the lead and the radius. Any bend other than
// "straight" or "curve" is routed square.
LinkRoute routeLink(const SystemPort& from, const SystemPort& to, const LinkRoute& via, const std::string& bend,
                double lead, double radius) {
  if (bend == "straight") {
    LinkRoute out;
    addRoutePoint(out, from.x, from.y);
    for (const RoutePoint& p : via) addRoutePoint(out, p.x, p.y);
    addRoutePoint(out, to.x, to.y);
    return out;
  }
  if (bend == "curve") return curveRoute(from, to, via, lead);
  return squareRoute(from, to, via, lead, radius);
}

// Drops a point within 1e-6 of the last one, so routes have no zero-length steps.
void addRoutePoint(LinkRoute& route, double x, double y) {
  if (!route.empty() && distance(route.back().x, route.back().y, x, y) <= 1e-6) return;
  route.push_back({x, y});
}

// Measures to the route's two ends, not to points between them. An empty route gives a huge
// distance, so it loses a search for the nearest.
double routeEndDistance(const LinkRoute& route, double x, double y) {
  if (route.empty()) return 1e30;
  return std::min(distance(route.back().x, route.back().y, x, y), distance(route.front().x, route.front().y, x, y));
}

JsonValue pointValue(double x, double y) { return JsonValue(std::vector<JsonValue>{JsonValue(x), JsonValue(y)}); }

std::string fillDataPlaceholders(const World& w, const std::string& text) {
  std::string out = text;
  std::size_t from = 0;
  while (true) {
    const std::size_t open = out.find('{', from);
    if (open == std::string::npos) break;
    const std::size_t close = out.find('}', open + 1);
    if (close == std::string::npos) break;
    const auto it = w.data.find(out.substr(open + 1, close - open - 1));
    if (it != w.data.end()) out.replace(open, close - open + 1, numberText(it->second));
    // Going on just past the brace leaves an unknown name as written and still tries a brace
    // inside it: in "{a {n}}" the first lookup is "a {n", the next is "n".
    from = open + 1;
  }
  return out;
}

}  // namespace deduv
