// Interacts and the routing of interact actions.

#include <cstring>

#include "ofxsImageEffect.h"
#include "ofxsInteract.h"
#include "ofxsInternal.h"

namespace OFX {

namespace {

// Turns the action strings a host sends to an interact into calls on Interact objects.
// InteractMainEntry is the outer edge: it lets no exception out and hands the work to
// runInteractAction, which compares the action name, builds the matching argument struct and calls
// the instance. The instance's address lives in the interact's property set: the create action
// writes it, later actions read it through instanceOf, and the destroy action clears it. The read
// helpers take values from the action's arguments, several of them falling back to the interact's
// own properties.
const OfxInteractSuiteV1& interactSuite() {
  const OfxInteractSuiteV1* suite = getHostSuites().interact;
  if (!suite) throwHostMissingSuiteException(kOfxInteractSuite);
  return *suite;
}

// The entry point receives handles as const void*, while the suite wants its own non-const type.
OfxInteractHandle interactHandle(const void* handle) {
  return static_cast<OfxInteractHandle>(const_cast<void*>(handle));
}

PropertySet interactProps(OfxInteractHandle handle) {
  OfxPropertySetHandle props = nullptr;
  throwSuiteStatusException(interactSuite().interactGetPropertySet(handle, &props));
  return PropertySet(props);
}

// Looks in the action's arguments, then in the interact's own set, and otherwise returns value
// unchanged. If only the interact has a pixel scale of 2 by 2, the result is 2, 2; if neither has
// one, the caller's default survives.
OfxPointD readPair(const PropertySet& in, const PropertySet& fallback, const char* name, OfxPointD value) {
  const PropertySet& from = in.propExists(name) ? in : fallback;
  if (from.propExists(name)) {
    value.x = from.propGetDouble(name, 0, false);
    value.y = from.propGetDouble(name, 1, false);
  }
  return value;
}

OfxRGBColourD readColour(const PropertySet& in, const PropertySet& fallback) {
  const char* name = kOfxInteractPropBackgroundColour;
  // Chooses one source for all three channels, so a colour is not mixed from two sets.
  const PropertySet& from = in.propExists(name) ? in : fallback;
  return OfxRGBColourD{from.propGetDouble(name, 0, false), from.propGetDouble(name, 1, false),
                       from.propGetDouble(name, 2, false)};
}

void readCommon(const PropertySet& in, InteractArgs& args) {
  args.time = in.propGetDouble(kOfxPropTime, 0, false);
  // The render scale keeps the struct's default when the action does not carry one.
  if (in.propExists(kOfxImageEffectPropRenderScale)) {
    args.renderScale.x = in.propGetDouble(kOfxImageEffectPropRenderScale, 0, false);
    args.renderScale.y = in.propGetDouble(kOfxImageEffectPropRenderScale, 1, false);
  }
}

PenArgs readPen(const PropertySet& in, const PropertySet& own) {
  PenArgs args;
  readCommon(in, args);
  args.pixelScale = readPair(in, own, kOfxInteractPropPixelScale, args.pixelScale);
  args.backGroundColour = readColour(in, own);
  args.penPosition = readPair(in, own, kOfxInteractPropPenPosition, args.penPosition);
  // The viewport position is in whole pixels, so it is read as ints, and from the action's
  // arguments alone.
  args.penViewportPosition.x = in.propGetInt(kOfxInteractPropPenViewportPosition, 0, false);
  args.penViewportPosition.y = in.propGetInt(kOfxInteractPropPenViewportPosition, 1, false);
  args.penPressure = in.propGetDouble(kOfxInteractPropPenPressure, 0, false);
  return args;
}

KeyArgs readKey(const PropertySet& in) {
  KeyArgs args;
  readCommon(in, args);
  args.keySymbol = in.propGetInt(kOfxPropKeySym, 0, false);
  args.keyString = in.propGetString(kOfxPropKeyString, 0, false);
  return args;
}

FocusArgs readFocus(const PropertySet& in, const PropertySet& own) {
  FocusArgs args;
  readCommon(in, args);
  args.pixelScale = readPair(in, own, kOfxInteractPropPixelScale, args.pixelScale);
  args.backGroundColour = readColour(in, own);
  return args;
}

// Tells the host whether the event was used: false becomes the default reply, not an error.
OfxStatus handled(bool used) { return used ? kOfxStatOK : kOfxStatReplyDefault; }

Interact* instanceOf(const PropertySet& props) {
  auto* interact = static_cast<Interact*>(props.propGetPointer(kOfxPropInstanceData, 0, false));
  // An action for an interact with no instance ends as a bad-handle status, because
  // InteractMainEntry turns the exception into one.
  if (!interact) throw Exception::Suite(kOfxStatErrBadHandle);
  return interact;
}

OfxStatus runInteractAction(const char* action, const void* handle, OfxPropertySetHandle inArgs,
                            InteractDescriptor& desc) {
  auto is = [action](const char* name) { return std::strcmp(action, name) == 0; };
  const PropertySet in(inArgs);

  // Describe and create come first because neither has an instance yet; the actions further down
  // expect one.
  if (is(kOfxActionDescribe)) {
    // The descriptor needs its property set before describe() runs, since its setters write
    // through it.
    desc.setPropertySet(interactProps(interactHandle(handle)).getHandle());
    desc.describe();
    return kOfxStatOK;
  }
  if (is(kOfxActionCreateInstance)) {
    const PropertySet props = interactProps(interactHandle(handle));
    auto effectHandle = static_cast<OfxImageEffectHandle>(props.propGetPointer(kOfxPropEffectInstance, 0, false));
    // May be null if the effect handle leads to no instance, and is passed on as it is, so
    // createInstance has to cope with null.
    ImageEffect* effect = retrieveImageEffectPointer(effectHandle);
    Interact* interact = desc.createInstance(interactHandle(handle), effect);
    if (!interact) return kOfxStatFailed;
    try {
      // Until this succeeds only the local pointer knows the object, so on failure it is deleted
      // here and the exception continues to the entry point.
      props.propSetPointer(kOfxPropInstanceData, interact);
    } catch (...) {
      delete interact;
      throw;
    }
    return kOfxStatOK;
  }

  // Fetched once for all the remaining actions, both to find the instance and as the fallback for
  // missing arguments.
  const PropertySet own = interactProps(interactHandle(handle));
  if (is(kOfxActionDestroyInstance)) {
    Interact* interact = instanceOf(own);
    // Cleared before the delete so the host's set does not hold a dead address. The write is asked
    // not to throw, because an exception here would skip the delete.
    own.propSetPointer(kOfxPropInstanceData, nullptr, 0, false);
    delete interact;
    return kOfxStatOK;
  }
  if (is(kOfxInteractActionDraw)) {
    DrawArgs args;
    readCommon(in, args);
    args.pixelScale = readPair(in, own, kOfxInteractPropPixelScale, args.pixelScale);
    args.backGroundColour = readColour(in, own);
    // The struct has the same colour under two spellings, and both must be filled for plug-ins
    // that read either.
    args.backgroundColour = args.backGroundColour;
    args.viewportSize = readPair(in, own, kOfxInteractPropViewportSize, args.viewportSize);
    args.drawContext = static_cast<OfxDrawContextHandle>(in.propGetPointer(kOfxInteractPropDrawContext, 0, false));
    return handled(instanceOf(own)->draw(args));
  }
  if (is(kOfxInteractActionPenMotion)) return handled(instanceOf(own)->penMotion(readPen(in, own)));
  if (is(kOfxInteractActionPenDown)) return handled(instanceOf(own)->penDown(readPen(in, own)));
  if (is(kOfxInteractActionPenUp)) return handled(instanceOf(own)->penUp(readPen(in, own)));
  if (is(kOfxInteractActionKeyDown)) return handled(instanceOf(own)->keyDown(readKey(in)));
  if (is(kOfxInteractActionKeyUp)) return handled(instanceOf(own)->keyUp(readKey(in)));
  if (is(kOfxInteractActionKeyRepeat)) return handled(instanceOf(own)->keyRepeat(readKey(in)));
  if (is(kOfxInteractActionGainFocus)) {
    // The focus handlers return nothing, so these actions are reported as handled whatever the
    // instance does.
    instanceOf(own)->gainFocus(readFocus(in, own));
    return kOfxStatOK;
  }
  if (is(kOfxInteractActionLoseFocus)) {
    instanceOf(own)->loseFocus(readFocus(in, own));
    return kOfxStatOK;
  }
  // An action not named above gets the default reply, which leaves it to the host.
  return kOfxStatReplyDefault;
}

}  // namespace

// The host is on the other side of this call and cannot receive C++ exceptions, so each one
// becomes a status. Being noexcept, the function would end the program if one escaped.
OfxStatus InteractMainEntry(const char* action, const void* handle, OfxPropertySetHandle inArgs,
                            OfxPropertySetHandle, InteractDescriptor& desc) noexcept {
  // Tested before anything else because strcmp must not be given null.
  if (!action) return kOfxStatFailed;
  try {
    return runInteractAction(action, handle, inArgs, desc);
  } catch (...) {
    // Has to be called inside the handler, while the exception is still the current one.
    return Private::currentExceptionStatus();
  }
}

Interact::Interact(OfxInteractHandle handle) : _interactHandle(handle) {
  _interactProperties = interactProps(handle);
}

Interact::~Interact() = default;

OfxPointD Interact::getPixelScale() const {
  return OfxPointD{_interactProperties.propGetDouble(kOfxInteractPropPixelScale, 0),
                   _interactProperties.propGetDouble(kOfxInteractPropPixelScale, 1)};
}

OfxRGBColourD Interact::getBackgroundColour() const {
  return OfxRGBColourD{_interactProperties.propGetDouble(kOfxInteractPropBackgroundColour, 0),
                       _interactProperties.propGetDouble(kOfxInteractPropBackgroundColour, 1),
                       _interactProperties.propGetDouble(kOfxInteractPropBackgroundColour, 2)};
}

// Returns false and leaves colour as it was when the host suggests none, so a caller can set its
// own default first.
bool Interact::getSuggestedColour(OfxRGBColourD& colour) const {
  if (!_interactProperties.propExists(kOfxInteractPropSuggestedColour)) return false;
  colour.r = _interactProperties.propGetDouble(kOfxInteractPropSuggestedColour, 0, false);
  colour.g = _interactProperties.propGetDouble(kOfxInteractPropSuggestedColour, 1, false);
  colour.b = _interactProperties.propGetDouble(kOfxInteractPropSuggestedColour, 2, false);
  return true;
}

int Interact::getBitDepth() const { return _interactProperties.propGetInt(kOfxInteractPropBitDepth); }

bool Interact::hasAlpha() const { return _interactProperties.propGetInt(kOfxInteractPropHasAlpha) != 0; }

OfxPointD Interact::getViewportSize() const {
  return OfxPointD{_interactProperties.propGetDouble(kOfxInteractPropViewportSize, 0),
                   _interactProperties.propGetDouble(kOfxInteractPropViewportSize, 1)};
}

void Interact::addParamToSlaveTo(const Param& param) {
  // Slaved parameters are listed by name, one index per call, starting at the counter's current
  // value; the counter moves on only after the write.
  _interactProperties.propSetString(kOfxInteractPropSlaveToParam, param.getName(), _nSlaveParams);
  ++_nSlaveParams;
}

// The status from the host is ignored, but a host without the interact suite still makes this
// throw.
void Interact::redraw() const { interactSuite().interactRedraw(_interactHandle); }

void Interact::swapBuffers() const { interactSuite().interactSwapBuffers(_interactHandle); }

// The event defaults return false, which the host sees as the default reply, so a derived class
// overrides only the events it uses.
bool Interact::draw(const DrawArgs&) { return false; }
bool Interact::penMotion(const PenArgs&) { return false; }
bool Interact::penDown(const PenArgs&) { return false; }
bool Interact::penUp(const PenArgs&) { return false; }
bool Interact::keyDown(const KeyArgs&) { return false; }
bool Interact::keyUp(const KeyArgs&) { return false; }
bool Interact::keyRepeat(const KeyArgs&) { return false; }
void Interact::gainFocus(const FocusArgs&) {}
void Interact::loseFocus(const FocusArgs&) {}

OverlayInteract::OverlayInteract(OfxInteractHandle handle) : Interact(handle) {
  auto effectHandle =
      static_cast<OfxImageEffectHandle>(_interactProperties.propGetPointer(kOfxPropEffectInstance, 0, false));
  // Finds the effect the same way the create action does, and _effect is null when the lookup
  // fails. The base constructor must have run first, as it sets _interactProperties.
  _effect = retrieveImageEffectPointer(effectHandle);
}

InteractDescriptor::~InteractDescriptor() = default;

// Writes through _props, which the describe action sets, so this and setBitDepth belong inside
// describe().
void InteractDescriptor::setHasAlpha(bool hasAlpha) { _props.propSetInt(kOfxInteractPropHasAlpha, hasAlpha ? 1 : 0); }

void InteractDescriptor::setBitDepth(int bits) { _props.propSetInt(kOfxInteractPropBitDepth, bits); }

}  // namespace OFX
