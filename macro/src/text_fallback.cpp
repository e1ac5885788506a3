// Fallback faces by character, through fontconfig: in fontconfig's own order
// of preference, the first installed outline face whose character map holds
// the code point.
#include "macro/text_fallback.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <unordered_map>

namespace macro {

namespace {

std::string stringOf(FcPattern* p, const char* object) {
  FcChar8* s = nullptr;
  return FcPatternGetString(p, object, 0, &s) == FcResultMatch && s ? reinterpret_cast<const char*>(s) : "";
}

std::optional<assets::FontEntry> lookUp(uint32_t codePoint) {
  FcCharSet* wanted = FcCharSetCreate();
  FcPattern* pattern = FcPatternCreate();
  std::optional<assets::FontEntry> found;
  if (wanted && pattern && FcCharSetAddChar(wanted, codePoint) && FcPatternAddCharSet(pattern, FC_CHARSET, wanted) &&
      FcPatternAddBool(pattern, FC_OUTLINE, FcTrue) && FcConfigSubstitute(nullptr, pattern, FcMatchPattern)) {
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    // fontconfig's own order of preference; the first face that has the character.
    if (FcFontSet* set = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result)) {
      for (int i = 0; i < set->nfont && !found; ++i) {
        FcPattern* f = set->fonts[i];
        FcCharSet* has = nullptr;
        FcBool outline = FcFalse;
        if (FcPatternGetCharSet(f, FC_CHARSET, 0, &has) != FcResultMatch || !has || !FcCharSetHasChar(has, codePoint))
          continue;
        if (FcPatternGetBool(f, FC_OUTLINE, 0, &outline) == FcResultMatch && !outline) continue;
        assets::FontEntry e;
        e.path = stringOf(f, FC_FILE);
        e.family = stringOf(f, FC_FAMILY);
        e.style = stringOf(f, FC_STYLE);
        int index = 0;
        if (FcPatternGetInteger(f, FC_INDEX, 0, &index) == FcResultMatch) e.faceIndex = index;
        if (e.path.empty()) continue;
        if (e.style.empty()) e.style = "Regular";
        found = e;
      }
      FcFontSetDestroy(set);
    }
  }
  if (pattern) FcPatternDestroy(pattern);
  if (wanted) FcCharSetDestroy(wanted);
  return found;
}

}  // namespace

std::optional<assets::FontEntry> fallbackFaceFor(uint32_t codePoint) {
  static std::mutex mutex;
  static auto* known = new std::unordered_map<uint32_t, std::optional<assets::FontEntry>>;
  std::lock_guard<std::mutex> lock(mutex);  // fontconfig's own calls are not all thread-safe
  const auto it = known->find(codePoint);
  if (it != known->end()) return it->second;
  if (!FcInit()) return std::nullopt;
  std::optional<assets::FontEntry> found = lookUp(codePoint);
  if (known->size() < 65536) known->emplace(codePoint, found);
  return found;
}

std::string codePointNames(const std::vector<uint32_t>& codePoints) {
  std::vector<uint32_t> seen;
  std::string out;
  for (uint32_t c : codePoints) {
    if (std::find(seen.begin(), seen.end(), c) != seen.end()) continue;
    if (seen.size() == 12) return out + ", \xe2\x80\xa6";
    seen.push_back(c);
    char buf[16];
    std::snprintf(buf, sizeof buf, "U+%04X", unsigned(c));
    out += (out.empty() ? "" : ", ") + std::string(buf);
  }
  return out;
}

}  // namespace macro
