// presets.txt: tolerant reading, exact writing, changes under a lock file.
#include "house/preset_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "c_number.h"
#include "house/settings.h"
#include "text_lines.h"
#include "platform/file_read.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace house {

namespace {

// Stores up to ten named slots of parameter values per product as plain text. Reading yields both
// the slots and a state, so that a missing file can be told from one that is damaged or
// unreadable; writing renders all used slots and replaces the file in one step. PresetLock keeps
// two writers from overlapping during a read, change and write. The stores at the end give each
// product its folder name and the table that ties keys in the file to parameters of the effect.
constexpr std::size_t kMaxPresetFile = 4u << 20;

// Seventeen significant digits are enough for any finite double to read back as exactly the same
// value; 0.1 is written as 0.10000000000000001.
std::string formatDouble(double v) {
  // Made once and kept for the life of the process. If it cannot be made, the number is printed in
  // the thread's current locale.
  static locale_t c = newlocale(LC_NUMERIC_MASK, "C", nullptr);
  char buf[64];
  // uselocale affects only the calling thread. Without the switch, a host running with a decimal
  // comma would write 0,5; the old locale is put back right after printing.
  locale_t old = c ? uselocale(c) : nullptr;
  std::snprintf(buf, sizeof buf, "%.17g", v);
  if (old) uselocale(old);
  return buf;
}

// Reads the whole file when it is a readable regular file of bounded size
// (no more than its size when opened, never waiting on a FIFO in its place);
// otherwise reason says why.
PresetFileState readBounded(const std::string& path, std::string& out, std::string& reason) {
  const platform::FileRead read = platform::readRegularFile(path, kMaxPresetFile, out);
  // Only a missing file becomes Absent. Every other fault ends as Unreadable with a reason,
  // because migrateOldSlots takes Absent as leave to create a new file.
  switch (read.fault) {
    case platform::ReadFault::none: return PresetFileState::Read;
    case platform::ReadFault::missing: return PresetFileState::Absent;
    case platform::ReadFault::notRegular: reason = "not a regular file"; break;
    case platform::ReadFault::tooLarge: reason = "larger than 4 MiB"; break;
    case platform::ReadFault::unreadable: reason = std::strerror(read.error); break;
  }
  return PresetFileState::Unreadable;
}

bool blank(char c) { return c == ' ' || c == '\t'; }

// "[slot" then optional blanks and a decimal number. People and editors add
// blanks before the line and inside the bracket, and capitals to "slot".
bool sectionNumber(const std::string& line, long& n) {
  std::size_t i = 0;
  while (i < line.size() && blank(line[i])) ++i;
  if (i >= line.size() || line[i] != '[') return false;
  ++i;
  while (i < line.size() && blank(line[i])) ++i;
  static const char word[] = "slot";
  // Setting bit 0x20 turns an ASCII capital into its small letter, so "[ SLOT 3]" matches and
  // gives 3.
  for (const char* w = word; *w; ++w, ++i)
    if (i >= line.size() || (line[i] | 0x20) != *w) return false;
  while (i < line.size() && blank(line[i])) ++i;
  // At least one digit is required, so "[slot]" and "[slots 2]" are not section lines.
  if (i >= line.size() || line[i] < '0' || line[i] > '9') return false;
  n = 0;
  while (i < line.size() && line[i] >= '0' && line[i] <= '9') {
    // Stops growing once n reaches a million, so a long run of digits cannot overflow; the rest
    // are still stepped over. The result stays far outside 1 to 10 and the caller ignores that
    // section.
    if (n < 1000000) n = n * 10 + (line[i] - '0');
    ++i;
  }
  // Whatever follows the number is not looked at, so a line without its closing bracket still
  // opens a section.
  return true;
}

// A line that says something: not only blanks and not a "#" comment.
bool meaningful(const std::string& line) {
  // Only a "#" in the very first column makes a comment; readPresetText skips lines by the same
  // test.
  if (!line.empty() && line[0] == '#') return false;
  for (char c : line)
    if (!blank(c) && c != '\r') return true;
  return false;
}

}  // namespace

