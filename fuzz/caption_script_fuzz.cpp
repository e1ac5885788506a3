// The caption script read from a film's folder (meta.script's file, or
// script.txt beside the film) and the captions built from it against the
// voice's timed words. The input is the script; after a line "@@" its rest is
// the voice (one word every 0.4 s), else the voice is a fixed sentence. The
// captions hold exactly the script's words in order, at most two lines each,
// with word indices of the voice and finite times.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "film/document/captions.h"
#include "film/document/words.h"
#include "film/document/world.h"
#include "fuzz_folder.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

constexpr std::string_view kVoice =
    "Heat pumps move warmth, they don't make it. In winter the pump carries heat from the cold air outside "
    "into the house; in summer it runs backwards.";

std::vector<sl::Word> voiceWords(std::string_view text) {
  std::vector<sl::Word> out;
  double t = 0.2;
  for (std::string& w : sl::splitWords(text)) {
    sl::Word word;
    word.key = sl::nameKey(w);
    word.text = std::move(w);
    word.start = t;
    word.end = t + 0.3;
    t += 0.4;
    out.push_back(std::move(word));
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string_view script = input, voice = kVoice;
  if (const std::size_t at = input.find("\n@@\n"); at != std::string_view::npos) {
    script = input.substr(0, at);
    voice = input.substr(at + 4);
  }
  vellora_fuzz::emptyFuzzFolder();
  sl::World film;
  film.folder = vellora_fuzz::fuzzFolder();
  film.width = 1920;
  film.height = (size & 1) ? 1920 : 1080;  // wide or tall lines
  film.words = voiceWords(voice);
  film.duration = film.words.empty() ? 10 : film.words.back().end + 1.5;
  // The script named by meta.script, or found as script.txt beside the film.
  if (size & 2)
    film.scriptPath = vellora_fuzz::writeFuzzFile("narration.txt", script);
  else
    vellora_fuzz::writeFuzzFile("script.txt", script);
  film.scriptText = "kept in the word list";

  std::vector<std::string> warnings;
  sl::buildCaptions(film, warnings);
  if (film.words.empty()) {
    check(film.captions.empty());
    return 0;
  }
  // A script file that reads empty leaves the script kept in the word list.
  std::vector<std::string> expected = sl::splitWords(script.empty() ? std::string_view(film.scriptText) : script);
  if (expected.empty())
    for (const sl::Word& w : film.words) expected.push_back(w.text);
  std::vector<std::string> shown;
  const int count = int(film.words.size());
  for (const sl::Caption& c : film.captions) {
    check(!c.text.empty());
    std::size_t breaks = 0;
    for (const char ch : c.text) breaks += ch == '\n';
    check(breaks <= 1);
    check(std::isfinite(c.start) && std::isfinite(c.end));
    check(c.firstWord >= 0 && c.firstWord < count && c.lastWord >= c.firstWord && c.lastWord < count);
    for (std::string& w : sl::splitWords(c.text)) shown.push_back(std::move(w));
  }
  check(shown == expected);
  return 0;
}
