#pragma once
// The drawing tool a hand-drawn film shows over the frame: its art (a
// pencil, a brush, or a marker or chalk held in a hand) in art units with
// the tip at the origin and the tool along +x.
#include <memory>
#include <string>
#include <vector>

#include "film/vector/geometry.h"
#include "film/vector/path.h"

namespace sl {

// One shape of the tool's art, painted in order.
struct ToolPiece {
  std::shared_ptr<const Path> path;
  RGBA color;
  bool stroke = false;  // outline the path instead of filling it
  double width = 0;     // outline width in art units; 0 for fills
};

// The art of the kit's drawing tool word ("pencil", "brush", "chalk", any
// other word the marker). graphite: a pencil or brush drawing grey graphite
// lines (the caller then passes ink #424046).
std::vector<ToolPiece> handToolArt(const std::string& tool, RGBA ink, bool graphite);

}  // namespace sl
