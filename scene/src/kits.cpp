/*
 * Loads two asset lists, the shapes kit from JSON and the emoji catalog from tab-separated text,
 * and looks entries up by loosely written names. Each list has a pure text parser and a file
 * reader around it; a cached accessor runs that reader on first use. Lookups bring the caller's
 * text to a slug or a code-point key, then scan the list in order, so the first match wins. A file
 * that can't be read gives an empty list, not an error.
 */
#include "scene/kits.h"

#include <cstdio>
#include <mutex>

#include "deduv/asset_root.h"
#include "scene/fields.h"
#include "scene/scene.h"

namespace deduv {

namespace {

char separatorOf(const std::string& path) { return path.find('\\') != std::string::npos ? '\\' : '/'; }

// The shapes folder sits beside the emoji folder: "a/emoji/" loses its last character, is cut
// after the slash before "emoji", and becomes "a/shapes/shapes.json". This relies on emojiFolder()
// ending in a separator.
std::string shapesKitPath() {
  const std::string folder = emojiFolder();
  if (folder.empty()) return {};
  const std::string parent = folder.substr(0, folder.size() - 1);
  const std::size_t cut = parent.find_last_of("/\\");
  const char sep = separatorOf(assetRoot());
  return (cut == std::string::npos ? std::string() : parent.substr(0, cut + 1)) + "shapes" + sep + "shapes.json";
}

// The first member of this name, when it is text.
const std::string* textMember(const JsonValue& object, const char* key) {
  // A member of another kind counts as missing, so callers need only a null check.
  const JsonValue* v = object.find(key);
  return v && v->kind == JsonText ? &v->text : nullptr;
}

}  // namespace

std::vector<KitShape> readShapesKitText(const std::string& text) {
  std::vector<KitShape> kit;
  JsonValue root;
  if (!readKitFile(text, root, nullptr)) return kit;
  const JsonValue* shapes = root.find("shapes");
  if (!shapes || shapes->kind != JsonList) return kit;
  for (const JsonValue& item : shapes->items) {
    if (item.kind != JsonObject) continue;
    KitShape s;
    if (const auto* v = textMember(item, "name")) s.name = *v;
    if (const auto* v = textMember(item, "outline")) s.outline = *v;
    if (const auto* v = textMember(item, "words")) s.words = *v;
    if (const auto* v = textMember(item, "sits")) s.sits = *v;
    if (const auto* v = textMember(item, "color")) {
      std::array<double, 3> c;
      // Parsed into a temporary so that a malformed colour leaves the shape's default and the
      // shape is still kept.
      if (parseHexColour(*v, c)) s.colour = c;
    }
    // Name and outline are required; an item without either is dropped and the rest of the kit
    // still loads.
    if (!s.name.empty() && !s.outline.empty()) kit.push_back(std::move(s));
  }
  return kit;
}

std::vector<SceneEmoji> readEmojiCatalogText(const std::string& text) {
  std::vector<SceneEmoji> list;
  // Lines as a 2048-byte line buffer reads them: a longer line comes in pieces.
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t nl = text.find('\n', pos);
    std::size_t end = nl == std::string::npos ? text.size() : nl + 1;
    // A 3000-byte line gives pieces of 2047 and 953 bytes, and the second is parsed as a row of
    // its own.
    if (end - pos > 2047) end = pos + 2047;
    std::string line = text.substr(pos, end - pos);
    pos = end;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    std::string columns[4];
    std::size_t start = 0;
    // A short row leaves its remaining columns empty; text past a fourth tab is ignored.
    for (int k = 0; k < 4; ++k) {
      const std::size_t tab = line.find('\t', start);
      columns[k] = line.substr(start, tab == std::string::npos ? std::string::npos : tab - start);
      if (tab == std::string::npos) break;
      start = tab + 1;
    }
    if (columns[0].empty()) continue;
    list.push_back({std::move(columns[0]), std::move(columns[1]), std::move(columns[2]), std::move(columns[3])});
  }
  return list;
}

