// The scene file's text edited in place: the value spans of the JSON reader
// say where the piece's "x" and "y" lie, and only those bytes are replaced.
#include "scene/write_back.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/files.h"
#include "scene/fields.h"
#include "scene/json.h"
#include "scene/scene.h"

namespace deduv {

namespace detail {

ReplaceFault replaceFile(const std::string& path, const std::string& text) {
  // Only a regular file is replaced: renaming over a symbolic link would cut
  // the link and leave the file it names as it was.
  struct stat old;
  const bool hadFile = ::lstat(path.c_str(), &old) == 0;
  if (hadFile && !S_ISREG(old.st_mode)) return ReplaceFault::refused;
  if (!hadFile && errno != ENOENT) return ReplaceFault::refused;

  // A unique temporary per write: two writers of one scene never share (and
  // so never remove) each other's file; the last rename wins whole.
  platform::WriteFault fault = platform::WriteFault::none;
  if (platform::writeFileAtomically(path, text, nullptr, true, &fault)) return ReplaceFault::none;
  switch (fault) {
    case platform::WriteFault::create: return ReplaceFault::cantOpen;
    case platform::WriteFault::write: return ReplaceFault::shortWrite;
    case platform::WriteFault::rename:
    case platform::WriteFault::none: break;
  }
  return ReplaceFault::cantReplace;
}

}  // namespace detail

bool replaceFileText(const std::string& path, const std::string& text) {
  return detail::replaceFile(path, text) == detail::ReplaceFault::none;
}

namespace {

struct Edit {
  uint64_t start = 0;
  uint64_t length = 0;
  std::string text;
};

bool fail(std::string* error, const std::string& text) {
  if (error) *error = text;
  return false;
}

}  // namespace

bool writePiecePosition(const std::string& scenePath, int pieceIndex, double x, double y, std::string* error) {
  std::string text;
  if (!readFileText(scenePath, text)) return fail(error, "can't read " + scenePath);

  JsonReader reader(text);
  JsonValue root;
  reader.skipSpace();
  if (!reader.readValue(root, 0) || root.kind != JsonObject) return fail(error, "the file isn't valid JSON");

  const JsonValue* pieces = root.find("pieces");
  if (!pieces || pieces->kind != JsonList || pieceIndex < 0 || size_t(pieceIndex) >= pieces->items.size() ||
      pieces->items[size_t(pieceIndex)].kind != JsonObject)
    return fail(error, "no such piece");
  const JsonValue& piece = pieces->items[size_t(pieceIndex)];
  // "nan" or "inf" would leave a file that no JSON reader takes.
  if (!std::isfinite(x) || !std::isfinite(y)) return fail(error, "the new place isn't a number");

  std::vector<Edit> edits;
  std::string insertion;
  for (const auto& [key, value] : {std::pair<const char*, double>{"x", x}, {"y", y}}) {
    const std::string number = fixed3(value);
    if (const JsonValue* member = piece.find(key)) {
      edits.push_back({member->textBegin, member->textEnd - member->textBegin, number});
    } else {
      insertion += std::string("\"") + key + "\": " + number + ", ";
    }
  }
  if (!insertion.empty()) {
    const uint64_t afterBrace = piece.textBegin + 1;
    if (piece.members.empty()) {
      insertion.resize(insertion.size() - 2);
      insertion += ' ';
    } else if (afterBrace < text.size() && isJsonSpace(static_cast<unsigned char>(text[afterBrace]))) {
      insertion.pop_back();
    }
    edits.push_back({afterBrace, 0, " " + insertion});
  }
  // From the end, so each edit leaves the offsets of those still to come.
  std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.start > b.start; });
  for (const Edit& e : edits) text.replace(size_t(e.start), size_t(e.length), e.text);

  switch (detail::replaceFile(scenePath, text)) {
    case detail::ReplaceFault::none: return true;
    case detail::ReplaceFault::cantOpen: return fail(error, "can't write next to " + scenePath);
    case detail::ReplaceFault::shortWrite: return fail(error, "couldn't write the whole file");
    case detail::ReplaceFault::refused:
    case detail::ReplaceFault::cantReplace: break;
  }
  return fail(error, "couldn't replace " + scenePath);
}

}  // namespace deduv
