#pragma once
// The host's objects behind the opaque OpenFX handles. Every object starts
// with a magic word so a handle can be checked before use.

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

#include "ofxImageEffect.h"
#include "ofxInteract.h"
#include "ofxParam.h"
#include "vellora_host/bundle.h"
#include "vellora_host/curve.h"
#include "vellora_host/description.h"
#include "vellora_host/image.h"
#include "vellora_host/instance.h"
#include "vellora_host/property_set.h"
#include "vellora_host/records.h"

namespace vh::detail {

enum ObjectKind { kKindNone = 0, kKindHost, kKindEffect, kKindClip, kKindParam, kKindParamSet, kKindImage, kKindInteract, kKindArgs };

// Not in our API headers: the value of OfxImageEffectHostPropNativeOrigin for
// a host whose images start at the bottom-left.
inline constexpr const char* kNativeOriginBottomLeft = "kOfxImageEffectHostPropNativeOriginBottomLeft";

struct PropertyHook {
  virtual ~PropertyHook() = default;
  // A status other than kOfxStatOK fails the read with that status.
  virtual OfxStatus beforeGet(const PropertySet& set, const char* name) { return kOfxStatOK; }
  // Lets a lenient set define a property on first set; returns true if it did.
  virtual bool defineOnSet(PropertySet& set, const char* name, PropType type) { return false; }
  virtual void unknownProperty(const PropertySet& set, const char* name, bool isSet) {}
};

struct BundleState;
struct InstanceState;
struct EffectObject;
struct ParamSetObject;
struct PluginRecord;

template <unsigned M>
struct Magic {
  static constexpr unsigned kMagic = M;
  unsigned magic = M;
  ~Magic() { magic = 0; }
};

struct ClipObject : Magic<0x434c4950u> {
  std::string name;
  PropertySet props;
  EffectObject* effect = nullptr;
  bool isOutput() const { return name == kOfxImageEffectOutputClipName; }
};

struct ParamObject : Magic<0x5041524du> {
  std::string name, type;
  const ParamTypeInfo* info = nullptr;
  PropertySet props;
  ParamSetObject* set = nullptr;
  mutable std::shared_mutex mu;  // guards curve
  ParamCurve curve;
};

struct ParamSetObject : Magic<0x50534554u + 1> {
  PropertySet props;
  std::vector<std::unique_ptr<ParamObject>> params;
  std::map<std::string, ParamObject*> byName;
  EffectObject* effect = nullptr;
  ParamObject* find(const std::string& name) const {
    auto it = byName.find(name);
    return it == byName.end() ? nullptr : it->second;
  }
};

struct EffectObject : Magic<0x45464654u> {
  bool isInstance = false;
  PropertySet props;
  ParamSetObject params;
  std::vector<std::unique_ptr<ClipObject>> clips;
  BundleState* bundle = nullptr;
  PluginRecord* plugin = nullptr;
  InstanceState* inst = nullptr;
  ClipObject* clip(const std::string& name) const {
    for (auto& c : clips)
      if (c->name == name) return c.get();
    return nullptr;
  }
  OfxImageEffectHandle handle() { return reinterpret_cast<OfxImageEffectHandle>(this); }
};

struct RenderContext;
class GuardedImage;
struct ImageObject {
  PropertySet props;  // first: the handle is the property set
  std::shared_ptr<Image> image;
  InstanceState* inst = nullptr;
  const RenderContext* render = nullptr;  // the render that fetched it
};

struct ImageMemory : Magic<0x494d454du> {
  std::vector<unsigned char> bytes;
  int locks = 0;
};

struct DrawContext : Magic<0x44524157u> {
  std::vector<DrawCall>* calls = nullptr;
  bool active = false;
};

struct InteractState;
struct InteractObject : Magic<0x494e5452u> {
  PropertySet props;
  InteractState* state = nullptr;
};

// Validated casts from handles.
template <class T>
T* checked(const void* h) {
  auto* p = static_cast<T*>(const_cast<void*>(h));
  if (!p || p->magic != T::kMagic) return nullptr;
  return p;
}
EffectObject* effectFrom(const void* h);
ClipObject* clipFrom(const void* h);
ParamObject* paramFrom(const void* h);
ParamSetObject* paramSetFrom(const void* h);

// Per-render state: each render has its own output picture.
struct RenderContext {
  InstanceState* inst = nullptr;
  double time = 0;
  OfxPointD scale{1, 1};
  OfxRectI window{0, 0, 0, 0};
  std::string field;
  std::shared_ptr<Image> output;
  std::mutex mu;
  std::map<std::pair<std::string, double>, std::shared_ptr<Image>> scaledInputs;
  // Strict profile: the output and the inputs as handed to the plug-in.
  std::shared_ptr<GuardedImage> guardedOutput;
  std::map<const Image*, std::shared_ptr<GuardedImage>> guardedInputs;
};

// Who the current thread is working for; set around every action and
// carried into threads of the multi-thread suite.
struct CallContext {
  BundleState* bundle = nullptr;
  InstanceState* inst = nullptr;
  RenderContext* render = nullptr;
};
CallContext& callContext();
struct ContextScope {
  CallContext saved;
  ContextScope(BundleState* b, InstanceState* i, RenderContext* r) : saved(callContext()) {
    callContext() = CallContext{b, i, r};
  }
  ~ContextScope() { callContext() = saved; }
};

struct PluginRecord {
  OfxPlugin* raw = nullptr;
  PluginInfo info;
  bool hostSet = false, loadSent = false, loaded = false;
  OfxStatus loadStatus = kOfxStatOK;
  std::unique_ptr<EffectObject> descriptor;
  std::optional<PluginDescription> description;
  std::map<std::string, std::unique_ptr<EffectObject>> contextDescriptors;
  std::map<std::string, ContextDescription> contexts;
  std::mutex unsafeRender;  // plug-ins that declare no render thread safety
  std::string refusal;      // a parameter type it defined that the host lacks
};

struct HostBlock;  // the OfxHost handed to plug-ins; kept for the process

struct BundleState : PropertyHook {
  HostOptions options;
  std::string bundlePath, binaryPath;
  void* library = nullptr;
  HostBlock* host = nullptr;
  std::deque<PluginRecord> plugins;
  std::vector<PluginInfo> infos;

