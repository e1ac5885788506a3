// libFuzzer target for the scene reader: the JSON reader alone, then the
// whole top level; seeded with the scene fixtures.
#include <cstddef>
#include <cstdint>
#include <string>

#include "scene/json.h"
#include "scene/scene.h"
#include "scene/summary.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  {
    deduv::JsonReader reader(text);
    deduv::JsonValue value;
    if (reader.readValue(value, 0) && value.textEnd > text.size()) __builtin_trap();
  }
  // A folder that does not exist, so relative names in the input find nothing.
  const auto world = deduv::parseWorld(text, "/nonexistent-vellora-fuzz/world.json");
  (void)deduv::checkReport(*world);
  return 0;
}
