#include "film/frames/layer_clock.h"

#include <algorithm>
#include <cstddef>

#include "film/document/film_small.h"
#include "film/document/world.h"

namespace sl {

namespace {

// The layer a clock chain ends at: a layer that names itself ends it, and so
// does the eighth move (a chain that loops).
int clockLayer(const World& film, int layer) {
  int at = layer;
  for (int moves = 0; moves < 8; ++moves) {
    const Layer& l = film.layers[std::size_t(at)];
    int next = l.clockIndex;
    if (next < 0 && !l.clock.empty()) {
      const auto found = film.layerIndex.find(l.clock);
      if (found != film.layerIndex.end()) next = found->second;
    }
    if (next < 0 || next == at || next >= int(film.layers.size())) break;
    at = next;
  }
  return at;
}

}  // namespace

double layerLocalTime(const World& film, int layer, double t) {
  if (layer < 0 || layer >= int(film.layers.size())) return t;
  const Layer& clock = film.layers[std::size_t(clockLayer(film, layer))];
  double rate = clock.speed;
  double reading = 0;
  double last = 0;  // the film time the reading has been summed to
  for (const Action& a : film.actions) {
    if (!(a.start < t)) break;
    if (a.verb != "speed" || !a.toIsNumber || refHead(a.target) != clock.id) continue;
    const double d = a.start;
    const double e = a.forSeconds > 0 ? a.forSeconds : 0.8;
    const double m = std::min(d + e, t);
    const double f = rate + (m - d) / e * (a.toNumber - rate);
    reading += (d - last) * rate + (f + rate) * (m - d) / 2;
    if (d + e > m) return reading;
    last = m;
    rate = f;
  }
  return reading + (t - last) * rate;
}

double layerTimeRate(const World& film, int layer, double t) {
  const double t0 = std::max(t - 0.05, 0.0);
  const double t1 = t + 0.05;
  return (layerLocalTime(film, layer, t1) - layerLocalTime(film, layer, t0)) / (t1 - t0);
}

}  // namespace sl