  mutable std::mutex logMu;
  std::vector<MessageRecord> messages;
  std::vector<ActionRecord> actions;
  std::vector<SuiteRequest> suites;
  std::vector<std::string> diagnostics;
  std::vector<std::string> faults;  // strict profile
  int threadsBeforeLoad = -1;
  // The binary as loaded: its file, canonical path and whether we pinned it
  // (sanitizer builds keep it mapped on purpose).
  unsigned long long binaryDev = 0, binaryIno = 0;
  std::string mappedPath;
  bool pinned = false;
  std::atomic<int> liveInstances{0};
  std::deque<OfxStatus> answers;
  std::function<OfxStatus(const MessageRecord&)> answerCallback;
  OfxStatus defaultAnswer = kOfxStatReplyYes;

  ~BundleState() override;
  // dlopen the binary and take its plug-in list; a reopen after closeLibrary
  // must find the same plug-ins. False with a reason on failure.
  bool openLibrary(std::string* error);
  // dlclose after the last unload; every plug-in is loaded and described
  // anew on its next use. The strict profile then checks the binary is gone.
  void closeLibrary();
  PluginRecord* find(const std::string& id);
  bool ensureDescribed(PluginRecord& p, std::string* error);
  EffectObject* ensureContext(PluginRecord& p, const std::string& fullContext, std::string* error);
  // Sends an action to the plug-in under the right call context and records it.
  OfxStatus call(PluginRecord& p, const char* action, const void* handle, PropertySet* in, PropertySet* out,
                 InstanceState* inst = nullptr, RenderContext* render = nullptr, const std::string& detail = {});
  void diagnose(const std::string& text);
  void fault(const std::string& text);
  OfxStatus answer(const MessageRecord& m);
  PropertySet& hostProps();

  void unknownProperty(const PropertySet& set, const char* name, bool isSet) override;
  bool defineOnSet(PropertySet& set, const char* name, PropType type) override;
};

struct PendingChange {
  std::string type;  // kOfxTypeParameter or kOfxTypeClip
  std::string name;
  double time = 0;
};

struct ClipImages {
  std::shared_ptr<Image> any;
  std::map<double, std::shared_ptr<Image>> byTime;
};

struct InstanceState : PropertyHook {
  std::shared_ptr<BundleState> bundle;
  PluginRecord* plugin = nullptr;
  EffectObject* descriptor = nullptr;
  std::string context;
  InstanceSettings settings;
  std::unique_ptr<EffectObject> effect;
  OfxStatus createStatus = kOfxStatOK;
  bool created = false;

