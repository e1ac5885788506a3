#pragma once
// The reader of a "drawn" figure: a character drawn in a few point lists
// with short descriptions of its arms, legs, face, tail, ears, poses and
// turns, made into a rigged person with front, three-quarter, side and back
// views (drawn_views.h), generated arms (drawn_arms.h), a DrawnFace, a box,
// ports and tags.
#include <functional>
#include <string>
#include <vector>

#include "film/document/drawing.h"
#include "film/document/json.h"

namespace sl {

// Reads one part object into a fresh part; context begins each message.
using DrawnPartReader = std::function<void(const Json& part, DPart& out, const std::string& context)>;

// Fills drawing (reset first) from the drawing object and its "drawn"
// object. Every fault is one text in problems, beginning
// `drawing "<name>" drawn`; the figure is read as far as it goes and the
// result is always true. A member of the wrong kind keeps its default and,
// when notes is given, is pointed out there; the arms say nothing.
bool readDrawingParts(const std::string& name, const Json& object, const Json& drawn, Drawing& drawing,
                      std::vector<std::string>& problems, const DrawnPartReader& readPart,
                      std::vector<std::string>* notes = nullptr);

// Names holding any of these words are left out of a drawn figure's back view.
const std::vector<std::string>& drawnFaceWords();

}  // namespace sl
