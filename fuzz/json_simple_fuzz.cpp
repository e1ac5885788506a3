// The update manifest's reader: the small JSON parser (depth and size
// limits, escapes) and the manifest rules on top of it. A failed parse must
// leave a null value; any document must end without a crash.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "house/json.h"
#include "house/update_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  sl::Json value;
  if (!house::parseJsonSimple(text, value) && value.kind != sl::JsonKind::Null) std::abort();
  const std::string version = house::parseUpdateManifest(text, "linux");
  if (!version.empty() && !house::parseVersion(version, nullptr)) std::abort();
  return 0;
}
