// Loading a binary, the OfxHost we hand over, and the load/describe actions.

#include "vellora_host/bundle.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>

#include "objects.h"
#include "profile.h"
#include "vellora_host/status.h"

namespace vh {
namespace detail {

// Opens an OpenFX binary, hands its plug-ins an OfxHost, and sends the load, describe and unload
// actions. Bundle is the outer handle, and the state behind it holds the library, plug-in records
// and logs. Describing is lazy: asking for a context first makes sure the plug-in is described,
// which first makes sure the library is open and setHost and load have been sent. Every action
// goes through one call function that catches exceptions and records the answer. Closing the
// library drops whatever points into it but keeps the records, so a later use can open it again.
struct HostBlock {
  OfxHost ofx{};
  PropertySet props;
  std::atomic<BundleState*> owner{nullptr};
};

namespace {

// Plug-ins may keep the OfxHost pointer past an unload (a binary that the
// loader does not really unmap keeps its globals), so host blocks live for
// the process and only lose their owner.
std::mutex gBlocksMu;
// A deque because emplace_back leaves existing elements where they are: plug-ins hold the address
// of a block's ofx, and its property handle points into the same block. gBlocksMu guards the
// growth.
std::deque<HostBlock> gBlocks;

// The fetchSuite entry given to plug-ins. The bundle comes from the host handle first, which works
// on any thread, and falls back to the calling thread's context when the handle is no live host
// set or its block has lost its owner. Without either, the suite is still looked up, but nothing
// is withheld or logged.
const void* fetchSuiteC(OfxPropertySetHandle host, const char* name, int version) {
  PropertySet* ps = PropertySet::fromHandle(host);
  BundleState* bundle = nullptr;
  if (ps && ps->ownerKind() == kKindHost) bundle = static_cast<HostBlock*>(ps->owner())->owner.load();
  if (!bundle) bundle = callContext().bundle;
  return fetchSuiteFor(bundle, name, version);
}

// One context per thread, so actions running in parallel don't see each other's bundle or
// instance. A thread the plug-in starts itself begins with a fresh one.
thread_local CallContext tContext;

}  // namespace

CallContext& callContext() { return tContext; }

// Names and versions must match exactly; anything else gives null, as does a suite named in
// withheldSuites. With a bundle, refused requests are logged too, so a test can see what a plug-in
// asked for in vain.
const void* fetchSuiteFor(BundleState* bundle, const char* name, int version) {
  if (!name) return nullptr;
  std::string n = name;
  const void* suite = nullptr;
  bool withheld = bundle && bundle->options.withheldSuites.count(n);
  if (!withheld) {
    if (n == kOfxPropertySuite && version == 1) suite = propertySuite();
    else if (n == kOfxImageEffectSuite && version == 1) suite = imageEffectSuite();
    else if (n == kOfxParameterSuite && version == 1) suite = parameterSuite();
    else if (n == "OfxMemorySuite" && version == 1) suite = memorySuite();
    else if (n == "OfxMultiThreadSuite" && version == 1) suite = multiThreadSuite();
    else if (n == "OfxMessageSuite" && (version == 1 || version == 2)) suite = messageSuite(version);
    else if (n == "OfxProgressSuite" && (version == 1 || version == 2)) suite = progressSuite(version);
    else if (n == "OfxTimeLineSuite" && version == 1) suite = timeLineSuite();
    else if (n == kOfxInteractSuite && version == 1) suite = interactSuite();
    else if (n == "OfxDrawSuite" && version == 1) suite = drawSuite(!bundle || !bundle->options.drawSuiteWithoutText);
  }
  // Only the push is locked, since plug-ins may fetch suites from several threads at once.
  if (bundle) {
    std::lock_guard lock(bundle->logMu);
    bundle->suites.push_back(SuiteRequest{n, version, suite != nullptr});
  }
  return suite;
}

// The order matters: unload actions need the code still mapped, and the host block keeps its owner
// until the end so that a plug-in can still fetch suites during its unload.
BundleState::~BundleState() {
  for (auto& p : plugins)
    if (p.loaded) call(p, kOfxActionUnload, nullptr, nullptr, nullptr);
  closeLibrary();
  if (host) host->owner = nullptr;
}

namespace {

// How many bundles hold each binary open: dlopen counts per file, so only
// the last close can take a binary out of the process.
std::mutex gOpenMu;
// Keyed by device and inode rather than by path, so two paths to the same file share one count.
// Two bundles on one file give 2; the first close leaves 1 and the second reaches 0 and erases the
// entry.
std::map<std::pair<unsigned long long, unsigned long long>, int> gOpenBinaries;

}  // namespace

// Does nothing when the library is already open. The first open fills the plug-in records; a
// reopen only refreshes their raw pointers, and fails if the binary's plug-in list has changed.
bool BundleState::openLibrary(std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  if (library) return true;
  struct stat st {};
  // Besides giving a plain message for a missing file, this yields the device and inode that
  // identify the binary in gOpenBinaries and in the check for a lingering mapping.
  if (::stat(binaryPath.c_str(), &st) != 0) return fail("cannot load " + binaryPath + ": no such file");
#if defined(__SANITIZE_ADDRESS__)
  // Leak checking runs at exit: a bundle's process-lifetime caches must still
  // be mapped (and reachable) then, or they read as leaks of an unknown module.
  void* lib = dlopen(binaryPath.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  pinned = true;
#else
  // RTLD_NOW makes unresolved symbols fail here, where they can be reported, rather than in the
  // middle of an action. RTLD_LOCAL keeps one plug-in binary's symbols from satisfying another's.
  void* lib = dlopen(binaryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
#endif
  if (!lib) {
    const char* why = dlerror();
    return fail("cannot load " + binaryPath + ": " + (why ? why : "unknown error"));
  }
  using CountFn = int (*)();
  using GetFn = OfxPlugin* (*)(int);
  auto count = reinterpret_cast<CountFn>(dlsym(lib, "OfxGetNumberOfPlugins"));
  auto get = reinterpret_cast<GetFn>(dlsym(lib, "OfxGetPlugin"));
  if (!count || !get) {
    dlclose(lib);
    return fail(binaryPath + " does not export OfxGetNumberOfPlugins and OfxGetPlugin");
  }
  // Must be read before the records are filled below. Records left from an earlier load mean this
  // is a reopen.
  const bool reopen = !infos.empty() || !plugins.empty();
  library = lib;
  binaryDev = st.st_dev;
  binaryIno = st.st_ino;
  std::error_code ec;
  // The error_code overload doesn't throw for a path that can't be resolved; mappedPath is then
  // empty.
  mappedPath = std::filesystem::canonical(binaryPath, ec).string();
  {
    std::lock_guard lock(gOpenMu);
    ++gOpenBinaries[{binaryDev, binaryIno}];
  }

  int n;
  {
    // Binaries may fetch suites or run static set-up inside these exports, so the calls run with
    // this bundle as the thread's context.
    ContextScope scope(this, nullptr, nullptr);
    n = count();
  }
  // All pointers are gathered before any record is touched, so the reopen check can compare the
  // whole list.
  std::vector<OfxPlugin*> raws;
  for (int i = 0; i < n; ++i) {
    ContextScope scope(this, nullptr, nullptr);
    raws.push_back(get(i));
  }
  if (reopen) {
    // The records (and what callers hold of them) stay; only the binary's
    // own pointers are new.
    size_t k = 0;
    bool same = true;
    for (int i = 0; i < n && same; ++i) {
      if (!raws[i]) continue;
      // k counts records while i counts the binary's slots, and null slots made no record. With
      // slots A, null, B the records are A, B, so slot 2 is compared with record 1.
      same = k < plugins.size() && raws[i]->pluginIdentifier && plugins[k].info.id == raws[i]->pluginIdentifier;
      if (same) plugins[k++].raw = raws[i];
    }
    // The second test catches a shorter list, where each plug-in matched but some records were
    // left over. closeLibrary clears the raw pointers already renewed.
    if (!same || k != plugins.size()) {
      closeLibrary();
      return fail(binaryPath + " lists other plug-ins than when it was first loaded");
    }
    return true;
  }
  for (int i = 0; i < n; ++i) {
    OfxPlugin* raw = raws[i];
    if (!raw) continue;
    auto& rec = plugins.emplace_back();
    rec.raw = raw;
    // Keeps the binary's own index, which differs from the record's position once a null slot has
    // been skipped.
    rec.info.index = i;
    rec.info.id = raw->pluginIdentifier ? raw->pluginIdentifier : "";
    rec.info.api = raw->pluginApi ? raw->pluginApi : "";
    rec.info.apiVersion = raw->apiVersion;
    rec.info.major = raw->pluginVersionMajor;
    rec.info.minor = raw->pluginVersionMinor;
    // Unsupported plug-ins are still listed, so callers can see them; ensureDescribed turns them
    // down before any action is sent.
    rec.info.supported = rec.info.api == kOfxImageEffectPluginApi && raw->apiVersion == 1 && raw->mainEntry;
    infos.push_back(rec.info);
  }
  return true;
}

// Does nothing when no library is open. Sends no unload action itself, so callers must have done
// that first. The info and the descriptions stay, being the host's own copies.
void BundleState::closeLibrary() {
  if (!library) return;
  // Nothing of the old load may be used again: descriptors and entry points
  // belong to it, and a reopened binary is told about its host afresh.
  for (auto& p : plugins) {
    // Has to happen before dlclose: descriptors are released while the binary is still mapped, and
    // no record keeps an entry point into it.
    p.raw = nullptr;
    p.hostSet = p.loadSent = p.loaded = false;
    p.descriptor.reset();
    p.contextDescriptors.clear();
    p.refusal.clear();
  }
  dlclose(library);
  library = nullptr;
  bool last;
  {
    std::lock_guard lock(gOpenMu);
    auto it = gOpenBinaries.find({binaryDev, binaryIno});
    // The count is lowered only if the entry exists. A missing entry counts as the last close.
    last = it == gOpenBinaries.end() || --it->second <= 0;
    if (it != gOpenBinaries.end() && it->second <= 0) gOpenBinaries.erase(it);
  }
  // A binary that stays mapped keeps its statics: a host that loads it
  // again gets the old state instead of a fresh start.
  if (last && !pinned && isStrict(*this) && fileMapped(binaryDev, binaryIno, mappedPath))
    fault("binary still mapped after unload");
}

PropertySet& BundleState::hostProps() { return host->props; }

PluginRecord* BundleState::find(const std::string& id) {
  for (auto& p : plugins)
    if (p.info.id == id) return &p;
  return nullptr;
}

// Stops at 10000 entries, so a plug-in that repeats an error every frame can't grow the log
// without end. Later texts are dropped.
void BundleState::diagnose(const std::string& text) {
  std::lock_guard lock(logMu);
  if (diagnostics.size() < 10000) diagnostics.push_back(text);
}

void BundleState::fault(const std::string& text) {
  std::lock_guard lock(logMu);
  if (faults.size() < 10000) faults.push_back(text);
}

void BundleState::unknownProperty(const PropertySet& set, const char* name, bool isSet) {
  diagnose(std::string(isSet ? "set" : "get") + " of unknown property " + (name ? name : "(null)") + " on " +
           set.scope());
}

// Returns true when the name was added, in which case it was defined empty with dimension 0,
// meaning variable, so a set at an index can grow it. The host's own set is never extended this
// way.
bool BundleState::defineOnSet(PropertySet& set, const char* name, PropType type) {
  if (!options.lenientDescriptors || !name || set.ownerKind() == kKindHost) return false;
  switch (type) {
    case PropType::Int: set.defineInt(name, {}, 0); break;
    case PropType::Double: set.defineDouble(name, {}, 0); break;
    case PropType::String: set.defineString(name, {}, 0); break;
    case PropType::Pointer: set.definePointer(name, {}, 0); break;
  }
  diagnose(std::string("defined ") + name + " on " + set.scope() + " at the plug-in's request");
  return true;
}

// Picks the reply to a plug-in's message: queued answers first, in the order they were queued and
// each used once, then the callback, then the default.
OfxStatus BundleState::answer(const MessageRecord& m) {
  std::function<OfxStatus(const MessageRecord&)> cb;
  {
    std::lock_guard lock(logMu);
    if (!answers.empty()) {
      OfxStatus a = answers.front();
      answers.pop_front();
      return a;
    }
    cb = answerCallback;
    if (!cb) return defaultAnswer;
  }
  // Runs on a copy and outside logMu, so the callback may call Bundle functions that take the same
  // lock, such as messages() or queueAnswer().
  return cb(m);
}

// The caller must have made sure that p.raw is set, which holds while the library is open. The
// record goes to the instance's log if there is one, otherwise to the bundle's.
OfxStatus BundleState::call(PluginRecord& p, const char* action, const void* handle, PropertySet* in,
                            PropertySet* out, InstanceState* inst, RenderContext* render, const std::string& detail) {
  OfxStatus st;
  {
    ContextScope scope(this, inst, render);
    try {
      // The entry point is a C interface with no way to report an exception, so one that escapes
      // is turned into kOfxStatErrFatal and a diagnostic, and the host carries on.
      st = p.raw->mainEntry(action, handle, in ? in->handle() : nullptr, out ? out->handle() : nullptr);
    } catch (...) {
      st = kOfxStatErrFatal;
      diagnose(std::string("an exception escaped the plug-in during ") + action);
    }
  }
  // Built after the action has returned, so nested actions are recorded before the one that caused
  // them. Time is 0 when the in-arguments have none.
  ActionRecord r{action, st, detail, in ? in->doubleOr(kOfxPropTime, 0) : 0, std::this_thread::get_id()};
  if (inst) {
    std::lock_guard lock(inst->logMu);
    inst->actions.push_back(std::move(r));
  } else {
    std::lock_guard lock(logMu);
    actions.push_back(std::move(r));
  }
  return st;
}

namespace {

// Builds an effect descriptor with its standard properties, less those the host profile lacks. The
// owner lets suites get from a handle back to the object, and the hook's scope text names the set
// in diagnostics.
std::unique_ptr<EffectObject> newDescriptor(BundleState& b, PluginRecord& p, const std::string& scope) {
  auto d = std::make_unique<EffectObject>();
  d->bundle = &b;
  d->plugin = &p;
  d->params.effect = d.get();
  defineEffectDescriptor(d->props, b.binaryPath);
  stripToProfile(b, d->props);
  d->props.setOwner(d.get(), kKindEffect);
  d->props.setHook(&b, scope);
  defineParamSetProps(d->params.props);
  d->params.props.setOwner(&d->params, kKindParamSet);
  d->params.props.setHook(&b, scope + " parameter set");
  return d;
}

// kOfxStatReplyDefault counts as success: it means the plug-in did not trap the action and leaves
// it to the host's default.
bool failed(OfxStatus st) { return st != kOfxStatOK && st != kOfxStatReplyDefault; }

}  // namespace

// Brings a plug-in as far as described, doing only the steps still outstanding: open, setHost,
// load, describe. Results are kept, so a failed load or describe is reported again from its stored
// status, not sent again.
bool BundleState::ensureDescribed(PluginRecord& p, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  if (!p.info.supported)
    return fail("plug-in " + p.info.id + " is not an image effect of API version 1 (" + p.info.api + " " +
                std::to_string(p.info.apiVersion) + ")");
  if (!library && !openLibrary(error)) return false;
  if (!p.raw) return fail("plug-in " + p.info.id + " is not in " + binaryPath + " any more");
  if (!p.hostSet) {
    ContextScope scope(this, nullptr, nullptr);
    // setHost comes before the load action, as OpenFX requires, because plug-ins fetch their
    // suites from this host during load.
    if (p.raw->setHost) p.raw->setHost(&host->ofx);
    p.hostSet = true;
  }
  if (!p.loadSent) {
    // Set before the call so that a failing load isn't repeated. Only loaded decides whether an
    // unload action is due later.
    p.loadSent = true;
    p.loadStatus = call(p, kOfxActionLoad, nullptr, nullptr, nullptr);
    p.loaded = !failed(p.loadStatus);
  }
  if (!p.loaded) return fail("the load action of " + p.info.id + " failed: " + statusName(p.loadStatus));
  if (!p.descriptor) {
    p.descriptor = newDescriptor(*this, p, p.info.id + " descriptor");
    OfxStatus st = call(p, kOfxActionDescribe, p.descriptor->handle(), nullptr, nullptr);
    p.description = describePlugin(p, *p.descriptor);
    p.description->loadStatus = p.loadStatus;
    p.description->describeStatus = st;
  }
  // A recorded refusal says more than the bare status code, so it is preferred as the reason.
  if (failed(p.description->describeStatus) && !p.refusal.empty()) return fail(p.refusal);
  if (failed(p.description->describeStatus))
    return fail("the describe action of " + p.info.id + " failed: " + statusName(p.description->describeStatus));
  return true;
}

// Returns the descriptor for one context, running describe-in-context the first time it is asked
// for. The context must be the full OpenFX name and one the plug-in listed when described.
EffectObject* BundleState::ensureContext(PluginRecord& p, const std::string& context, std::string* error) {
  if (!ensureDescribed(p, error)) return nullptr;
  auto& supported = p.description->contexts;
  if (std::find(supported.begin(), supported.end(), context) == supported.end()) {
    std::string list;
    for (auto& c : supported) list += (list.empty() ? "" : ", ") + shortContextName(c);
    if (error)
      *error = p.info.id + " does not support the " + shortContextName(context) + " context (it supports: " +
               (list.empty() ? "none" : list) + ")";
    return nullptr;
  }
  auto it = p.contextDescriptors.find(context);
  if (it == p.contextDescriptors.end()) {
    auto d = newDescriptor(*this, p, p.info.id + " " + shortContextName(context) + " descriptor");
    // The context descriptor starts from what the plug-in set in its describe action, so
    // describe-in-context only has to add to it or override it.
    d->props.assignFrom(p.descriptor->props);
    PropertySet in;
    in.defineString(kOfxImageEffectPropContext, {context});
    in.setOwner(nullptr, kKindArgs);
    in.setHook(this, std::string(kOfxImageEffectActionDescribeInContext) + " in-arguments");
    OfxStatus st = call(p, kOfxImageEffectActionDescribeInContext, d->handle(), &in, nullptr);
    // Stored whatever the status, together with the descriptor, so a failure is answered from here
    // next time without a second action.
    p.contexts[context] = describeContext(context, st, *d);
    it = p.contextDescriptors.emplace(context, std::move(d)).first;
  }
  OfxStatus st = p.contexts[context].status;
  if (failed(st) && !p.refusal.empty()) {
    if (error) *error = p.refusal;
    return nullptr;
  }
  if (failed(st)) {
    if (error)
      *error = "the describe-in-context action of " + p.info.id + " (" + shortContextName(context) +
               ") failed: " + statusName(st);
    return nullptr;
  }
  return it->second.get();
}

}  // namespace detail

using detail::BundleState;

namespace {

namespace fs = std::filesystem;

// Accepts a bundle directory or the binary itself. For a binary the bundle is three levels up:
// /x/Foo.ofx.bundle/Contents/Linux-x86-64/Foo.ofx gives /x/Foo.ofx.bundle.
bool resolveBinary(const std::string& path, std::string& bundleDir, std::string& binary, std::string& error) {
  std::error_code ec;
  fs::path p(path);
  if (!fs::exists(p, ec)) {
    error = "no such bundle or binary: " + path;
    return false;
  }
  if (!fs::is_directory(p, ec)) {
    binary = p.string();
    fs::path dir = p.parent_path().parent_path().parent_path();
    bundleDir = dir.string();
    return true;
  }
  std::string name = p.filename().string();
  // A path ending in a slash has an empty filename, so the name comes from the parent: for
  // "Foo.ofx.bundle/" that is "Foo.ofx.bundle", then "Foo".
  if (name.empty()) name = p.parent_path().filename().string();
  const std::string suffix = ".ofx.bundle";
  if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
    name = name.substr(0, name.size() - suffix.size());
  fs::path arch = p / "Contents" / "Linux-x86-64";
  fs::path expected = arch / (name + ".ofx");
  bundleDir = p.string();
  if (fs::is_regular_file(expected, ec)) {
    binary = expected.string();
    return true;
  }
  // A bundle whose binary is named differently: take the only .ofx in it.
  std::vector<fs::path> found;
  if (fs::is_directory(arch, ec))
    for (auto& e : fs::directory_iterator(arch, ec))
      if (e.path().extension() == ".ofx") found.push_back(e.path());
  // Several candidates are an error like none at all, as there is no ground for choosing between
  // them.
  if (found.size() == 1) {
    binary = found[0].string();
    return true;
  }
  error = "no binary " + expected.string() + " in bundle " + path;
  return false;
}

}  // namespace

// Returns null with a reason on failure. The host block is set up fully before the library opens,
// because a binary may already ask for suites while it is listing its plug-ins.
std::unique_ptr<Bundle> Bundle::open(const std::string& path, std::string* error, HostOptions options) {
  std::string err, dir, binary;
  auto fail = [&](const std::string& why) -> std::unique_ptr<Bundle> {
    if (error) *error = why;
    return nullptr;
  };
  if (!resolveBinary(path, dir, binary, err)) return fail(err);
  if (detail::isStrict(options)) {
    // Strict mode overrides what the caller chose here: the timeline suite is withheld and unknown
    // properties are not defined on request.
    options.withheldSuites.insert("OfxTimeLineSuite");
    options.lenientDescriptors = false;
  }
  // A process's first thread can bring runtime helpers along (a sanitizer's
  // own thread): start and join one so that the count below includes them.
  std::thread([] {}).join();
  // Taken before dlopen, so threads started by the binary's static initialisers count as the
  // plug-in's in the check made by unload().
  const int threadsBefore = detail::processThreadCount();
  auto state = std::make_shared<BundleState>();
  state->options = std::move(options);
  state->bundlePath = dir;
  state->binaryPath = binary;
  state->threadsBeforeLoad = threadsBefore;
  {
    std::lock_guard lock(detail::gBlocksMu);
    state->host = &detail::gBlocks.emplace_back();
  }
  detail::HostBlock& hb = *state->host;
  detail::defineHostProps(hb.props);
  detail::stripToProfile(*state, hb.props);
  hb.props.setOwner(&hb, detail::kKindHost);
  hb.props.setHook(state.get(), "host");
  hb.owner = state.get();
  hb.ofx.host = hb.props.handle();
  hb.ofx.fetchSuite = detail::fetchSuiteC;
  // On failure the state is destroyed on return, which takes the owner off the host block; the
  // block itself stays in gBlocks.
  if (!state->openLibrary(&err)) return fail(err);
  return std::unique_ptr<Bundle>(new Bundle(std::move(state)));
}

Bundle::~Bundle() = default;

const std::string& Bundle::binaryPath() const { return state_->binaryPath; }
const std::vector<PluginInfo>& Bundle::plugins() const { return state_->infos; }
const PluginInfo* Bundle::find(const std::string& id) const {
  for (auto& p : state_->infos)
    if (p.id == id) return &p;
  return nullptr;
}

// The pointer leads into the bundle's own record, so it must not outlive the bundle.
const PluginDescription* Bundle::describe(const std::string& id, std::string* error) {
  auto* p = state_->find(id);
  if (!p) {
    if (error) *error = "unknown effect " + id;
    return nullptr;
  }
  if (!state_->ensureDescribed(*p, error)) return nullptr;
  return &*p->description;
}

const ContextDescription* Bundle::describeInContext(const std::string& id, const std::string& context,
                                                     std::string* error) {
  auto* p = state_->find(id);
  if (!p) {
    if (error) *error = "unknown effect " + id;
    return nullptr;
  }
  // Turns the caller's context name into the full one, which is the key of both the context
  // descriptors and the descriptions.
  std::string full = contextFromName(context);
  if (full.empty()) {
    if (error) *error = "unknown context " + context;
    return nullptr;
  }
  if (!state_->ensureContext(*p, full, error)) return nullptr;
  return &p->contexts[full];
}

void Bundle::queueAnswer(OfxStatus reply) {
  std::lock_guard lock(state_->logMu);
  state_->answers.push_back(reply);
}
void Bundle::setAnswerCallback(std::function<OfxStatus(const MessageRecord&)> cb) {
  std::lock_guard lock(state_->logMu);
  state_->answerCallback = std::move(cb);
}
void Bundle::setDefaultAnswer(OfxStatus reply) {
  std::lock_guard lock(state_->logMu);
  state_->defaultAnswer = reply;
}
// Returns a copy made under the lock, as the other log getters do, so the caller can walk it while
// plug-in threads go on adding entries.
std::vector<MessageRecord> Bundle::messages() const {
  std::lock_guard lock(state_->logMu);
  return state_->messages;
}
std::vector<ActionRecord> Bundle::actions() const {
  std::lock_guard lock(state_->logMu);
  return state_->actions;
}
std::vector<SuiteRequest> Bundle::suiteRequests() const {
  std::lock_guard lock(state_->logMu);
  return state_->suites;
}
std::vector<std::string> Bundle::diagnostics() const {
  std::lock_guard lock(state_->logMu);
  return state_->diagnostics;
}
PropertySet& Bundle::hostProperties() { return state_->hostProps(); }

std::vector<std::string> Bundle::faults() const {
  std::lock_guard lock(state_->logMu);
  return state_->faults;
}

// Refuses while instances live, since their destroy actions still need the plug-in. Returning true
// doesn't mean a clean run: leftover threads are recorded as a fault, and the binary then stays
// open.
bool Bundle::unload(std::string* error) {
  BundleState& s = *state_;
  if (int live = s.liveInstances.load()) {
    if (error) *error = std::to_string(live) + " instance(s) still alive";
    return false;
  }
  for (auto& p : s.plugins) {
    if (!p.loaded) continue;
    s.call(p, kOfxActionUnload, nullptr, nullptr, nullptr);
    p.loaded = false;
    // Lets a later describe send the load action again. Clearing loaded also keeps the destructor
    // from sending a second unload.
    p.loadSent = false;
  }
  // Without a thread count the binary stays open: unmapping code a thread
  // still runs would take the host down.
  if (!detail::isStrict(s) || s.threadsBeforeLoad < 0) return true;
  // A joined thread can stay listed for a moment after its join returns.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  int now = detail::processThreadCount();
  // Polls every 10 ms for at most two seconds and stops as soon as the count is back. With 5
  // threads before the load and 7 at the deadline, the fault reports 2.
  while (now > s.threadsBeforeLoad && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    now = detail::processThreadCount();
  }
  if (now > s.threadsBeforeLoad) {
    s.fault(std::to_string(now - s.threadsBeforeLoad) + " thread(s) still alive after unload");
    return true;
  }
  // As a real host does after the last unload; a later use loads it again.
  s.closeLibrary();
  return true;
}

}  // namespace vh
