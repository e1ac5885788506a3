/*
 * Holds the setup that the test effects share and the list by which the plug-in makes them known.
 * A factory calls describeCommon and defineOutputClip while it describes its effect; fetchOutput
 * then serves at render time and hands back only float RGBA images. An effect can't be found by a
 * host until its factory is added to getPluginIDs.
 */
#include "common.h"

#include <memory>

namespace vtest {

void describeCommon(OFX::ImageEffectDescriptor& desc, const char* label) {
  desc.setLabels(label, label, label);
  desc.setPluginGrouping("Vellora Test");
  desc.addSupportedBitDepth(OFX::eBitDepthFloat);
  desc.setSingleInstance(false);
  desc.setHostFrameThreading(false);
  desc.setSupportsMultiResolution(false);
  desc.setSupportsTiles(false);
  desc.setTemporalClipAccess(false);
  desc.setRenderTwiceAlways(false);
  desc.setSupportsMultipleClipPARs(false);
  desc.setRenderThreadSafety(OFX::eRenderFullySafe);
}

void defineOutputClip(OFX::ImageEffectDescriptor& desc) {
  OFX::ClipDescriptor* out = desc.defineClip(kOfxImageEffectOutputClipName);
  out->addSupportedComponent(OFX::ePixelComponentRGBA);
  out->setSupportsTiles(false);
}

bool isFloatRgba(const OFX::Image& image) {
  return image.getPixelDepth() == OFX::eBitDepthFloat && image.getPixelComponents() == OFX::ePixelComponentRGBA;
}

OFX::Image* fetchOutput(OFX::ImageEffect& effect, double time) {
  // The pointer owns the image until release, so the throw for a wrong format still frees it.
  std::unique_ptr<OFX::Image> image(effect.fetchClip(kOfxImageEffectOutputClipName)->fetchImage(time));
  if (!image) OFX::throwSuiteStatusException(kOfxStatFailed);
  if (!isFloatRgba(*image)) OFX::throwSuiteStatusException(kOfxStatErrUnsupported);
  return image.release();
}

}  // namespace vtest

void OFX::Plugin::getPluginIDs(OFX::PluginFactoryArray& ids) {
  ids.push_back(&vtest::generatorFactory());
  ids.push_back(&vtest::filterFactory());
  ids.push_back(&vtest::paramsFactory());
  ids.push_back(&vtest::throwsFactory());
  ids.push_back(&vtest::byteInvertFactory());
  ids.push_back(&vtest::rectangleFactory());
  ids.push_back(&vtest::carelessFactory());
}
