#pragma once
// Interacts: viewer overlays drawn and driven by the host.

#include <string>

#include "ofxDrawSuite.h"
#include "ofxImageEffect.h"
#include "ofxInteract.h"
#include "ofxPixels.h"
#include "ofxsCore.h"
#include "ofxsPropertySet.h"

namespace OFX {

class ImageEffect;
class Param;

struct InteractArgs {
  double time = 0.0;
  OfxPointD renderScale{1.0, 1.0};
};

struct DrawArgs : InteractArgs {
  OfxPointD pixelScale{1.0, 1.0};
  OfxRGBColourD backGroundColour{0.0, 0.0, 0.0};
  OfxRGBColourD backgroundColour{0.0, 0.0, 0.0};  // same value, other spelling
  OfxPointD viewportSize{0.0, 0.0};
  // For the draw suite; null when the host does not pass one.
  OfxDrawContextHandle drawContext = nullptr;
};

struct PenArgs : InteractArgs {
  OfxPointD pixelScale{1.0, 1.0};
  OfxRGBColourD backGroundColour{0.0, 0.0, 0.0};
  OfxPointD penPosition{0.0, 0.0};
  OfxPointI penViewportPosition{0, 0};
  double penPressure = 0.0;
};

struct KeyArgs : InteractArgs {
  int keySymbol = 0;
  std::string keyString;
};

struct FocusArgs : InteractArgs {
  OfxPointD pixelScale{1.0, 1.0};
  OfxRGBColourD backGroundColour{0.0, 0.0, 0.0};
};

class Interact {
 public:
  explicit Interact(OfxInteractHandle handle);
  virtual ~Interact();
  Interact(const Interact&) = delete;
  Interact& operator=(const Interact&) = delete;

  OfxInteractHandle getHandle() const { return _interactHandle; }
  PropertySet& getPropertySet() { return _interactProperties; }

  OfxPointD getPixelScale() const;
  OfxRGBColourD getBackgroundColour() const;
  // False when the host suggests no colour.
  bool getSuggestedColour(OfxRGBColourD& colour) const;
  int getBitDepth() const;
  bool hasAlpha() const;
  OfxPointD getViewportSize() const;
  // Redraw the interact when this parameter changes.
  void addParamToSlaveTo(const Param& param);

  void redraw() const;
  void swapBuffers() const;

  // Event handlers return true when they used the event.
  virtual bool draw(const DrawArgs& args);
  virtual bool penMotion(const PenArgs& args);
  virtual bool penDown(const PenArgs& args);
  virtual bool penUp(const PenArgs& args);
  virtual bool keyDown(const KeyArgs& args);
  virtual bool keyUp(const KeyArgs& args);
  virtual bool keyRepeat(const KeyArgs& args);
  virtual void gainFocus(const FocusArgs& args);
  virtual void loseFocus(const FocusArgs& args);

 protected:
  OfxInteractHandle _interactHandle;
  PropertySet _interactProperties;
  int _nSlaveParams = 0;
};

// An overlay in the viewer of one effect instance.
class OverlayInteract : public Interact {
 public:
  explicit OverlayInteract(OfxInteractHandle handle);
  ImageEffect* getEffect() const { return _effect; }

 protected:
  ImageEffect* _effect = nullptr;
};

class InteractDescriptor {
 public:
  InteractDescriptor() = default;
  virtual ~InteractDescriptor();
  InteractDescriptor(const InteractDescriptor&) = delete;
  InteractDescriptor& operator=(const InteractDescriptor&) = delete;

  void setPropertySet(OfxPropertySetHandle props) { _props.propSetHandle(props); }
  PropertySet& getPropertySet() { return _props; }
  void setHasAlpha(bool hasAlpha);
  void setBitDepth(int bits);

  // Called on the interact's describe action.
  virtual void describe() {}
  virtual OfxPluginEntryPoint* getMainEntry() = 0;
  virtual Interact* createInstance(OfxInteractHandle handle, ImageEffect* effect) = 0;

 protected:
  PropertySet _props;
};

class EffectOverlayDescriptor : public InteractDescriptor {};

// Routes the host's interact actions to the descriptor and its instances.
// Instances are created on create-instance and deleted on destroy-instance.
OfxStatus InteractMainEntry(const char* action, const void* handle, OfxPropertySetHandle inArgs,
                            OfxPropertySetHandle outArgs, InteractDescriptor& desc) noexcept;

// DESC derives from this; INSTANCE is built from (OfxInteractHandle, ImageEffect*).
template <class DESC, class INSTANCE>
class DefaultEffectOverlayDescriptor : public EffectOverlayDescriptor {
 public:
  Interact* createInstance(OfxInteractHandle handle, ImageEffect* effect) override {
    return new INSTANCE(handle, effect);
  }
  static OfxStatus overlayMain(const char* action, const void* handle, OfxPropertySetHandle inArgs,
                               OfxPropertySetHandle outArgs) {
    static DESC desc;
    return InteractMainEntry(action, handle, inArgs, outArgs, desc);
  }
  OfxPluginEntryPoint* getMainEntry() override { return &overlayMain; }
};

}  // namespace OFX
