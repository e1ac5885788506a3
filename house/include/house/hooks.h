#pragma once
// What the house needs from the effects core, installed by it once at
// start-up (the house library does not link the core). Unset hooks do
// nothing: no log, no debug words, no host page name.
#include <string>

namespace house {

struct CoreHooks {
  void (*log)(const char* line) = nullptr;         // one diagnostics line
  std::string (*debugText)() = nullptr;           // the debug switch file's words
  std::string (*createPageName)() = nullptr;       // host page of the instance being created
};
void setCoreHooks(const CoreHooks& hooks);

// The start-up steps of the update check, installed by the update check
// (installUpdateCheck); unset, load and unload run without it.
struct UpdateCheckHooks {
  void (*configure)() = nullptr;  // inside the load action's catch-all
  void (*start)() = nullptr;      // one more user of the update thread
  void (*stop)() = nullptr;       // one user fewer
};
void setUpdateCheckHooks(const UpdateCheckHooks& hooks);

// The load and unload actions of a listed effect: configure the update
// check and load the panel dresser (failures swallowed), then start the
// update check; unload stops it. The dresser is never unloaded.
void houseLoadAction();
void houseUnloadAction();

// For the house's own code.
void houseLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string houseDebugText();
std::string houseCreatePageName();

}  // namespace house
