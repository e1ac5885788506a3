// The one process-wide HouseHelper.
#include "house/helper.h"

#include <mutex>

#include "house/description.h"
#include "house/hooks.h"
#include "house/settings.h"
#include "house/spec.h"
#include "platform/library.h"

namespace house {

namespace {

std::mutex g_houseMutex;
HouseHelper g_helper;
std::string g_fileName = kHelperFileName;

int sendDescription(TlvSetupFn setup, const HouseSpec& spec) {
  const std::string text = buildHouseSpecText(spec);
  const HouseArt& art = houseArt(spec.key);
  return setup(spec.key, text.c_str(), art.picture, static_cast<int>(art.pictureSize));
}

// Runs under g_houseMutex.
void loadLocked() {
  HouseHelper& h = g_helper;
  if (h.settled) return;
  if (settingsFlag("house_look=off")) {
    h.settled = true;
    h.status = "switched off in settings.txt";
    return;
  }
  if (!h.module) {
    h.module = loadHelperLibrary(g_fileName);
    if (!h.module) {
      h.settled = true;
      h.status = "helper not loaded";
      return;
    }
    auto api = reinterpret_cast<TlvApiFn>(platform::findSymbol(h.module, "tlvhouse_api"));
    h.setup = reinterpret_cast<TlvSetupFn>(platform::findSymbol(h.module, "tlvhouse_setup"));
    h.cmd = reinterpret_cast<TlvCmdFn>(platform::findSymbol(h.module, "tlvhouse_cmd"));
    h.report = reinterpret_cast<TlvReportFn>(platform::findSymbol(h.module, "tlvhouse_report"));
    if (!api || api() != 1 || !h.setup || !h.cmd || !h.report) {
      h.setup = nullptr;
      h.cmd = nullptr;
      h.report = nullptr;
      h.settled = true;
      h.status = "helper is a different version";
      return;
    }
  }
  for (const HouseSpec* spec : houseSpecsInOrder()) {
    const int r = sendDescription(h.setup, *spec);
    houseLog("house setup %s -> %d (1 = done on the interface thread, 2 = queued to it)", spec->key, r);
    if (r < 1) {
      h.status = "no Qt interface (yet)";
      return;
    }
  }
  h.settled = true;
  h.loaded = true;
  h.status = "loaded";
}

}  // namespace

void* loadHelperLibrary(const std::string& fileName) {
  return platform::loadLibraryBeside(reinterpret_cast<const void*>(&loadHelperLibrary), fileName, nullptr);
}

HouseHelper loadHouseHelper() {
  std::lock_guard<std::mutex> lock(g_houseMutex);
  loadLocked();
  return g_helper;
}

void onUpdateNotice(const std::string& notice) {
  if (!replaceNotice(notice)) return;
  houseLog("update notice: %s", notice.empty() ? "none" : notice.c_str());
  const HouseHelper h = loadHouseHelper();
  if (!h.loaded || !h.setup) return;
  for (const HouseSpec* spec : houseSpecsInOrder()) sendDescription(h.setup, *spec);
}

void resetHouseHelperForTesting(const std::string& fileName) {
  std::lock_guard<std::mutex> lock(g_houseMutex);
  g_helper = HouseHelper{};
  g_fileName = fileName;
}

}  // namespace house
