#pragma once
// The instance of an effect whose body this build does not have: it takes
// part in every action like the finished effect, and its renders fail.
#include <atomic>
#include <cstdint>

#include "clip_prefs.h"
#include "ofxsImageEffect.h"

class PendingEffect : public OFX::ImageEffect {
 public:
  PendingEffect(OfxImageEffectHandle handle, const char* renderKey, ClipPrefs prefs,
                std::atomic<int32_t>* liveCount);
  ~PendingEffect() override;

  void render(const OFX::RenderArguments& args) override;
  void getClipPreferences(OFX::ClipPreferencesSetter& prefs) override;

 private:
  const char* renderKey_;
  ClipPrefs prefs_;
  std::atomic<int32_t>* liveCount_;
};
