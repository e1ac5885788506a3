#pragma once
// The colours of a text layer's lettering and card, from its role, the kit
// and the page it stands on.
#include "film/vector/geometry.h"

namespace sl {

struct Kit;
struct Layer;
struct World;

struct TextColors {
  RGBA text;          // the lettering
  bool boxed = false; // a card goes behind the text
  RGBA card;          // the card, when boxed
};

TextColors textColors(const World& film, const Kit& kit, const Layer& layer);

}  // namespace sl
