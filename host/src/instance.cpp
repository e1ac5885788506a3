// Effect instances: creation, settings, parameter edits and change
// notifications.

#include "vellora_host/instance.h"

#include <algorithm>
#include <cmath>

#include "objects.h"
#include "ofxResolve.h"
#include "normalised.h"
#include "profile.h"
#include "vellora_host/overlay.h"
#include "vellora_host/status.h"

namespace vh {
namespace detail {

// Finds the instance behind a handle the plug-in passed in. An effect handle without an instance
// falls through to the overlay lookup, and the last resort is the instance whose action is running
// on this thread's call context, which may be null.
InstanceState* instanceOf(const void* handle) {
  if (EffectObject* e = effectFrom(handle))
    if (e->inst) return e->inst;
  if (InstanceState* i = interactInstance(handle)) return i;
  return callContext().inst;
}

InstanceState::~InstanceState() {
  std::lock_guard lock(liveMu);
  // Runs while the other members still exist, so the images are let go before the rest of the
  // state is torn down.
  liveImages.clear();
}

OfxRectD InstanceState::projectRect() const {
  // Without an explicit extent, the project reaches to the far corner of the offset picture:
  // offset (100, 50) with size 1920 x 1080 gives 2020 x 1130. The rectangle itself starts at the
  // origin in either case.
  OfxPointD ext = settings.extent.value_or(
      OfxPointD{settings.offset.x + settings.width, settings.offset.y + settings.height});
  return OfxRectD{0, 0, ext.x, ext.y};
}

// Copies the settings into the property sets the plug-in reads. Callers can change the settings
// freely through Instance::settings(), so this must run again before an action that should see the
// new values. It needs effect to be set.
void InstanceState::applySettings() {
  const InstanceSettings& s = settings;
  PropertySet& ps = effect->props;
  OfxRectD pr = projectRect();
  double size[2] = {s.width, s.height}, off[2] = {s.offset.x, s.offset.y}, ext[2] = {pr.x2, pr.y2};
  ps.setDoubleN(kOfxImageEffectPropProjectSize, 2, size);
  ps.setDoubleN(kOfxImageEffectPropProjectOffset, 2, off);
  ps.setDoubleN(kOfxImageEffectPropProjectExtent, 2, ext);
  ps.setDouble(kOfxImageEffectPropProjectPixelAspectRatio, 0, s.pixelAspectRatio);
  ps.setDouble(kOfxImageEffectInstancePropEffectDuration, 0, s.duration);
  ps.setDouble(kOfxImageEffectPropFrameRate, 0, s.frameRate);
  ps.setInt(kOfxPropIsInteractive, 0, s.interactive ? 1 : 0);
  // The current time moves only when the setting differs from the one applied last. Applying
  // unchanged settings again therefore leaves time alone.
  if (s.currentTime != appliedTime) {
    appliedTime = s.currentTime;
    time = s.currentTime;
  }
  for (auto& c : effect->clips) {
    ClipSettings cs;
    // A clip with no entry uses a default ClipSettings, whose unset fields fall back to the values
    // of the whole instance.
    if (auto it = s.clips.find(c->name); it != s.clips.end()) cs = it->second;
    PropertySet& cp = c->props;
    double rate = cs.frameRate.value_or(s.frameRate);
    // Frame ranges include both ends, so a duration of 100 gives 0..99.
    OfxRangeD range = cs.frameRange.value_or(OfxRangeD{0, s.duration - 1});
    double r[2] = {range.min, range.max};
    cp.setDouble(kOfxImageEffectPropFrameRate, 0, rate);
    cp.setDouble(kOfxImageEffectPropUnmappedFrameRate, 0, rate);
    cp.setDoubleN(kOfxImageEffectPropFrameRange, 2, r);
    cp.setDoubleN(kOfxImageEffectPropUnmappedFrameRange, 2, r);
    cp.setDouble(kOfxImagePropPixelAspectRatio, 0, cs.pixelAspectRatio.value_or(s.pixelAspectRatio));
    if (cs.premultiplication) cp.setString(kOfxImageEffectPropPreMultiplication, 0, cs.premultiplication->c_str());
    bool connected;
    // An explicit setting wins, then an output counts as connected, and an input is connected once
    // it holds an image, either for one time or for any time.
    if (cs.connected) {
      connected = *cs.connected;
    } else if (c->isOutput()) {
      connected = true;
    } else {
      std::lock_guard lock(clipMu);
      auto it = inputs.find(c->name);
      connected = it != inputs.end() && (it->second.any || !it->second.byTime.empty());
    }
    cp.setInt(kOfxImageClipPropConnected, 0, connected ? 1 : 0);
  }
}

// Looks up an injected status for a function name. The scoped key is tried first, so an entry
// "Source:name" overrides a plain "name" for that clip while other scopes still get the plain one.
// No match means OK.
OfxStatus InstanceState::failure(const std::string& fn, const std::string& scope) const {
  if (settings.failures.empty()) return kOfxStatOK;
  if (!scope.empty())
    if (auto it = settings.failures.find(scope + ":" + fn); it != settings.failures.end()) return it->second;
  if (auto it = settings.failures.find(fn); it != settings.failures.end()) return it->second;
  return kOfxStatOK;
}

OfxStatus InstanceState::beforeGet(const PropertySet& set, const char* name) {
  // Action arguments are exempt, so injected failures affect only the longer-lived property sets.
  if (!name || set.ownerKind() == kKindArgs || settings.failures.empty()) return kOfxStatOK;
  std::string scope;
  // The cast relies on create() pairing kKindClip with a ClipObject as owner; another owner under
  // that kind would be read as the wrong type.
  if (set.ownerKind() == kKindClip) scope = static_cast<ClipObject*>(set.owner())->name;
  return failure(name, scope);
}

void InstanceState::unknownProperty(const PropertySet& set, const char* name, bool isSet) {
  bundle->unknownProperty(set, name, isSet);
}

OfxStatus InstanceState::callAction(const char* action, PropertySet* in, PropertySet* out, RenderContext* rc,
                                    const std::string& detail) {
  return bundle->call(*plugin, action, effect->handle(), in, out, this, rc, detail);
}

// Records a value change made by the plug-in, for undo and for a later notification. Nothing is
// sent from here; deliverPending() does that once the running action has returned.
void InstanceState::pluginChanged(ParamObject& p) {
  std::lock_guard lock(logMu);
  // Within an edit block the name joins the newest undo step, once per parameter. Outside a block
  // each change becomes a step of its own.
  if (editDepth > 0 && !undo.empty()) {
    auto& names = undo.back().params;
    if (std::find(names.begin(), names.end(), p.name) == names.end()) names.push_back(p.name);
  } else {
    undo.push_back(UndoStep{"", false, {p.name}});
  }
  // Only direct repeats are merged: changes A, A, B, A are queued as A, B, A. A merged entry keeps
  // the time of its first change.
  if (pending.empty() || pending.back().name != p.name)
    pending.push_back(PendingChange{kOfxTypeParameter, p.name, time.load()});
}

// Sends one change wrapped in the begin and end actions. Only the status of the middle action is
// returned, and the end action is sent even when that one failed, so the plug-in sees balanced
// pairs.
OfxStatus InstanceState::instanceChanged(const std::string& type, const std::string& name, const char* reason,
                                         double t) {
  PropertySet args;
  args.defineString(kOfxPropChangeReason, {reason});
  args.setOwner(nullptr, kKindArgs);
  args.setHook(this, "begin/end instance changed in-arguments");
  callAction(kOfxActionBeginInstanceChanged, &args, nullptr, nullptr, reason);
  PropertySet in;
  in.defineString(kOfxPropType, {type});
  in.defineString(kOfxPropName, {name});
  in.defineString(kOfxPropChangeReason, {reason});
  in.defineDouble(kOfxPropTime, {t});
  // The change is not tied to a render, so the scale is given as full size.
  in.defineDouble(kOfxImageEffectPropRenderScale, {1, 1});
  in.setOwner(nullptr, kKindArgs);
  in.setHook(this, "instance changed in-arguments");
  OfxStatus st = callAction(kOfxActionInstanceChanged, &in, nullptr, nullptr, name);
  callAction(kOfxActionEndInstanceChanged, &args, nullptr, nullptr, reason);
  return st;
}

void InstanceState::deliverPending() {
  // Changes the plug-in makes while reacting go out in later rounds; a
  // plug-in that keeps changing values is cut off.
  for (int round = 0; round < 32; ++round) {
    std::vector<PendingChange> batch;
    {
      std::lock_guard lock(logMu);
      // Takes the whole queue and drops the lock before calling the plug-in. A reaction that
      // changes a parameter enters pluginChanged(), which locks logMu again and would deadlock if
      // it were still held.
      batch.swap(pending);
    }
    if (batch.empty()) return;
    // One begin and end pair encloses the whole batch, while each change keeps the time at which
    // it was recorded.
    PropertySet args;
    args.defineString(kOfxPropChangeReason, {kOfxChangePluginEdited});
    args.setOwner(nullptr, kKindArgs);
    callAction(kOfxActionBeginInstanceChanged, &args, nullptr, nullptr, kOfxChangePluginEdited);
    for (auto& c : batch) {
      PropertySet in;
      in.defineString(kOfxPropType, {c.type});
      in.defineString(kOfxPropName, {c.name});
      in.defineString(kOfxPropChangeReason, {kOfxChangePluginEdited});
      in.defineDouble(kOfxPropTime, {c.time});
      in.defineDouble(kOfxImageEffectPropRenderScale, {1, 1});
      in.setOwner(nullptr, kKindArgs);
      callAction(kOfxActionInstanceChanged, &in, nullptr, nullptr, c.name);
    }
    callAction(kOfxActionEndInstanceChanged, &args, nullptr, nullptr, kOfxChangePluginEdited);
  }
  // Reached after 32 rounds that all had something to send. Whatever is still queued is dropped,
  // so it can't leak into the next unrelated action.
  std::lock_guard lock(logMu);
  pending.clear();
  bundle->diagnose("plug-in " + plugin->info.id + " kept changing parameters in reaction to its own changes");
}

RenderContext* InstanceState::renderForThisThread() {
  // The context of this thread counts only if its render belongs to this instance, since a thread
  // may be rendering another one.
  RenderContext* rc = callContext().render;
  if (rc && rc->inst == this) return rc;
  // A thread of the plug-in's own: only unambiguous with one render running.
  std::lock_guard lock(liveMu);
  // With none or several renders running the answer is null, because picking one would be a guess.
  return activeRenders.size() == 1 ? activeRenders.front() : nullptr;
}

// Prefers an image set for this time, within 1e-6 to absorb rounding, then the one set for any
// time, which may be null. The shared pointer keeps the image alive after the lock is gone, even
// if the clip is given another one meanwhile.
std::shared_ptr<Image> InstanceState::inputImage(const std::string& clip, double t) {
  std::lock_guard lock(clipMu);
  auto it = inputs.find(clip);
  if (it == inputs.end()) return nullptr;
  for (auto& [kt, img] : it->second.byTime)
    if (std::fabs(kt - t) < 1e-6) return img;
  return it->second.any;
}

// Falls from the most specific source to the least. An output uses the last known region if it has
// a positive width; an input uses its setting, then the bounds of its image at t; both end at the
// project rectangle.
OfxRectD InstanceState::clipRod(ClipObject& clip, double t) {
  if (clip.isOutput()) return lastRod.x2 > lastRod.x1 ? lastRod : projectRect();
  if (auto it = settings.clips.find(clip.name); it != settings.clips.end() && it->second.regionOfDefinition)
    return *it->second.regionOfDefinition;
  if (auto img = inputImage(clip.name, t))
    return OfxRectD{double(img->bounds.x1), double(img->bounds.y1), double(img->bounds.x2), double(img->bounds.y2)};
  return projectRect();
}

}  // namespace detail

using detail::InstanceState;
using detail::ParamObject;

Instance::Instance(std::unique_ptr<InstanceState> s) : state_(std::move(s)) {}

Instance::~Instance() {
  // The destroy action goes only to instances whose create action succeeded. It runs in the
  // destructor's body, while state_ and its property sets are still there for the plug-in to read.
  if (state_ && state_->created) {
    state_->callAction(kOfxActionDestroyInstance, nullptr, nullptr);
    --state_->bundle->liveInstances;
  }
}

// Describes the plug-in and the context if needed, copies the context's descriptor into a new
// effect, sends the create action and then delivers queued changes. A failure returns null and
// fills error and status where given.
std::unique_ptr<Instance> Instance::create(Bundle& bundle, const std::string& id, InstanceSettings settings,
                                           std::string* error, OfxStatus* status) {
  auto fail = [&](const std::string& why, OfxStatus st) -> std::unique_ptr<Instance> {
    if (error) *error = why;
    if (status) *status = st;
    return nullptr;
  };
  auto& b = bundle.state();
  detail::PluginRecord* p = b->find(id);
  if (!p) return fail("unknown effect " + id, kOfxStatErrUnknown);
  std::string err;
  if (!b->ensureDescribed(*p, &err)) return fail(err, kOfxStatFailed);
  std::string context;
  // With no context requested, the first one the plug-in declared is used.
  if (settings.context.empty()) {
    if (p->description->contexts.empty()) return fail(id + " declares no context", kOfxStatFailed);
    context = p->description->contexts.front();
  } else {
    context = contextFromName(settings.context);
    if (context.empty()) return fail("unknown context " + settings.context, kOfxStatErrUnknown);
  }
  detail::EffectObject* cd = b->ensureContext(*p, context, &err);
  if (!cd) return fail(err, kOfxStatFailed);

  auto s = std::make_unique<InstanceState>();
  s->bundle = b;
  s->plugin = p;
  s->descriptor = cd;
  s->context = context;
  // The settings are moved here, so the code below must read s->settings and not the parameter.
  s->settings = std::move(settings);
  s->time = s->settings.currentTime;
  // Set equal to time so that the first applySettings() sees no change of time.
  s->appliedTime = s->settings.currentTime;

  auto e = std::make_unique<detail::EffectObject>();
  e->isInstance = true;
  e->bundle = b.get();
  e->plugin = p;
  e->inst = s.get();
  e->params.effect = e.get();
  // The descriptor's properties are copied first and the instance ones added after, as the
  // assignment would otherwise replace them. Owner and hook are then set for this copy, so lookups
  // lead to the new instance rather than to the descriptor.
  e->props = cd->props;
  detail::defineEffectInstance(e->props);
  detail::stripToProfile(*b, e->props);
  e->props.setString(kOfxImageEffectPropContext, 0, context.c_str());
  e->props.setOwner(e.get(), detail::kKindEffect);
  e->props.setHook(s.get(), "effect instance");
  e->params.props = cd->params.props;
  e->params.props.setOwner(&e->params, detail::kKindParamSet);
  e->params.props.setHook(s.get(), "parameter set");
  for (auto& dc : cd->clips) {
    auto c = std::make_unique<detail::ClipObject>();
    c->name = dc->name;
    c->effect = e.get();
    c->props = dc->props;
    detail::defineClipInstance(c->props);
    c->props.setOwner(c.get(), detail::kKindClip);
    c->props.setHook(s.get(), "clip " + c->name);
    e->clips.push_back(std::move(c));
  }
  for (auto& dp : cd->params.params) {
    auto q = std::make_unique<ParamObject>();
    q->name = dp->name;
    q->type = dp->type;
    q->info = dp->info;
    q->set = &e->params;
    q->props = dp->props;
    detail::defineParamInstanceExtras(q->props);
    q->props.setOwner(q.get(), detail::kKindParam);
    q->props.setHook(s.get(), "parameter " + q->name);
    // Comes after the type, info and properties are filled in, because the starting value is
    // worked out from the parameter object itself.
    q->curve = ParamCurve(detail::instanceDefault(*q, *s), q->info && q->info->linear);
    // The raw pointer must be taken before the move on the next line empties q. It stays valid
    // afterwards, as the object itself does not move.
    e->params.byName[q->name] = q.get();
    e->params.params.push_back(std::move(q));
  }
  // The effect has to be in place before applySettings(), which writes into its properties and
  // clips.
  s->effect = std::move(e);
  s->applySettings();

  PropertySet in;
  // The page is left out for a strict bundle even when the settings name one.
  if (s->settings.resolvePage && !detail::isStrict(*b)) in.defineString(kOfxImageEffectPropResolvePage, {*s->settings.resolvePage});
  in.setOwner(nullptr, detail::kKindArgs);
  in.setHook(s.get(), "create-instance in-arguments");
  OfxStatus st = s->callAction(kOfxActionCreateInstance, s->settings.nullCreateArgs ? nullptr : &in, nullptr);
  // A default reply counts as success. On other statuses s is destroyed with created still false,
  // so no destroy action is sent and the live count stays untouched.
  if (st != kOfxStatOK && st != kOfxStatReplyDefault)
    return fail("the create-instance action of " + id + " failed: " + statusName(st), st);
  s->created = true;
  s->createStatus = st;
  ++b->liveInstances;
  if (status) *status = st;
  std::unique_ptr<Instance> inst(new Instance(std::move(s)));
  // Values the plug-in changed during its create action are announced only now, when the instance
  // counts as created.
  inst->state_->deliverPending();
  return inst;
}

const std::string& Instance::context() const { return state_->context; }
const PluginDescription& Instance::plugin() const { return *state_->plugin->description; }
const ContextDescription& Instance::description() const { return state_->plugin->contexts[state_->context]; }
// Gives direct access to the live settings. An edit reaches the plug-in's properties only when
// applySettings() next runs, as it does at the start of setParam(), pressButton() and beginEdit().
InstanceSettings& Instance::settings() { return state_->settings; }
PropertySet& Instance::properties() { return state_->effect->props; }

// Null means no such clip. The pointer refers into this instance and must not outlive it.
PropertySet* Instance::clipProperties(const std::string& clip) {
  auto* c = state_->effect->clip(clip);
  return c ? &c->props : nullptr;
}

PropertySet* Instance::paramProperties(const std::string& param) {
  auto* p = state_->effect->params.find(param);
  return p ? &p->props : nullptr;
}

std::vector<std::string> Instance::paramNames() const {
  std::vector<std::string> out;
  for (auto& p : state_->effect->params.params) out.push_back(p->name);
  return out;
}

std::vector<std::string> Instance::clipNames() const {
  std::vector<std::string> out;
  for (auto& c : state_->effect->clips) out.push_back(c->name);
  return out;
}

OfxStatus Instance::getParam(const std::string& name, ParamValue& out) const {
  return getParamAtTime(name, state_->time.load(), out);
}

OfxStatus Instance::getParamAtTime(const std::string& name, double t, ParamValue& out) const {
  ParamObject* p = state_->effect->params.find(name);
  if (!p) return kOfxStatErrUnknown;
  // Kinds without a value, such as a button, are told apart from unknown names.
  if (!p->info || p->info->kind == ValueKind::None) return kOfxStatErrUnsupported;
  std::shared_lock lock(p->mu);
  out = p->curve.valueAt(t);
  return kOfxStatOK;
}

namespace {
// Changes a value as a user would: refresh the settings, store, notify the plug-in, then deliver
// what it changed in reaction. If the plug-in reports an error, that status is returned but the
// new value stays stored.
OfxStatus userEdit(InstanceState& s, const std::string& name, std::optional<double> t, const ParamValue& v) {
  s.applySettings();
  ParamObject* p = s.effect->params.find(name);
  if (!p) return kOfxStatErrUnknown;
  OfxStatus st = detail::storeParamValue(*p, t, v, true);
  if (st != kOfxStatOK) return st;
  // Without a time of its own, the edit is reported at the current time.
  st = s.instanceChanged(kOfxTypeParameter, name, kOfxChangeUserEdited, t.value_or(s.time.load()));
  s.deliverPending();
  return st;
}
}  // namespace

OfxStatus Instance::setParam(const std::string& name, const ParamValue& value) {
  return userEdit(*state_, name, std::nullopt, value);
}

OfxStatus Instance::setParamAtTime(const std::string& name, double t, const ParamValue& value) {
  return userEdit(*state_, name, t, value);
}

std::vector<double> Instance::keyTimes(const std::string& name) const {
  ParamObject* p = state_->effect->params.find(name);
  // An unknown name and a parameter without keys both give an empty list.
  if (!p) return {};
  std::shared_lock lock(p->mu);
  return p->curve.keyTimes();
}

OfxStatus Instance::deleteKey(const std::string& name, double t) {
  ParamObject* p = state_->effect->params.find(name);
  if (!p) return kOfxStatErrUnknown;
  {
    std::unique_lock lock(p->mu);
    // With no key at t the call ends here and the plug-in is not told.
    if (!p->curve.deleteKey(t)) return kOfxStatErrBadIndex;
  }
  p->props.setInt(kOfxParamPropIsAnimating, 0, p->curve.animated() ? 1 : 0);
  OfxStatus st = state_->instanceChanged(kOfxTypeParameter, name, kOfxChangeUserEdited, t);
  state_->deliverPending();
  return st;
}

OfxStatus Instance::deleteAllKeys(const std::string& name) {
  ParamObject* p = state_->effect->params.find(name);
  if (!p) return kOfxStatErrUnknown;
  {
    std::unique_lock lock(p->mu);
    // The value must be read before the keys go. A curve that reads 50 at the current time is then
    // 50 at all times.
    ParamValue now = p->curve.valueAt(state_->time.load());
    p->curve.deleteAllKeys();
    p->curve.setStatic(now);
  }
  p->props.setInt(kOfxParamPropIsAnimating, 0, 0);
  OfxStatus st = state_->instanceChanged(kOfxTypeParameter, name, kOfxChangeUserEdited, state_->time.load());
  state_->deliverPending();
  return st;
}

OfxStatus Instance::pressButton(const std::string& name) {
  state_->applySettings();
  ParamObject* p = state_->effect->params.find(name);
  if (!p) return kOfxStatErrUnknown;
  if (p->type != kOfxParamTypePushButton) return kOfxStatErrValue;
  // A button stores no value, so the press consists of the notification alone.
  OfxStatus st = state_->instanceChanged(kOfxTypeParameter, name, kOfxChangeUserEdited, state_->time.load());
  state_->deliverPending();
  return st;
}

std::vector<UndoStep> Instance::undoSteps() const {
  std::lock_guard lock(state_->logMu);
  return state_->undo;
}

std::vector<MessageRecord> Instance::messages() const {
  std::vector<MessageRecord> out;
  std::lock_guard lock(state_->bundle->logMu);
  for (auto& m : state_->bundle->messages)
    if (m.instance == state_->effect.get()) out.push_back(m);
  return out;
}

std::vector<ProgressEvent> Instance::progress() const {
  std::lock_guard lock(state_->logMu);
  return state_->progress;
}

std::vector<double> Instance::gotoTimeRequests() const {
  std::lock_guard lock(state_->logMu);
  return state_->gotoRequests;
}

// The two logs are cleared under separate locks, one after the other; the inner block releases the
// first before the second is taken. Queued parameter changes are not records and stay.
void Instance::clearRecords() {
  {
    std::lock_guard lock(state_->logMu);
    state_->actions.clear();
    state_->undo.clear();
    state_->progress.clear();
    state_->gotoRequests.clear();
  }
  std::lock_guard lock(state_->bundle->logMu);
  auto& m = state_->bundle->messages;
  m.erase(std::remove_if(m.begin(), m.end(), [&](auto& r) { return r.instance == state_->effect.get(); }), m.end());
}

OfxStatus Instance::setClipImage(const std::string& clip, Image image, std::optional<double> t) {
  auto* c = state_->effect->clip(clip);
  if (!c) return kOfxStatErrUnknown;
  // An output is produced by the plug-in, so it can't be given an image.
  if (c->isOutput()) return kOfxStatErrValue;
  auto img = std::make_shared<Image>(std::move(image));
  {
    std::lock_guard lock(state_->clipMu);
    // Creates the entry on first use. An image with a time is added beside the one for any time,
    // and setting the same time again replaces the earlier image.
    auto& ci = state_->inputs[clip];
    if (t) ci.byTime[*t] = img;
    else ci.any = img;
  }
  // Updates the connected flag. The lock has to be released first, because applySettings() takes
  // clipMu itself.
  state_->applySettings();
  return kOfxStatOK;
}

OfxStatus Instance::clearClipImages(const std::string& clip) {
  if (!state_->effect->clip(clip)) return kOfxStatErrUnknown;
  {
    std::lock_guard lock(state_->clipMu);
    // Drops the timed images and the general one together, so the clip becomes unconnected unless
    // the settings say otherwise.
    state_->inputs.erase(clip);
  }
  state_->applySettings();
  return kOfxStatOK;
}

OfxStatus Instance::beginEdit() {
  state_->applySettings();
  OfxStatus st = state_->callAction(kOfxActionBeginInstanceEdit, nullptr, nullptr);
  state_->deliverPending();
  return st;
}

OfxStatus Instance::endEdit() {
  OfxStatus st = state_->callAction(kOfxActionEndInstanceEdit, nullptr, nullptr);
  state_->deliverPending();
  return st;
}

// Unlike the edit actions, these two don't deliver queued changes. Anything the plug-in changes
// here waits for the next call that does.
OfxStatus Instance::purgeCaches() { return state_->callAction(kOfxActionPurgeCaches, nullptr, nullptr); }
OfxStatus Instance::syncPrivateData() { return state_->callAction(kOfxActionSyncPrivateData, nullptr, nullptr); }

std::vector<ActionRecord> Instance::actions() const {
  std::lock_guard lock(state_->logMu);
  return state_->actions;
}

OfxStatus Instance::lastStatus(const std::string& action) const {
  std::lock_guard lock(state_->logMu);
  // Searches from the newest record back. An action that was not recorded, or was cleared, gives
  // kOfxStatErrUnknown.
  for (auto it = state_->actions.rbegin(); it != state_->actions.rend(); ++it)
    if (it->action == action) return it->status;
  return kOfxStatErrUnknown;
}

void Instance::requestAbort(bool abort) { state_->abort = abort; }

}  // namespace vh
