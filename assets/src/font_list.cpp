// The font list and lookups. The system's fonts come from fontconfig, which
// knows every configured folder and their subfolders.
#include "assets/font_list.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <set>

#include "deduv/asset_root.h"

namespace assets {

namespace {

// Filled once under the mutex; after built is set the list and the paths no longer change.
struct FontListState {
  std::mutex mutex;
  bool built = false;
  std::string suiteFolder;
  std::vector<FontEntry> list;
  std::set<std::string> listedPaths;
};
FontListState& state() {
  static FontListState s;
  return s;
}

// The caller must hold s.mutex. The functions called here don't take it again, which would
// deadlock.
void buildLocked(FontListState& s) {
  if (s.built) return;
  s.built = true;
  if (s.suiteFolder.empty()) s.suiteFolder = defaultSuiteFontFolder();
  s.list = buildFontListFrom(s.suiteFolder, systemFontFiles());
  // Faces of one collection file share a path, which the set holds once. readListedFontBytes
  // checks against this set.
  for (const FontEntry& e : s.list) s.listedPaths.insert(e.path);
}

}  // namespace

// The order here is also the order in which buildFontListFrom lists the suite's fonts.
const std::array<const char*, 14>& suiteFontFamilies() {
  static const std::array<const char*, 14> names = {
      "Vellora Neat",        "Vellora Cursive",       "Vellora Architect",    "Vellora Doodle",
      "Vellora Rushed",      "Vellora Scribble",      "Vellora Sloppy",       "Vellora Marker Neat",
      "Vellora Marker Quick", "Vellora Marker Sloppy", "Vellora Pencil",       "Vellora Dry Erase",
      "Vellora Smiley",      "Vellora Highlighter"};
  return names;
}

// Changes ASCII letters only. Bytes of multi-byte UTF-8 characters lie outside that range and pass
// through, so accented capitals keep their case.
std::string lowerCase(const std::string& text) {
  std::string out = text;
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return out;
}

// Has an effect only before the first lookup builds the list. An empty folder means that the
// default is used.
void setSuiteFontFolder(const std::string& folder) {
  FontListState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (!s.built) s.suiteFolder = folder;
}

// The font folder sits beside the asset root: "/opt/app/assets" gives
// "/opt/app/vellora-text-fonts". An empty root gives an empty string, which buildFontListFrom
// takes as having no suite folder.
std::string defaultSuiteFontFolder() {
  const std::string& root = deduv::assetRoot();
  if (root.empty()) return std::string();
  const size_t cut = root.find_last_of("/\\");
  return (cut == std::string::npos ? std::string(".") : root.substr(0, cut)) + "/vellora-text-fonts";
}

// Appends to entries, a folder's own files before those of its subfolders. depth is the number of
// subfolder levels still to enter, and it also ends the walk when a linked folder leads back to
// itself.
void scanFontFolder(const std::string& folder, bool suiteFont, std::vector<FontEntry>& entries, int depth) {
  namespace fs = std::filesystem;
  std::error_code ec;
  std::vector<fs::path> files, folders;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code kind;
    if (it->is_directory(kind))
      folders.push_back(it->path());
    else
      files.push_back(it->path());
  }
  // The directory iterator gives no fixed order. Sorting makes the result repeatable, which
  // matters where the first match wins.
  std::sort(files.begin(), files.end());
  std::sort(folders.begin(), folders.end());
  for (const fs::path& f : files) probeFontFile(f.string(), suiteFont, entries);
  if (depth > 0)
    for (const fs::path& f : folders) scanFontFolder(f.string(), suiteFont, entries, depth - 1);
}

std::vector<std::string> systemFontFiles() {
  std::vector<std::string> files;
  FcPattern* pattern = FcPatternCreate();
  FcObjectSet* objects = FcObjectSetBuild(FC_FILE, nullptr);
  if (FcFontSet* set = FcFontList(nullptr, pattern, objects)) {
    for (int i = 0; i < set->nfont; ++i) {
      FcChar8* file = nullptr;
      // The string belongs to the pattern, so it is copied into files before the font set is
      // destroyed.
      if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) == FcResultMatch && file)
        files.emplace_back(reinterpret_cast<const char*>(file));
    }
    FcFontSetDestroy(set);
  }
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  std::sort(files.begin(), files.end());
  // A collection appears once for each face, so its path repeats. unique only removes neighbours
  // and needs the sort above.
  files.erase(std::unique(files.begin(), files.end()), files.end());
  return files;
}

std::vector<FontEntry> buildFontListFrom(const std::string& suiteFolder, const std::vector<std::string>& systemFiles) {
  std::vector<FontEntry> list;
  if (!suiteFolder.empty()) {
    std::vector<FontEntry> scanned;
    scanFontFolder(suiteFolder, true, scanned, 0);
    // Takes at most one face for each suite family, the first in scan order, and skips families
    // without a file.
    for (const char* family : suiteFontFamilies()) {
      const std::string want = lowerCase(family);
      for (const FontEntry& e : scanned)
        if (lowerCase(e.family) == want) {
          list.push_back(e);
          break;
        }
    }
  }
  // A suite file that fontconfig also knows (the folder may be configured) is listed once.
  std::set<std::string> seen;
  for (const FontEntry& e : list) seen.insert(e.path);
  // insert reports true only for a path not seen before, so each file is probed once.
  for (const std::string& file : systemFiles)
    if (seen.insert(file).second) probeFontFile(file, false, list);
  return list;
}

// An empty style looks for "regular" and falls back to the family's first face. A named style has
// to match: with only Bold and Italic listed, in that order, an empty style gives Bold and "Light"
// gives nothing.
std::optional<FontEntry> findFontIn(const std::vector<FontEntry>& list, const std::string& family,
                                    const std::string& style) {
  const std::string f = lowerCase(family), s = style.empty() ? "regular" : lowerCase(style);
  const FontEntry* first = nullptr;
  for (const FontEntry& e : list) {
    if (lowerCase(e.family) != f) continue;
    if (lowerCase(e.style) == s) return e;
    if (!first) first = &e;
  }
  if (style.empty() && first) return *first;
  return std::nullopt;
}

// The reference is used after the lock is gone, which works because the list doesn't change once
// built.
const std::vector<FontEntry>& fontList() {
  FontListState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  buildLocked(s);
  return s.list;
}

std::optional<FontEntry> findFont(const std::string& family, const std::string& style) {
  return findFontIn(fontList(), family, style);
}

// Reads a file only if its exact path is in the built list. The lock is released before the disk
// read, so a large font doesn't hold up other lookups.
bool readListedFontBytes(const std::string& path, std::vector<uint8_t>& bytes) {
  FontListState& s = state();
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    buildLocked(s);
    if (!s.listedPaths.count(path)) return false;
  }
  return readFileBytes(path, bytes);
}

}  // namespace assets
