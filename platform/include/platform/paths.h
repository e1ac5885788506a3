#pragma once
// Where things live on this machine: environment, temp and per-user data folders.

#include <optional>
#include <string>

namespace platform {

// Value of an environment variable. A variable that is set to the empty
// string is returned as an empty string, not as std::nullopt.
std::optional<std::string> getEnv(const char* name);

// TEMP when set and non-empty, else TMPDIR when non-empty, else "/tmp";
// never ends with a slash (except for the root folder itself).
std::string tempFolder();

// Per-user settings folder + "/" + subPath (subPath uses "/", e.g.
// "Tolvane/Vellora"). The base is APPDATA when non-empty, else
// XDG_CONFIG_HOME when it is an absolute path, else $HOME/.config, else
// tempFolder(). An empty subPath gives the base itself.
std::string dataFolder(const std::string& subPath);

// Full path of the executable or shared object that holds the address;
// empty when it cannot be found.
std::string modulePath(const void* addressInModule);

// a + "/" + b without doubling the slash; either side may be empty.
std::string joinPath(const std::string& a, const std::string& b);

}  // namespace platform