std::string PresetStore::folder() const {
  // An empty value counts as unset. The product name is appended to the override as well, so
  // products sharing one override folder keep separate files.
  const std::optional<std::string> dir = platform::getEnv("VELLORA_MYPRESET_DIR");
  if (dir && !dir->empty()) return platform::joinPath(*dir, productName);
  return platform::joinPath(platform::joinPath(dataFolder(), "Presets"), productName);
}

std::string PresetStore::filePath() const { return platform::joinPath(folder(), "presets.txt"); }

// The result points into keys, so it is good only while the store exists and its keys are
// unchanged. An unknown key gives nullptr.
const PresetKey* PresetStore::lookup(const std::string& presetKey) const {
  for (const PresetKey& k : keys)
    if (presetKey == k.presetKey) return &k;
  return nullptr;
}

PresetSlots readPresetText(const std::string& text, PresetFileState* state) {
  PresetSlots slots;
  // The slot that the following lines belong to; while it is null, they are dropped.
  PresetSlot* current = nullptr;
  bool anyLine = false;
  bool anySlot = false;
  // Some editors put a UTF-8 byte order mark at the start. Left in place it would hide the "[" or
  // "#" of the first line.
  const bool mark = text.compare(0, 3, "\xEF\xBB\xBF") == 0;
  forEachLine(mark ? text.substr(3) : text, [&](const std::string& line) {
    anyLine = anyLine || meaningful(line);
    if (line.empty() || line[0] == '#') return;
    long n = 0;
    if (sectionNumber(line, n)) {
      // Cleared before the range check, so that lines under "[slot 11]" are dropped instead of
      // landing in the slot above it.
      current = nullptr;
      if (n >= 1 && n <= 10) {
        // A section that appears twice starts again from empty, so the last one wins whole and the
        // two are not merged.
        current = &slots[static_cast<std::size_t>(n - 1)];
        *current = PresetSlot{};
        current->used = true;
        anySlot = true;
      }
      return;
    }
    if (!current) return;
    // Splits at the first "=", so a value may contain more of them: "name=a=b" gives the name
    // "a=b".
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) return;
    const std::string key = line.substr(0, eq);
    const std::string value = line.substr(eq + 1);
    if (key == "name") {
      current->name = value;
    } else if (!key.empty() && key[0] == '$') {
      // The "$" marks a text value. It is removed here and put back by presetFileText, so keys in
      // memory never carry the one it added.
      current->texts.emplace_back(key.substr(1), value);
    } else {
      char* stop = nullptr;
      const double v = cStrtod(value.c_str(), &stop);
      // A value that does not start with a number is dropped without failing the file. A repeated
      // key is appended again, not replaced.
      if (stop != value.c_str()) current->numbers.emplace_back(key, v);
    }
  });
  // An empty file, or one with only comments, is a good file with no slots. One that has content
  // but no slot from 1 to 10 is Unrecognised, even if it holds a "[slot 11]".
  if (state) *state = anyLine && !anySlot ? PresetFileState::Unrecognised : PresetFileState::Read;
  return slots;
}

PresetSlots readPresets(const PresetStore& store, PresetFileState* state, std::string* reason) {
  std::string text;
  std::string why;
  PresetFileState s = readBounded(store.filePath(), text, why);
  PresetSlots slots;
  if (s == PresetFileState::Read) {
    // The text can still downgrade the state here, from Read to Unrecognised.
    slots = readPresetText(text, &s);
    if (s == PresetFileState::Unrecognised) why = "no slot can be read from it";
  }
  if (state) *state = s;
  if (reason) *reason = why;
  // When the state says the file is to be kept, the caller gets ten empty slots and has to look at
  // the state to know why.
  return presetFileIsKept(s) ? PresetSlots{} : slots;
}

