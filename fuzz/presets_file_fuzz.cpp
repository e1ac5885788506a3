// My Preset's files from outside: presets.txt (tolerant reading, then the
// exact form written back, which must read as the same slots) and the old
// per-slot files. Any bytes must end without a crash.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "house/preset_store.h"

namespace {

bool sameNumber(double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

bool identifier(const std::string& key) {
  if (key.empty()) return false;
  for (char c : key)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 18)) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);

  house::PresetFileState state = house::PresetFileState::Absent;
  const house::PresetSlots slots = house::readPresetText(text, &state);
  bool anyUsed = false;
  for (const house::PresetSlot& s : slots) anyUsed = anyUsed || s.used;
  if (state != house::PresetFileState::Read && state != house::PresetFileState::Unrecognised) std::abort();
  if (state == house::PresetFileState::Unrecognised && anyUsed) std::abort();

  // What Save would write reads back as the same slots.
  const std::string written = house::presetFileText(house::elementPresetStore(), slots);
  house::PresetFileState again = house::PresetFileState::Absent;
  const house::PresetSlots back = house::readPresetText(written, &again);
  if (again != house::PresetFileState::Read) std::abort();
  for (size_t i = 0; i < slots.size(); ++i) {
    const house::PresetSlot& a = slots[i];
    const house::PresetSlot& b = back[i];
    if (a.used != b.used || a.numbers.size() != b.numbers.size() || a.texts.size() != b.texts.size()) std::abort();
    // A name that ends in a carriage return loses it: lines end in CR LF too.
    if ((a.name.empty() || a.name.back() != '\r') && a.name != b.name) std::abort();
    for (size_t k = 0; k < a.numbers.size(); ++k)
      if (a.numbers[k].first != b.numbers[k].first || !sameNumber(a.numbers[k].second, b.numbers[k].second))
        std::abort();
    for (size_t k = 0; k < a.texts.size(); ++k)
      if (a.texts[k].first != b.texts[k].first) std::abort();
  }

  // An old slot file: keys are identifier runs.
  for (const auto& [key, value] : house::readPresetFile(text)) {
    (void)value;
    if (!identifier(key)) std::abort();
  }
  return 0;
}
