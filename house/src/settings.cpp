#include "house/settings.h"

#include <filesystem>
#include <fstream>

#include "platform/paths.h"

namespace house {

std::string dataFolder() { return platform::dataFolder("Tolvane/Vellora"); }

bool settingsFlag(const std::string& flag) {
  try {
    const std::string path = platform::joinPath(dataFolder(), "settings.txt");
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    // Byte by byte, so a huge line costs no memory: past a small limit it
    // can no longer equal any flag.
    std::string copy;
    bool overlong = false;
    char c;
    auto endLine = [&] {
      const bool match = !overlong && copy == flag;
      copy.clear();
      overlong = false;
      return match;
    };
    while (in.get(c)) {
      if (c == '\n') {
        if (endLine()) return true;
        continue;
      }
      if (c == ' ' || c == '\t' || c == '\r') continue;
      if (copy.size() > 256) {
        overlong = true;
        continue;
      }
      copy += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return endLine();
  } catch (...) {
    return false;
  }
}

}  // namespace house