std::string presetFileText(const PresetStore& store, const PresetSlots& slots) {
  std::string out = std::string("# ") + store.productName +
                    " presets (Tolvane). Saved from the plugin's Presets section.\n";
  for (std::size_t i = 0; i < slots.size(); ++i) {
    const PresetSlot& s = slots[i];
    // Unused slots leave no section, but the others keep their numbers: with slots 1 and 3 in use,
    // the file holds "[slot 1]" and "[slot 3]".
    if (!s.used) continue;
    out += "[slot " + std::to_string(i + 1) + "]\n";
    // The name is written as it stands, so it must already be a single line, as cleanPresetName
    // makes it.
    out += "name=" + s.name + "\n";
    for (const auto& [key, value] : s.numbers) out += key + "=" + formatDouble(value) + "\n";
    for (const auto& [key, value] : s.texts) {
      // A line break inside a value would make its tail read back as another key or section, so
      // each one becomes a space.
      std::string t = value;
      for (char& c : t)
        if (c == '\r' || c == '\n') c = ' ';
      out += "$" + key + "=" + t + "\n";
    }
  }
  return out;
}

bool writePresets(const PresetStore& store, const PresetSlots& slots, std::string* error) {
  try {
    std::error_code ec;
    // The folder has to exist before the file can be written into it; on a first save it may not.
    std::filesystem::create_directories(store.folder(), ec);
    if (ec) {
      if (error) *error = "cannot create " + store.folder() + ": " + ec.message();
      return false;
    }
    // The replacement is atomic, so a reader finds either the old text or the new one and never
    // half a file.
    return platform::writeFileAtomically(store.filePath(), presetFileText(store, slots), error, true, nullptr,
                                         platform::WriteName::own);
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    return false;
  }
}

namespace detail {

// An exclusive lock on presets.txt.lock beside the file, kept for one
// read-change-write; waits up to 10 s for another writer to finish.
PresetLock::PresetLock(const PresetStore& store, std::string* error) {
  // The result is not checked here: if the folder could not be made, the open below fails and
  // reports it.
  std::error_code ec;
  std::filesystem::create_directories(store.folder(), ec);
  const std::string path = platform::joinPath(store.folder(), "presets.txt.lock");
  // The lock sits on a file of its own because presets.txt is replaced on each write, and a lock
  // on it would stay with the old file. O_CLOEXEC keeps a program started by the host from
  // inheriting the descriptor and, with it, the lock.
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd_ < 0) {
    if (error) *error = "cannot open " + path + ": " + std::strerror(errno);
    return;
  }
  for (int i = 0; i < 1000; ++i) {
    // Non-blocking tries with a pause between them bound the wait: 1000 tries of 10 ms make about
    // 10 s. A lock held elsewhere or an interrupted call is tried again; any other error ends the
    // loop at once.
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return;
    if (errno != EWOULDBLOCK && errno != EINTR) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (error) *error = "another writer holds " + path;
  ::close(fd_);
  // A value of -1 means that no lock is held, and it keeps the destructor from closing the
  // descriptor a second time.
  fd_ = -1;
}

// The lock file stays on disk. Deleting it could let one writer lock a new file while another
// still holds the old one.
PresetLock::~PresetLock() {
  if (fd_ >= 0) {
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
  }
}

}  // namespace detail

// The limit is 60 bytes, not characters, so names in non-Latin scripts hold fewer letters. Line
// breaks become spaces because the file keeps a name on one line.
std::string cleanPresetName(const std::string& typed) {
  std::string s = typed;
  for (char& c : s)
    if (c == '\r' || c == '\n') c = ' ';
  if (s.size() <= 60) return s;
  // If a two-byte character fills bytes 59 and 60, s[60] is a continuation byte, so the cut moves
  // back to 59 and the whole character is left out.
  std::size_t cut = 60;
  // Step back over continuation bytes so a character is never split.
  while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;
  return s.substr(0, cut);
}

// ---- the five products ----

