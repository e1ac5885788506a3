#pragma once
// What the lettering painter hands to work that comes later: the boards,
// banners and flags signs stand on. Until then a sign draws nothing.
#include <string>

#include "film/vector/geometry.h"

namespace sl {

struct Layer;
struct PaintContext;

// The sign of kind behind a text w wide and h high (text units, mapped to the
// film by transform) lettered at size; groundY is the ground line in text
// units, -1 without one. A kind it does not know draws nothing.
void drawSign(const PaintContext& context, const std::string& kind, const Affine& transform, double w, double h,
              double size, double groundY, double alpha, int layer, const Layer& l);

}  // namespace sl