  std::mutex clipMu;
  std::map<std::string, ClipImages> inputs;

  std::mutex liveMu;
  std::map<PropertySet*, std::unique_ptr<ImageObject>> liveImages;
  std::vector<RenderContext*> activeRenders;
  std::mutex instanceRender;  // plug-ins that are only instance-safe

  // Output buffers given back by the caller, reused by later renders of the
  // same size instead of a fresh zeroed allocation each time.
  std::mutex spareMu;
  std::vector<std::vector<float>> spareOutputs;  // guarded by spareMu

  mutable std::mutex logMu;
  std::vector<ActionRecord> actions;
  std::vector<ProgressEvent> progress;
  std::vector<double> gotoRequests;
  std::vector<UndoStep> undo;
  int editDepth = 0;
  std::vector<PendingChange> pending;

  std::atomic<double> time{0};
  std::atomic<bool> abort{false};
  std::atomic<int> imageIds{0};
  OfxRectD lastRod{0, 0, 0, 0};
  double appliedTime = 0;

  ~InstanceState() override;
  // Property and clip state from the settings, before actions go out.
  void applySettings();
  OfxStatus failure(const std::string& fn, const std::string& scope = {}) const;
  OfxStatus beforeGet(const PropertySet& set, const char* name) override;
  void unknownProperty(const PropertySet& set, const char* name, bool isSet) override;

  OfxStatus callAction(const char* action, PropertySet* in, PropertySet* out, RenderContext* rc = nullptr,
                       const std::string& detail = {});
  // Records a change made by the plug-in (undo step, pending notification).
  void pluginChanged(ParamObject& p);
  // Delivers the plug-in's pending changes with OfxChangePluginEdited.
  void deliverPending();
  OfxStatus instanceChanged(const std::string& type, const std::string& name, const char* reason, double time);

  RenderContext* renderForThisThread();
  std::shared_ptr<Image> inputImage(const std::string& clip, double time);
  OfxRectD clipRod(ClipObject& clip, double time);
  OfxRectD projectRect() const;
};

// Property schemas of every object the host makes.
void defineHostProps(PropertySet& ps);
void defineEffectDescriptor(PropertySet& ps, const std::string& filePath);
void defineEffectInstance(PropertySet& ps);
void defineClipDescriptor(PropertySet& ps, const std::string& name);
void defineClipInstance(PropertySet& ps);
void defineParamSetProps(PropertySet& ps);
// false for a type the host does not know
bool defineParamDescriptor(PropertySet& ps, const std::string& type, const std::string& name);
void defineParamInstanceExtras(PropertySet& ps);
void defineImageProps(PropertySet& ps);
void defineInteractDescriptor(PropertySet& ps);
void defineInteractInstance(PropertySet& ps);

// Suites.
const void* fetchSuiteFor(BundleState* bundle, const char* name, int version);
const OfxImageEffectSuiteV1* imageEffectSuite();
const OfxParameterSuiteV1* parameterSuite();
const void* memorySuite();
const void* multiThreadSuite();
const void* messageSuite(int version);
const void* progressSuite(int version);
const void* timeLineSuite();
const void* interactSuite();
const void* drawSuite(bool withText = true);

// The instance that a handle given to a suite belongs to: the effect's,
// else the calling thread's.
InstanceState* instanceOf(const void* handle);
InstanceState* interactInstance(const void* handle);

// Parameter values: checks, clamps, stores. user: a host user edit (range errors) vs the plug-in (clamped).
OfxStatus storeParamValue(ParamObject& p, std::optional<double> time, ParamValue v, bool user);
ParamValue defaultOf(const ParamObject& p);

// Snapshots.
PluginDescription describePlugin(const PluginRecord& p, const EffectObject& d);
ContextDescription describeContext(const std::string& context, OfxStatus status, const EffectObject& d);

}  // namespace vh::detail