namespace {

// Each entry gives the key in the file, the effect's parameter and a kind letter. The two names
// can differ, as with Seed and variation, and changing a key would orphan values already saved
// under it. Three keys may share one colour parameter, one for each channel.
std::vector<PresetKey> elementKeys() {
  return {
      {"DeduvColor", "deduvColorChoice", 'c'}, {"CustomDeduvRed", "customDeduvColor", 'R'},
      {"CustomDeduvGreen", "customDeduvColor", 'G'}, {"CustomDeduvBlue", "customDeduvColor", 'B'},
      {"Crinkle", "deduvTexture", 'c'},        {"TextureAmount", "textureAmount", 'n'},
      {"Grain", "grain", 'n'},                 {"TextureSize", "textureSize", 'n'},
      {"TextureFlicker", "textureFlicker", 'n'}, {"EdgeThickness", "edgeThickness", 'n'},
      {"EdgeRoughness", "edgeRoughness", 'n'}, {"EdgeWaviness", "edgeWaviness", 'n'},
      {"EdgeRandomize", "edgeRandomize", 'n'}, {"ShadowStrength", "shadowStrength", 'n'},
      {"ShadowAngle", "shadowAngle", 'n'},     {"ShadowDistance", "shadowDistance", 'n'},
      {"ShadowBlur", "shadowBlur", 'n'},       {"Keyer", "keyer", 'c'},
      {"KeyColorRed", "keyColor", 'R'},        {"KeyColorGreen", "keyColor", 'G'},
      {"KeyColorBlue", "keyColor", 'B'},       {"ScreenGain", "screenGain", 'n'},
      {"ScreenBalance", "screenBalance", 'n'}, {"ScreenErode", "screenErode", 'n'},
      {"WiggleAmt", "wiggle", 'n'},            {"Wander", "wander", 'n'},
      {"Seed", "variation", 'i'},              {"DeduvFrameRepeat", "deduvStopMotion", 'n'},
      {"MasterFrameRepeat", "clipStopMotion", 'n'},
  };
}

}  // namespace

// Built on the first call and kept until the program ends, so callers may hold on to the
// reference. The other stores work the same way.
const PresetStore& elementPresetStore() {
  static const PresetStore s{"Vellora", "Vellora", elementKeys(), false};
  return s;
}

// Uses the same keys as the element store, but its own product name gives it a separate folder and
// file.
const PresetStore& emojiPresetStore() {
  static const PresetStore s{"Vellora Emojis", "Vellora Emojis", elementKeys(), false};
  return s;
}

// The closing true makes migrateOldSlots add 1 to DeduvTexture when an old file does not begin
// with "VELPRESET 2": a stored 3 becomes 4.
const PresetStore& backgroundPresetStore() {
  static const PresetStore s{"Vellora Backgrounds",
                             "Vellora Backgrounds",
                             {
                                 {"DeduvType", "deduvType", 'c'},
                                 {"DeduvColorR", "deduvColor", 'R'},
                                 {"DeduvColorG", "deduvColor", 'G'},
                                 {"DeduvColorB", "deduvColor", 'B'},
                                 {"Lines", "lineKind", 'c'},
                                 {"LineSpacing", "lineSpacing", 'n'},
                                 {"LineColorR", "lineColor", 'R'},
                                 {"LineColorG", "lineColor", 'G'},
                                 {"LineColorB", "lineColor", 'B'},
                                 {"LineOpacity", "lineOpacity", 'n'},
                                 {"MarginColorR", "marginColor", 'R'},
                                 {"MarginColorG", "marginColor", 'G'},
                                 {"MarginColorB", "marginColor", 'B'},
                                 {"DeduvTexture", "deduvTexture", 'c'},
                                 {"TextureAmount", "textureAmount", 'n'},
                                 {"Vignette", "vignette", 'n'},
                                 {"VignetteSoftness", "vignetteSoftness", 'n'},
                                 {"Dust", "dust", 'n'},
                                 {"Scratches", "scratches", 'n'},
                                 {"Stains", "stains", 'n'},
                                 {"Mottle", "mottle", 'n'},
                             },
                             true};
  return s;
}

