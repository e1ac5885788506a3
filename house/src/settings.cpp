#include "house/settings.h"

#include "platform/file_read.h"
#include "platform/paths.h"

namespace house {

namespace {

// Up to kSettingsReadLimit bytes of a regular file, without its last line
// when the bound cut it. False when the file is missing, not a regular file
// or cannot be read.
bool readSettingsPrefix(const std::string& path, std::string& out) {
  // Never waits on a FIFO in its place, and reads no more than the file's
  // size when opened (a /proc file reads as empty). One byte past the bound
  // tells whether the file goes on.
  if (!platform::readFileHead(path, kSettingsReadLimit + 1, out)) return false;
  if (out.size() > kSettingsReadLimit) {
    const std::size_t lastEnd = out.rfind('\n', kSettingsReadLimit - 1);
    out.resize(lastEnd == std::string::npos ? 0 : lastEnd + 1);
  }
  return true;
}

}  // namespace

std::string dataFolder() { return platform::dataFolder("Tolvane/Vellora"); }

bool settingsTextHasFlag(std::string_view text, std::string_view flag) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    // Compare as we go: a line that grows past the flag cannot equal it.
    std::size_t k = 0;
    bool same = true;
    for (std::size_t i = pos; i < end && same; ++i) {
      char c = text[i];
      if (c == ' ' || c == '\t' || c == '\r') continue;
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      same = k < flag.size() && flag[k] == c;
      ++k;
    }
    if (same && k == flag.size()) return true;
    pos = end + 1;
  }
  return false;
}

bool settingsFlag(const std::string& flag) {
  try {
    std::string text;
    if (!readSettingsPrefix(platform::joinPath(dataFolder(), "settings.txt"), text)) return false;
    return settingsTextHasFlag(text, flag);
  } catch (...) {
    return false;
  }
}

}  // namespace house
