#include "clip_prefs.h"

void applyClipPrefs(ClipPrefs variant, OFX::ImageEffect& effect, OFX::ClipPreferencesSetter& prefs) {
  switch (variant) {
    case ClipPrefs::Opaque:
      prefs.setClipComponents(*effect.fetchClip(kOfxImageEffectOutputClipName), OFX::ePixelComponentRGBA);
      prefs.setOutputFrameVarying(true);
      prefs.setOutputPremultiplication(OFX::eImageOpaque);
      return;
    case ClipPrefs::Premultiplied:
      prefs.setOutputFrameVarying(true);
      prefs.setOutputPremultiplication(OFX::eImagePreMultiplied);
      return;
    case ClipPrefs::RgbaPremultiplied:
      prefs.setClipComponents(*effect.fetchClip(kOfxImageEffectOutputClipName), OFX::ePixelComponentRGBA);
      prefs.setOutputFrameVarying(true);
      prefs.setOutputPremultiplication(OFX::eImagePreMultiplied);
      return;
  }
}

bool projectRegionOfDefinition(OFX::ImageEffect& effect, OfxRectD& rod) {
  try {
    const OfxPointD size = effect.getProjectSize();
    const OfxPointD offset = effect.getProjectOffset();
    rod = {offset.x, offset.y, offset.x + size.x, offset.y + size.y};
  } catch (...) {
    return false;
  }
  return true;
}
