#pragma once
// The per-user data folder and its settings.txt of switches, one a line.
#include <string>

namespace house {

// <per-user settings folder>/Tolvane/Vellora (APPDATA, else XDG_CONFIG_HOME,
// else ~/.config, as the platform layer decides). Not created here.
std::string dataFolder();

// True when a line of settings.txt, with blanks, tabs and carriage returns
// removed and lower-cased, equals flag. Any failure reads as false.
bool settingsFlag(const std::string& flag);

}  // namespace house
