#pragma once
// A fake host installed into the test executable's own plug-in.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "fake_host.h"
#include "probe.h"

class HostFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    probe::hooks() = probe::Hooks{};
    reinstall();
  }
  // Instances die with their test, while their effect handles still exist.
  void TearDown() override {
    reinstall();
    for (auto& effect : effects_)
      if (effect->props.has(kOfxPropInstanceData) && effect->props.getPointer(kOfxPropInstanceData))
        call(kOfxActionDestroyInstance, effect->handle());
  }

  // An effect handle that lives until after TearDown.
  fake::Effect& newEffect() {
    effects_.push_back(std::make_unique<fake::Effect>());
    return *effects_.back();
  }

  void reinstall() { host.install(probe::plugin().setHost); }

  OfxStatus call(const char* action, const void* handle = nullptr, fake::Props* in = nullptr,
                 fake::Props* out = nullptr) {
    return probe::plugin().mainEntry(action, handle, in ? in->handle() : nullptr, out ? out->handle() : nullptr);
  }

  // Creates the probe instance on a fresh effect handle.
  probe::Effect* create(fake::Effect& effect, const char* context = kOfxImageEffectContextFilter) {
    effect.props.set(kOfxImageEffectPropContext, std::string(context));
    if (call(kOfxActionCreateInstance, effect.handle()) != kOfxStatOK) return nullptr;
    return static_cast<probe::Effect*>(effect.props.getPointer(kOfxPropInstanceData));
  }

  static fake::Props renderArgs(double time, OfxRectI window) {
    fake::Props in;
    in.set(kOfxPropTime, time);
    in.set(kOfxImageEffectPropRenderWindow, window.x1, 0);
    in.set(kOfxImageEffectPropRenderWindow, window.y1, 1);
    in.set(kOfxImageEffectPropRenderWindow, window.x2, 2);
    in.set(kOfxImageEffectPropRenderWindow, window.y2, 3);
    return in;
  }

  fake::Host host;

 private:
  std::vector<std::unique_ptr<fake::Effect>> effects_;
};
