// vellora-bake's frame description: strict JSON, then every field bound to
// the records. Pictures are not opened: the reader's own checks are the
// subject here, the picture codec has its own target.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "bake_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  bakeinput::Input in;
  std::vector<std::string> problems;
  const auto noPictures = [](const std::string&, std::string* why) -> deduv::PicturePtr {
    *why = "pictures are not read here";
    return nullptr;
  };
  bakeinput::readInputText(text, "/nonexistent/", "/nonexistent", noPictures, in, problems);
  return 0;
}
