#pragma once
// Where the user's own kits live, and which kit names may be looked up there.
#include <string>
#include <string_view>

namespace sl {

// SL_KIT_LIBRARY when set and not empty; else LOCALAPPDATA + "/Vellora
// World/kits" when LOCALAPPDATA is set; else platform::dataFolder("Vellora
// World/kits") (on Linux ~/.config/Vellora World/kits). Need not exist.
std::string kitFolder();

// 1 to 60 bytes, not starting with '.' or '_', each an ASCII letter or digit,
// a space, '-', '_' or a byte of 0x80 and above: never a path.
bool isValidKitName(std::string_view name);

}  // namespace sl
