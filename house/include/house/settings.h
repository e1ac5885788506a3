#pragma once
// The per-user data folder and its settings.txt of switches, one a line.
#include <cstddef>
#include <string>
#include <string_view>

namespace house {

// <per-user settings folder>/Tolvane/Vellora (APPDATA, else XDG_CONFIG_HOME,
// else ~/.config, as the platform layer decides). Not created here.
std::string dataFolder();

// settings.txt is a handful of short switches: only this many bytes from its
// start are read, and a line that the bound cuts is not a switch. A huge
// file therefore costs one bounded read on every load.
constexpr std::size_t kSettingsReadLimit = 64 * 1024;

// True when a line of settings.txt, with blanks, tabs and carriage returns
// removed and lower-cased, equals flag. Any failure reads as false.
bool settingsFlag(const std::string& flag);

// The same test on the text of a settings file (lines ended by line feeds;
// the last line may lack one).
bool settingsTextHasFlag(std::string_view text, std::string_view flag);

}  // namespace house
