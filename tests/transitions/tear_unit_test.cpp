// How a tear transition counts its frames from the Transition parameter.
#include <gtest/gtest.h>

#include "ofxsImageEffect.h"
#include "transitions/tear_effect.h"

// The support library asks for the factory list; these tests load no bundle.
void OFX::Plugin::getPluginIDs(OFX::PluginFactoryArray&) {}

namespace { namespace VELLORA_TEST_FILE {

namespace {

TEST(TearFrames, FromTheTransitionStepOrTheClipRange) {
  const struct {
    double before, now, after, first, last;
    int k, length;
  } cases[] = {
      {0.4, 0.5, 0.6, 0, 0, 5, 10},      // 0.1 a frame: ten frames
      {0.8, 0.9, 1.0, 0, 0, 9, 10},
      {0.9, 0.999, 1.0, 0, 0, 9, 10},    // never past the last frame
      {0, 0.5, 1.5, 0, 29, 15, 30},      // a whole step a frame: the range decides
      {0.5, 0.5, 0.5, 0, 119, 60, 120},  // constant: the range decides
      {0.5, 0.5, 0.5, 0, 0, 0, 1},       // no range either
      {0.5, 0.5, 0.5, 0, 1e9, 0, 1},     // an absurd range is ignored
  };
  for (const auto& c : cases) {
    const TransitionFrame f = transitionFrameFrom(c.before, c.now, c.after, c.first, c.last);
    EXPECT_EQ(f.k, c.k) << c.now;
    EXPECT_EQ(f.length, c.length) << c.now;
  }
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
