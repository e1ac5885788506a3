/*
 * Reads optional JSON fields with a fallback and words the messages about values of the wrong
 * kind. The readers share one rule: a missing key gives the default silently, and a wrong kind
 * gives the default plus a note if a list was passed. A note's text is put together from the
 * field's place, the expected kind and the kind found.
 */
#include "field_read.h"

#include <algorithm>

#include "platform/number_text.h"

namespace sl {

const char* jsonKindName(const Json& value) {
  switch (value.kind) {
    case JsonKind::Null: return "null";
    case JsonKind::Bool: return "true/false";
    case JsonKind::Number: return "a number";
    case JsonKind::String: return "text";
    case JsonKind::Array: return "a list";
    case JsonKind::Object: break;
  }
  return "an object";
}

// A quote or bracket at the end is followed by a space, anything else by a dot: drawing "cat" with
// the key drawn gives drawing "cat" drawn, and adding legs to that gives drawing "cat" drawn.legs.
// An empty place gives the bare key.
std::string fieldPlace(const std::string& where, std::string_view key) {
  std::string place = where;
  if (!place.empty()) place += place.back() == '"' || place.back() == ')' ? ' ' : '.';
  return place.append(key);
}

std::string outOfRangeText(const std::string& place, double value, double min, double max) {
  return place + ": " + platform::numberText(value) + " is out of range (" + platform::numberText(min) + " to " +
         platform::numberText(max) + ")";
}

std::string wrongKindText(const std::string& place, const std::string& expected, const Json& found) {
  return place + ": should be " + expected + ", not " + jsonKindName(found);
}

std::string ignoredKindText(const std::string& place, const std::string& expected, const Json& found,
                            const char* gives) {
  return wrongKindText(place, expected, found) + " (" + gives + ")";
}

double noteNumber(const Json& object, std::string_view key, double def, const std::string& where,
                  std::vector<std::string>* notes) {
  const Json* v = object.find(key);
  if (!v) return def;
  if (v->isNumber()) return v->number;
  if (notes) notes->push_back(ignoredKindText(fieldPlace(where, key), "a number", *v));
  return def;
}

std::string noteText(const Json& object, std::string_view key, const std::string& def, const std::string& where,
                     std::vector<std::string>* notes) {
  const Json* v = object.find(key);
  if (!v) return def;
  if (v->isString()) return v->text;
  if (notes) notes->push_back(ignoredKindText(fieldPlace(where, key), "text in quotes", *v));
  return def;
}

bool noteBool(const Json& object, std::string_view key, bool def, const std::string& where,
              std::vector<std::string>* notes) {
  const Json* v = object.find(key);
  if (!v) return def;
  if (v->kind == JsonKind::Bool) return v->boolean;
  if (notes) notes->push_back(ignoredKindText(fieldPlace(where, key), "true or false", *v));
  return def;
}

// Null stands for both a missing key and a wrong kind, so callers need a single check.
const Json* noteObject(const Json& object, std::string_view key, const std::string& where,
                       std::vector<std::string>* notes) {
  const Json* v = object.find(key);
  if (!v || v->isObject()) return v;
  if (notes) notes->push_back(ignoredKindText(fieldPlace(where, key), "an object", *v));
  return nullptr;
}

// Reports bad entries without changing them. Entries past count are ignored, and a shorter list is
// checked to its end.
void noteSlots(const Json& list, const std::string& place, std::size_t count, std::vector<std::string>* notes) {
  if (!notes) return;
  for (std::size_t i = 0; i < std::min(count, list.items.size()); ++i)
    if (!list.items[i].isNumber())
      notes->push_back(ignoredKindText(place + "[" + std::to_string(i) + "]", "a number", list.items[i], "taken as 0"));
}

}  // namespace sl
