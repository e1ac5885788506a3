#include "assets/emoji_catalog.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>

#include "assets/emoji_library.h"
#include "deduv/asset_root.h"
#include "platform/file_read.h"

namespace deduv::emojis {

namespace {

// The bundle's catalogue is about 100 KB; a file past this is no catalogue.
constexpr std::uint64_t kMaxCatalogBytes = std::uint64_t(16) << 20;

std::vector<std::string> splitTabs(const std::string& line) {
  std::vector<std::string> cells;
  size_t start = 0;
  for (;;) {
    const size_t tab = line.find('\t', start);
    if (tab == std::string::npos) {
      cells.push_back(line.substr(start));
      return cells;
    }
    cells.push_back(line.substr(start, tab - start));
    start = tab + 1;
  }
}

// As strtol reads it: leading blanks, a sign, digits; anything else is 0.
// Values past the 32-bit range are saturated.
int64_t readLong(const std::string& cell) {
  const char* s = cell.c_str();
  char* end = nullptr;
  const long long v = std::strtoll(s, &end, 10);
  if (end == s) return 0;
  return v;
}

int32_t clamp32(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

bool startsWith(const std::string& s, const std::string& p) { return s.compare(0, p.size(), p) == 0; }

}  // namespace

int32_t EmojiEntry::frameAt(int32_t play, double frameTime, double frameRate) const {
  const double rate = frameRate > 0 ? frameRate : 24.0;
  double dd = std::floor(frameTime * 12.0 / rate);
  if (!(dd > 0)) dd = 0;  // also NaN
  const int64_t d = dd > 1e9 ? int64_t(1e9) : int64_t(dd);
  const int32_t mode = play == 0 ? A : play;
  if (mode == 2) return int32_t(std::min<int64_t>(H, d));
  const int64_t count = n < 2 ? 1 : n;
  if (mode == 3) return d >= count ? -1 : int32_t(d);
  return int32_t(d % count);
}

EmojiCatalog parseEmojiCatalog(const std::string& text) {
  EmojiCatalog cat;
  std::map<std::string, size_t> columns;
  bool haveHeader = false;
  size_t lineNo = 0;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const size_t length = end - start;
    const size_t from = start;
    start = end + 1;
    ++lineNo;
    if (length > kMaxCatalogLine) {
      cat.problems.push_back("line " + std::to_string(lineNo) + " is longer than " +
                             std::to_string(kMaxCatalogLine) + " bytes; skipped");
      continue;
    }
    std::string line = text.substr(from, length);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    const std::vector<std::string> cells = splitTabs(line);
    if (!haveHeader) {
      for (size_t i = 0; i < cells.size(); ++i) columns[cells[i]] = i;
      haveHeader = true;
      continue;
    }
    auto cell = [&](const char* name) -> std::string {
      const auto it = columns.find(name);
      return it == columns.end() || it->second >= cells.size() ? std::string() : cells[it->second];
    };
    const std::string gen = cell("gen"), sheet = cell("sheet");
    if (sheet.empty()) continue;
    auto found = cat.entries.find(sheet);
    if (found == cat.entries.end()) {
      const int64_t n = readLong(cell("n")), c = readLong(cell("C"));
      // These numbers size strip reads and frame indices: refuse what no
      // real sheet has instead of letting them overflow further on.
      if (n > kMaxEmojiFrames || c > kMaxFramesPerStrip) {
        cat.problems.push_back("line " + std::to_string(lineNo) + ": sheet " + sheet + " has " +
                               (n > kMaxEmojiFrames ? "more than " + std::to_string(kMaxEmojiFrames) + " frames"
                                                    : "more than " + std::to_string(kMaxFramesPerStrip) +
                                                          " frames per strip") +
                               "; skipped");
        continue;
      }
      EmojiEntry e;
      e.sheet = sheet;
      e.name = cell("name");
      e.n = n < 2 ? 1 : int32_t(n);
      e.H = clamp32(readLong(cell("H")));
      e.A = clamp32(readLong(cell("A")));
      e.C = c < 2 ? 1 : int32_t(c);
      found = cat.entries.emplace(sheet, std::move(e)).first;
    }
    if (gen == "Starter") found->second.starter = true;
    const std::string label = cell("label");
    if (label.empty()) continue;
    EmojiMenuItem item;
    item.gen = gen;
    item.label = label;
    item.name = cell("name");
    item.sheet = sheet;
    item.search = cell("search");
    item.tags = cell("tags");
    item.starter = gen == "Starter";
    const std::string tones = cell("tones");
    if (!tones.empty()) {
      size_t at = 0;
      for (size_t k = 0; k < 5; ++k) {
        const size_t comma = tones.find(',', at);
        item.tones[k] = tones.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        if (comma == std::string::npos) break;
        at = comma + 1;
      }
    }
    cat.firstItems.emplace(sheet, int32_t(cat.items.size()));
    cat.items.push_back(std::move(item));
  }
  return cat;
}

EmojiCatalog loadEmojiCatalog(const std::string& path) {
  std::string text;
  if (!platform::readRegularFile(path, kMaxCatalogBytes, text)) return {};
  return parseEmojiCatalog(text);
}

std::string emojiCatalogPath() { return assetPath("vellora-emojis-1.1.1") + "catalog.tsv"; }

const EmojiCatalog& emojiCatalog() {
  static const EmojiCatalog cat = loadEmojiCatalog(emojiCatalogPath());
  return cat;
}

const EmojiEntry* findEmoji(const std::string& sheet) {
  const EmojiCatalog& cat = emojiCatalog();
  const auto it = cat.entries.find(sheet);
  return it == cat.entries.end() ? nullptr : &it->second;
}

int32_t emojiIndex(const std::string& sheet) {
  const EmojiCatalog& cat = emojiCatalog();
  const auto it = cat.firstItems.find(sheet);
  return it == cat.firstItems.end() ? -1 : it->second;
}

int32_t searchEmojiIn(const EmojiCatalog& cat, const std::string& search, bool libraryInstalled) {
  std::string q;
  bool space = false;
  for (char ch : search) {
    if (ch == ' ' || ch == '\t' || ch == '\n' || ch == '\v' || ch == '\f' || ch == '\r') {
      space = true;
      continue;
    }
    if (space) q += ' ';
    space = false;
    q += (ch >= 'A' && ch <= 'Z') ? char(ch - 'A' + 'a') : ch;
  }
  // Runs became one space; the one at the start went with the loop above
  // only when q was still empty, so drop it here, and the end never gets one.
  if (!q.empty() && q[0] == ' ') q.erase(0, 1);
  if (q.empty()) return -1;
  const std::string Q = " " + q + " ", P = " " + q;
  double best = 0;
  int32_t answer = -1;
  for (size_t i = 0; i < cat.items.size(); ++i) {
    const EmojiMenuItem& it = cat.items[i];
    if (!it.starter && !libraryInstalled) continue;
    const std::string S = " " + it.search + " ", T = " " + it.tags + " ";
    double score = 0;
    if (it.search == q || startsWith(S, Q)) score = 4;
    else if (T.find(Q) != std::string::npos) score = 3.5;
    else if (startsWith(it.search, q)) score = 3;
    else if (S.find(Q) != std::string::npos) score = 2;
    else if ((S + T).find(P) != std::string::npos) score = 1;
    else if (q.size() >= 4 && (it.search + " " + it.tags).find(q) != std::string::npos) score = 0.5;
    if (score > best) {
      best = score;
      answer = int32_t(i);
    }
  }
  return answer;
}

std::string pickEmojiIn(const EmojiCatalog& cat, int32_t index, int32_t pickBy, const std::string& search,
                        int32_t tone, bool libraryInstalled, int32_t* used) {
  if (cat.items.empty()) return {};
  int32_t pos = std::clamp<int32_t>(index, 0, int32_t(cat.items.size()) - 1);
  if (pickBy == 1) {
    const int32_t found = searchEmojiIn(cat, search, libraryInstalled);
    if (found >= 0) pos = found;
  }
  if (used) *used = pos;
  const EmojiMenuItem& item = cat.items[size_t(pos)];
  if (tone >= 1 && tone <= 5 && !item.tones[0].empty()) return item.tones[size_t(tone - 1)];
  return item.sheet;
}

std::string emojiLabelIn(const EmojiCatalog& cat, const std::string& sheet, int32_t play, bool libraryInstalled) {
  const auto it = cat.entries.find(sheet);
  if (it == cat.entries.end()) return {};
  const EmojiEntry& e = it->second;
  std::string label = e.name;
  const int32_t mode = play == 0 ? e.A : play;
  if (mode == 2) label += ", plays once and holds";
  if (mode == 3) label += ", plays once";
  if (!e.starter && !libraryInstalled) label += " -- Vellora Emojis Library not installed";
  return label;
}

int32_t searchEmoji(const std::string& search, bool libraryInstalled) {
  return searchEmojiIn(emojiCatalog(), search, libraryInstalled);
}

std::string pickEmoji(int32_t index, int32_t pickBy, const std::string& search, int32_t tone, int32_t* used) {
  const EmojiCatalog& cat = emojiCatalog();
  if (cat.items.empty()) return {};
  // The library is asked only when a search needs its answer.
  const bool installed = pickBy == 1 ? emojiLibraryInstalled() : false;
  return pickEmojiIn(cat, index, pickBy, search, tone, installed, used);
}

std::string emojiLabel(const std::string& sheet, int32_t play) {
  const EmojiCatalog& cat = emojiCatalog();
  const auto it = cat.entries.find(sheet);
  if (it == cat.entries.end()) return {};
  const bool installed = it->second.starter || emojiLibraryInstalled();
  return emojiLabelIn(cat, sheet, play, installed);
}

}  // namespace deduv::emojis
