#pragma once
// Loading the panel dresser TlvHouseDeduv from beside the plug-in, once per
// process. It is handed every listed effect's description and banner, and
// never unloaded. While it is missing, switched off ("house_look=off" in
// settings.txt) or of another interface version, every panel keeps the
// host's plain look. A dresser that answers "no Qt interface yet" is asked
// again on the next call.
#include <string>

namespace house {

using TlvApiFn = int (*)();
using TlvSetupFn = int (*)(const char* key, const char* description, const unsigned char* picture, int bytes);
using TlvCmdFn = int (*)(const char* command);
using TlvReportFn = const char* (*)();

struct HouseHelper {
  bool settled = false;  // no further attempt
  bool loaded = false;   // bound, and all eleven descriptions accepted
  std::string status = "not loaded yet";
  void* module = nullptr;
  TlvSetupFn setup = nullptr;
  TlvCmdFn cmd = nullptr;
  TlvReportFn report = nullptr;
};

// The library's file name beside the plug-in.
constexpr const char* kHelperFileName = "TlvHouseDeduv.so";

// Safe from any thread; returns a copy of the process-wide record.
HouseHelper loadHouseHelper();
// The named library from the plug-in's own folder, or nullptr.
void* loadHelperLibrary(const std::string& fileName);
// The update check's notice (empty: none); re-sends the descriptions when it changed.
void onUpdateNotice(const std::string& notice);

// Tests: forget the record (a loaded module stays loaded) and load this
// file name next instead of kHelperFileName.
void resetHouseHelperForTesting(const std::string& fileName = kHelperFileName);

}  // namespace house