namespace {

std::vector<KitShape> readShapesKit() {
  const std::string path = shapesKitPath();
  std::string text;
  if (path.empty() || !readFileText(path, text)) return {};
  return readShapesKitText(text);
}

std::vector<SceneEmoji> readEmojiCatalog() {
  const std::string folder = emojiFolder();
  std::string text;
  if (folder.empty() || !readFileText(folder + "catalog.txt", text)) return {};
  return readEmojiCatalogText(text);
}

// The code form of a text: its code points in lower-case hex joined by "_"
// for an emoji character, else the text lower-cased with "-" and blanks as "_".
std::string emojiKey(const std::string& text) {
  // The first byte alone picks the form: "Red Heart" becomes "red_heart".
  if (text.empty() || static_cast<unsigned char>(text[0]) < 0x80) {
    std::string key = lowerCase(text);
    for (char& c : key)
      if (c == '-' || c == ' ') c = '_';
    return key;
  }
  std::string key;
  std::size_t i = 0;
  while (i < text.size()) {
    const unsigned char lead = static_cast<unsigned char>(text[i++]);
    uint32_t cp;
    int more;
    // The lead byte gives the top bits and the count of bytes to follow: F0 9F 98 80 yields 1f600.
    if (lead < 0x80) cp = lead, more = 0;
    else if (lead >= 0xF0) cp = lead & 0x07, more = 3;
    else if (lead >= 0xE0) cp = lead & 0x0F, more = 2;
    else cp = lead & 0x1F, more = 1;
    // The size check ends a sequence cut short by the end of the text.
    for (; more > 0 && i < text.size(); --more) cp = (cp << 6) | (static_cast<unsigned char>(text[i++]) & 0x3F);
    char hex[16];
    std::snprintf(hex, sizeof hex, "%x", unsigned(cp));
    if (!key.empty()) key += '_';
    key += hex;
  }
  return key;
}

}  // namespace

bool readKitFile(const std::string& text, JsonValue& out, std::string* error) {
  JsonReader reader(text);
  reader.skipSpace();
  const uint64_t begin = reader.pos;
  const bool ok = reader.parseValue(out, 0);
  // The span excludes leading blanks and is set on failure too, where its end is where reading
  // stopped.
  out.textBegin = begin;
  out.textEnd = reader.pos;
  if (!ok) {
    if (error) *error = reader.error();
    return false;
  }
  if (out.kind != JsonObject) {
    if (error) *error = "the file isn't one { ... } object";
    return false;
  }
  return true;
}

std::string emojiFolder() {
  const std::string& root = assetRoot();
  if (root.empty()) return {};
  return assetPathIn(root, "emoji");
}

// Read once per process, so later changes to the file aren't seen; the list is never altered
// afterwards, which keeps pointers from findKitShape valid.
const std::vector<KitShape>& shapesKit() {
  static std::once_flag once;
  static std::vector<KitShape> kit;
  std::call_once(once, [] { kit = readShapesKit(); });
  return kit;
}

const KitShape* findKitShape(const std::string& name) {
  // Only the request is slugged, so kit names must already be stored in that form.
  const std::string key = emojiSlug(name);
  for (const KitShape& s : shapesKit())
    if (s.name == key) return &s;
  return nullptr;
}

const std::vector<SceneEmoji>& sceneEmojiCatalog() {
  static std::once_flag once;
  static std::vector<SceneEmoji> list;
  std::call_once(once, [] { list = readEmojiCatalog(); });
  return list;
}

std::string emojiSlug(const std::string& text) {
  std::string slug = lowerCase(text);
  for (char& c : slug)
    if (c == ' ' || c == '_') c = '-';
  return slug;
}

std::string emojiPicturePath(const SceneEmoji& entry) { return emojiFolder() + entry.stem + ".png"; }

const SceneEmoji* findSceneEmoji(const std::string& text) { return findSceneEmojiIn(sceneEmojiCatalog(), text); }

// The result points into the catalog passed in, which must outlive it.
const SceneEmoji* findSceneEmojiIn(const std::vector<SceneEmoji>& catalog, const std::string& text) {
  const std::string nameForm = emojiSlug(text);
  const std::string keyForm = emojiKey(text);
  for (const SceneEmoji& e : catalog)
    if (e.stem == keyForm || emojiSlug(e.name) == nameForm) return &e;
  // Only after no entry matched exactly is the first "_fe0f" dropped from stems: key "2764" then
  // finds stem "2764_fe0f", but an exact "2764" anywhere in the list wins.
  for (const SceneEmoji& e : catalog) {
    std::string stem = e.stem;
    if (stem.size() > 4)
      if (const std::size_t at = stem.find("_fe0f"); at != std::string::npos) stem.erase(at, 5);
    if (stem == keyForm || emojiSlug(e.name) == nameForm) return &e;
  }
  return nullptr;
}

}  // namespace deduv
