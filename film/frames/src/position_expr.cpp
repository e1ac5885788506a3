/*
 * Turns a position expression into a point at time t. Text starting with "@" is read as literal
 * coordinates; other text is looked up first as a layer and then as a link, which gives the middle
 * of its route. For a layer whose drawing is known, a port after a dot or a part after a slash is
 * tried before falling back to the centre of the layer's box. The result is false, with out unset,
 * when nothing matches.
 */
#include "film/frames/position_expr.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "film/document/film_small.h"
#include "film/document/world.h"
#include "film/frames/frame_hooks.h"
#include "film/frames/layer_transform.h"

namespace sl {

namespace {

// "x,y" after the "@"; "nan" and "inf" read as numbers but place nothing.
bool readLiteral(std::string_view text, V2& out) {
  // The copy drops the "@" and gives sscanf the terminated string it needs.
  const std::string body(text.substr(1));
  double x = 0, y = 0;
  if (std::sscanf(body.c_str(), "%lf,%lf", &x, &y) != 2) return false;
  if (!std::isfinite(x) || !std::isfinite(y)) return false;
  out = {x, y};
  return true;
}

// The point half-way along the route by length.
bool routeMiddle(const std::vector<V2>& route, V2& out) {
  if (route.size() < 2) return false;
  double total = 0;
  for (std::size_t i = 1; i < route.size(); ++i)
    total += std::hypot(route[i].x - route[i - 1].x, route[i].y - route[i - 1].y);
  // Segments of 30 and 10 leave 20 to walk, which ends two thirds along the first.
  double left = total / 2;
  for (std::size_t i = 1; i < route.size(); ++i) {
    const V2 a = route[i - 1], b = route[i];
    const double len = std::hypot(b.x - a.x, b.y - a.y);
    // The last segment is accepted whatever is left, so rounding cannot run past the end.
    if (left <= len || i + 1 == route.size()) {
      // A zero-length segment would divide by zero, so its start is used.
      if (len < 1e-9) {
        out = a;
      } else {
        const double f = std::min(left / len, 1.0);
        out = {a.x + f * (b.x - a.x), a.y + f * (b.y - a.y)};
      }
      return true;
    }
    left -= len;
  }
  return false;
}

}  // namespace

bool evalPositionExpr(const World& film, std::string_view text, double t, V2& out) {
  if (!text.empty() && text.front() == '@') return readLiteral(text, out);
  // Layers win over links of the same name. The layer lookup uses only the head of the text, the
  // link lookup all of it.
  const auto layer = film.layerIndex.find(refHead(text));
  if (layer == film.layerIndex.end()) {
    const auto link = film.linkIndex.find(std::string(text));
    if (link == film.linkIndex.end()) return false;
    return routeMiddle(linkRouteAt(film, link->second, t), out);
  }
  const Affine m = layerTransformAt(film, layer->second, t, true, nullptr);
  const Layer& l = film.layers[std::size_t(layer->second)];
  const auto drawing = film.drawings.find(l.draw);
  if (drawing != film.drawings.end()) {
    const std::size_t dot = text.find('.');
    const std::size_t slash = text.find('/');
    if (dot != std::string_view::npos) {
      const auto port = drawing->second.ports.find(std::string(text.substr(dot + 1)));
      if (port != drawing->second.ports.end()) {
        out = m.apply(port->second);
        return true;
      }
    }
    if (slash != std::string_view::npos) {
      FilmBox box;
      bool found = false;
      resolveAnchor(drawing->second.parts, m, text.substr(slash + 1), box, found);
      if (found) {
        out = {(box.minX + box.maxX) / 2, (box.minY + box.maxY) / 2};
        return true;
      }
    }
  }
  // A missing port or part still places the layer: its box centre.
  const FilmBox box = layerWorldBoxAt(film, layer->second, t);
  out = {(box.minX + box.maxX) / 2, (box.minY + box.maxY) / 2};
  return true;
}

}  // namespace sl
