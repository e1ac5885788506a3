// The film JSON reader and writers: any text ends in a value or a message
// with a line and column; a value read back from its pretty text is the
// same value; an unchanged value writes back its source byte for byte; and
// edits written in place read back as the edited value.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "film/document/json.h"

namespace {

void edit(sl::Json& v) {
  if (v.kind == sl::JsonKind::Object && !v.members.empty()) {
    v.set(v.members.front().first, sl::Json(0.1 + 0.2));
    v.erase(v.members.back().first);
    v.set("added", sl::Json("x"));
  } else if (v.kind == sl::JsonKind::Array && !v.items.empty()) {
    v.items.erase(v.items.begin());
    v.items.push_back(sl::Json(true));
    if (!v.items.empty() && v.items.front().kind == sl::JsonKind::Object) edit(v.items.front());
  } else {
    v = sl::Json(1e-7);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  sl::Json value;
  std::string error;
  if (!sl::parseJson(text, value, error)) {
    if (error.rfind("line ", 0) != 0) std::abort();
    return 0;
  }
  sl::Json back;
  std::string again;
  if (!sl::parseJson(sl::jsonText(value), back, again) || !sl::jsonEqual(back, value)) std::abort();
  if (sl::jsonEditedText(value) != text) std::abort();
  edit(value);
  if (!sl::parseJson(sl::jsonEditedText(value), back, again) || !sl::jsonEqual(back, value)) std::abort();
  return 0;
}
