#pragma once
// The reader of one part object of a drawing: name, paint, placement,
// turning, marks, draw-on settings, shape and children, read recursively.
#include <set>
#include <string>
#include <vector>

#include "film/document/drawing.h"
#include "film/document/json.h"

namespace sl {

// Fills part (freshly made by the caller) from value. Never stops at a
// fault: each is one text in problems, beginning with context, then
// ` part "<full name>"`. A member of the wrong kind keeps its default and,
// when notes is given, is pointed out there (`<context> part "<full name>"
// weight: should be a number, not text (ignored)`). prefix goes before the
// part's own name; children get "<full name>/" (or this part's prefix when
// it has no name).
void readPartPaint(const Json& value, DPart& part, const std::string& prefix, const std::string& context,
                   std::vector<std::string>& problems, std::vector<std::string>* notes = nullptr);

// The keys a part object may hold; any other is reported.
const std::set<std::string>& partKeys();
// The kinds "marks" may name.
const std::vector<std::string>& partMarkKinds();

}  // namespace sl
