#pragma once
// Scene bakes for the bake tests, with no textures from disk: no sheets, no
// fold poses unless a test gives them, and fixed 64 x 64 tiles.
#include <array>
#include <string>
#include <vector>

#include "deduv/piece_bake.h"
#include "deduv/scene_frame.h"

namespace bake_fixture {

inline const pk::TileDesc* tiles() {
  static const std::array<pk::TileDesc, 18> t = [] {
    std::array<pk::TileDesc, 18> a{};
    for (auto& d : a) d = pk::TileDesc{64, 64, 0, 0};
    return a;
  }();
  return t.data();
}

inline deduv::BakeSources sources() {
  deduv::BakeSources s;
  s.background.sheet = [](const std::string&) { return deduv::PicturePtr(); };
  s.background.tiles = tiles();
  s.folds = [](int) -> const deduv::FoldSlot& {
    static const deduv::FoldSlot none{true, {}, 0};
    return none;
  };
  s.transitions = [](int) -> const deduv::TransitionTextures& {
    static const deduv::TransitionTextures none{};
    return none;
  };
  return s;
}

// A frame whose pieces hold still (no per-piece shake).
inline deduv::FlatFrame stillFrame() {
  deduv::FlatFrame f;
  f.wiggle = 0;
  f.wander = 0;
  return f;
}

inline deduv::SceneFrame bake(const deduv::FlatFrame& flat, double t = 0, const deduv::BakeSources& s = sources(),
                              int w = 1920, int h = 1080, double fps = 24) {
  deduv::SceneFrame frame;
  deduv::bakeSceneFrame(frame, flat, t, fps, w, h, s);
  return frame;
}

// A w x h picture with a solid grey body.
inline deduv::PicturePtr solidPicture(int w = 4, int h = 4, uint8_t alpha = 255) {
  std::vector<uint8_t> rgba(std::size_t(w) * h * 4, 0);
  for (std::size_t i = 0; i < rgba.size(); i += 4) rgba[i] = rgba[i + 1] = rgba[i + 2] = 120, rgba[i + 3] = alpha;
  return deduv::pictureFromRgba8(rgba.data(), w, h, "");
}

}  // namespace bake_fixture
