#include "emoji_set.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>

#include "emoji_font.h"

namespace resgen {

namespace {

using M = EmojiMotion;

// The Starter set, in menu order: faces, hands, hearts, symbols, objects,
// weather. The search words come first in the order an editor would type them.
struct Starter {
  const char* sheet;
  const char* search;  // first words; the emoji's own name words follow
  M motion;
  const char* label = "";  // empty: the emoji's name
  const char* tags = "";   // before the Unicode subgroup's words
};

const Starter kStarters[] = {
    // Faces.
    {"1f600", "smile happy grin", M::Blink},
    {"1f603", "happy smile", M::Blink},
    {"1f601", "grin beam happy", M::Bounce},
    {"1f602", "laugh lol tears joy", M::Laugh, "Tears of Joy"},
    {"1f923", "rofl laugh lol", M::Roll},
    {"1f642", "smile", M::Blink},
    {"1f609", "wink", M::Bounce},
    {"1f60a", "blush smile", M::Bounce},
    {"1f607", "angel halo innocent", M::Float},
    {"1f970", "adore hearts love", M::Pulse},
    {"1f60d", "crush heart eyes love", M::Beat, "Heart Eyes"},
    {"1f618", "kiss love", M::Pulse},
    {"1f60b", "yum tasty delicious", M::Wiggle},
    {"1f92a", "crazy zany silly", M::Wiggle},
    {"1f914", "think hmm wonder", M::Sway},
    {"1f610", "neutral meh", M::Blink},
    {"1f634", "sleep tired zzz", M::Breathe},
    {"1f973", "party celebrate birthday", M::Bounce},
    {"1f60e", "cool sunglasses", M::Bounce, "Cool"},
    {"1f913", "nerd geek", M::Blink},
    {"1f632", "wow shock surprise astonished", M::Pop},
    {"1f97a", "please puppy eyes", M::Breathe},
    {"1f622", "sad cry tear", M::Shake, "Crying"},
    {"1f62d", "sob crying sad", M::Shake},
    {"1f631", "scream fear horror omg", M::Shake},
    {"1f621", "angry mad rage", M::Shake, "Angry"},
    {"1f92f", "mind blown shock", M::Flash},
    {"1f480", "skull dead", M::Wiggle},
    {"1f4a9", "poo poop", M::Bounce},
    {"1f47b", "ghost boo halloween", M::Float},
    {"1f916", "robot bot", M::Wiggle},
    // Hands and people (skin tones where the font has them).
    {"1f44d", "yes thumbs up like ok good", M::Nod, "Thumbs Up"},
    {"1f44e", "no thumbs down dislike bad", M::Nod},
    {"1f44f", "clap applause bravo", M::Clap},
    {"1f44b", "wave hello hi bye", M::Wave},
    {"1f64f", "please thanks pray", M::Nod},
    {"270c", "peace victory", M::Wiggle},
    {"1f44c", "ok perfect", M::Bounce},
    {"1f91e", "luck fingers crossed hope", M::Wiggle},
    {"1f4aa", "strong muscle flex", M::Pulse},
    {"1f449", "point right this", M::Point},
    {"1f446", "point up above", M::PointUp},
    {"1f91f", "rock ilu love you", M::Wave},
    {"1f64c", "hooray celebrate raise hands", M::Bounce},
    {"1f91d", "deal handshake agree", M::Nod},
    {"270b", "stop hand wait", M::Pulse},
    {"1f44a", "fist bump punch", M::Pulse},
    {"1f937", "shrug dunno whatever", M::Bounce},
    {"1f926", "facepalm doh", M::Nod},
    // Hearts and feelings.
    {"2764", "heart love red", M::Beat, "", "love"},
    {"1f494", "broken heart heartbreak", M::Shake},
    {"1f495", "two hearts love", M::Float},
    {"1f496", "sparkling heart love", M::Twinkle},
    {"1f497", "growing heart love", M::Beat},
    {"1f499", "blue heart", M::Beat},
    {"1f49a", "green heart", M::Beat},
    {"1f49b", "yellow heart", M::Beat},
    {"1f49c", "purple heart", M::Beat},
    {"1f5a4", "black heart", M::Beat},
    {"2764_200d_1f525", "heart fire passion", M::Flicker},
    {"1f4af", "hundred 100 perfect score", M::Pop},
    {"1f4a5", "boom bang collision explosion", M::Flash},
    {"1f4ab", "dizzy stars", M::Spin},
    {"1f4a4", "zzz sleep", M::Float},
    {"1f4ac", "speech chat talk message", M::Bounce},
    {"1f4ad", "thought think bubble", M::Float},
    // Signs.
    {"2705", "check done yes tick ok", M::Pop, "Check Mark"},
    {"274c", "cross wrong no x", M::Pop},
    {"2753", "question what why", M::Wiggle},
    {"2757", "exclamation important alert", M::Shake},
    {"26a0", "warning caution danger", M::Flash},
    {"1f6ab", "prohibited forbidden no ban", M::Pulse},
    {"1f195", "new button", M::Pulse},
    {"2728", "sparkles magic shiny", M::Twinkle},
    {"267b", "recycle green", M::Spin},
    // Objects.
    {"1f4a1", "idea light bulb think bright", M::Glow},
    {"1f4f8", "photo camera flash", M::Flash},
    {"1f3ac", "film movie action clapper", M::Wiggle},
    {"1f514", "bell ring notification", M::Ring},
    {"1f4e2", "announce loudspeaker megaphone", M::Pulse},
    {"23f0", "alarm clock time wake", M::Shake},
    {"1f4b0", "money bag cash rich", M::Bounce},
    {"1f381", "gift present birthday", M::Bounce},
    {"1f389", "party popper celebrate congrats tada", M::Wiggle},
    {"1f388", "balloon party birthday", M::Float},
    {"1f3c6", "trophy win winner cup", M::Shine},
    {"1f48e", "gem diamond jewel", M::Shine},
    {"1f680", "rocket launch space", M::Rise},
    // Weather and nature.
    {"2600", "sun sunny weather", M::Glow},
    {"2601", "cloud cloudy weather", M::Float},
    {"1f327", "rain rainy weather", M::Float},
    {"26a1", "lightning zap electric power", M::Flash},
    {"2744", "snow snowflake cold winter", M::Spin},
    {"1f308", "rainbow", M::Shine},
    {"1f525", "fire hot lit flame burn", M::Flicker},
    {"1f4a7", "drop water droplet", M::Bounce},
    {"1f319", "moon night crescent", M::Float},
    {"2b50", "star favourite gold", M::Twinkle},
    {"1f31f", "glowing star shine", M::Twinkle},
    {"1f338", "blossom flower spring", M::Sway},
};

// The library takes about this many of each group (flags fill the rest),
// spread evenly over the group so every subgroup is there.
const std::pair<const char*, int> kLibraryQuota[] = {
    {"Smileys & Emotion", 130}, {"People & Body", 90}, {"Animals & Nature", 85}, {"Food & Drink", 70},
    {"Travel & Places", 65},    {"Activities", 40},    {"Objects", 60},          {"Symbols", 41},
};

// Library emoji an editor asks for by name; the spread fills in around them.
const char* const kLibraryFavourites[] = {"1f355", "1f436", "1f431", "1f382", "1f37f", "2615", "1f384", "1f383",
                                          "1f3b5", "1f3a4", "1f4bb", "1f4f7", "1f697", "2708", "1f30d", "26bd",
                                          "1f3ae", "1f984", "1f98b", "1f354", "1f37a", "1f942"};

struct TestRow {
  std::vector<uint32_t> cps;
  std::string group, subgroup, name;
};

std::vector<TestRow> readEmojiTest(const std::string& path, std::string* why) {
  std::vector<TestRow> rows;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *why = "cannot read " + path + " (Debian package unicode-data)";
    return rows;
  }
  std::string line, group, subgroup;
  // Unicode's file is under a megabyte; anything far larger is not it.
  size_t bytes = 0;
  while (std::getline(in, line) && rows.size() < 100000 && (bytes += line.size() + 1) <= (16u << 20)) {
    if (line.rfind("# group: ", 0) == 0) group = line.substr(9);
    if (line.rfind("# subgroup: ", 0) == 0) subgroup = line.substr(12);
    const size_t semi = line.find(';'), hash = line.find('#');
    if (line.empty() || line[0] == '#' || semi == std::string::npos || hash == std::string::npos) continue;
    if (line.find("; fully-qualified") == std::string::npos) continue;
    TestRow r{{}, group, subgroup, {}};
    std::istringstream cps(line.substr(0, semi));
    std::string hex;
    bool ok = true;
    while (cps >> hex && ok) {
      char* end = nullptr;
      const unsigned long cp = std::strtoul(hex.c_str(), &end, 16);
      ok = end && *end == '\0' && cp <= 0x10FFFF;
      r.cps.push_back(uint32_t(cp));
    }
    if (!ok) continue;
    // "# 😀 E1.0 grinning face": the name follows the version.
    const size_t e = line.find(" E", hash);
    const size_t sp = e == std::string::npos ? e : line.find(' ', e + 2);
    if (r.cps.empty() || sp == std::string::npos) continue;
    r.name = line.substr(sp + 1);
    while (!r.name.empty() && (r.name.back() == '\r' || r.name.back() == ' ')) r.name.pop_back();
    rows.push_back(std::move(r));
  }
  return rows;
}

std::string titleCase(const std::string& name) {
  static const std::set<std::string> small = {"a", "an", "and", "at", "by", "for", "from", "in",
                                              "of", "on", "or", "the", "to", "with"};
  std::string out, word;
  bool first = true;
  auto flush = [&] {
    if (word.empty()) return;
    if (first || !small.count(word)) word[0] = char(std::toupper(static_cast<unsigned char>(word[0])));
    first = false;
    out += word;
    word.clear();
  };
  for (char c : name) {
    if (c == ' ' || c == '-') {
      const bool hyphen = c == '-';
      flush();
      out += c;
      first = hyphen ? true : first;  // "Heart-Eyes"
    } else if (c == ':') {
      flush();
      out += c;
      first = true;
    } else {
      word += c;
    }
  }
  flush();
  return out;
}

// Lower-case words of letters and digits, single spaces.
std::string words(const std::string& text) {
  std::string out, word;
  auto flush = [&] {
    if (word.empty()) return;
    if (!out.empty()) out += ' ';
    out += word;
    word.clear();
  };
  for (char c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (std::isalnum(u)) word += char(std::tolower(u));
    else flush();
  }
  flush();
  return out;
}

std::string joinUnique(const std::string& a, const std::string& b) {
  std::set<std::string> seen;
  std::string out, w;
  std::istringstream in(a + " " + b);
  while (in >> w)
    if (seen.insert(w).second) out += (out.empty() ? "" : " ") + w;
  return out;
}

bool isModifier(uint32_t cp) { return cp >= 0x1F3FB && cp <= 0x1F3FF; }

M libraryMotion(const TestRow& r) {
  const std::string& s = r.subgroup;
  auto has = [&](const char* w) { return s.find(w) != std::string::npos; };
  if (r.group == "Flags") return M::Flutter;
  if (has("face-smiling") || has("face-neutral") || has("face-glasses") || has("face-concerned")) return M::Blink;
  if (has("face-sleepy") || has("face-unwell")) return M::Breathe;
  if (has("face-negative")) return M::Shake;
  if (has("face-affection") || s == "heart") return M::Beat;
  if (has("face-")) return M::Wiggle;
  if (has("hand-") || has("hands")) return M::Wave;
  if (has("emotion")) return M::Pulse;
  if (has("plant")) return M::Sway;
  if (has("animal-bird") || has("transport-air") || has("sky")) return M::Float;
  if (has("award") || has("event")) return M::Shine;
  if (has("light") || has("time")) return M::Glow;
  if (has("sound") || has("music")) return M::Pulse;
  if (has("arrow") || has("geometric") || has("alphanum") || has("keycap")) return M::Pulse;
  if (has("animal") || has("food") || has("drink") || has("sport") || has("game")) return M::Bounce;
  if (has("person") || has("family")) return M::Bounce;
  return M::Wiggle;
}

int framesFor(M m) { return m == M::Blink || m == M::Breathe ? 16 : 8; }

EmojiSheetSpec sheetSpec(const TestRow& r, M motion) {
  EmojiSheetSpec s;
  s.sheet = emojiSheetName(r.cps);
  s.codepoints = r.cps;
  s.name = titleCase(r.name);
  s.motion = motion;
  s.frames = framesFor(motion);
  if (motion == M::Pop) {
    s.mode = 2;
    s.hold = s.frames - 1;
  }
  return s;
}

EmojiSet buildSet(std::string* why) {
  EmojiSet set;
  const EmojiFont* font = EmojiFont::shared(why);
  if (!font) return set;
  const std::vector<TestRow> rows = readEmojiTest(emojiTestDataPath(), why);
  if (rows.empty()) {
    if (why->empty()) *why = "no emoji listed in " + emojiTestDataPath();
    return set;
  }
  std::map<std::string, const TestRow*> bySheet;
  for (const TestRow& r : rows)
    if (font->glyphFor(r.cps) != 0) bySheet.emplace(emojiSheetName(r.cps), &r);

  // The five tone sheets of a base: the modifier follows its first code point.
  auto tonesOf = [&](const TestRow& r) {
    std::vector<const TestRow*> tones;
    for (uint32_t m = 0x1F3FB; m <= 0x1F3FF; ++m) {
      std::vector<uint32_t> cps{r.cps[0], m};
      for (size_t i = 1; i < r.cps.size(); ++i)
        if (!(i == 1 && r.cps[i] == 0xFE0F)) cps.push_back(r.cps[i]);
      const auto it = bySheet.find(emojiSheetName(cps));
      if (it == bySheet.end()) return std::vector<const TestRow*>{};
      tones.push_back(it->second);
    }
    return tones;
  };
  auto addRow = [&](const TestRow& r, const std::string& gen, const std::string& label, const std::string& search,
                    const std::string& tags, M motion, std::vector<EmojiSheetSpec>& sheets) {
    EmojiRowSpec row;
    row.gen = gen;
    row.sheet = emojiSheetName(r.cps);
    row.name = titleCase(r.name);
    row.label = label.empty() ? row.name : label;
    row.search = joinUnique(search, words(r.name));
    row.tags = joinUnique(tags + " " + words(r.subgroup), words(r.group));
    sheets.push_back(sheetSpec(r, motion));
    for (const TestRow* t : tonesOf(r)) {
      row.tones.push_back(emojiSheetName(t->cps));
      sheets.push_back(sheetSpec(*t, motion));
    }
    set.rows.push_back(std::move(row));
  };

  std::set<std::string> taken;
  for (const Starter& s : kStarters) {
    const auto it = bySheet.find(s.sheet);
    if (it == bySheet.end()) {
      *why = std::string("the emoji font has no ") + s.sheet;
      return EmojiSet{};
    }
    taken.insert(s.sheet);
    addRow(*it->second, "Starter", s.label, s.search, s.tags, s.motion, set.starterSheets);
  }

  // Library bases by group, in Unicode's order.
  std::vector<std::string> groups;
  std::map<std::string, std::vector<const TestRow*>> byGroup;
  for (const TestRow& r : rows) {
    if (r.group == "Component" || std::any_of(r.cps.begin(), r.cps.end(), isModifier)) continue;
    const std::string sheet = emojiSheetName(r.cps);
    if (taken.count(sheet) || !bySheet.count(sheet) || bySheet[sheet] != &r) continue;
    if (!byGroup.count(r.group)) groups.push_back(r.group);
    byGroup[r.group].push_back(&r);
  }
  int rest = kLibraryCount;
  std::map<std::string, int> quota;
  for (const auto& [g, q] : kLibraryQuota) {
    quota[g] = std::min<int>(q, int(byGroup[g].size()));
    rest -= quota[g];
  }
  quota["Flags"] = std::clamp<int>(rest, 0, int(byGroup["Flags"].size()));
  const std::set<std::string> favourites(std::begin(kLibraryFavourites), std::end(kLibraryFavourites));
  for (const std::string& g : groups) {
    const std::vector<const TestRow*>& list = byGroup[g];
    const int q = quota.count(g) ? quota[g] : 0;
    std::vector<bool> chosen(list.size(), false);
    int left = q;
    for (size_t i = 0; i < list.size(); ++i) {
      if (left > 0 && favourites.count(emojiSheetName(list[i]->cps))) {
        chosen[i] = true;
        --left;
      }
    }
    std::vector<size_t> rest;
    for (size_t i = 0; i < list.size(); ++i)
      if (!chosen[i]) rest.push_back(i);
    for (int i = 0; i < left; ++i) chosen[rest[size_t((2 * size_t(i) + 1) * rest.size() / (2 * size_t(left)))]] = true;
    for (size_t i = 0; i < list.size(); ++i)
      if (chosen[i]) addRow(*list[i], g, "", "", "", libraryMotion(*list[i]), set.librarySheets);
  }
  return set;
}

}  // namespace

