// Overlay interacts without a viewer: the actions a viewer sends, the
// interact suite, and a draw suite that records what it is asked to draw.

#include "vellora_host/overlay.h"

#include "objects.h"
#include "vellora_host/status.h"

namespace vh {
namespace detail {

// Holds one overlay: its entry point, the described and the created interact, and what they
// recorded. Both interacts point back to this state, so suite calls can get from a handle to the
// instance. The instance is a plain pointer and must outlive the overlay.
struct InteractState {
  InstanceState* inst = nullptr;
  OfxPluginEntryPoint* entry = nullptr;
  InteractObject descriptor;
  InteractObject instance;
  OfxStatus describeStatus = kOfxStatOK;
  bool created = false;
  std::vector<DrawCall> calls;
  int redraws = 0;

  OfxStatus send(const char* action, const void* handle, PropertySet* in) {
    // Makes the instance the current one for the length of the call, which lets instanceOf() find
    // it for handles that don't name it.
    ContextScope scope(inst->bundle.get(), inst, nullptr);
    OfxStatus st;
    try {
      // An exception from the plug-in is turned into a fatal status, so it can't unwind through
      // the host.
      st = entry(action, handle, in ? in->handle() : nullptr, nullptr);
    } catch (...) {
      st = kOfxStatErrFatal;
    }
    {
      // Locked only after the plug-in has returned, since its parameter changes take the same
      // lock. Overlay actions land in the instance's own log, with time 0 when there were no
      // arguments.
      std::lock_guard lock(inst->logMu);
      inst->actions.push_back(ActionRecord{action, st, "overlay", in ? in->doubleOr(kOfxPropTime) : 0,
                                           std::this_thread::get_id()});
    }
    return st;
  }
};

namespace {

// With no viewer there are no buffers to swap, so only the handle is checked.
OfxStatus interactSwapBuffers(OfxInteractHandle h) {
  return checked<InteractObject>(h) ? kOfxStatOK : kOfxStatErrBadHandle;
}

OfxStatus interactRedraw(OfxInteractHandle h) {
  auto* i = checked<InteractObject>(h);
  if (!i) return kOfxStatErrBadHandle;
  // Redraws are only counted; no draw action follows from here. The count is read through
  // redrawRequests().
  ++i->state->redraws;
  return kOfxStatOK;
}

OfxStatus interactGetPropertySet(OfxInteractHandle h, OfxPropertySetHandle* props) {
  auto* i = checked<InteractObject>(h);
  if (!i || !props) return kOfxStatErrBadHandle;
  *props = i->props.handle();
  return kOfxStatOK;
}

const OfxInteractSuiteV1 kInteract = {interactSwapBuffers, interactRedraw, interactGetPropertySet};

DrawContext* drawOf(OfxDrawContextHandle h) {
  auto* d = checked<DrawContext>(h);
  // A context is usable only during the draw action it was made for. Afterwards its handle is
  // refused, so late calls can't add to a finished recording.
  return d && d->active ? d : nullptr;
}

OfxStatus getColour(OfxDrawContextHandle h, OfxStandardColour c, OfxRGBAColourF* out) {
  DrawContext* d = drawOf(h);
  if (!d || !out) return kOfxStatErrBadHandle;
  // Indexed by the numeric value of the standard colour, so the order of the entries matters.
  // Seven entries allow 0 to 6, and 7 is refused below.
  static const OfxRGBAColourF kColours[] = {
      {0.0f, 0.0f, 0.0f, 1.0f}, {1.0f, 1.0f, 0.0f, 1.0f}, {1.0f, 0.5f, 0.0f, 1.0f}, {0.8f, 0.8f, 0.8f, 1.0f},
      {1.0f, 1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}};
  int i = static_cast<int>(c);
  if (i < 0 || i >= static_cast<int>(sizeof kColours / sizeof kColours[0])) return kOfxStatErrValue;
  *out = kColours[i];
  // Queries are recorded as well, so the list shows where the plug-in asked for a colour among its
  // drawing calls.
  DrawCall call;
  call.op = DrawCall::GetColour;
  call.code = i;
  call.colour = *out;
  d->calls->push_back(call);
  return kOfxStatOK;
}

OfxStatus setColour(OfxDrawContextHandle h, const OfxRGBAColourF* c) {
  DrawContext* d = drawOf(h);
  if (!d || !c) return kOfxStatErrBadHandle;
  DrawCall call;
  call.op = DrawCall::SetColour;
  call.colour = *c;
  d->calls->push_back(call);
  return kOfxStatOK;
}

OfxStatus setLineWidth(OfxDrawContextHandle h, float w) {
  DrawContext* d = drawOf(h);
  if (!d) return kOfxStatErrBadHandle;
  DrawCall call;
  call.op = DrawCall::SetLineWidth;
  call.width = w;
  d->calls->push_back(call);
  return kOfxStatOK;
}

OfxStatus setLineStipple(OfxDrawContextHandle h, OfxDrawLineStipplePattern p) {
  DrawContext* d = drawOf(h);
  if (!d) return kOfxStatErrBadHandle;
  DrawCall call;
  call.op = DrawCall::SetLineStipple;
  call.code = static_cast<int>(p);
  d->calls->push_back(call);
  return kOfxStatOK;
}

OfxStatus draw(OfxDrawContextHandle h, OfxDrawPrimitive prim, const OfxPointD* pts, int n) {
  DrawContext* d = drawOf(h);
  if (!d) return kOfxStatErrBadHandle;
  // No points is a valid call, even with a null pointer; a negative count or missing points are
  // not.
  if (n < 0 || (n > 0 && !pts)) return kOfxStatErrValue;
  DrawCall call;
  call.op = DrawCall::Draw;
  call.code = static_cast<int>(prim);
  // Copies the points, as the plug-in's array need not outlast this call.
  call.points.assign(pts, pts + n);
  d->calls->push_back(std::move(call));
  return kOfxStatOK;
}

OfxStatus drawText(OfxDrawContextHandle h, const char* text, const OfxPointD* pos, int align) {
  DrawContext* d = drawOf(h);
  if (!d || !text || !pos) return kOfxStatErrBadHandle;
  DrawCall call;
  call.op = DrawCall::DrawText;
  // Text shares the record type of the other calls: the alignment goes into code and the position
  // becomes the only point.
  call.code = align;
  call.text = text;
  call.points.push_back(*pos);
  d->calls->push_back(std::move(call));
  return kOfxStatOK;
}

const OfxDrawSuiteV1 kDraw = {getColour, setColour, setLineWidth, setLineStipple, draw, drawText};
// The null last entry lets a plug-in be run against a host that can't draw text.
const OfxDrawSuiteV1 kDrawWithoutText = {getColour, setColour, setLineWidth, setLineStipple, draw, nullptr};

}  // namespace

const void* interactSuite() { return &kInteract; }
const void* drawSuite(bool withText) { return withText ? &kDraw : &kDrawWithoutText; }

// Gives null for handles that are not interacts, which lets instanceOf() try it on an arbitrary
// handle and carry on.
InstanceState* interactInstance(const void* h) {
  auto* i = checked<InteractObject>(h);
  return i && i->state ? i->state->inst : nullptr;
}

}  // namespace detail

using detail::InteractState;

namespace {

// Fills in the arguments shared by the draw, pen, key and focus actions. Callers add their own
// properties to the same set afterwards.
void viewArgs(PropertySet& in, detail::InstanceState& inst, const OverlayView& v) {
  in.definePointer(kOfxPropEffectInstance, {inst.effect->handle()});
  in.defineDouble(kOfxInteractPropPixelScale, {v.pixelScale.x, v.pixelScale.y});
  in.defineDouble(kOfxInteractPropBackgroundColour, {0, 0, 0});
  in.defineDouble(kOfxPropTime, {v.time});
  in.defineDouble(kOfxImageEffectPropRenderScale, {v.renderScale.x, v.renderScale.y});
  in.setOwner(nullptr, detail::kKindArgs);
  in.setHook(&inst, "overlay action in-arguments");
}

}  // namespace

Overlay::Overlay(std::unique_ptr<InteractState> s) : state_(std::move(s)) {}

Overlay::~Overlay() {
  // Covers only overlays whose create action succeeded. Changes the plug-in makes while closing
  // are still delivered, which is one more reason the instance must still exist.
  if (state_ && state_->created) {
    state_->send(kOfxActionDestroyInstance, &state_->instance, nullptr);
    state_->inst->deliverPending();
  }
}

OfxStatus Overlay::draw(const OverlayView& view) {
  // The context and the list live on this stack frame, so the context is switched off as soon as
  // the action returns.
  detail::DrawContext ctx;
  std::vector<DrawCall> calls;
  ctx.calls = &calls;
  ctx.active = true;
  PropertySet in;
  viewArgs(in, *state_->inst, view);
  in.definePointer(kOfxInteractPropDrawContext, {&ctx});
  OfxStatus st = state_->send(kOfxInteractActionDraw, &state_->instance, &in);
  ctx.active = false;
  // Replaces the previous recording, even when the action failed. Parameter changes made while
  // drawing stay queued, since nothing is delivered here.
  state_->calls = std::move(calls);
  return st;
}

const std::vector<DrawCall>& Overlay::drawCalls() const { return state_->calls; }

namespace {
OfxStatus pen(InteractState& s, const char* action, double x, double y, const OverlayView& view) {
  PropertySet in;
  viewArgs(in, *s.inst, view);
  in.defineDouble(kOfxInteractPropPenPosition, {x, y});
  // Converts to viewport pixels, with y counted down from the top. At pixel scale 0.5 and viewport
  // height 480, the point (100, 100) becomes (200, 480 - 200 = 280). Fractions are cut off, and
  // the pixel scale must not be zero.
  in.defineInt(kOfxInteractPropPenViewportPosition,
               {static_cast<int>(x / view.pixelScale.x), static_cast<int>(view.viewport.y - y / view.pixelScale.y)});
  in.defineDouble(kOfxInteractPropPenPressure, {1.0});
  OfxStatus st = s.send(action, &s.instance, &in);
  // Dragging a handle usually sets parameters, so those changes are announced before the call
  // returns.
  s.inst->deliverPending();
  return st;
}

OfxStatus key(InteractState& s, const char* action, int sym, const std::string& str, const OverlayView& view) {
  PropertySet in;
  viewArgs(in, *s.inst, view);
  in.defineInt(kOfxPropKeySym, {sym});
  in.defineString(kOfxPropKeyString, {str});
  OfxStatus st = s.send(action, &s.instance, &in);
  s.inst->deliverPending();
  return st;
}
}  // namespace

OfxStatus Overlay::penDown(double x, double y, const OverlayView& v) {
  return pen(*state_, kOfxInteractActionPenDown, x, y, v);
}
OfxStatus Overlay::penMotion(double x, double y, const OverlayView& v) {
  return pen(*state_, kOfxInteractActionPenMotion, x, y, v);
}
OfxStatus Overlay::penUp(double x, double y, const OverlayView& v) {
  return pen(*state_, kOfxInteractActionPenUp, x, y, v);
}
OfxStatus Overlay::keyDown(int sym, const std::string& s, const OverlayView& v) {
  return key(*state_, kOfxInteractActionKeyDown, sym, s, v);
}
OfxStatus Overlay::keyUp(int sym, const std::string& s, const OverlayView& v) {
  return key(*state_, kOfxInteractActionKeyUp, sym, s, v);
}
// The focus actions don't deliver queued changes, unlike pen and key actions.
OfxStatus Overlay::gainFocus(const OverlayView& v) {
  PropertySet in;
  viewArgs(in, *state_->inst, v);
  return state_->send(kOfxInteractActionGainFocus, &state_->instance, &in);
}
OfxStatus Overlay::loseFocus(const OverlayView& v) {
  PropertySet in;
  viewArgs(in, *state_->inst, v);
  return state_->send(kOfxInteractActionLoseFocus, &state_->instance, &in);
}
PropertySet& Overlay::properties() { return state_->instance.props; }
int Overlay::redrawRequests() const { return state_->redraws; }
OfxStatus Overlay::describeStatus() const { return state_->describeStatus; }

// Describes the overlay, copies the description into the instance and then creates it. Null is
// returned if the effect has no overlay entry point or either action fails.
std::unique_ptr<Overlay> Instance::createOverlay(std::string* error) {
  detail::InstanceState& s = *state_;
  auto* entry = reinterpret_cast<OfxPluginEntryPoint*>(
      s.effect->props.pointerOr(kOfxImageEffectPluginPropOverlayInteractV1));
  auto fail = [&](const std::string& why) -> std::unique_ptr<Overlay> {
    if (error) *error = why;
    return nullptr;
  };
  if (!entry) return fail(s.plugin->info.id + " has no overlay interact");
  auto st = std::make_unique<InteractState>();
  st->inst = &s;
  st->entry = entry;
  // The back pointers must be set before the first send(), as the suite functions follow them
  // during the action.
  st->descriptor.state = st.get();
  st->instance.state = st.get();
  detail::defineInteractDescriptor(st->descriptor.props);
  st->descriptor.props.setOwner(&st->descriptor, detail::kKindInteract);
  st->descriptor.props.setHook(&s, "overlay descriptor");
  detail::defineInteractInstance(st->instance.props);
  st->instance.props.setOwner(&st->instance, detail::kKindInteract);
  st->instance.props.setHook(&s, "overlay instance");
  st->instance.props.setPointer(kOfxPropEffectInstance, 0, s.effect->handle());
  st->describeStatus = st->send(kOfxActionDescribe, &st->descriptor, nullptr);
  if (st->describeStatus != kOfxStatOK && st->describeStatus != kOfxStatReplyDefault)
    return fail(std::string("the overlay's describe action failed: ") + statusName(st->describeStatus));
  // Runs after the describe action so that properties the plug-in set on the descriptor carry over
  // to the instance.
  st->instance.props.assignFrom(st->descriptor.props);
  OfxStatus cs = st->send(kOfxActionCreateInstance, &st->instance, nullptr);
  if (cs != kOfxStatOK && cs != kOfxStatReplyDefault)
    return fail(std::string("the overlay's create-instance action failed: ") + statusName(cs));
  // Set only on success, so a failed overlay is dropped without a destroy action.
  st->created = true;
  s.deliverPending();
  return std::make_unique<Overlay>(std::move(st));
}

}  // namespace vh
