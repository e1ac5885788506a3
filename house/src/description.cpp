// The panel description text and the art table.
#include "house/description.h"

#include <mutex>
#include <vector>

#include "house/hooks.h"

namespace house {

namespace {

constexpr const char* kVersion = "1.0.2";
constexpr const char* kStorePage = "https://tolvane.com/vellora";
constexpr const char* kOwnerLine = "Tolvane Vellora";

std::mutex g_noticeMutex;
std::string g_notice;

const std::vector<HouseArt>& artTable() {
  static const std::vector<HouseArt> table = [] {
    auto banner = [](const char* name) { return embeddedBanner(name); };
    const char* tearCaptions[4] = {"Pick the tear,\\nthen its deduv and shadow.", "The wobble along\\nthe torn edge.",
                                   nullptr, nullptr};
    const BannerBytes tear = banner("transitions");
    std::vector<HouseArt> rows;
    auto add = [&](const char* key, const char* subtitle, BannerBytes b, const char* blink,
                   std::array<const char*, 4> explain) {
      rows.push_back(HouseArt{key, subtitle, b.data, b.size, blink, explain});
    };
    add("element", "ELEMENT", banner("element"), "PRESS APPLY PRESET",
        {"Pick a look,\\nthen make the deduv yours.", "How the deduv comes in,\\nmoves, and goes out.",
         "Where the deduv sits,\\nand keying a green screen.", nullptr});
    add("background", "BACKGROUND", banner("background"), "PRESS APPLY PRESET",
        {"Pick a deduv,\\nthen its lines and texture.", "Stains, scratches and dust,\\nplus vignette and blur.",
         "How the sheet moves.", "The fast preview"});
    for (const char* key : {"edgewipe", "centerpunch", "curtain", "edgeroll"})
      add(key, "TRANSITIONS", tear, "TEAR TO THE NEXT SHOT",
          {tearCaptions[0], tearCaptions[1], tearCaptions[2], tearCaptions[3]});
    add("canvasmove", "CANVAS MOVE", banner("canvasmove"), "SLIDE THE WHOLE PAGE",
        {"Which way the page slides,\\nhow far, and its bounce.",
         "Blur and stop-motion steps,\\nplus the fast preview.", nullptr, nullptr});
    add("camera", "CAMERA", banner("camera"), "LIGHTS \xC2\xB7 CAMERA \xC2\xB7 DEDUV",
        {"The soft dark edge\\naround your scene.", "How the whole scene\\nrocks and drifts.", nullptr, nullptr});
    add("letters", "LETTERS", banner("letters"), "CUT OUT YOUR WORDS",
        {"Type your words,\\nthen size and space them.", "Colour, crinkle\\nand shadow.",
         "How the letters pop in,\\nmove, and go out.", "Where the word sits,\\nand the fast preview."});
    add("text", "TEXT", banner("text"), "TYPE IT, WATCH IT FOLD",
        {"Pick a type, write your words,\\nthen the handwriting.", "The deduv: its size,\\ntexture, edge and shadow.",
         "How it comes in,\\nmoves, and goes out.", "Where it sits,\\nand the fast preview."});
    add("emoji", "EMOJIS", banner("emoji"), "PICK AN EMOJI",
        {"Pick an emoji,\\nor search for one.", "Pick a look,\\nthen make the deduv yours.",
         "How the deduv comes in,\\nmoves, and goes out.", "Where the deduv sits,\\nand keying a green screen."});
    return rows;
  }();
  return table;
}

void line(std::string& out, const char* key, const std::string& value) {
  out += key;
  out += '=';
  out += value;
  out += '\n';
}

}  // namespace

std::string currentNotice() {
  std::lock_guard<std::mutex> lock(g_noticeMutex);
  return g_notice;
}

bool replaceNotice(const std::string& notice) {
  std::lock_guard<std::mutex> lock(g_noticeMutex);
  if (notice == g_notice) return false;
  g_notice = notice;
  return true;
}

const HouseArt& houseArt(const std::string& key) {
  const auto& table = artTable();
  for (const HouseArt& row : table)
    if (key == row.key) return row;
  return table.front();
}

std::string buildHouseSpecText(const HouseSpec& spec) {
  const HouseArt& art = houseArt(spec.key);
  std::string out;
  line(out, "title", "VELLORA");
  line(out, "subtitle", art.subtitle);
  line(out, "blink", art.blink);
  line(out, "corner", std::string("V ") + kVersion);
  if (!currentNotice().empty()) {
    line(out, "update", "Update available");
    line(out, "updatePage", kStorePage);
  }
  line(out, "footerLeft", "HI-SCORE");
  line(out, "footerRight", kOwnerLine);
  line(out, "titleColor", "#ffd23f");
  line(out, "subtitleColor", "#ffe2b0");
  line(out, "shadow1", "#e2581f");
  line(out, "shadow2", "#a83c10");
  line(out, "shadow3", "#2a0d04");
  line(out, "titleLayout", "left");
  line(out, "subtitleShadow", "1");
  line(out, "shade", "1");
  line(out, "grain", "0");
  line(out, "torn", "0");
  line(out, "pixelated", "1");
  line(out, "wash", "96");
  const std::string debug = houseDebugText();
  if (debug.find("house") != std::string::npos) line(out, "log", "1");
  if (debug.find("robot") != std::string::npos) line(out, "robot", "1");
  if (debug.find("shots") != std::string::npos) line(out, "shots", "1");
  if (spec.robotSwitch) line(out, "robotSwitch", spec.robotSwitch);
  std::string pages, explain;
  for (int i = 0; i < spec.pageCount(); ++i) {
    if (i) {
      pages += '|';
      explain += '|';
    }
    pages += spec.pageNames[i];
    if (i < 4 && art.explain[i]) explain += art.explain[i];
  }
  line(out, "pages", pages);
  line(out, "explain", explain);
  for (int j = 0; j < spec.pageCount(); ++j) {
    std::string labels;
    bool first = true;
    for (const HouseGroup& g : spec.groups) {
      if (g.page != j) continue;
      if (!first) labels += '|';
      labels += g.label;
      first = false;
    }
    line(out, ("page" + std::to_string(j)).c_str(), labels);
  }
  return out;
}

}  // namespace house
