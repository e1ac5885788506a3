#include "pending_effect.h"

#include <string>

#include "registry.h"
#include "render_dispatch.h"

PendingEffect::PendingEffect(OfxImageEffectHandle handle, const char* renderKey, ClipPrefs prefs,
                             std::atomic<int32_t>* liveCount)
    : OFX::ImageEffect(handle), renderKey_(renderKey), prefs_(prefs), liveCount_(liveCount) {
  locateResources();
  if (liveCount_) liveCount_->fetch_add(1);
}

PendingEffect::~PendingEffect() {
  if (liveCount_) liveCount_->fetch_sub(1);
}

void PendingEffect::render(const OFX::RenderArguments& args) {
  timedRender(renderKey_, args, [this] {
    throw OFX::Exception::Suite(kOfxStatFailed, std::string(renderKey_) + " is not available in this build");
  });
}

void PendingEffect::getClipPreferences(OFX::ClipPreferencesSetter& prefs) { applyClipPrefs(prefs_, *this, prefs); }
