#pragma once
// What the lettering painter hands to work that comes later: the boards,
// banners and flags signs stand on, and the line medium of the film's
// drawing look. Each has its final signature; until then a sign draws
// nothing and no look names a medium.
#include <cstdint>
#include <string>

#include "film/vector/geometry.h"

namespace sl {

struct DrawingLook;
struct Layer;
struct PaintContext;

// The sign of kind behind a text w wide and h high (text units, mapped to the
// film by transform) lettered at size; groundY is the ground line in text
// units, -1 without one. A kind it does not know draws nothing.
void drawSign(const PaintContext& context, const std::string& kind, const Affine& transform, double w, double h,
              double size, double groundY, double alpha, int layer, const Layer& l);

// The medium (0 none, 1 graphite, 2 marker, 3 chalk) of the look's ink and
// its seven texture values.
void lineMediaStyle(const DrawingLook& look, std::uint8_t& medium, float& pressure, float& blobs, float& streaks,
                    float& dust, float& darkness, float& grain, float& seeThrough);

}  // namespace sl
