#pragma once
// Plug-in factories and the module's registration hook. The module's two
// exported entry points list the factories that getPluginIDs hands over.

#include <atomic>
#include <string>
#include <vector>

#include "ofxImageEffect.h"
#include "ofxsCore.h"

// The module's exported entry points, defined by the Support layer.
OfxExport int OfxGetNumberOfPlugins(void);
OfxExport OfxPlugin* OfxGetPlugin(int nth);

namespace OFX {

class ImageEffect;
class ImageEffectDescriptor;

// One image-effect plug-in. Effects derive from PluginFactoryHelper.
class PluginFactory {
 public:
  virtual void load();
  virtual void unload();
  virtual void describe(ImageEffectDescriptor& desc) = 0;
  virtual void describeInContext(ImageEffectDescriptor& desc, ContextEnum context) = 0;
  virtual ImageEffect* createInstance(OfxImageEffectHandle handle, ContextEnum context) = 0;
  virtual const std::string& getID() const = 0;
  virtual const std::string& getUID() const = 0;
  virtual unsigned int getMajorVersion() const = 0;
  virtual unsigned int getMinorVersion() const = 0;
  virtual OfxPluginEntryPoint* getMainEntry() = 0;
  // Declared last so that the slots above keep their order.
  virtual ~PluginFactory();
};

typedef std::vector<PluginFactory*> PluginFactoryArray;

namespace Plugin {
// Defined by each plug-in module: appends the factories the host sees, in
// order. Called once per process, on the first call of either entry point.
void getPluginIDs(PluginFactoryArray& ids);
}  // namespace Plugin

namespace Private {
// Runs one action for a factory; never lets an exception out.
OfxStatus dispatchAction(PluginFactory* factory, const char* action, const void* handle,
                         OfxPropertySetHandle inArgs, OfxPropertySetHandle outArgs) noexcept;
}  // namespace Private

// A main entry per factory type. The entry finds the factory through a slot
// that the factory's constructor fills (one live factory per type).
template <class FACTORY>
class FactoryMainEntryHelper {
 public:
  static OfxStatus mainEntry(const char* action, const void* handle, OfxPropertySetHandle inArgs,
                             OfxPropertySetHandle outArgs) {
    return Private::dispatchAction(factory_.load(std::memory_order_acquire), action, handle, inArgs, outArgs);
  }
  static PluginFactory* registeredFactory() { return factory_.load(std::memory_order_acquire); }

 protected:
  static void registerFactory(PluginFactory* factory) { factory_.store(factory, std::memory_order_release); }
  static void unregisterFactory(PluginFactory* factory) {
    PluginFactory* expected = factory;
    factory_.compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel);
  }

 private:
  static inline std::atomic<PluginFactory*> factory_{nullptr};
};

template <class FACTORY>
class PluginFactoryHelper : public PluginFactory, public FactoryMainEntryHelper<FACTORY> {
 public:
  PluginFactoryHelper(const std::string& id, unsigned int versionMajor, unsigned int versionMinor)
      : id_(id),
        uid_(id + "#" + std::to_string(versionMajor) + "." + std::to_string(versionMinor)),
        major_(versionMajor),
        minor_(versionMinor) {
    FactoryMainEntryHelper<FACTORY>::registerFactory(this);
  }
  ~PluginFactoryHelper() override { FactoryMainEntryHelper<FACTORY>::unregisterFactory(this); }

  const std::string& getID() const override { return id_; }
  const std::string& getUID() const override { return uid_; }
  unsigned int getMajorVersion() const override { return major_; }
  unsigned int getMinorVersion() const override { return minor_; }
  OfxPluginEntryPoint* getMainEntry() override { return &FactoryMainEntryHelper<FACTORY>::mainEntry; }

 protected:
  std::string id_;
  std::string uid_;
  unsigned int major_;
  unsigned int minor_;
};

}  // namespace OFX
