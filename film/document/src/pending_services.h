#pragma once
// Services the film reader calls that come with the kit lookup, the film look
// and the drawing reader, built beside this reader. Until they are merged,
// pending_services.cpp answers with plain stand-ins; merging replaces that
// file by theirs and this header by their headers.
#include <string>
#include <string_view>
#include <vector>

#include "film/document/drawing.h"
#include "film/document/film_look.h"
#include "film/document/json.h"
#include "film/document/kit.h"

namespace sl {

struct World;

// Kit lookup: resets kit, then finds the named kit.
bool loadKit(const std::string& name, const std::string& folder, Kit& kit, std::string& message);
// The film's look from the kit and meta.look (null when absent).
void readLook(World& film, const Json* look, std::vector<std::string>& warnings);
// The film options of the build running on this thread, or null.
const FilmLook* currentFilmOptions();
void setCurrentFilmOptions(const FilmLook* options);
// name unchanged when empty, absolute, a drive path or folder is empty; else folder/name.
std::string joinPath(const std::string& folder, const std::string& name);
// The kit role warning.
void checkKitRole(const World& film, std::vector<std::string>& warnings, const std::string& role,
                  const std::string& where);
// The text before the first "." or "/".
std::string refHead(std::string_view reference);
// One entry of "drawings".
void readDrawingEntry(const std::string& name, const Json& value, Drawing& drawing, std::vector<std::string>& errors);
// A layer's picture or video: the name of the drawing registered for it, or
// empty with message set.
std::string readPictureSource(World& film, const std::string& source, bool isVideo, bool noDiecut,
                              std::string& message);

}  // namespace sl