std::string emojiSheetName(const std::vector<uint32_t>& codepoints) {
  std::string out;
  for (uint32_t cp : codepoints) {
    if (cp == 0xFE0F) continue;
    char hex[16];
    std::snprintf(hex, sizeof hex, "%x", cp);
    if (!out.empty()) out += '_';
    out += hex;
  }
  return out;
}

const EmojiSet& emojiSet(std::string* why) {
  static std::string error;
  static const EmojiSet set = buildSet(&error);
  if (why) *why = error;
  return set;
}

std::string emojiCatalogText(const EmojiSet& set) {
  std::map<std::string, const EmojiSheetSpec*> sheets;
  for (const auto* list : {&set.starterSheets, &set.librarySheets})
    for (const EmojiSheetSpec& s : *list) sheets.emplace(s.sheet, &s);
  auto cells = [](const EmojiSheetSpec& s) {
    return s.name + "\t" + std::to_string(s.frames) + "\t" + std::to_string(s.hold) + "\t" +
           std::to_string(s.mode) + "\t" + std::to_string(kEmojiStripFrames);
  };
  std::string t =
      "# Vellora Emojis catalogue: one row per menu entry; rows without a label list a skin-tone sheet.\n"
      "# Pictures: Noto Color Emoji by Google, SIL Open Font License 1.1 (https://openfontlicense.org),\n"
      "# rendered, animated and packed into strips by vellora-resgen.\n"
      "gen\tsheet\tname\tn\tH\tA\tC\tlabel\tsearch\ttags\ttones\n";
  for (const EmojiRowSpec& r : set.rows) {
    std::string tones;
    for (const std::string& s : r.tones) tones += (tones.empty() ? "" : ",") + s;
    t += r.gen + "\t" + r.sheet + "\t" + cells(*sheets.at(r.sheet)) + "\t" + r.label + "\t" + r.search + "\t" +
         r.tags + "\t" + tones + "\n";
    for (const std::string& s : r.tones) t += r.gen + "\t" + s + "\t" + cells(*sheets.at(s)) + "\t\t\t\t\n";
  }
  return t;
}

