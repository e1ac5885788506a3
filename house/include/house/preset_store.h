#pragma once
// The ten My Preset slots of a product, kept in one presets.txt per product.
//
// File: "# <product> presets (Tolvane). ..." then, for each used slot,
// "[slot N]", "name=...", "Key=%.17g" lines and "$Key=text" lines.
// Every reader reads the file afresh; every change is made under the
// product's lock file, on a fresh read, and written through a unique
// temporary name that is renamed over presets.txt. A presets.txt that exists
// but cannot be read is never written over.
#include <array>
#include <map>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace house {

struct PresetKey {
  const char* presetKey;  // name in presets.txt and old slot files
  const char* param;      // script name of the effect parameter
  char kind;              // c choice, n number, b boolean, i integer, R/G/B colour part, s text
};

struct PresetStore {
  const char* productName;     // leaf folder, first line of the file, messages
  const char* oldProductName;  // folder of old per-slot files, or nullptr
  std::vector<PresetKey> keys;  // the order Save stores values in
  bool shiftOldDeduvTexture = false;

  // VELLORA_MYPRESET_DIR/<product> when set, else <data folder>/Presets/<product>.
  std::string folder() const;
  std::string filePath() const;  // folder() + "/presets.txt"
  const PresetKey* lookup(const std::string& presetKey) const;
};

struct PresetSlot {
  bool used = false;
  std::string name;
  std::vector<std::pair<std::string, double>> numbers;
  std::vector<std::pair<std::string, std::string>> texts;
};
using PresetSlots = std::array<PresetSlot, 10>;

enum class PresetFileState {
  Absent,      // no presets.txt: ten empty slots, safe to create
  Read,        // read (bad lines skipped)
  Unreadable,  // exists but could not be read: never write over it
};

// The ten slots of the file. A file over 4 MiB counts as unreadable.
PresetSlots readPresetText(const std::string& text);
PresetSlots readPresets(const PresetStore& store, PresetFileState* state = nullptr);
std::string presetFileText(const PresetStore& store, const PresetSlots& slots);
// Creates the folder and replaces presets.txt with exactly these slots.
// Does not look at what is there; callers use changePresets.
bool writePresets(const PresetStore& store, const PresetSlots& slots, std::string* error = nullptr);

enum class ChangeResult { Written, Unchanged, Failed };
// Under the product's lock: reads the file afresh, lets change edit the
// slots (return false to leave the file alone) and writes them back. An
// unreadable file, a lock that cannot be had or a failed write is Failed.
// change takes (PresetSlots&) or (PresetSlots&, PresetFileState found).
template <class F>
ChangeResult changePresets(const PresetStore& store, F&& change, std::string* error = nullptr);

// Old per-slot files ("Slot 1.txt" .. "Slot 3.txt").
std::map<std::string, double> readPresetFile(const std::string& text);
// VELLORA_PRESET_DIR (with "/" added), else APPDATA/.../Tolvane/Presets/<product>/, else "".
std::string oldPresetFolder(const char* productName);
// Copies old slot files into a new presets.txt, only while presets.txt does
// not exist. Returns how many files were copied.
int migrateOldSlots(const PresetStore& store);

// The six looks of the element and emoji Apply Preset control.
std::vector<std::pair<std::string, double>> builtinPresetValues(int index);

// The five products.
const PresetStore& elementPresetStore();
const PresetStore& emojiPresetStore();
const PresetStore& backgroundPresetStore();
const PresetStore& lettersPresetStore();
const PresetStore& textPresetStore();

// A name as stored: line breaks become blanks, cut to at most 60 bytes
// without splitting a UTF-8 character.
std::string cleanPresetName(const std::string& typed);

// ---- implementation of the template ----
namespace detail {
class PresetLock {
 public:
  explicit PresetLock(const PresetStore& store, std::string* error);
  ~PresetLock();
  bool held() const { return fd_ >= 0; }
  PresetLock(const PresetLock&) = delete;
  PresetLock& operator=(const PresetLock&) = delete;

 private:
  int fd_ = -1;
};
}  // namespace detail

template <class F>
ChangeResult changePresets(const PresetStore& store, F&& change, std::string* error) {
  detail::PresetLock lock(store, error);
  if (!lock.held()) return ChangeResult::Failed;
  PresetFileState state;
  PresetSlots slots = readPresets(store, &state);
  if (state == PresetFileState::Unreadable) {
    if (error) *error = "presets.txt exists but cannot be read";
    return ChangeResult::Failed;
  }
  bool go;
  if constexpr (std::is_invocable_v<F, PresetSlots&, PresetFileState>) go = change(slots, state);
  else go = change(slots);
  if (!go) return ChangeResult::Unchanged;
  return writePresets(store, slots, error) ? ChangeResult::Written : ChangeResult::Failed;
}

}  // namespace house
