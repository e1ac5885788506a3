#pragma once
// Checks the film reader applies to references inside a film: time keys,
// voice words, layer names of set-ups, link ends and leaders to a layer and
// its port, and whether a sign names a place. Each adds at most one message
// (beginning with the caller's where) and never stops the reading.
#include <string>
#include <string_view>
#include <vector>

#include "film/document/json.h"
#include "film/document/time_ref.h"

namespace sl {

struct Layer;
struct World;

// Reads object[key] as a moment. Present but not a moment: "<where>:
// \"<key>\" must be ..." and false. Absent: false, with "<where>: needs
// \"<key>\" ..." only when required.
bool readWordTime(const Json& object, std::string_view key, TimeRef& out, const std::string& where,
                  std::vector<std::string>& list, bool required);

// A word index outside the voice, or a said word the voice says fewer times
// than asked. Nothing is tested while the voice has no words but the film
// names a words file (that file's own problem is reported elsewhere).
void checkVoiceWords(int wordCount, const World& film, std::vector<std::string>& errors, const TimeRef& moment,
                     const std::string& where);

// True when name is a layer id; else "<where>: no layer \"<name>\"".
bool checkLayerName(const World& film, std::vector<std::string>& errors, const std::string& where,
                    const std::string& name);

// "@x,y" passes; otherwise the head must be a layer and a ".port" one of its
// drawing's ports.
void resolvePort(const World& film, std::vector<std::string>& errors, const std::string& reference,
                 const std::string& where);

// "layer/part": when the layer draws a drawing of the film, the part must be
// one of its parts (a port's message, for a part). A head that is not a layer
// is resolvePort's to report.
void resolvePart(const World& film, std::vector<std::string>& errors, const std::string& reference,
                 const std::string& where);

// A link end as text: "@x,y" for a point [x, y], a text as it is, else "".
std::string endpointText(const Json& object, std::string_view key);

// Whether a label of a sign film becomes a sign naming a place.
bool namesPlace(const Layer& label, const World& film);

}  // namespace sl
