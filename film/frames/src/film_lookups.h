#pragma once
// Lookups into the film that several frame files make the same way.
#include <cstddef>
#include <string>
#include <string_view>

#include "film/document/drawing.h"
#include "film/document/json.h"
#include "film/document/timeline.h"
#include "film/document/world.h"
#include "film/frames/figure_rig.h"
#include "film/frames/layer_painter.h"
#include "film/frames/layer_state.h"
#include "film/frames/stage_reach.h"
#include "film/frames/stage_space.h"

namespace sl::frame_helpers {

// Parent chains are followed this many steps at most. The reader refuses parent
// loops; this only keeps a hand-made film from recursing without end.
inline constexpr int kMaxParentSteps = 64;

inline bool validLayer(const World& film, int i) { return i >= 0 && std::size_t(i) < film.layers.size(); }

// The top of i's parent chain.
inline int rootOf(const World& film, int i) {
  int r = i;
  for (int step = 0; step < kMaxParentSteps; ++step) {
    const int p = film.layers[std::size_t(r)].parentIndex;
    if (!validLayer(film, p)) break;
    r = p;
  }
  return r;
}

// The layer, or the root of its parent chain, is pinned to the screen: its
// place is on the screen, not on the stage.
inline bool movesWithScreen(const World& film, int i) {
  return validLayer(film, i) && pinnedToScreen(film.layers[std::size_t(rootOf(film, i))]);
}

// Held to what the stage can show (stage_reach.h).
inline double layerZ(const World& film, const Layer& l) { return heldLayerZ(film, l); }

// The layer of exactly this id; -1 when there is none.
inline int layerNamed(const World& film, const std::string& id) {
  const auto at = film.layerIndex.find(id);
  return at == film.layerIndex.end() ? -1 : at->second;
}

// The layer a reference names (its part after the id ignored); -1 when there is none.
inline int layerById(const World& film, std::string_view reference) {
  const auto it = film.layerIndex.find(baseLayerId(reference));
  return it == film.layerIndex.end() ? -1 : it->second;
}

inline const Link* linkNamed(const World& film, const std::string& id) {
  const auto found = film.linkIndex.find(id);
  if (found == film.linkIndex.end() || found->second < 0 || std::size_t(found->second) >= film.links.size())
    return nullptr;
  return &film.links[std::size_t(found->second)];
}

inline double startWidth(const Link& link) { return link.width > 0 ? link.width : 26; }

inline bool bookFilm(const World& film) { return film.book || film.bookLook; }

// A picture of the film that what is laid over it keeps clear of: not text,
// hidden, lying, behind the stage, far in front, or nearly as wide as the
// stage (a backdrop); boxWidth is its box's width.
inline bool pictureToKeepClear(const World& film, const Layer& l, double boxWidth) {
  if (l.textLabel || l.hidden || l.lie || l.depth < 0 || (l.zGiven && l.z > 150)) return false;
  const StageBox stage = drawnStageBox(film);
  return boxWidth <= 0.8 * (stage.x1 - stage.x0);
}

inline double forOr(const Action& a, double fallback) { return a.forSeconds > 0 ? a.forSeconds : fallback; }

// A boolean parameter that is given and equals value.
inline bool isFlag(const Json& params, const char* key, bool value) {
  const Json* j = params.find(key);
  return j && j->kind == JsonKind::Bool && j->boolean == value;
}

// A list entry's number; 0 when it is not one.
inline double entryNumber(const Json& v) { return v.isNumber() ? v.number : 0; }

inline Affine boneOr(const BoneTransforms& bones, const std::string& name) {
  const auto found = bones.find(name);
  return found == bones.end() ? Affine{} : found->second;
}

// A layer's state in the frame being painted; a layer at rest for an index out of range.
inline const LayerState& stateOf(const PaintContext& context, int layer) {
  static const LayerState kRest;
  return layer >= 0 && std::size_t(layer) < context.states.size() ? context.states[std::size_t(layer)] : kRest;
}

// The layer is being drawn on stroke by stroke.
inline bool drawingOn(const LayerState& s) { return s.appearHow == "draw" && s.appear < 1; }

}  // namespace sl::frame_helpers
