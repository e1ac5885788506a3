#pragma once
// The reader's state, shared by the parse and by the in-place writer, which
// reads single keys and scalars back from the source to see what changed.
#include <cstdint>
#include <string>
#include <string_view>

#include "film/document/json.h"

namespace sl {

class JsonReader {
 public:
  explicit JsonReader(std::string_view source);

  bool readValue(Json& out, int depth);
  bool readString(std::string& out);
  void skipBlanks();
  // Records the first fault only, with its line and column.
  bool fail(const char* message);
  const std::string& error() const { return error_; }

  std::string_view text;
  std::size_t pos = 0;

 private:
  bool readBody(Json& out, int depth);
  bool readObject(Json& out, int depth);
  bool readArray(Json& out, int depth);
  bool readKeyword(Json& out);
  bool readNumber(Json& out);
  bool readHex4(unsigned& code);

  std::uint64_t doc_;
  std::uint64_t values_ = 0;
  std::string error_;
};

}  // namespace sl
