// The fused operations' plain form: the operation into an image of its own,
// then the gain from it into out. Backends without a one-pass form use it.
#include "deduv/rig.h"

namespace deduv {

void RigBackend::mergeGain(const pk::RMergeU& u, const pk::RView& bg, const pk::RView& fg, const pk::RView& mask,
                           const pk::RGainU& gain, RImg& out) {
  const RImgPtr step = stepImage(out);
  merge(u, bg, fg, mask, *step);
  this->gain(gain, rigView(step), rigView(nullptr), out);
}

void RigBackend::cornerGain(const pk::RCornerU& u, const pk::RView& src, const pk::RGainU& gain, RImg& out) {
  const RImgPtr step = stepImage(out);
  corner(u, src, *step);
  this->gain(gain, rigView(step), rigView(nullptr), out);
}

void RigBackend::shadowCompositeGain(const pk::RShCompU& u, const pk::RView& base, const float* shadow,
                                     const pk::RView& fg, const pk::RGainU& gain, RImg& out) {
  const RImgPtr step = stepImage(out);
  shadowComposite(u, base, shadow, fg, *step);
  this->gain(gain, rigView(step), rigView(nullptr), out);
}

}  // namespace deduv
