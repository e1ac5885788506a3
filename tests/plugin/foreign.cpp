// Two effects written the way plug-ins from elsewhere are: "Test Byte Invert"
// takes 8-bit images only, and "Test Rectangle" draws a white rectangle on
// black with corners given as fractions of the project (normalised
// XY-absolute), which the host must hand over in canonical coordinates.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

#include "common.h"

namespace {

constexpr const char* kBottomLeft = "bottomLeft";
constexpr const char* kTopRight = "topRight";

class ByteInvertEffect : public OFX::ImageEffect {
 public:
  explicit ByteInvertEffect(OfxImageEffectHandle handle)
      : ImageEffect(handle), source_(fetchClip(kOfxImageEffectSimpleSourceClipName)) {}

  // Writes bytes whatever the image is: a host that hands it float images
  // gets a wrong picture, which is why ours must refuse it.
  void render(const OFX::RenderArguments& args) override {
    std::unique_ptr<OFX::Image> src(source_->fetchImage(args.time));
    std::unique_ptr<OFX::Image> out(fetchClip(kOfxImageEffectOutputClipName)->fetchImage(args.time));
    if (!src || !out) OFX::throwSuiteStatusException(kOfxStatFailed);
    const OfxRectI& w = args.renderWindow;
    for (int y = w.y1; y < w.y2; ++y)
      for (int x = w.x1; x < w.x2; ++x) {
        const auto* s = static_cast<const std::uint8_t*>(src->getPixelAddress(x, y));
        auto* d = static_cast<std::uint8_t*>(out->getPixelAddress(x, y));
        if (!s || !d) continue;
        for (int c = 0; c < 3; ++c) d[c] = static_cast<std::uint8_t>(255 - s[c]);
        d[3] = s[3];
      }
  }

 private:
  OFX::Clip* source_;
};

class ByteInvertFactory : public OFX::PluginFactoryHelper<ByteInvertFactory> {
 public:
  ByteInvertFactory() : PluginFactoryHelper("com.vellora.test.byteinvert", 1, 0) {}

  void describe(OFX::ImageEffectDescriptor& desc) override {
    desc.setLabels("Test Byte Invert", "Test Byte Invert", "Test Byte Invert");
    desc.setPluginGrouping("Vellora Test");
    desc.addSupportedContext(OFX::eContextFilter);
    desc.addSupportedBitDepth(OFX::eBitDepthUByte);
    desc.setSupportsTiles(false);
    desc.setRenderThreadSafety(OFX::eRenderFullySafe);
  }

  void describeInContext(OFX::ImageEffectDescriptor& desc, OFX::ContextEnum) override {
    OFX::ClipDescriptor* source = desc.defineClip(kOfxImageEffectSimpleSourceClipName);
    source->addSupportedComponent(OFX::ePixelComponentRGBA);
    source->setSupportsTiles(false);
    vtest::defineOutputClip(desc);
  }

  OFX::ImageEffect* createInstance(OfxImageEffectHandle handle, OFX::ContextEnum) override {
    return new ByteInvertEffect(handle);
  }
};

class RectangleEffect : public OFX::ImageEffect {
 public:
  explicit RectangleEffect(OfxImageEffectHandle handle)
      : ImageEffect(handle), bottomLeft_(fetchDouble2DParam(kBottomLeft)), topRight_(fetchDouble2DParam(kTopRight)) {}

  // Corners arrive in canonical coordinates; at render scale 1 and square
  // pixels a canonical unit is one pixel.
  void render(const OFX::RenderArguments& args) override {
    std::unique_ptr<OFX::Image> out(vtest::fetchOutput(*this, args.time));
    const OfxPointD a = bottomLeft_->getValueAtTime(args.time);
    const OfxPointD b = topRight_->getValueAtTime(args.time);
    const OfxRectI ob = out->getBounds();
    const OfxRectI& w = args.renderWindow;
    for (int y = std::max(w.y1, ob.y1); y < std::min(w.y2, ob.y2); ++y)
      for (int x = std::max(w.x1, ob.x1); x < std::min(w.x2, ob.x2); ++x) {
        const double cx = (x + 0.5) / args.renderScale.x, cy = (y + 0.5) / args.renderScale.y;
        const float v = cx >= a.x && cx < b.x && cy >= a.y && cy < b.y ? 1.0f : 0.0f;
        float* p = vtest::pixelAt(*out, x, y);
        p[0] = p[1] = p[2] = v;
        p[3] = 1.0f;
      }
  }

 private:
  OFX::Double2DParam* bottomLeft_;
  OFX::Double2DParam* topRight_;
};

class RectangleFactory : public OFX::PluginFactoryHelper<RectangleFactory> {
 public:
  RectangleFactory() : PluginFactoryHelper("com.vellora.test.rectangle", 1, 0) {}

  void describe(OFX::ImageEffectDescriptor& desc) override {
    vtest::describeCommon(desc, "Test Rectangle");
    desc.addSupportedContext(OFX::eContextGenerator);
  }

  void describeInContext(OFX::ImageEffectDescriptor& desc, OFX::ContextEnum) override {
    vtest::defineOutputClip(desc);
    for (const auto& [name, at] : {std::pair{kBottomLeft, 0.4}, std::pair{kTopRight, 0.6}}) {
      OFX::Double2DParamDescriptor* corner = desc.defineDouble2DParam(name);
      corner->setLabels(name, name, name);
      // The older normalised type, which the Support layer's enum lacks.
      corner->getPropertySet().propSetString(kOfxParamPropDoubleType, kOfxParamDoubleTypeNormalisedXYAbsolute);
      corner->setDefault(at, at);
    }
  }

  OFX::ImageEffect* createInstance(OfxImageEffectHandle handle, OFX::ContextEnum) override {
    return new RectangleEffect(handle);
  }
};

}  // namespace

OFX::PluginFactory& vtest::byteInvertFactory() {
  static ByteInvertFactory factory;
  return factory;
}

OFX::PluginFactory& vtest::rectangleFactory() {
  static RectangleFactory factory;
  return factory;
}
