// settings.txt: a switch matches a whole line once blanks, tabs and carriage
// returns are dropped and letters lower-cased. The streaming comparison must
// agree with building each line, and end without a crash on any bytes.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "house/settings.h"

namespace {

// Each line built in full, then compared (flag is not empty).
bool plainHasFlag(std::string_view text, std::string_view flag) {
  std::string line;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '\n') {
      if (line == flag) return true;
      line.clear();
      continue;
    }
    char c = text[i];
    if (c == ' ' || c == '\t' || c == '\r') continue;
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    line += c;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > house::kSettingsReadLimit) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // The real switch, and one taken from the input's own first bytes so that
  // matches happen often.
  std::string own;
  for (size_t i = 0; i < size && i < 12 && data[i] != '\n'; ++i) {
    char c = static_cast<char>(data[i]);
    if (c == ' ' || c == '\t' || c == '\r') continue;
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    own += c;
  }
  for (const std::string& flag : {std::string("house_look=off"), own}) {
    if (flag.empty()) continue;
    if (house::settingsTextHasFlag(text, flag) != plainHasFlag(text, flag)) std::abort();
  }
  return 0;
}
