#pragma once
// Messages for members of the wrong kind or out of range, worded as the
// scene reader words them: "<place>: should be a number, not text",
// "<place>: 1e+308 is out of range (1 to 240)".
#include <string>
#include <string_view>
#include <vector>

#include "film/document/json.h"

namespace sl {

// What a message calls the kind of a value: "a number", "text",
// "true/false", "a list", "an object" or "null".
const char* jsonKindName(const Json& value);

// "meta.fps", "sounds[2].gain"; after a quoted name or a bracket a blank
// instead of the dot: layer 0 "a" size, actions[0] (move a) arc.
std::string fieldPlace(const std::string& where, std::string_view key);

// Readers whose format keeps a value of the wrong kind out without refusing
// anything: the default stands and, when notes is given, the value is
// pointed out there: "<place>: should be a number, not text (ignored)".
std::string ignoredKindText(const std::string& place, const std::string& expected, const Json& found,
                            const char* gives = "ignored");
double noteNumber(const Json& object, std::string_view key, double def, const std::string& where,
                  std::vector<std::string>* notes);
std::string noteText(const Json& object, std::string_view key, const std::string& def, const std::string& where,
                     std::vector<std::string>* notes);
bool noteBool(const Json& object, std::string_view key, bool def, const std::string& where,
              std::vector<std::string>* notes);
// The member when it is an object; one of another kind is pointed out and
// gives null.
const Json* noteObject(const Json& object, std::string_view key, const std::string& where,
                       std::vector<std::string>* notes);
// The first count items of a list of numbers, where an item that is not a
// number counts as 0: each such item pointed out at "<place>[i]".
void noteSlots(const Json& list, const std::string& place, std::size_t count, std::vector<std::string>* notes);

// "<place>: <n> is out of range (<min> to <max>)".
std::string outOfRangeText(const std::string& place, double value, double min, double max);
// "<place>: should be <expected>, not <the kind found>".
std::string wrongKindText(const std::string& place, const std::string& expected, const Json& found);

}  // namespace sl
