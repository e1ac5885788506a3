// Layer scatter: seeded copies of drawings over an area or along a path.
#include "film/document/scatter.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "film/document/whole_number.h"
#include "film/vector/geometry.h"

namespace sl {

namespace {

struct Span {
  double lo = 0, hi = 0;
};

// A number fixes both ends; a list of two or more numbers gives them.
Span span(const Json* v, Span def) {
  // A missing or malformed value falls back to def without a message. The ends are not sorted, so
  // [70, 40] stays reversed and still works where the code interpolates from lo to hi.
  if (!v) return def;
  if (v->isNumber()) return {v->number, v->number};
  if (v->isArray() && v->items.size() >= 2 && v->items[0].isNumber() && v->items[1].isNumber())
    return {v->items[0].number, v->items[1].number};
  return def;
}

double layerNumber(const Json& layer, const char* key, double def) {
  const Json* v = layer.find(key);
  return v && v->isNumber() ? v->number : def;
}

// Accepts one string or a list. List entries that aren't strings are dropped silently, so the
// result can be shorter than the list, or empty.
std::vector<std::string> texts(const Json* v) {
  std::vector<std::string> out;
  if (!v) return out;
  if (v->isString()) out.push_back(v->text);
  if (v->isArray())
    for (const Json& e : v->items)
      if (e.isString()) out.push_back(e.text);
  return out;
}

// scatterRandom can return exactly 1, where the floor gives n itself; the remainder brings that
// back to index 0. With n = 3, a draw of 0.5 gives index 1. n must not be 0.
std::size_t pick(double draw, std::size_t n) { return std::size_t(std::floor(draw * double(n))) % n; }

using IdMap = std::map<std::string, std::vector<std::string>>;

// Actions and set-up entries made for copies: bounded, counted in JSON
// values, so that many actions naming a large scatter cannot fill memory.
// Past the bound an entry keeps naming its scatter, with one message.
struct Rewrites {
  std::uint64_t left = kScatterMaxRewriteValues;
  bool told = false;

