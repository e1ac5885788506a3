// Old per-slot files copied once into a new presets.txt, and the six
// built-in looks of the element and emoji effects.
#include <cstdlib>

#include "c_number.h"
#include "house/hooks.h"
#include "house/preset_store.h"
#include "platform/file_read.h"
#include "platform/paths.h"
#include "text_lines.h"

namespace house {

namespace {

constexpr std::size_t kMaxOldSlotFile = 1u << 20;

// ASCII only, whatever the host's locale calls a letter.
bool identChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The whole file when it is a regular file of bounded size; never waits
// on a FIFO in its place, and reads no more than its size when opened.
bool readSmallFile(const std::string& path, std::string& out) {
  return bool(platform::readRegularFile(path, kMaxOldSlotFile, out));
}

}  // namespace

std::map<std::string, double> readPresetFile(const std::string& text) {
  std::map<std::string, double> values;
  forEachLine(text, [&](const std::string& line) {
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos || eq == 0) return;
    std::size_t start = eq;
    while (start > 0 && identChar(line[start - 1])) --start;
    if (start == eq) return;
    const std::string key = line.substr(start, eq - start);
    const char* value = line.c_str() + eq + 1;
    char* stop = nullptr;
    const double v = cStrtod(value, &stop);
    if (stop == value) return;
    for (const char* p = stop; *p; ++p)
      if (*p != ' ' && *p != '\t') return;
    values[key] = v;
  });
  return values;
}

std::string oldPresetFolder(const char* productName) {
  const std::string product = productName && *productName ? productName : "Vellora";
  // An empty value names no folder (it would mean the working folder).
  const auto dir = platform::getEnv("VELLORA_PRESET_DIR");
  if (dir && !dir->empty()) {
    std::string d = *dir;
    if (d.back() != '/' && d.back() != '\\') d += '/';
    return d;
  }
  // APPDATA when set, else the per-user folder that the platform gives; never
  // the host's working folder.
  return platform::dataFolder("Blackmagic Design/DaVinci Resolve/Support/Fusion/Tolvane/Presets/" + product) + "/";
}

int migrateOldSlots(const PresetStore& store) {
  if (!store.oldProductName) return 0;
  PresetFileState state;
  readPresets(store, &state);
  // Only a file that does not exist is replaced; unreadable is not absent.
  if (state != PresetFileState::Absent) return 0;
  const std::string folder = oldPresetFolder(store.oldProductName);
  PresetSlots slots;
  int copied = 0;
  for (int n = 1; n <= 3; ++n) {
    try {
      std::string text;
      if (!readSmallFile(folder + "Slot " + std::to_string(n) + ".txt", text)) continue;
      std::map<std::string, double> values = readPresetFile(text);
      if (store.shiftOldDeduvTexture && text.compare(0, 11, "VELPRESET 2") != 0) {
        auto it = values.find("DeduvTexture");
        if (it != values.end()) it->second += 1;
      }
      PresetSlot slot;
      for (const PresetKey& k : store.keys) {
        auto it = values.find(k.presetKey);
        if (it != values.end()) slot.numbers.emplace_back(k.presetKey, it->second);
      }
      if (slot.numbers.empty()) continue;
      slot.used = true;
      slot.name = "Slot " + std::to_string(n);
      slots[static_cast<std::size_t>(n - 1)] = std::move(slot);
      ++copied;
    } catch (...) {
    }
  }
  if (copied == 0) return 0;
  // Another instance may have created the file since the first look.
  const ChangeResult r = changePresets(store, [&](PresetSlots& current, PresetFileState found) {
    if (found != PresetFileState::Absent) return false;
    current = slots;
    return true;
  });
  if (r != ChangeResult::Written) return 0;
  houseLog("My Preset: copied %d old slot file(s) of %s into %s", copied, store.oldProductName,
           store.filePath().c_str());
  return copied;
}

std::vector<std::pair<std::string, double>> builtinPresetValues(int index) {
  static const char* const keys[18] = {"Crinkle",        "TextureAmount", "Grain",          "TextureSize",
                                       "TextureFlicker", "EdgeThickness", "EdgeRoughness",  "EdgeWaviness",
                                       "EdgeRandomize",  "ShadowStrength", "ShadowAngle",   "ShadowDistance",
                                       "ShadowBlur",     "WiggleAmt",     "Wander",         "Seed",
                                       "DeduvFrameRepeat", "MasterFrameRepeat"};
  static const double values[6][18] = {
      {2, 0.75, 0.25, 2, 8, 0.015, 0.65, 0.22, 0, 0.6, 37.5, 0.015, 0.4, 2, 0.1, 0, 5, 10},
      {7, 1.181, 0.32, 1.79, 8, 0.01302, 0.843, 0.33, 0, 0.6, 37.5, 0.015, 0.4, 2, 0.1, 0, 5, 10},
      {0, 0.472, 0.13, 2, 8, 0.0137, 0.137, 0.816, 0, 0.6, 37.5, 0.015, 0.4, 1.575, 0.0488, 0, 5, 10},
      {8, 0.945, 0.27, 1.28, 7, 0.01347, 0.709, 0.315, 0, 0.6, 37.5, 0.015, 0.4, 3.11, 0.1276, 0, 5, 10},
      {1, 0.898, 0.17, 1.81, 8, 0.0135, 0.601, 0.299, 0, 0.6, 37.5, 0.015, 0.4, 0.472, 0.0079, 0, 5, 10},
      {7, 1.039, 0.35, 2.18, 8, 0.015, 0.702, 0.402, 0, 0.6, 37.5, 0.015, 0.4, 2, 0.1, 0, 10, 10},
  };
  std::vector<std::pair<std::string, double>> out;
  if (index < 0 || index > 5) return out;
  for (int i = 0; i < 18; ++i) out.emplace_back(keys[i], values[index][i]);
  return out;
}

}  // namespace house
