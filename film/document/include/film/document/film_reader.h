#pragma once
// The film reader: one storyloom/1 film, already parsed, into a World. It
// never stops at the first fault: each problem is one message appended to
// the film's errors (it can't render) or warnings, in reading order, and the
// value at fault keeps its default. Only a film that is not one JSON object
// ends at once. Runs on the thread that loads the film; the film options of
// that thread's load (film_cache.h) adjust the kit.
#include <memory>
#include <string>

#include "film/document/json.h"
#include "film/document/world.h"

namespace sl {

// Never null. kitOverride (the effect's kit choice) replaces the film's
// "kit" when not empty.
std::shared_ptr<World> buildWorld(const Json& film, const std::string& path, const std::string& kitOverride);
// The same, keeping film itself as the World's source instead of a copy.
std::shared_ptr<World> buildWorld(Json&& film, const std::string& path, const std::string& kitOverride);

}  // namespace sl
