#pragma once
// A small strict JSON reader for vellora-bake's input files (RFC 8259: no
// comments, no trailing commas, no duplicate keys), keeping where each value
// starts for error messages.
#include <string>
#include <string_view>
#include <vector>

namespace bakejson {

struct Member;

struct Value {
  enum class Type { Null, Bool, Number, String, Array, Object };
  Type type = Type::Null;
  bool boolean = false;
  double number = 0;
  std::string text;
  std::vector<Value> items;
  // A named struct, not std::pair<std::string, Value>: a pair of a type still
  // being defined does not compile everywhere.
  std::vector<Member> members;
  int line = 1, column = 1;  // where the value starts
};

struct Member {
  std::string key;
  Value value;
};

const char* typeName(Value::Type type);

// Parses one document. On failure returns false and says where and why:
// "line L, column C: ...".
bool parse(std::string_view text, Value& out, std::string& error);

}  // namespace bakejson
