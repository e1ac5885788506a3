// The module's two exported entry points and the factory list behind them.
// PluginFactory's key function lives here, so any module with a factory
// links this object and with it the entry points.

#include <mutex>
#include <vector>

#include "ofxsImageEffect.h"
#include "ofxsInternal.h"
#include "ofxsPluginFactory.h"

namespace OFX {

void PluginFactory::load() {}
void PluginFactory::unload() {}
PluginFactory::~PluginFactory() = default;

namespace {

std::vector<OfxPlugin>& pluginList() {
  static std::vector<OfxPlugin> plugins;
  return plugins;
}

void hostSetHost(OfxHost* host) { Private::setHost(host); }

void buildPluginList() {
  std::vector<OfxPlugin>& plugins = pluginList();
  try {
    PluginFactoryArray factories;
    Plugin::getPluginIDs(factories);
    for (PluginFactory* factory : factories) {
      if (!factory) continue;
      OfxPlugin plugin{};
      plugin.pluginApi = kOfxImageEffectPluginApi;
      plugin.apiVersion = kOfxImageEffectPluginApiVersion;
      plugin.pluginIdentifier = factory->getID().c_str();
      plugin.pluginVersionMajor = factory->getMajorVersion();
      plugin.pluginVersionMinor = factory->getMinorVersion();
      plugin.setHost = &hostSetHost;
      plugin.mainEntry = factory->getMainEntry();
      plugins.push_back(plugin);
    }
  } catch (...) {
    // A module whose list cannot be built offers nothing rather than half.
    plugins.clear();
  }
}

const std::vector<OfxPlugin>& plugins() {
  static std::once_flag once;
  std::call_once(once, buildPluginList);
  return pluginList();
}

}  // namespace
}  // namespace OFX

OfxExport int OfxGetNumberOfPlugins(void) { return static_cast<int>(OFX::plugins().size()); }

OfxExport OfxPlugin* OfxGetPlugin(int nth) {
  const std::vector<OfxPlugin>& list = OFX::plugins();
  if (nth < 0 || static_cast<std::size_t>(nth) >= list.size()) return nullptr;
  return const_cast<OfxPlugin*>(&list[static_cast<std::size_t>(nth)]);
}
