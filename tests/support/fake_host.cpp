/*
 * Plays an OFX host in memory, so plugin code can be driven without a real application. The C
 * suites are tables of small functions that turn opaque handles back into the fake objects and
 * read or change their properties, clips, parameters and logs. A test sets flags and replies on a
 * Host and installs it; the plugin then obtains the tables through fetchSuite, and the test
 * inspects what was recorded. Message, progress and time line calls, as well as fetchSuite, reach
 * the host through one global pointer, so a host must be installed before they run and only one is
 * current at a time.
 */
#include "fake_host.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace fake {

namespace {

// The installed host, not owned. install sets it and the destructor of that same host clears it.
Host* gHost = nullptr;

// A handle is nothing more than the address of the object behind it. These helpers only cast and
// don't check, so a handle must be non-null and of the matching kind before it is passed in.
Props& P(OfxPropertySetHandle h) { return *reinterpret_cast<Props*>(h); }
Effect& E(OfxImageEffectHandle h) { return *reinterpret_cast<Effect*>(h); }
// A parameter set has no object of its own: effectGetParamSet hands out the effect's address under
// another type, and this overload undoes that.
Effect& E(OfxParamSetHandle h) { return *reinterpret_cast<Effect*>(h); }
Clip& C(OfxImageClipHandle h) { return *reinterpret_cast<Clip*>(h); }

// Shared by the typed setters. An index past the end is fine, because Props::set grows the slot,
// but a negative one is refused here, since it would turn into a huge unsigned position there.
template <class T>
OfxStatus setValue(OfxPropertySetHandle h, const char* name, int index, T value) {
  if (!h) return kOfxStatErrBadHandle;
  if (index < 0) return kOfxStatErrBadIndex;
  P(h).set(name, Props::Value(value), index);
  return kOfxStatOK;
}

// The checks run from handle to name to index to type, so each cause has its own status, and out
// is written only on success. The type must match exactly: asking for a double where an int is
// stored gives kOfxStatErrValue, without any conversion.
template <class T>
OfxStatus getValue(OfxPropertySetHandle h, const char* name, int index, T* out) {
  if (!h) return kOfxStatErrBadHandle;
  auto found = P(h).values.find(name);
  if (found == P(h).values.end()) return kOfxStatErrUnknown;
  if (index < 0 || index >= static_cast<int>(found->second.size())) return kOfxStatErrBadIndex;
  // get_if yields null on a type mismatch, where std::get would throw through the C interface.
  const T* value = std::get_if<T>(&found->second[static_cast<std::size_t>(index)]);
  if (!value) return kOfxStatErrValue;
  *out = *value;
  return kOfxStatOK;
}

OfxStatus setPointer(OfxPropertySetHandle h, const char* n, int i, void* v) { return setValue(h, n, i, v); }
OfxStatus setString(OfxPropertySetHandle h, const char* n, int i, const char* v) {
  // Stores an own copy of the text. Null becomes an empty string, because a std::string must not
  // be built from a null pointer.
  return setValue(h, n, i, std::string(v ? v : ""));
}
OfxStatus setDouble(OfxPropertySetHandle h, const char* n, int i, double v) { return setValue(h, n, i, v); }
OfxStatus setInt(OfxPropertySetHandle h, const char* n, int i, int v) { return setValue(h, n, i, v); }
OfxStatus getPointer(OfxPropertySetHandle h, const char* n, int i, void** v) { return getValue(h, n, i, v); }
// Repeats the steps of getValue, because the value is stored as a std::string while the suite
// wants a char pointer. The caller gets a pointer into the stored string, which stays good only
// until that value is changed.
OfxStatus getString(OfxPropertySetHandle h, const char* n, int i, char** v) {
  if (!h) return kOfxStatErrBadHandle;
  auto found = P(h).values.find(n);
  if (found == P(h).values.end()) return kOfxStatErrUnknown;
  if (i < 0 || i >= static_cast<int>(found->second.size())) return kOfxStatErrBadIndex;
  auto* text = std::get_if<std::string>(&found->second[static_cast<std::size_t>(i)]);
  if (!text) return kOfxStatErrValue;
  *v = text->data();
  return kOfxStatOK;
}
OfxStatus getDouble(OfxPropertySetHandle h, const char* n, int i, double* v) { return getValue(h, n, i, v); }
OfxStatus getInt(OfxPropertySetHandle h, const char* n, int i, int* v) { return getValue(h, n, i, v); }
OfxStatus getDimension(OfxPropertySetHandle h, const char* n, int* count) {
  if (!h) return kOfxStatErrBadHandle;
  // Props::dim gives 0 both for an absent name and for an emptied one, so presence is checked
  // first to keep the two apart.
  if (!P(h).has(n)) return kOfxStatErrUnknown;
  *count = P(h).dim(n);
  return kOfxStatOK;
}
OfxStatus reset(OfxPropertySetHandle h, const char* n) {
  if (!h) return kOfxStatErrBadHandle;
  if (!P(h).has(n)) return kOfxStatErrUnknown;
  // Clears the values but keeps the name. Afterwards the dimension is 0 with a good status, and
  // reading index 0 gives a bad index rather than an unknown property.
  P(h).values[n].clear();
  return kOfxStatOK;
}
// Fills suite slots the tests don't need. The template arguments reproduce the parameter list of
// the slot, so one body fits every plain signature.
template <class... A>
OfxStatus unsupported(A...) {
  return kOfxStatErrUnsupported;
}

// Filled by position, so the order must follow the struct in the OFX header. The calls that read
// or write several values at once are the ones reported as unsupported.
const OfxPropertySuiteV1 kPropertySuite = {
    setPointer, setString, setDouble, setInt,
    unsupported<OfxPropertySetHandle, const char*, int, void* const*>,
    unsupported<OfxPropertySetHandle, const char*, int, const char* const*>,
    unsupported<OfxPropertySetHandle, const char*, int, const double*>,
    unsupported<OfxPropertySetHandle, const char*, int, const int*>,
    getPointer, getString, getDouble, getInt,
    unsupported<OfxPropertySetHandle, const char*, int, void**>,
    unsupported<OfxPropertySetHandle, const char*, int, char**>,
    unsupported<OfxPropertySetHandle, const char*, int, double*>,
    unsupported<OfxPropertySetHandle, const char*, int, int*>,
    reset, getDimension};

OfxStatus effectGetPropertySet(OfxImageEffectHandle h, OfxPropertySetHandle* props) {
  if (!h) return kOfxStatErrBadHandle;
  *props = E(h).props.handle();
  return kOfxStatOK;
}
OfxStatus effectGetParamSet(OfxImageEffectHandle h, OfxParamSetHandle* set) {
  if (!h) return kOfxStatErrBadHandle;
  *set = reinterpret_cast<OfxParamSetHandle>(h);
  return kOfxStatOK;
}
// Creates the clip on first use, whereas clipGetHandle below only finds clips that already exist.
OfxStatus clipDefine(OfxImageEffectHandle h, const char* name, OfxPropertySetHandle* props) {
  *props = E(h).clip(name).props.handle();
  return kOfxStatOK;
}
OfxStatus clipGetHandle(OfxImageEffectHandle h, const char* name, OfxImageClipHandle* clip,
                        OfxPropertySetHandle* props) {
  auto found = E(h).clips.find(name);
  if (found == E(h).clips.end()) return kOfxStatErrUnknown;
  *clip = reinterpret_cast<OfxImageClipHandle>(found->second.get());
  if (props) *props = found->second->props.handle();
  return kOfxStatOK;
}
OfxStatus clipGetPropertySet(OfxImageClipHandle clip, OfxPropertySetHandle* props) {
  *props = C(clip).props.handle();
  return kOfxStatOK;
}
// A test sets imageStatus to simulate a missing picture or an error, and that status is returned
// before the image is touched. On success every call hands out the same property set.
OfxStatus clipGetImage(OfxImageClipHandle clip, OfxTime, const OfxRectD*, OfxPropertySetHandle* image) {
  if (C(clip).imageStatus != kOfxStatOK) return C(clip).imageStatus;
  // Tags the image with its clip, since the release call gets only the image handle and must find
  // the clip whose counter to raise.
  C(clip).image.set("fake.clip", static_cast<void*>(&C(clip)));
  *image = C(clip).image.handle();
  return kOfxStatOK;
}
// Frees nothing, as the image belongs to the clip. It needs the tag written by clipGetImage, so it
// works only for an image obtained there.
OfxStatus clipReleaseImage(OfxPropertySetHandle image) {
  ++static_cast<Clip*>(P(image).getPointer("fake.clip"))->released;
  return kOfxStatOK;
}
OfxStatus clipGetRoD(OfxImageClipHandle, OfxTime, OfxRectD* rod) {
  *rod = OfxRectD{0, 0, 64, 32};
  return kOfxStatOK;
}
int abortNever(OfxImageEffectHandle) { return 0; }

const OfxImageEffectSuiteV1 kImageEffectSuite = {
    effectGetPropertySet, effectGetParamSet, clipDefine, clipGetHandle, clipGetPropertySet, clipGetImage,
    clipReleaseImage, clipGetRoD, abortNever,
    unsupported<OfxImageEffectHandle, size_t, OfxImageMemoryHandle*>, unsupported<OfxImageMemoryHandle>,
    unsupported<OfxImageMemoryHandle, void**>, unsupported<OfxImageMemoryHandle>};

// A name that is already taken is refused before anything changes.
OfxStatus paramDefine(OfxParamSetHandle set, const char* type, const char* name, OfxPropertySetHandle* props) {
  Effect& effect = E(set);
  if (effect.params.count(name)) return kOfxStatErrExists;
  // Lives on the heap, so the property handle given to the caller stays valid after the pointer is
  // moved into the map.
  auto param = std::make_unique<Param>();
  param->type = type;
  param->props.set(kOfxParamPropType, std::string(type));
  *props = param->props.handle();
  // Keeps the order of definition separately from the lookup by name.
  effect.paramOrder.push_back(name);
  effect.params.emplace(name, std::move(param));
  return kOfxStatOK;
}
OfxStatus paramGetHandle(OfxParamSetHandle set, const char* name, OfxParamHandle* param,
                         OfxPropertySetHandle* props) {
  auto found = E(set).params.find(name);
  if (found == E(set).params.end()) return kOfxStatErrUnknown;
  *param = reinterpret_cast<OfxParamHandle>(found->second.get());
  if (props) *props = found->second->props.handle();
  return kOfxStatOK;
}
// The value calls end in C varargs, which the unsupported template can't express, so they need
// functions of their own.
OfxStatus paramValue(OfxParamHandle, ...) { return kOfxStatErrUnsupported; }
OfxStatus paramValueAt(OfxParamHandle, OfxTime, ...) { return kOfxStatErrUnsupported; }
OfxStatus paramIntegral(OfxParamHandle, OfxTime, OfxTime, ...) { return kOfxStatErrUnsupported; }
// Begin and end go into one log, which lets a test compare the exact sequence.
OfxStatus editBegin(OfxParamSetHandle set, const char* name) {
  E(set).edits.push_back(std::string("begin:") + name);
  return kOfxStatOK;
}
OfxStatus editEnd(OfxParamSetHandle set) {
  E(set).edits.push_back("end");
  return kOfxStatOK;
}

// Filled by position as well. paramValue and paramValueAt each stand in several slots, because
// those slots share a signature.
const OfxParameterSuiteV1 kParameterSuite = {
    paramDefine, paramGetHandle, unsupported<OfxParamSetHandle, OfxPropertySetHandle*>,
    unsupported<OfxParamHandle, OfxPropertySetHandle*>, paramValue, paramValueAt, paramValueAt, paramIntegral,
    paramValue, paramValueAt, unsupported<OfxParamHandle, unsigned int*>,
    unsupported<OfxParamHandle, unsigned int, OfxTime*>, unsupported<OfxParamHandle, OfxTime, int, int*>,
    unsupported<OfxParamHandle, OfxTime>, unsupported<OfxParamHandle>,
    unsupported<OfxParamHandle, OfxParamHandle, OfxTime, const OfxRangeD*>, editBegin, editEnd};

OfxStatus recordMessage(const char* suite, const char* type, const char* id, const char* format, va_list args) {
  char text[512];
  // Expands the format as a real host would, so a stray percent sign in a message passed as the
  // format becomes visible. Text beyond 511 characters is cut off, never written past the buffer.
  std::vsnprintf(text, sizeof text, format, args);
  gHost->messageSuiteUsed = suite;
  gHost->messageType = type ? type : "";
  gHost->messageId = id ? id : "";
  gHost->messageText = text;
  // The test picks the answer beforehand by setting messageReply.
  return gHost->messageReply;
}
// A va_list must be started and ended in the variadic function itself, so each entry point does
// that and leaves the rest to recordMessage, adding only its own label.
OfxStatus messageV1(void*, const char* type, const char* id, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const OfxStatus status = recordMessage("V1", type, id, format, args);
  va_end(args);
  return status;
}
OfxStatus messageV2(void*, const char* type, const char* id, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const OfxStatus status = recordMessage("V2", type, id, format, args);
  va_end(args);
  return status;
}
OfxStatus persistentV2(void*, const char* type, const char* id, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const OfxStatus status = recordMessage("V2 persistent", type, id, format, args);
  va_end(args);
  return status;
}
OfxStatus clearV2(void*) { return kOfxStatOK; }

const OfxMessageSuiteV1 kMessageV1 = {messageV1};
const OfxMessageSuiteV2 kMessageV2 = {messageV2, persistentV2, clearV2};

// Leaves a mark of the version used, since update and end are shared by both versions and could
// not tell them apart.
OfxStatus progressStartV1(void*, const char*) {
  gHost->progressSuiteUsed = "V1";
  return kOfxStatOK;
}
OfxStatus progressStartV2(void*, const char*, const char*) {
  gHost->progressSuiteUsed = "V2";
  return kOfxStatOK;
}
// Answers no to every update, which stands for a user who wants to cancel.
OfxStatus progressUpdate(void*, double) { return kOfxStatReplyNo; }
OfxStatus progressEnd(void*) { return kOfxStatOK; }
const OfxProgressSuiteV1 kProgressV1 = {progressStartV1, progressUpdate, progressEnd};
const OfxProgressSuiteV2 kProgressV2 = {progressStartV2, progressUpdate, progressEnd};

OfxStatus timeGet(void*, double* t) {
  *t = gHost->timeLineTime;
  return kOfxStatOK;
}
OfxStatus timeGoto(void*, double t) {
  gHost->timeLineTime = t;
  return kOfxStatOK;
}
OfxStatus timeBounds(void*, double* a, double* b) {
  *a = 10;
  *b = 50;
  return kOfxStatOK;
}
const OfxTimeLineSuiteV1 kTimeLine = {timeGet, timeGoto, timeBounds};

// Interacts are objects separate from effects, so the handle is cast to its own type here.
OfxStatus interactProps(OfxInteractHandle h, OfxPropertySetHandle* props) {
  *props = reinterpret_cast<Interact*>(h)->props.handle();
  return kOfxStatOK;
}
OfxStatus interactNothing(OfxInteractHandle) { return kOfxStatOK; }
const OfxInteractSuiteV1 kInteract = {interactNothing, interactNothing, interactProps};

// Answers from the flags of the current host at the moment of the call, and only for an exact pair
// of name and version. Null means not offered, so a test can take away any suite by its flag. The
// name is turned into a std::string and must not be null.
const void* fetchSuite(OfxPropertySetHandle, const char* name, int version) {
  const Host& h = *gHost;
  const std::string n = name;
  if (n == kOfxPropertySuite && version == 1 && h.offerProperty) return &kPropertySuite;
  if (n == kOfxImageEffectSuite && version == 1 && h.offerImageEffect) return &kImageEffectSuite;
  if (n == kOfxParameterSuite && version == 1 && h.offerParameter) return &kParameterSuite;
  if (n == kOfxMessageSuite && version == 1 && h.offerMessageV1) return &kMessageV1;
  if (n == kOfxMessageSuite && version == 2 && h.offerMessageV2) return &kMessageV2;
  if (n == kOfxProgressSuite && version == 1 && h.offerProgressV1) return &kProgressV1;
  if (n == kOfxProgressSuite && version == 2 && h.offerProgressV2) return &kProgressV2;
  if (n == kOfxTimeLineSuite && version == 1 && h.offerTimeLine) return &kTimeLine;
  if (n == kOfxInteractSuite && version == 1 && h.offerInteract) return &kInteract;
  return nullptr;
}

}  // namespace