// The null old product name makes migrateOldSlots return 0 at once, so no old slot files are
// looked for. Apart from the Tint channels, keys and parameters have the same names.
const PresetStore& lettersPresetStore() {
  static const PresetStore s{"Vellora Letters",
                             nullptr,
                             {
                                 {"BW", "BW", 'b'},
                                 {"TintAmount", "TintAmount", 'n'},
                                 {"TintR", "Tint", 'R'},
                                 {"TintG", "Tint", 'G'},
                                 {"TintB", "Tint", 'B'},
                                 {"DeduvTexture", "DeduvTexture", 'c'},
                                 {"TextureAmount", "TextureAmount", 'n'},
                                 {"Grain", "Grain", 'n'},
                                 {"TextureSize", "TextureSize", 'n'},
                                 {"TextureFlicker", "TextureFlicker", 'i'},
                                 {"ShadowOn", "ShadowOn", 'b'},
                                 {"ShadowStrength", "ShadowStrength", 'n'},
                                 {"ShadowAngle", "ShadowAngle", 'n'},
                                 {"ShadowDistance", "ShadowDistance", 'n'},
                                 {"ShadowSoftness", "ShadowSoftness", 'n'},
                                 {"Wiggle", "Wiggle", 'n'},
                                 {"Wander", "Wander", 'n'},
                                 {"FrameRepeat", "FrameRepeat", 'i'},
                                 {"Jitter", "Jitter", 'n'},
                             },
                             false};
  return s;
}

// Also has no old product name, so nothing is migrated. Only the three CustomDeduvColor channel
// keys differ from their parameter's name.
const PresetStore& textPresetStore() {
  static const PresetStore s{"Vellora Text",
                             nullptr,
                             {
                                 {"DeduvType", "DeduvType", 'c'},
                                 {"DeduvColor", "DeduvColor", 'c'},
                                 {"CustomDeduvColorR", "CustomDeduvColor", 'R'},
                                 {"CustomDeduvColorG", "CustomDeduvColor", 'G'},
                                 {"CustomDeduvColorB", "CustomDeduvColor", 'B'},
                                 {"Tape", "Tape", 'c'},
                                 {"TapeStyle", "TapeStyle", 'c'},
                                 {"TailSide", "TailSide", 'c'},
                                 {"TailPosition", "TailPosition", 'n'},
                                 {"DeduvTexture", "DeduvTexture", 'c'},
                                 {"TextureAmount", "TextureAmount", 'n'},
                                 {"Grain", "Grain", 'n'},
                                 {"TextureSize", "TextureSize", 'n'},
                                 {"TextureFlicker", "TextureFlicker", 'i'},
                                 {"OwnEdge", "OwnEdge", 'b'},
                                 {"Edge", "Edge", 'n'},
                                 {"EdgeColor", "EdgeColor", 'c'},
                                 {"DropShadow", "DropShadow", 'b'},
                                 {"ShadowStrength", "ShadowStrength", 'n'},
                                 {"ShadowAngle", "ShadowAngle", 'n'},
                                 {"ShadowDistance", "ShadowDistance", 'n'},
                                 {"ShadowBlur", "ShadowBlur", 'n'},
                                 {"Wiggle", "Wiggle", 'n'},
                                 {"Wander", "Wander", 'n'},
                                 {"Variation", "Variation", 'i'},
                                 {"DeduvStopMotion", "DeduvStopMotion", 'i'},
                                 {"StopMotion", "StopMotion", 'i'},
                                 {"TextStyle", "TextStyle", 'c'},
                                 {"HandJitter", "HandJitter", 'n'},
                                 {"Font", "Font", 'c'},
                                 {"FontName", "FontName", 's'},
                                 {"FontStyle", "FontStyle", 's'},
                             },
                             false};
  return s;
}

}  // namespace house
