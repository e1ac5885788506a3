/*
 * Finds the kit folder, trying the environment before the platform's data folder, and tests
 * whether a kit name is acceptable.
 */
#include "film/document/kits.h"

#include "platform/paths.h"

namespace sl {

std::string kitFolder() {
  // A variable set to empty text counts as not set.
  if (const auto library = platform::getEnv("SL_KIT_LIBRARY"); library && !library->empty()) return *library;
  if (const auto local = platform::getEnv("LOCALAPPDATA")) return *local + "/Vellora World/kits";
  return platform::dataFolder("Vellora World/kits");
}

bool isValidKitName(std::string_view name) {
  if (name.empty() || name.size() > 60 || name[0] == '.' || name[0] == '_') return false;
  for (const char ch : name) {
    const auto c = static_cast<unsigned char>(ch);
    // Bytes from 0x80 up pass, so UTF-8 letters are accepted.
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' ||
                    c == '-' || c == '_' || c >= 0x80;
    if (!ok) return false;
  }
  return true;
}

}  // namespace sl
