// The scene's emoji: emoji/catalog.txt with a still picture emoji/<stem>.png
// per entry, and the animation sheets of emoji/anim (index.txt). The
// catalogue holds every emoji the Emojis effect offers, Starter and library
// rows with their skin tones, taken from the same emoji set (emoji_set.h) and
// pictured from the same font, so a scene and the effect agree.
//
// A stem is the emoji's fully-qualified code points, FE0F kept ("2764_fe0f"):
// the key an emoji character gives; the scene reader also finds it from the
// bare character. A piece's "tone" looks for the sheet stem + "_1f3fb" ...
// "_1f3ff" in emoji/anim, so every toned base gets one single-image sheet
// per tone; the few animated sheets play the Starter motion.
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "emoji_render.h"
#include "emoji_set.h"
#include "registry.h"

namespace resgen {
namespace {

constexpr int kSide = 128;  // stills and animation cells, as the scene draws them
constexpr int kPngLevel = 6;  // about 1600 small files: the smaller the better
const char* const kToneSuffix[5] = {"_1f3fb", "_1f3fc", "_1f3fd", "_1f3fe", "_1f3ff"};
const char* const kToneWord[5] = {"light", "medium-light", "medium", "medium-dark", "dark"};

// The animated sheets: the effect's sheet, its frames, columns and the rest
// of its index line.
struct Animated {
  const char* sheet;
  int frames, columns;
  const char* tail;
};
const Animated kAnimated[] = {{"1f600", 24, 6, ""}, {"2764", 12, 4, ""}, {"2705", 8, 4, " hold 7"}};

std::vector<unsigned char> bytesOf(const std::string& s) { return {s.begin(), s.end()}; }

std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

// Lower-case hex code points joined by "_", FE0F kept.
std::string stemOf(const std::vector<uint32_t>& codepoints) {
  std::string out;
  for (uint32_t cp : codepoints) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "%x", cp);
    if (!out.empty()) out += '_';
    out += hex;
  }
  return out;
}

// Search words: the row's own, then the label's, each once.
std::string searchWords(const EmojiRowSpec& row) {
  std::set<std::string> seen;
  std::string out, word;
  const std::string all = row.search + " " + lower(row.label);
  for (size_t i = 0; i <= all.size(); ++i) {
    const char c = i < all.size() ? all[i] : ' ';
    if (c != ' ' && c != '\t') {
      word += c;
      continue;
    }
    if (!word.empty() && seen.insert(word).second) out += (out.empty() ? "" : " ") + word;
    word.clear();
  }
  return out;
}

// A still at rest: a pulsing emoji's first frame is its unposed picture.
std::vector<unsigned char> stillPng(EmojiSheetSpec spec) {
  spec.motion = EmojiMotion::Pulse;
  spec.frames = 8;
  return emojiSheetPng(spec, 0, 1, 1, 1, kSide, kPngLevel);
}

struct Entry {
  std::string stem, name, sheet, search;
  const EmojiSheetSpec* spec;
};

void addSceneEmojiJobs(std::vector<Job>& jobs) {
  std::string why;
  const EmojiSet& set = emojiSet(&why);
  if (!why.empty() || set.rows.empty()) {
    // The emoji family reports why; the catalogue then fails as not made.
    jobs.push_back({"emoji/catalog.txt", 0.01, [](const Options&) { return std::vector<unsigned char>{}; }});
    return;
  }
  std::map<std::string, const EmojiSheetSpec*> specs;
  for (const auto* list : {&set.starterSheets, &set.librarySheets})
    for (const EmojiSheetSpec& s : *list) specs.emplace(s.sheet, &s);

  // Bases in menu order, then every tone, so suggestions name bases first.
  std::vector<Entry> bases, tones;
  std::string index = "# name frames columns cell-width cell-height fps [hold|once frame]\n";
  for (const EmojiRowSpec& row : set.rows) {
    const auto it = specs.find(row.sheet);
    if (it == specs.end()) continue;
    const Entry base{stemOf(it->second->codepoints), lower(it->second->name), row.sheet, searchWords(row),
                     it->second};
    bases.push_back(base);
    if (row.tones.size() != 5) continue;
    for (int t = 0; t < 5; ++t) {
      const auto tone = specs.find(row.tones[size_t(t)]);
      if (tone == specs.end()) continue;
      tones.push_back({stemOf(tone->second->codepoints), lower(tone->second->name), tone->first,
                       base.search + " " + kToneWord[t], tone->second});
      const std::string sheet = base.stem + kToneSuffix[t];
      index += sheet + " 1 1 " + std::to_string(kSide) + " " + std::to_string(kSide) + " 12\n";
      const EmojiSheetSpec* spec = tone->second;
      jobs.push_back({"emoji/anim/" + sheet + ".png", kSide * kSide * 0.5, [spec](const Options&) {
                        return stillPng(*spec);
                      }});
    }
  }
  for (const Animated& a : kAnimated) {
    const auto it = specs.find(a.sheet);
    if (it == specs.end()) continue;
    const std::string name = stemOf(it->second->codepoints);
    index += name + " " + std::to_string(a.frames) + " " + std::to_string(a.columns) + " " + std::to_string(kSide) +
             " " + std::to_string(kSide) + " 12" + a.tail + "\n";
    const EmojiSheetSpec* spec = it->second;
    jobs.push_back({"emoji/anim/" + name + ".png", 0.1 * 768 * 768 * kEmojiStripFrames, [spec, a](const Options&) {
                      EmojiSheetSpec s = *spec;
                      s.frames = a.frames;
                      const int rows = (a.frames + a.columns - 1) / a.columns;
                      return emojiSheetPng(s, 0, a.frames, a.columns, rows, kSide);
                    }});
  }
  jobs.push_back({"emoji/anim/index.txt", 0.01, [index](const Options&) { return bytesOf(index); }});

  std::string catalog = "# stem\tname\tsheet\tsearch words\n";
  for (const auto* list : {&bases, &tones})
    for (const Entry& e : *list) {
      catalog += e.stem + "\t" + e.name + "\t" + e.sheet + "\t" + e.search + "\n";
      const EmojiSheetSpec* spec = e.spec;
      jobs.push_back({"emoji/" + e.stem + ".png", kSide * kSide * 0.5, [spec](const Options&) {
                        return stillPng(*spec);
                      }});
    }
  jobs.push_back({"emoji/catalog.txt", 0.01, [catalog](const Options&) { return bytesOf(catalog); }});
}

}  // namespace

VELLORA_RESOURCE_FAMILY(scene_emoji, addSceneEmojiJobs);

}  // namespace resgen
