#pragma once
// The word characters of a Fusion name or expression token, shared by the
// .setting reader and the expression evaluator.
namespace deduv {

inline bool isWordChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace deduv