std::string emojiLicenceText(std::string* why) {
  const std::string path = emojiFontCopyright();
  std::ifstream in(path, std::ios::binary);
  std::string licence, copyright, line;
  bool inLicence = false, inFonts = false;
  while (in && std::getline(in, line) && licence.size() < (1u << 20)) {
    if (line.rfind("Files:", 0) == 0) inFonts = line.find("fonts/") != std::string::npos;
    if (inFonts && (line.rfind("Copyright:", 0) == 0 || (!copyright.empty() && line.rfind(" ", 0) == 0 &&
                                                        line.find(':') == std::string::npos))) {
      copyright += (line.rfind("Copyright:", 0) == 0 ? line.substr(10) : line);
      copyright += '\n';
      continue;
    }
    if (line.rfind("License:", 0) == 0) {
      inFonts = false;
      inLicence = line.find("SIL") != std::string::npos || line.find("OFL") != std::string::npos;
      continue;
    }
    if (!inLicence) continue;
    if (line.empty() || line[0] != ' ') {
      inLicence = false;
      continue;
    }
    licence += line == " ." ? "" : line.substr(1);
    licence += '\n';
  }
  if (licence.empty()) {
    if (why) *why = "no SIL Open Font License text in " + path + " (Debian package fonts-noto-color-emoji)";
    return {};
  }
  std::string head =
      "Vellora Emojis: the emoji pictures are made from Noto Color Emoji by Google\n"
      "(https://github.com/googlefonts/noto-emoji), licensed under the SIL Open Font License 1.1\n"
      "(https://openfontlicense.org). Modified: rendered from the font's colour bitmaps, animated,\n"
      "packed into strips and cut out of paper by Vellora Suite.\n\n"
      "Copyright:\n";
  std::istringstream c(copyright);
  while (std::getline(c, line)) {
    const size_t first = line.find_first_not_of(' ');
    if (first != std::string::npos) head += "  " + line.substr(first) + "\n";
  }
  return head + "\n" + licence;
}

}  // namespace resgen