  // All or nothing: a request that doesn't fit takes nothing from the budget, so a later, smaller
  // one may still succeed. 200 copies of an action of 5 values cost 1000. The message is added on
  // the first refusal only.
  bool take(std::uint64_t copies, std::uint64_t values, std::vector<std::string>& problems) {
    if (copies * values <= left) {
      left -= copies * values;
      return true;
    }
    if (!told)
      problems.emplace_back("scatter: actions and set-ups name too many copies; some still name their scatter layer");
    told = true;
    return false;
  }
};

// A value counts as 1 plus everything nested in it; keys are free. {"target": "a", "at": [1, 2]}
// counts 1 + 1 + 3 = 5.
std::uint64_t valueCount(const Json& v) {
  std::uint64_t n = 1;
  for (const Json& e : v.items) n += valueCount(e);
  for (const auto& [key, e] : v.members) n += valueCount(e);
  return n;
}

// A list whose texts naming a scattered layer become its copies' ids.
Json expandNames(const Json& list, const IdMap& ids, Rewrites& rewrites, std::vector<std::string>& problems) {
  Json out = Json::array();
  for (const Json& e : list.items) {
    const auto it = e.isString() ? ids.find(e.text) : ids.end();
    // Each copy's id is one text, hence the cost of 1 per copy. Refused and unrelated entries are
    // kept as they were, and the order of the list survives.
    if (it == ids.end() || !rewrites.take(it->second.size(), 1, problems)) {
      out.items.push_back(e);
      continue;
    }
    for (const std::string& id : it->second) out.items.emplace_back(id);
  }
  return out;
}

// One scattering layer's copies appended to layers; only a message when it
// has nothing to place or nowhere to place it.
void expandLayer(const Json& layer, int i, Json& layers, std::vector<int>& origin, IdMap& ids,
                 std::vector<std::string>& problems, int& left) {
  const Json* idValue = layer.find("id");
  // The fallback id uses the layer's index in the source list, so moving an unnamed layer renames
  // its copies.
  const std::string id = idValue && idValue->isString() ? idValue->text : "scatter" + std::to_string(i);
  const std::string where = "layer " + std::to_string(i) + " \"" + id + "\" scatter";
  const std::vector<std::string> drawings = texts(layer.find("scatter"));
  if (drawings.empty()) {
    problems.push_back(where + ": name one drawing or a list");
    return;
  }
  std::vector<std::string> roles;
  if (const Json* v = layer.find("roles"); v && v->isArray()) roles = texts(v);
  // A role that isn't a string adds an empty entry, which later means a copy without a role. Roles
  // ["a", "b"] with a null role leave about a third of the copies without one.
  if (const Json* v = layer.find("role")) roles.push_back(v->isString() ? v->text : std::string());
  const Span size = span(layer.find("size"), {40, 70});
  const Span depth = span(layer.find("depth"), {0, 0});
  const double pale = std::clamp(layerNumber(layer, "pale", 0), 0.0, 0.9);
  // Unsigned arithmetic wraps around, so large and negative seeds are valid. The same seed gives
  // the same starting state, which makes a layout repeatable.
  std::uint32_t state = 12345u + std::uint32_t(truncatedInt(layerNumber(layer, "seed", 1))) * 2654435761u;
  const double width = layerNumber(layer, "width", 80);
  const bool flip = jsonBool(layer, "flip", true);

  const Json* area = layer.find("area");
  // The area needs exactly four numbers. If it is valid it wins over a path given beside it; if
  // not, a path of two or more points is used instead.
  const bool inArea = area && area->isArray() && area->items.size() == 4 &&
                      std::all_of(area->items.begin(), area->items.end(), [](const Json& e) { return e.isNumber(); });
  std::vector<V2> path;
  if (const Json* along = layer.find("along"); along && along->isArray())
    for (const Json& p : along->items)
      if (p.isArray() && p.items.size() >= 2 && p.items[0].isNumber() && p.items[1].isNumber())
        path.push_back({p.items[0].number, p.items[1].number});
  if (!inArea && path.size() < 2) {
    problems.push_back(where + ": give \"area\": [x, y, w, h] or \"along\": [[x, y], ...]");
    return;
  }
  double ax = 0, ay = 0, aw = 0, ah = 0, length = 0;
  std::vector<double> segment;
  if (inArea) {
    ax = area->items[0].number, ay = area->items[1].number, aw = area->items[2].number, ah = area->items[3].number;
  } else {
    for (std::size_t k = 1; k < path.size(); ++k) {
      segment.push_back(std::hypot(path[k].x - path[k - 1].x, path[k].y - path[k - 1].y));
      length += segment.back();
    }
  }

  // A missing or negative count means that the number is worked out from the density.
  int count = truncatedInt(layerNumber(layer, "count", -1));
  if (count < 0) {
    // Density is copies per million square units, and a path counts as a strip of the given width.
    // An area of 1920 by 1080 at density 30 gives 62.2, so 62 copies; a path 1000 long and 80 wide
    // gives 2.4, so 2.
    const double wanted = std::round((inArea ? aw * ah : length * width) * layerNumber(layer, "density", 30) / 1e6);
    // NaN is replaced first because clamping would let it through, and the clamp comes before the
    // conversion so that a huge product still fits an int.
    count = truncatedInt(std::clamp(std::isnan(wanted) ? 0.0 : wanted, 0.0, double(kScatterMaxCopies)));
  }
  count = std::clamp(count, 0, kScatterMaxCopies);
  // The allowance is shared by the film's scattering layers in list order, so an early layer can
  // leave fewer copies for later ones.
  if (count > left) {
    problems.push_back(where + ": the film's scatter layers make at most " + std::to_string(kScatterMaxFilmCopies) +
                       " copies; " + std::to_string(left) + " made here");
    count = left;
  }
  left -= count;

  std::vector<ScatterItem> items;
  // The order of the random draws is part of the result: adding, removing or reordering one
  // changes the layout of existing seeds. Even switching flip off skips a draw and shifts the ones
  // after it.
  for (int k = 0; k < count; ++k) {
    ScatterItem item;
    if (inArea) {
      item.x = ax + scatterRandom(state) * aw;
      item.y = ay + scatterRandom(state) * ah;
    } else {
      const double at = scatterRandom(state) * length;
      // Walks to the segment holding the distance at, and stops at the last one so that rounding
      // can't run past the end. With segments of 30 and 50 and at = 42, seg is 1, acc is 30 and t
      // is 12 / 50 = 0.24.
      std::size_t seg = 0;
      double acc = 0;
      while (seg + 1 < segment.size() && acc + segment[seg] < at) acc += segment[seg++];
      const V2 p = path[seg], d{path[seg + 1].x - p.x, path[seg + 1].y - p.y};
      // The lower limit on len avoids a division by zero when two neighbouring points coincide.
      const double len = std::max(std::hypot(d.x, d.y), 1e-9), t = (at - acc) / len;
      // The offset runs from minus to plus half the width, and is applied along the segment's
      // normal, (-d.y, d.x) / len.
      const double o = (scatterRandom(state) - 0.5) * width;
      item.x = p.x + t * d.x + o * -d.y / len;
      item.y = p.y + t * d.y + o * d.x / len;
    }
    item.drawing = drawings[pick(scatterRandom(state), drawings.size())];
    item.size = size.lo + scatterRandom(state) * (size.hi - size.lo);
    if (flip) item.flipped = scatterRandom(state) < 0.5;
    if (!roles.empty()) item.role = roles[pick(scatterRandom(state), roles.size())];
    items.push_back(std::move(item));
  }
  if (items.empty()) return;

  // Lower copies stand nearer: drawn later, deeper, larger and less pale.
  std::stable_sort(items.begin(), items.end(), [](const ScatterItem& a, const ScatterItem& b) { return a.y < b.y; });
  const double top = items.front().y, bottom = items.back().y;
  const double n = double(items.size());
  // The entry is created only after the empty case has returned. A scatter without copies has no
  // entry, and references to it are passed on unchanged.
  std::vector<std::string>& made = ids[id];
  for (std::size_t k = 1; k <= items.size(); ++k) {
    const ScatterItem& item = items[k - 1];
    // Runs from 0 at the highest copy to 1 at the lowest. If all stand at one height, each counts
    // as nearest.
    const double a = bottom > top ? (item.y - top) / (bottom - top) : 1;
    Json copy = Json::object();
    const std::string copyId = id + "#" + std::to_string(k);
    copy.set("id", Json(copyId));
    copy.set("draw", Json(item.drawing));
    Json feet = Json::array();
    feet.items.emplace_back(item.x);
    feet.items.emplace_back(item.y);
    copy.set("feet", feet);
    // Size shrinks with distance only when depth has a real range: the highest copy gets 0.7 of
    // its drawn size, the lowest all of it.
    copy.set("size", Json(depth.lo != depth.hi ? item.size * (0.7 + 0.3 * a) : item.size));
    // Depth snaps to quarters, so a range of 0 to 1 at a = 0.4 gives 0.5.
    const double d = std::round((depth.lo + (depth.hi - depth.lo) * a) * 4) / 4;
    // The added fraction grows with k but stays below a millionth, so copies on the same quarter
    // keep distinct, ordered depths without reaching the next one.
    copy.set("depth", Json(d + double(k) * 0.000001 / (n + 1)));
    if (item.flipped) copy.set("flip", Json(true));
    if (!item.role.empty()) copy.set("role", Json(item.role));
    // The lowest copy stays opaque and the highest drops to 1 - pale. With pale 0.6, a copy
    // halfway down gets 0.7.
    if (pale > 0) copy.set("opacity", Json(1 - (1 - a) * pale));
    copy.set("shadow", Json(false));
    layers.items.push_back(std::move(copy));
    // origin grows in step with the layers, so entry n holds the source index of output layer n.
    origin.push_back(i);
    made.push_back(copyId);
  }
}

}  // namespace

// Advances the caller's state and scales its low 24 bits to a value from 0 to 1, both ends
// included. A state of 0 would stay 0.
double scatterRandom(std::uint32_t& x) {
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  return double(x & 0xFFFFFFu) / 16777215.0;
}

// Returns false and leaves out and origin untouched when no layer scatters, so the caller can go
// on with the original film. True means that out was built, even if messages were added.
bool readScatter(const Json& film, Json& out, std::vector<int>& origin, std::vector<std::string>& problems) {
  const Json* list = film.find("layers");
  if (!list || !list->isArray()) return false;
  if (std::none_of(list->items.begin(), list->items.end(), [](const Json& l) { return l.find("scatter") != nullptr; }))
    return false;

  out = film;
  origin.clear();
  Json layers = Json::array();
  IdMap ids;
  int left = kScatterMaxFilmCopies;
  for (std::size_t i = 0; i < list->items.size(); ++i) {
    const Json& layer = list->items[i];
    if (!layer.find("scatter")) {
      layers.items.push_back(layer);
      origin.push_back(int(i));
      continue;
    }
    expandLayer(layer, int(i), layers, origin, ids, problems, left);
  }
  out.set("layers", layers);
  Rewrites rewrites;

  // Runs after all layers are expanded, so ids is complete and an action can name any scatter.
  if (const Json* actions = film.find("actions"); actions && actions->isArray()) {
    Json rebuilt = Json::array();
    for (const Json& action : actions->items) {
      const Json* target = action.find("target");
      const auto it = target && target->isString() ? ids.find(target->text) : ids.end();
      // The charge is the whole action's size for each copy, since each gets a full duplicate with
      // only its target changed.
      if (it == ids.end() || !rewrites.take(it->second.size(), valueCount(action), problems)) {
        rebuilt.items.push_back(action);
        continue;
      }
      for (const std::string& id : it->second) {
        Json copy = action;
        copy.set("target", Json(id));
        rebuilt.items.push_back(std::move(copy));
      }
    }
    out.set("actions", rebuilt);
  }

  if (const Json* setups = film.find("setups"); setups && setups->isObject()) {
    Json rebuilt = *setups;
    for (auto& [name, setup] : rebuilt.members) {
      if (!setup.isObject()) continue;
      // Only these three lists are rewritten; a value that isn't an array is left alone.
      for (const char* key : {"only", "show", "hide"})
        if (Json* names = setup.find(key); names && names->isArray()) setup.set(key, expandNames(*names, ids, rewrites, problems));
    }
    out.set("setups", rebuilt);
  }
  return true;
}

}  // namespace sl
