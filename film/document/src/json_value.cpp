/*
 * Finds, changes and compares values of a JSON tree, and reads members of a wanted kind with a
 * fallback. The readers rest on find, which gives null for a value that is not an object, so they
 * need no check of their own. set keeps a replaced member's place in the source text and gives a
 * new member a blank one.
 */
#include <cmath>

#include "film/document/json.h"

namespace sl {

// Searches from the front, so the first of several equal keys wins.
const Json* Json::find(std::string_view key) const {
  if (kind != JsonKind::Object) return nullptr;
  for (const auto& m : members)
    if (m.first == key) return &m.second;
  return nullptr;
}

Json* Json::find(std::string_view key) { return const_cast<Json*>(static_cast<const Json*>(this)->find(key)); }

// Removes the first match only; a repeated key would then be found at its next member.
bool Json::erase(std::string_view key) {
  if (kind != JsonKind::Object) return false;
  for (auto it = members.begin(); it != members.end(); ++it)
    if (it->first == key) {
      members.erase(it);
      return true;
    }
  return false;
}

Json& Json::set(std::string_view key, const Json& value) {
  // A copy first: value may be this value or one inside it.
  return set(key, Json(value));
}

Json& Json::set(std::string_view key, Json&& value) {
  // Moved out before anything changes: value may lie inside this object, where clear() or the
  // assignment below would destroy it.
  Json copy(std::move(value));
  copy.source.reset();
  // Any other kind becomes an empty object first, so set works on a fresh Json as well.
  if (kind != JsonKind::Object) {
    kind = JsonKind::Object;
    members.clear();
  }
  for (auto& m : members)
    if (m.first == key) {
      // The member keeps its slot in the text (the comments and key before
      // it); only its value is compared and rewritten when written back.
      copy.place = m.second.place;
      m.second = std::move(copy);
      return m.second;
    }
  copy.place = JsonPlace{};
  members.emplace_back(std::string(key), std::move(copy));
  return members.back().second;
}

std::size_t Json::size() const {
  if (kind == JsonKind::Array) return items.size();
  if (kind == JsonKind::Object) return members.size();
  return 0;
}

// Order counts for members too: {"a":1,"b":2} and {"b":2,"a":1} are not equal.
bool jsonEqual(const Json& a, const Json& b) {
  if (a.kind != b.kind) return false;
  switch (a.kind) {
    case JsonKind::Null: return true;
    case JsonKind::Bool: return a.boolean == b.boolean;
    case JsonKind::Number: return a.number == b.number;  // minus zero is written 0
    case JsonKind::String: return a.text == b.text;
    case JsonKind::Array:
      if (a.items.size() != b.items.size()) return false;
      for (std::size_t i = 0; i < a.items.size(); ++i)
        if (!jsonEqual(a.items[i], b.items[i])) return false;
      return true;
    case JsonKind::Object:
      if (a.members.size() != b.members.size()) return false;
      for (std::size_t i = 0; i < a.members.size(); ++i)
        if (a.members[i].first != b.members[i].first || !jsonEqual(a.members[i].second, b.members[i].second))
          return false;
      return true;
  }
  return false;
}

bool jsonHas(const Json& object, std::string_view key) { return object.find(key) != nullptr; }

// A value of the wrong kind counts as missing: "gain": "2" is text and gives def.
double jsonNumber(const Json& object, std::string_view key, double def) {
  const Json* v = object.find(key);
  return v && v->kind == JsonKind::Number ? v->number : def;
}

bool jsonBool(const Json& object, std::string_view key, bool def) {
  const Json* v = object.find(key);
  return v && v->kind == JsonKind::Bool ? v->boolean : def;
}

std::string jsonString(const Json& object, std::string_view key, const std::string& def) {
  const Json* v = object.find(key);
  return v && v->kind == JsonKind::String ? v->text : def;
}

// Items after the second are ignored. x and y are written only when both are numbers, so defaults
// set beforehand survive a failure.
bool jsonXY(const Json* value, double& x, double& y) {
  if (!value || value->kind != JsonKind::Array || value->items.size() < 2) return false;
  const Json& a = value->items[0];
  const Json& b = value->items[1];
  if (a.kind != JsonKind::Number || b.kind != JsonKind::Number) return false;
  x = a.number;
  y = b.number;
  return true;
}

// Unlike jsonXY, doesn't ask the kind of the two items: ["a", 3] returns true, with x from the
// number field of the text value.
bool jsonXYAny(const Json* value, double& x, double& y) {
  if (!value || value->kind != JsonKind::Array || value->items.size() < 2) return false;
  x = value->items[0].number;
  y = value->items[1].number;
  return true;
}

}  // namespace sl
