#pragma once
// Parameter values as the host stores them, the per-type facts the host
// needs, and parsing of values typed on a command line.

#include <initializer_list>
#include <string>
#include <vector>

namespace vh {

// Numbers for every numeric type (bool, int and choice as 0/1/n), text for
// string-valued types.
struct ParamValue {
  std::vector<double> numbers;
  std::string text;
  bool isText = false;

  ParamValue() = default;
  ParamValue(bool b) : numbers{b ? 1.0 : 0.0} {}
  ParamValue(int v) : numbers{static_cast<double>(v)} {}
  ParamValue(double v) : numbers{v} {}
  ParamValue(std::initializer_list<double> v) : numbers(v) {}
  ParamValue(std::vector<double> v) : numbers(std::move(v)) {}
  ParamValue(const char* s) : text(s ? s : ""), isText(true) {}
  ParamValue(std::string s) : text(std::move(s)), isText(true) {}

  double number(size_t i = 0) const { return i < numbers.size() ? numbers[i] : 0.0; }
  int integer(size_t i = 0) const;
  bool boolean() const { return number() != 0.0; }
  const std::string& str() const { return text; }
  bool empty() const { return !isText && numbers.empty(); }
  bool operator==(const ParamValue& o) const {
    return isText == o.isText && (isText ? text == o.text : numbers == o.numbers);
  }
  // "1", "0.5,2", "text"
  std::string toString() const;
};

enum class ValueKind { None, Int, Double, String };

struct ParamTypeInfo {
  const char* type;       // "OfxParamTypeDouble2D"
  const char* shortName;  // "Double2D"
  ValueKind kind;
  int dims;     // values per time (0 without a value)
  bool linear;  // keyframes interpolate linearly, otherwise step
};

// nullptr for an unknown type; accepts the full or the short name.
const ParamTypeInfo* paramTypeInfo(const std::string& type);

// Parses text for a parameter: bool true/false/1/0/on/off/yes/no, int,
// double, choice (index or option label), 2D "x,y", 3D and RGB "r,g,b",
// RGBA "r,g,b,a", string as is. On failure returns false and a reason
// such as "expected a number, got 'abc'".
bool parseParamValue(const ParamTypeInfo& type, const std::vector<std::string>& options, const std::string& text,
                     ParamValue& out, std::string& error);

}  // namespace vh
