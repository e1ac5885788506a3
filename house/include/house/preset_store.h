#pragma once
// The ten My Preset slots of a product, kept in one presets.txt per product.
//
// File: "# <product> presets (Tolvane). ..." then, for each used slot,
// "[slot N]", "name=...", "Key=%.17g" lines and "$Key=text" lines.
// Every reader reads the file afresh; every change is made under the
// product's lock file, on a fresh read, and written through a unique
// temporary name that is renamed over presets.txt. A presets.txt that exists
// but cannot be read, or holds text in which no slot can be read, is never
// written over.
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
  Absent,        // no presets.txt: ten empty slots, safe to create
  Read,          // read (bad lines skipped)
  Unreadable,    // exists but could not be read: never write over it
  Unrecognised,  // has lines, but no slot could be read from them: never write over it
};

// The ten slots of a file's text. A leading byte-order mark is skipped;
// section lines may carry blanks before and inside the bracket and any case
// of "slot". state (when given) becomes Read, or Unrecognised when the text
// has a line other than blanks or a "#" comment yet no slot was read.
PresetSlots readPresetText(const std::string& text, PresetFileState* state = nullptr);
// The ten slots of presets.txt. A file over 4 MiB, or one that is not a
// regular file, counts as unreadable; reason (when given) then says why in
// one line.
PresetSlots readPresets(const PresetStore& store, PresetFileState* state = nullptr, std::string* reason = nullptr);
// Unreadable and Unrecognised: the file is there but must not be replaced.
inline bool presetFileIsKept(PresetFileState s) {
  return s == PresetFileState::Unreadable || s == PresetFileState::Unrecognised;
}
std::string presetFileText(const PresetStore& store, const PresetSlots& slots);
// Creates the folder and replaces presets.txt with exactly these slots.
// Does not look at what is there; callers use changePresets.
bool writePresets(const PresetStore& store, const PresetSlots& slots, std::string* error = nullptr);

enum class ChangeResult { Written, Unchanged, Failed };
// Under the product's lock: reads the file afresh, lets change edit the
// slots (return false to leave the file alone) and writes them back. An
// unreadable file, a lock that cannot be had or a failed write is Failed.
// change takes (PresetSlots&) or (PresetSlots&, PresetFileState found).
// error (when given) says why in one line.
template <class F>
ChangeResult changePresets(const PresetStore& store, F&& change, std::string* error = nullptr);

// Old per-slot files ("Slot 1.txt" .. "Slot 3.txt").
std::map<std::string, double> readPresetFile(const std::string& text);
// VELLORA_PRESET_DIR (with "/" added), else <per-user data folder of the
// platform>/.../Tolvane/Presets/<product>/ (APPDATA first when set).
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
  std::string reason;
  PresetSlots slots = readPresets(store, &state, &reason);
  if (presetFileIsKept(state)) {
    if (error) *error = reason;
    return ChangeResult::Failed;
  }
  bool go;
  if constexpr (std::is_invocable_v<F, PresetSlots&, PresetFileState>) go = change(slots, state);
  else go = change(slots);
  if (!go) return ChangeResult::Unchanged;
  return writePresets(store, slots, error) ? ChangeResult::Written : ChangeResult::Failed;
}

}  // namespace house
