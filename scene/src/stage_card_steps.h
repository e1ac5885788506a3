#pragma once
// The keys of one stage card after its content: motions, entrance, glow,
// reveal, march, sink and lie events. `path` is the card's path.
#include <string>

#include "scene/json.h"
#include "scene/stage.h"
#include "scene/world.h"

namespace deduv {

// A card showing drawing number `drawing` of the World: its bounds, part
// boxes, flows and look.
void readDrawingContent(const World& target, int32_t drawing, const JsonValue& card, StageCard& c);

void readCardMotions(World& w, const World& target, const JsonValue& card, const std::string& path, StageCard& c);
void readCardEntrance(World& w, const JsonValue& card, const std::string& path, StageCard& c);
void readCardGlow(World& w, const World& target, const JsonValue& card, const std::string& path, StageCard& c);
void readCardRevealMarchSink(World& w, const JsonValue& card, const std::string& path, StageCard& c);
void readCardLieEvents(World& w, const JsonValue& card, const std::string& path, StageCard& c);

// The non-empty part names of the card's pieces, in order.
std::vector<std::string> cardPartNames(const World& target, const StageCard& c);

}  // namespace deduv
