#pragma once
// Where the host meets the bundle: the wrapped main entries of the listed
// effects, the host page name during create-instance, and the Resources folder.
#include <atomic>
#include <cstddef>
#include <string>
#include <type_traits>
#include <vector>

#include "ofxsImageEffect.h"

// A host page name kept per thread without a destructor: a thread-local
// that has one is registered on the host's thread, and the loader then never
// unmaps the bundle at the host's dlclose (a reload gets the old statics).
class PageName {
 public:
  static constexpr std::size_t kMaxLength = 127;
  // A longer name than any host page is dropped, not cut: no page rather
  // than a wrong one.
  void assign(const char* text) noexcept;
  void clear() noexcept { size_ = 0; }
  std::size_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }
  std::string str() const { return std::string(text_, size_); }

 private:
  char text_[kMaxLength] = {};
  std::size_t size_ = 0;
};
static_assert(std::is_trivially_destructible_v<PageName>);

// The host's page for the instance being created on this thread; empty
// except while a wrapped create-instance action runs.
extern constinit thread_local PageName pageNameOfCreate;

// Runs one action through the Support library's entry, carrying the page
// name of a create-instance action to the new instance.
OfxStatus dispatchMainEntry(const char* action, const void* handle, OfxPropertySetHandle inArgs,
                            OfxPropertySetHandle outArgs, OfxPluginEntryPoint* storedEntry);

// Start-up and last steps of a listed effect: the panel house (dresser,
// update check) with this core's log, debug words and page name.
void houseLoadStep();
void houseUnloadStep();
// Counted over every listed effect's load and unload action: at the last
// unload every thread the bundle started is stopped and joined (the host may
// unmap the binary next); a later load starts them again on first use.
void bundleLoaded();
void bundleUnloaded();

// The listed effects' factories: load and unload carry the start-up steps,
// and the host calls the wrapper entry, which knows the page name.
template <class FACTORY>
class HouseFactory : public OFX::PluginFactoryHelper<FACTORY> {
 public:
  using OFX::PluginFactoryHelper<FACTORY>::PluginFactoryHelper;

  void load() override {
    bundleLoaded();
    houseLoadStep();
  }
  void unload() override {
    houseUnloadStep();
    bundleUnloaded();
  }
  OfxPluginEntryPoint* getMainEntry() override {
    storedEntry_.store(&OFX::FactoryMainEntryHelper<FACTORY>::mainEntry);
    return &wrapperEntry;
  }

 private:
  static OfxStatus wrapperEntry(const char* action, const void* handle, OfxPropertySetHandle inArgs,
                                OfxPropertySetHandle outArgs) {
    return dispatchMainEntry(action, handle, inArgs, outArgs, storedEntry_.load());
  }
  static inline std::atomic<OfxPluginEntryPoint*> storedEntry_{nullptr};
};

// The unlisted effects' factories: no panel house, but their load and unload
// count with the listed ones, so the last unload stops the bundle's threads
// whichever effects the host used.
template <class FACTORY>
class CountedFactory : public OFX::PluginFactoryHelper<FACTORY> {
 public:
  using OFX::PluginFactoryHelper<FACTORY>::PluginFactoryHelper;
  void load() override { bundleLoaded(); }
  void unload() override { bundleUnloaded(); }
};

// Finds the bundle's Resources folder from this module's path and sets the
// asset root and the sheet folder; runs once per process.
void locateResources();
// The folders for a module path: Contents/Resources/tiles and .../sheet.
struct ResourceFolders {
  std::string assetRoot;
  std::string sheetFolder;
};
ResourceFolders resourceFoldersFor(const std::string& modulePath);
// The folder of deduv sheet textures, set by locateResources.
const std::string& sheetFolder();

// All fifteen factories, the listed ones first in host order.
std::vector<OFX::PluginFactory*> allFactories();
