#pragma once
// The reader of one drawing object of a film (or of the drawing library):
// plain and rigged drawings with their views, joints, faces, ports and tags,
// and the drives that make one part turn with another. Never stops at the
// first fault: each is one text in problems and the drawing is filled as far
// as it goes; callers keep the drawing whatever the result.
#include <string>
#include <vector>

#include "film/document/drawing.h"
#include "film/document/json.h"

namespace sl {

// True when no problem was added. A drawn figure ("drawn") is read by
// readDrawingParts (drawn_figure.h) and is always true. A stock person
// ("figure" without "views") is generated as drawing text and read back
// (stock_figure.h); the result is that read's. A member of the wrong kind is
// no problem: it keeps its default and, when notes is given, is pointed out
// there ("drawing \"d\" part \"arm\" weight: should be a number, not text
// (ignored)").
bool readDrawing(const std::string& name, const Json& value, Drawing& drawing, std::vector<std::string>& problems,
                 std::vector<std::string>* notes = nullptr);

// readDrawing, then the drawing's own parts numbered depth-first from 0
// (the parts of views and faces keep -1).
bool readDrawingEntry(const std::string& name, const Json& value, Drawing& drawing,
                      std::vector<std::string>& problems, std::vector<std::string>* notes = nullptr);

// The text elements of the drawing object's "tags", appended in order;
// anything else pointed out in notes (at "<where> tags").
void readDrawingTags(const Json& value, const std::string& where, std::vector<std::string>& tags,
                     std::vector<std::string>* notes);

// The views a rigged drawing may have.
const std::vector<std::string>& drawingViewNames();

// A chain of drives deeper than this is taken for a circle.
constexpr int kMaxDriveDepth = 20;

}  // namespace sl
