#include "registry.h"

#include <cstring>
#include <mutex>

#include "deduv/asset_root.h"
#include "diagnostics.h"
#include "house/hooks.h"
#include "house/update_check.h"
#include "ofxResolve.h"
#include "platform/paths.h"

constinit thread_local PageName pageNameOfCreate;

void PageName::assign(const char* text) noexcept {
  size_ = 0;
  if (!text) return;
  const std::size_t n = ::strnlen(text, kMaxLength + 1);
  if (n > kMaxLength) return;
  std::memcpy(text_, text, n);
  size_ = n;
}

namespace {

std::string g_sheetFolder;

std::string folderOf(const std::string& path) {
  const size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? std::string(".") : path.substr(0, cut);
}

const OfxPropertySuiteV1* propertySuiteForPages() {
  static const OfxPropertySuiteV1* suite = [] {
    try {
      return static_cast<const OfxPropertySuiteV1*>(OFX::fetchSuite(kOfxPropertySuite, 1, true));
    } catch (...) {
      return static_cast<const OfxPropertySuiteV1*>(nullptr);
    }
  }();
  return suite;
}

// Clears the page name however the action leaves.
struct PageNameScope {
  ~PageNameScope() { pageNameOfCreate.clear(); }
};

}  // namespace

OfxStatus dispatchMainEntry(const char* action, const void* handle, OfxPropertySetHandle inArgs,
                            OfxPropertySetHandle outArgs, OfxPluginEntryPoint* storedEntry) {
  if (!storedEntry) return kOfxStatFailed;
  if (!action || std::string(action) != kOfxActionCreateInstance)
    return storedEntry(action, handle, inArgs, outArgs);
  PageNameScope scope;
  pageNameOfCreate.clear();
  const OfxPropertySuiteV1* props = propertySuiteForPages();
  if (inArgs && props) {
    char* page = nullptr;
    if (props->propGetString(inArgs, kOfxImageEffectPropResolvePage, 0, &page) == kOfxStatOK && page)
      pageNameOfCreate.assign(page);
  }
  return storedEntry(action, handle, inArgs, outArgs);
}

ResourceFolders resourceFoldersFor(const std::string& modulePath) {
  const std::string bundle = folderOf(folderOf(modulePath));
  return {bundle + "/Resources/tiles", bundle + "/Resources/sheet"};
}

void locateResources() {
  static std::once_flag once;
  std::call_once(once, [] {
    const ResourceFolders f = resourceFoldersFor(platform::modulePath(reinterpret_cast<const void*>(&locateResources)));
    deduv::setAssetRoot(f.assetRoot);
    g_sheetFolder = f.sheetFolder;
  });
}

const std::string& sheetFolder() { return g_sheetFolder; }

void houseLoadStep() {
  static std::once_flag once;
  std::call_once(once, [] {
    house::CoreHooks hooks;
    hooks.log = [](const char* line) { diagLog("%s", line); };
    hooks.debugText = [] { return debugSwitches().text; };
    hooks.createPageName = [] { return pageNameOfCreate.str(); };
    house::setCoreHooks(hooks);
    house::installUpdateCheck();
  });
  house::houseLoadAction();
}

void houseUnloadStep() { house::houseUnloadAction(); }
