#pragma once
// What vellora-host does not implement, read from what an effect declares.
// The host renders 32-bit float RGBA only, every clip at the same depth,
// each frame in one render call over the whole window.

#include <string>

#include "vellora_host/description.h"

namespace vh {

// One line saying why the host would render the effect wrongly in this
// context ("<effect> supports only 8-bit images; vellora-host renders 32-bit
// float"); empty when it can render it.
std::string refusalFor(const PluginDescription& plugin, const ContextDescription& context);

// How the host calls the render action for an effect with these properties
// (host frame threading is not implemented), for describe.
std::string hostRenderNote(const PropertySet& effectProps);

}  // namespace vh
