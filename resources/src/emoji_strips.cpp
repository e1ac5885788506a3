// The Starter emoji, rendered from the colour emoji font and animated here,
// with the catalogue that lists the Starter set and the library, and the
// font's licence. The library itself is written by its own target
// (emojiLibraryJobs); the scene's emoji by scene_emoji.cpp.
#include <cstdio>
#include <string>
#include <vector>

#include "emoji_render.h"
#include "emoji_set.h"
#include "registry.h"

namespace resgen {

namespace {

constexpr int kSide = 768;
const char* const kBundleFolder = "vellora-emojis-1.1.1/";
const char* const kLicenceFile = "LICENSE-Noto-Color-Emoji.txt";
const char* const kLibraryVersion = "1.1.1";
const char* const kLibrarySignature = "vellora-emojis-library 1 ";

std::vector<unsigned char> bytesOf(const std::string& s) { return {s.begin(), s.end()}; }

// Reports why the font or its data is missing once, then answers empty so the
// run fails on the file it could not make.
const EmojiSet* setOrReport() {
  std::string why;
  const EmojiSet& set = emojiSet(&why);
  if (!why.empty()) {
    static const bool reported = (std::fprintf(stderr, "vellora-resgen: emoji: %s\n", why.c_str()), true);
    (void)reported;
    return nullptr;
  }
  return &set;
}

// The bundle's strips are made at every build, so at zlib's fastest level;
// the library is made once for download, smaller at level 6.
void addStripJobs(std::vector<Job>& jobs, const std::string& folder, const EmojiSheetSpec& sheet, int pngLevel = 1) {
  const double cost = 1.2 * kSide * kSide * kEmojiStripFrames;
  for (int first = 0, k = 0; first < sheet.frames; first += kEmojiStripFrames, ++k) {
    const EmojiSheetSpec* s = &sheet;
    jobs.push_back({folder + "strips/" + sheet.sheet + "_r" + std::to_string(k) + ".png", cost,
                    [s, first, pngLevel](const Options& o) {
                      return emojiSheetPng(*s, first, kEmojiStripFrames, kEmojiStripFrames, 1, kSide >> o.shrink,
                                           pngLevel);
                    }});
  }
}

void addEmojiJobs(std::vector<Job>& jobs) {
  const std::string folder = kBundleFolder;
  jobs.push_back({folder + "catalog.tsv", 0.01, [](const Options&) -> std::vector<unsigned char> {
                    const EmojiSet* set = setOrReport();
                    return set ? bytesOf(emojiCatalogText(*set)) : std::vector<unsigned char>{};
                  }});
  jobs.push_back({folder + kLicenceFile, 0.01, [](const Options&) { return bytesOf(emojiLicenceText()); }});
  // The effect reads strips exactly 768 high; a quick test run (shrink) makes
  // smaller ones, which only that run's own checks look at.
  if (const EmojiSet* set = setOrReport())
    for (const EmojiSheetSpec& s : set->starterSheets) addStripJobs(jobs, folder, s);
}

}  // namespace

bool writeEmojiLibrary(const RunSettings& settings, const std::vector<std::string>& only,
                       std::vector<std::string>* errors) {
  std::vector<Job> jobs;
  const EmojiSet* set = setOrReport();
  if (!set) {
    if (errors) *errors = {"the emoji font or its names could not be read"};
    return false;
  }
  for (const EmojiSheetSpec& s : set->librarySheets) {
    bool wanted = only.empty();
    for (const std::string& o : only) wanted |= s.sheet == o || s.sheet.rfind(o + "_1f3f", 0) == 0;
    if (wanted) addStripJobs(jobs, "", s, 6);
  }
  jobs.push_back({kLicenceFile, 0.01, [](const Options&) { return bytesOf(emojiLicenceText()); }});
  if (!runJobs(std::move(jobs), settings, errors)) return false;
  // The index goes in last, so a library whose strips failed is not announced.
  std::vector<Job> index;
  index.push_back({"index.txt", 0.0, [](const Options&) {
                     return bytesOf(std::string(kLibrarySignature) + kLibraryVersion +
                                    "\n# Noto Color Emoji by Google, SIL Open Font License 1.1 "
                                    "(https://openfontlicense.org); see " + kLicenceFile + "\n");
                   }});
  return runJobs(std::move(index), settings, errors);
}

VELLORA_RESOURCE_FAMILY(emoji, addEmojiJobs);

}  // namespace resgen
