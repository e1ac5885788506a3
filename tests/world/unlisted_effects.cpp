// A bundle for tests and reviewers: the effects the suite builds but does
// not offer hosts (World, Scene, Scene Multi, Multi-Input).
#include <dlfcn.h>

#include "effect_table.h"
#include "registry.h"

namespace {

// Objects meant to live as long as the process (the GPU hold list) would
// look leaked to a leak checker once the host unmaps the module. Tests keep
// it mapped instead; the unload action still stops every thread.
__attribute__((constructor)) void keepMapped() {
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void*>(&keepMapped), &info) && info.dli_fname)
    ::dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

}  // namespace

void OFX::Plugin::getPluginIDs(OFX::PluginFactoryArray& ids) {
  const std::vector<OFX::PluginFactory*> all = allFactories();
  for (size_t i = 0; i < all.size(); ++i)
    if (!effectTable()[i].listed) ids.push_back(all[i]);
}