int Props::dim(const std::string& name) const {
  auto found = values.find(name);
  return found == values.end() ? 0 : static_cast<int>(found->second.size());
}

// These getters serve the tests and throw instead of returning a status: a missing name, an index
// out of range or a different stored type ends the read with an exception rather than a made-up
// value.
int Props::getInt(const std::string& name, int index) const {
  return std::get<int>(values.at(name).at(static_cast<std::size_t>(index)));
}
double Props::getDouble(const std::string& name, int index) const {
  return std::get<double>(values.at(name).at(static_cast<std::size_t>(index)));
}
std::string Props::getString(const std::string& name, int index) const {
  return std::get<std::string>(values.at(name).at(static_cast<std::size_t>(index)));
}
void* Props::getPointer(const std::string& name, int index) const {
  return std::get<void*>(values.at(name).at(static_cast<std::size_t>(index)));
}

// The index must not be negative. Setting 0.5 at index 0 and then 0.25 at index 1 grows the slot
// from one to two entries and leaves the first as it was.
void Props::set(const std::string& name, Value value, int index) {
  auto& slot = values[name];
  // New places are filled with copies of the value, so a first write at index 2 leaves three equal
  // entries. The copying has to come before the move in the next line.
  if (static_cast<int>(slot.size()) <= index) slot.resize(static_cast<std::size_t>(index) + 1, value);
  slot[static_cast<std::size_t>(index)] = std::move(value);
}

// Finds or creates. The clip sits behind a unique_ptr, so its address, which also serves as its
// handle, doesn't change when further clips are added.
Clip& Effect::clip(const std::string& name) {
  auto& slot = clips[name];
  if (!slot) slot = std::make_unique<Clip>();
  return *slot;
}

// ofxHost points at this object's own properties, so the host has to stay where it was built for
// as long as it is in use.
Host::Host() {
  hostProps.set(kOfxPropName, std::string("fake.host"));
  ofxHost.host = hostProps.handle();
  ofxHost.fetchSuite = &fetchSuite;
}

Host::~Host() {
  // Clears the pointer only if it is still this host's, so destroying an older host doesn't remove
  // one installed later.
  if (gHost == this) gHost = nullptr;
}

void Host::install(void (*setHost)(OfxHost*)) {
  // Set before the callback, because fetchSuite reads this pointer and setHost may already ask for
  // suites.
  gHost = this;
  setHost(&ofxHost);
}

Host& current() {
  // Fails with a clear message when nothing is installed, instead of returning a reference made
  // from null.
  if (!gHost) throw std::logic_error("no fake host installed");
  return *gHost;
}

}  // namespace fake
