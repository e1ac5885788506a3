// The World effect's layer passes and view: everything, the back, the middle
// (people, or the shot's subject), the front, everything but the labels or
// only the labels; a clear background; zoom and pan of the finished picture.
// The filters keep the order of the ops that stay.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "film/document/film_options.h"
#include "film/document/world.h"
#include "film/frames/frame_builder.h"
#include "film/frames/frame_hooks.h"
#include "film/frames/label_layers.h"
#include "film/frames/pass_hooks.h"
#include "platform/paths.h"

namespace sl {

namespace {

enum Choice { kAll = 0, kBack = 1, kMiddle = 2, kFront = 3, kNoLabels = 4, kLabelsOnly = 5 };

// Screen-fixed overlays follow the zoom when SL_POC41_VIGNETTE is set.
bool vignetteFollowsZoom() {
  static const bool value = platform::getEnv("SL_POC41_VIGNETTE").has_value();
  return value;
}

int opLayer(const World& film, const DrawOp& op) {
  return op.tag >= 0 && std::size_t(op.tag) < film.layers.size() ? op.tag : -1;
}

bool isPersonAt(const World& film, int layer, double t) {
  const Layer& l = film.layers[std::size_t(layer)];
  if (l.component == "crowd" || isRiggedLayer(film, l)) return true;
  const int holder = holderOf(film, layer, t);
  return holder >= 0 && holder != layer;
}

// The layers of the middle band: the people among the list's layers, else
// the current shot's subjects (not labels) with their direct children.
std::vector<char> middleLayers(const World& film, double t, const DrawList& list) {
  const std::size_t n = film.layers.size();
  std::vector<char> middle(n, 0), asked(n, 0);
  bool any = false;
  for (const DrawOp& op : list.ops) {
    const int j = opLayer(film, op);
    if (op.paintClass == kPaintFrameOverlay || j < 0 || asked[std::size_t(j)]) continue;
    asked[std::size_t(j)] = 1;
    if (isPersonAt(film, j, t)) {
      middle[std::size_t(j)] = 1;
      any = true;
    }
  }
  if (any) return middle;
  const Shot* current = nullptr;
  for (const Shot& s : film.shots)
    if (s.start <= t + 1e-6) current = &s;
  if (!current) return middle;
  for (const std::string& name : current->subject) {
    const auto found = film.layerIndex.find(name.substr(0, name.find_first_of("./")));
    if (found == film.layerIndex.end() || found->second < 0 || std::size_t(found->second) >= n) continue;
    const int subject = found->second;
    if (isLabelLayer(film.layers[std::size_t(subject)])) continue;
    middle[std::size_t(subject)] = 1;
    for (std::size_t j = 0; j < n; ++j)
      if (film.layers[j].parentIndex == subject && !isLabelLayer(film.layers[j])) middle[j] = 1;
  }
  return middle;
}

// Keep flags for a depth band: an op of a middle layer is in the middle;
// any other goes by the first op of its layer (or itself) against the
// median middle op.
void chooseBand(const World& film, double t, int choice, const DrawList& list, std::vector<char>& keep) {
  const std::vector<char> middle = middleLayers(film, t, list);
  const std::size_t count = list.ops.size();
  std::vector<std::size_t> positions;
  std::vector<std::size_t> first(film.layers.size(), count);
  for (std::size_t i = 0; i < count; ++i) {
    const int j = opLayer(film, list.ops[i]);
    if (j < 0) continue;
    first[std::size_t(j)] = std::min(first[std::size_t(j)], i);
    if (middle[std::size_t(j)]) positions.push_back(i);
  }
  const std::size_t v = positions.empty() ? count : positions[positions.size() / 2];
  for (std::size_t i = 0; i < count; ++i) {
    const DrawOp& op = list.ops[i];
    if (op.paintClass == kPaintFrameOverlay) continue;
    const int j = opLayer(film, op);
    int band;
    if (j >= 0 && middle[std::size_t(j)]) {
      band = kMiddle;
    } else {
      const std::size_t p = j >= 0 ? first[std::size_t(j)] : i;
      band = p <= v ? kBack : kFront;
    }
    keep[i] = band == choice;
  }
}

}  // namespace

void splitLayersAndZoom(const World& film, double t, int width, int height, const FilmLook& look, DrawList& list) {
  const int choice = look.layer >= kAll && look.layer <= kLabelsOnly ? look.layer : kAll;
  const std::size_t count = list.ops.size();
  std::vector<char> background(count, 0);
  if (look.transparent || choice > kAll) {
    std::size_t firstLayer = count;
    for (std::size_t i = 0; i < count && firstLayer == count; ++i)
      if (opLayer(film, list.ops[i]) >= 0 && list.ops[i].paintClass != kPaintFrameOverlay) firstLayer = i;
    for (std::size_t i = 0; i < firstLayer; ++i) {
      const DrawOp& op = list.ops[i];
      background[i] = op.tag < 0 && op.paintClass != kPaintFrameOverlay && op.paintClass != kPaintScreenFixed;
    }
  }

  std::vector<char> keep(count, 1);
  if (choice == kNoLabels || choice == kLabelsOnly) {
    for (std::size_t i = 0; i < count; ++i) {
      const DrawOp& op = list.ops[i];
      if (op.paintClass == kPaintFrameOverlay) continue;
      const int j = opLayer(film, op);
      const bool label = j >= 0 && isLabelLayer(film.layers[std::size_t(j)]);
      keep[i] = label == (choice == kLabelsOnly);
    }
    if (choice == kLabelsOnly) list.background.a = 0;
  } else if (choice != kAll) {
    chooseBand(film, t, choice, list, keep);
  }
  if (look.transparent || choice == kMiddle || choice == kFront || choice == kLabelsOnly) {
    list.background.a = 0;
    for (std::size_t i = 0; i < count; ++i)
      if (background[i]) keep[i] = 0;
  }
  if (std::find(keep.begin(), keep.end(), 0) != keep.end()) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < count; ++i) {
      if (!keep[i]) continue;
      if (kept != i) list.ops[kept] = std::move(list.ops[i]);
      ++kept;
    }
    list.ops.resize(kept);
  }

  // A zoom that is not a positive finite factor, or a pan that is not
  // finite, leaves the view alone rather than collapsing it.
  const double zoom = std::isfinite(look.zoom) && look.zoom > 1e-6 ? look.zoom : 1.0;
  const double panX = std::isfinite(look.panX) ? look.panX : 0.0;
  const double panY = std::isfinite(look.panY) ? look.panY : 0.0;
  if (!(std::fabs(zoom - 1) > 1e-9) && panX == 0 && panY == 0) return;
  const double w = width, h = height;
  const Affine old = list.view;
  list.view = Affine::translation(w / 2 - w * panX, h / 2 - h * panY) * Affine::scaling(zoom, zoom) *
              Affine::translation(-w / 2, -h / 2) * old;
  if (vignetteFollowsZoom()) return;
  const Affine back = list.view.inverse() * old;
  for (DrawOp& op : list.ops)
    if (op.paintClass == kPaintScreenFixed) op.xf = back * op.xf;
}

}  // namespace sl
