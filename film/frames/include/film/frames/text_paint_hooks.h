#pragma once
// The boards, banners and flags signs stand on, drawn behind a sign's
// lettering by the text painter (sign_painter.h has the pieces).
#include <string>

#include "film/vector/geometry.h"

namespace sl {

struct Layer;
struct PaintContext;

// The sign of kind ("sign", "banner", "flag", "plaque", "scroll" or
// "painted") behind a text w wide and h high (text units, mapped to the film
// by transform) lettered at size; groundY is the ground line in text units,
// -1 without one. A kind it does not know draws nothing; "painted" draws
// nothing in a hand-drawn film.
void drawSign(const PaintContext& context, const std::string& kind, const Affine& transform, double w, double h,
              double size, double groundY, double alpha, int layer, const Layer& l);

}  // namespace sl
