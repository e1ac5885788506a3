// A bundle for tests and reviewers: the effects the suite builds but does
// not offer hosts (World, Scene, Scene Multi, Multi-Input).
#include "effect_table.h"
#include "registry.h"

void OFX::Plugin::getPluginIDs(OFX::PluginFactoryArray& ids) {
  const std::vector<OFX::PluginFactory*> all = allFactories();
  for (size_t i = 0; i < all.size(); ++i)
    if (!effectTable()[i].listed) ids.push_back(all[i]);
}
