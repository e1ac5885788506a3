#include "field_read.h"

#include <cmath>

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

double fieldNumber(const Json& object, std::string_view key, double def, double min, double max,
                   const std::string& where, std::vector<std::string>& errors, const char* unit) {
  const Json* v = object.find(key);
  if (!v) return def;
  if (!v->isNumber()) {
    errors.push_back(wrongKindText(fieldPlace(where, key), std::string("a number") + unit, *v));
    return def;
  }
  // Written so that nan and inf are refused too.
  if (!(v->number >= min && v->number <= max)) {
    errors.push_back(outOfRangeText(fieldPlace(where, key), v->number, min, max));
    return def;
  }
  return v->number;
}

std::string fieldText(const Json& object, std::string_view key, const std::string& def, const std::string& where,
                      std::vector<std::string>& errors) {
  const Json* v = object.find(key);
  if (!v) return def;
  if (!v->isString()) {
    errors.push_back(wrongKindText(fieldPlace(where, key), "text in quotes", *v));
    return def;
  }
  return v->text;
}

bool fieldBool(const Json& object, std::string_view key, bool def, const std::string& where,
               std::vector<std::string>& errors) {
  const Json* v = object.find(key);
  if (!v) return def;
  if (v->kind != JsonKind::Bool) {
    errors.push_back(wrongKindText(fieldPlace(where, key), "true or false", *v));
    return def;
  }
  return v->boolean;
}

bool fieldPoint(const Json& object, std::string_view key, double& x, double& y, double limit,
                const std::string& where, std::vector<std::string>& errors) {
  const Json* v = object.find(key);
  if (!v) return false;
  double px = 0, py = 0;
  if (!jsonXY(v, px, py)) {
    errors.push_back(wrongKindText(fieldPlace(where, key), "[x, y] of numbers", *v));
    return true;
  }
  for (const double c : {px, py}) {
    if (!(std::fabs(c) <= limit)) {
      errors.push_back(outOfRangeText(fieldPlace(where, key), c, -limit, limit));
      return true;
    }
  }
  x = px, y = py;
  return true;
}

}  // namespace sl
