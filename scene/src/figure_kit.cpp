// The figure kit: where it lies, its one read per process, and the check
// that a look a piece names is in it.
#include <mutex>

#include "scene/fields.h"
#include "scene/figures.h"
#include "scene/kits.h"
#include "scene/piece_parts.h"
#include "scene/scene.h"

namespace deduv {

namespace {

// Leaves `kit` empty when there is no path, the file can't be read or the text won't parse. The
// reset after a failed parse keeps a half-filled value from being used.
void readFigureKit(JsonValue& kit) {
  const std::string path = figureKitPath();
  std::string text;
  if (path.empty() || !readFileText(path, text)) return;
  if (!readKitFile(text, kit, nullptr)) kit = JsonValue();
}

}  // namespace

std::string figureKitPath() {
  const std::string folder = emojiFolder();
  if (folder.empty()) return {};
  // The folder is taken to end in its separator, which is reused for the new path: "res/emoji/"
  // gives "res/figures/figures.json", and "emoji/", with no parent, gives "figures/figures.json".
  const char sep = folder.back();
  const std::string parent = folder.substr(0, folder.size() - 1);
  const std::size_t cut = parent.find_last_of("/\\");
  return (cut == std::string::npos ? std::string() : parent.substr(0, cut + 1)) + "figures" + sep + "figures.json";
}

namespace {
// Not owned: whoever sets it keeps the kit alive until it is replaced or set back to null.
thread_local const JsonValue* threadKit = nullptr;
}  // namespace

void useFigureKitOnThisThread(const JsonValue* kit) { threadKit = kit; }

const JsonValue& figureKit() {
  if (threadKit) return *threadKit;
  static std::once_flag once;
  static JsonValue kit;
  // The outcome of this one read is kept, so an unreadable kit stays empty for the rest of the
  // process.
  std::call_once(once, [] { readFigureKit(kit); });
  return kit;
}

bool checkFigureKitEntry(const JsonValue& kit, World& w, const std::string& P, const std::string& section,
                         const std::string& name, const std::string& key) {
  if (name.empty() || name == "none") return true;
  const JsonValue* entries = kit.find(section);
  if (entries && entries->find(name)) return true;
  std::string names;
  if (entries)
    for (const auto& member : entries->members) {
      if (!names.empty()) names += ", ";
      names += member.first;
    }
  addError(w, P + "." + key,
           quoted(name) + " isn't in the figure kit's " + section + " (" + printableText(names) + ")");
  return false;
}

}  // namespace deduv
