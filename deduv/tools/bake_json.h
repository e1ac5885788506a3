#pragma once
// A small strict JSON reader for vellora-bake's input files (RFC 8259: no
// comments, no trailing commas, no duplicate keys), keeping where each value
// starts for error messages.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bakejson {

struct Value {
  enum class Type { Null, Bool, Number, String, Array, Object };
  Type type = Type::Null;
  bool boolean = false;
  double number = 0;
  std::string text;
  std::vector<Value> items;
  std::vector<std::pair<std::string, Value>> members;
  int line = 1, column = 1;  // where the value starts
};

const char* typeName(Value::Type type);

// Parses one document. On failure returns false and says where and why:
// "line L, column C: ...".
bool parse(std::string_view text, Value& out, std::string& error);

}  // namespace bakejson
