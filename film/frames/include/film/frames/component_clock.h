#pragma once
// The clock component's two reusable pieces: a calendar page's text and a
// clock hand.
#include <string>

#include "film/document/json.h"
#include "film/frames/component_canvas.h"

namespace sl {

// The calendar's text for a page: the "pages" word of that (whole) page
// number when there is one, else the number itself.
std::string pageLabel(const Json& params, double page);

// One stroke from the centre along the dial angle (radians from twelve
// o'clock, clockwise), poking out behind the centre by 12 % of its length.
void addHand(const ComponentCanvas& canvas, V2 centre, double angle, double length, double width, RGBA color);

}  // namespace sl
