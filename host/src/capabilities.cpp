// Refusing effects the host would render wrongly.

#include "vellora_host/capabilities.h"

#include <algorithm>

#include "ofxImageEffect.h"

namespace vh {

namespace {

// A depth outside these four comes back as the effect spelled it, so the refusal text can still
// name it.
std::string depthName(const std::string& depth) {
  if (depth == kOfxBitDepthByte) return "8-bit";
  if (depth == kOfxBitDepthShort) return "16-bit";
  if (depth == kOfxBitDepthHalf) return "16-bit half float";
  if (depth == kOfxBitDepthFloat) return "32-bit float";
  return depth;
}

std::string componentsName(const std::string& components) {
  if (components == kOfxImageComponentAlpha) return "alpha";
  if (components == kOfxImageComponentRGB) return "RGB";
  if (components == kOfxImageComponentRGBA) return "RGBA";
  return components;
}

// "a", "a and b", "a, b and c"
template <class Name>
std::string listOf(const std::vector<std::string>& items, Name name) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) {
    // The last item gets " and ", the ones between get a comma: for three items, i = 1 adds ", "
    // and i = 2 adds " and ". An empty list gives an empty string.
    if (i) out += i + 1 == items.size() ? " and " : ", ";
    out += name(items[i]);
  }
  return out;
}

bool contains(const std::vector<std::string>& v, const char* item) {
  return std::find(v.begin(), v.end(), item) != v.end();
}

}  // namespace

// An empty result means no objection; runRender turns other text into a failure. Depths are looked
// at before clips, and the first mismatch found is the one reported.
std::string refusalFor(const PluginDescription& plugin, const ContextDescription& context) {
  const std::string& who = plugin.info.id;
  // An effect that names no depth is taken to handle the host's.
  const std::vector<std::string> depths = context.props.strings(kOfxImageEffectPropSupportedPixelDepths);
  if (!depths.empty() && !contains(depths, kOfxBitDepthFloat))
    return who + " supports only " + listOf(depths, depthName) + " images; vellora-host renders 32-bit float";
  // As with depths, a clip that lists no components is let through.
  for (const ClipDescription& clip : context.clips)
    if (!clip.components.empty() && !contains(clip.components, kOfxImageComponentRGBA))
      return who + " takes only " + listOf(clip.components, componentsName) + " images on its clip " + clip.name +
             "; vellora-host supplies RGBA";
  return {};
}

// Missing properties have defaults here: thread safety counts as instance safe and frame threading
// as 1, so the bracketed remark appears for an effect that sets neither. An unfamiliar safety
// value also ends at "per instance".
std::string hostRenderNote(const PropertySet& effectProps) {
  const std::string safety =
      effectProps.stringOr(kOfxImageEffectPluginRenderThreadSafety, kOfxImageEffectRenderInstanceSafe);
  std::string calls = "one render call per frame over the whole window";
  if (effectProps.intOr(kOfxImageEffectPluginPropHostFrameThreading, 1))
    calls += " (host frame threading is not implemented)";
  if (safety == kOfxImageEffectRenderUnsafe) return calls + "; one render at a time for the whole effect";
  if (safety == kOfxImageEffectRenderFullySafe) return calls + "; renders of one instance may run at once";
  return calls + "; one render at a time per instance";
}

}  // namespace vh
