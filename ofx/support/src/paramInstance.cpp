// Parameter instances and the instance's parameter set. Values pass through
// the parameter suite's varargs calls with the types the API fixes.

#include "ofxsInternal.h"
#include "ofxsParamInstance.h"

namespace OFX {

namespace {

// Fetches the suite on each call, so a host without it raises the exception there, before any
// function pointer is used.
const OfxParameterSuiteV1& ps() { return Private::paramSuite(); }

}  // namespace

// Keeps two separate host handles: handle_ for values and keys through the parameter suite, props_
// for labels, ranges, defaults and flags. Neither is released here.
Param::Param(const std::string& name, ParamTypeEnum type, OfxParamHandle handle, OfxPropertySetHandle props)
    : name_(name), type_(type), handle_(handle), props_(props) {}

Param::~Param() = default;

std::string Param::getLabel() const { return props_.propGetString(kOfxPropLabel); }

// Only the main label is required. The short and long ones are read with false, so a host that
// does not supply them does not make the call throw.
void Param::getLabels(std::string& label, std::string& shortLabel, std::string& longLabel) const {
  label = props_.propGetString(kOfxPropLabel);
  shortLabel = props_.propGetString(kOfxPropShortLabel, 0, false);
  longLabel = props_.propGetString(kOfxPropLongLabel, 0, false);
}

void Param::setLabel(const std::string& label) { props_.propSetString(kOfxPropLabel, label); }

void Param::setLabels(const std::string& label, const std::string& shortLabel, const std::string& longLabel) {
  props_.propSetString(kOfxPropLabel, label);
  props_.propSetString(kOfxPropShortLabel, shortLabel);
  props_.propSetString(kOfxPropLongLabel, longLabel);
}

std::string Param::getHint() const { return props_.propGetString(kOfxParamPropHint, 0, false); }
void Param::setHint(const std::string& hint) { props_.propSetString(kOfxParamPropHint, hint); }
std::string Param::getScriptName() const { return props_.propGetString(kOfxParamPropScriptName, 0, false); }
std::string Param::getParentName() const { return props_.propGetString(kOfxParamPropParent, 0, false); }
// Read as a required property, unlike the hint or the parent name above: a host that refuses it
// makes this throw instead of reporting a disabled parameter.
bool Param::getIsEnable() const { return props_.propGetInt(kOfxParamPropEnabled) != 0; }
void Param::setEnabled(bool enabled) { props_.propSetInt(kOfxParamPropEnabled, enabled ? 1 : 0); }
bool Param::getIsSecret() const { return props_.propGetInt(kOfxParamPropSecret) != 0; }
void Param::setIsSecret(bool secret) { props_.propSetInt(kOfxParamPropSecret, secret ? 1 : 0); }
bool Param::getEvaluateOnChange() const { return props_.propGetInt(kOfxParamPropEvaluateOnChange) != 0; }
void Param::setEvaluateOnChange(bool evaluate) {
  props_.propSetInt(kOfxParamPropEvaluateOnChange, evaluate ? 1 : 0);
}

// This flag and the two after it are read as optional, so asking about animation does not throw on
// a host without these properties.
bool ValueParam::getIsAnimating() const { return props_.propGetInt(kOfxParamPropIsAnimating, 0, false) != 0; }
bool ValueParam::getIsAutoKeying() const { return props_.propGetInt(kOfxParamPropIsAutoKeying, 0, false) != 0; }
bool ValueParam::getIsPersistant() const { return props_.propGetInt(kOfxParamPropPersistant, 0, false) != 0; }

// The count bounds getKeyTime: with n keys, valid indices run from 0 to n - 1.
unsigned int ValueParam::getNumKeys() const {
  unsigned int n = 0;
  throwSuiteStatusException(ps().paramGetNumKeys(handle_, &n));
  return n;
}

double ValueParam::getKeyTime(int nthKey) const {
  // Must come before the cast below, which would turn -1 into 4294967295 on the usual 32-bit
  // unsigned int. An index that is too high is left for the host to reject.
  if (nthKey < 0) throw Exception::Suite(kOfxStatErrBadIndex);
  OfxTime time = 0.0;
  throwSuiteStatusException(ps().paramGetKeyTime(handle_, static_cast<unsigned int>(nthKey), &time));
  return time;
}

// Returns -1 when no key matches, so callers must test the result before passing it to getKeyTime.
// The enum's numeric value goes to the host as the search direction and must keep the meaning the
// API gives it.
int ValueParam::getKeyIndex(double time, KeySearchEnum searchDirection) const {
  int index = -1;
  const OfxStatus status = ps().paramGetKeyIndex(handle_, time, static_cast<int>(searchDirection), &index);
  // The suite reports an unsuccessful search as kOfxStatFailed, which is an ordinary answer here.
  // It has to be handled before the general check, which would turn it into an exception. With
  // keys at 0 and 10, an exact search at 5 ends here.
  if (status == kOfxStatFailed) return -1;
  throwSuiteStatusException(status);
  return index;
}

// Deleting at a time that has no key is an error status in the API and so throws; use getKeyIndex
// first when the key may be absent.
void ValueParam::deleteKeyAtTime(double time) { throwSuiteStatusException(ps().paramDeleteKey(handle_, time)); }

void ValueParam::deleteAllKeys() { throwSuiteStatusException(ps().paramDeleteAllKeys(handle_)); }

// Boolean

bool BooleanParam::getDefault() const { return props_.propGetInt(kOfxParamPropDefault) != 0; }
// Changes the default property, not the current value; setValue does that.
void BooleanParam::setDefault(bool value) { props_.propSetInt(kOfxParamPropDefault, value ? 1 : 0); }
// The host writes an int through the varargs pointer, so the local must be an int. A bool would be
// too small for the write, and the compiler cannot catch the mismatch.
bool BooleanParam::getValue() const {
  int v = 0;
  throwSuiteStatusException(ps().paramGetValue(handle_, &v));
  return v != 0;
}
bool BooleanParam::getValueAtTime(double time) const {
  int v = 0;
  throwSuiteStatusException(ps().paramGetValueAtTime(handle_, time, &v));
  return v != 0;
}
// Sends an explicit int, the type the host takes out of the varargs for a boolean.
void BooleanParam::setValue(bool value) { throwSuiteStatusException(ps().paramSetValue(handle_, value ? 1 : 0)); }
// Sets a key at the given time, where setValue carries no time at all.
void BooleanParam::setValueAtTime(double time, bool value) {
  throwSuiteStatusException(ps().paramSetValueAtTime(handle_, time, value ? 1 : 0));
}

// Choice

int ChoiceParam::getDefault() const { return props_.propGetInt(kOfxParamPropDefault); }
void ChoiceParam::setDefault(int value) { props_.propSetInt(kOfxParamPropDefault, value); }
// The value is the zero-based index of the chosen option, not its text; getOption turns it into
// text.
int ChoiceParam::getValue() const {
  int v = 0;
  throwSuiteStatusException(ps().paramGetValue(handle_, &v));
  return v;
}
int ChoiceParam::getValueAtTime(double time) const {
  int v = 0;
  throwSuiteStatusException(ps().paramGetValueAtTime(handle_, time, &v));
  return v;
}
void ChoiceParam::setValue(int value) { throwSuiteStatusException(ps().paramSetValue(handle_, value)); }
void ChoiceParam::setValueAtTime(double time, int value) {
  throwSuiteStatusException(ps().paramSetValueAtTime(handle_, time, value));
}
// The property's dimension is the option count, so the host holds the only record of it and no
// counter is kept here.
int ChoiceParam::getNOptions() const { return props_.propGetDimension(kOfxParamPropChoiceOption); }
std::string ChoiceParam::getOption(int index) const { return props_.propGetString(kOfxParamPropChoiceOption, index); }
// Unlike the descriptor's version, this asks the host for the next index, because the list may
// already hold options from describe.
void ChoiceParam::appendOption(const std::string& option, const std::string& hint) {
  // Read once, before the write, since the write grows the list. With three options present, both
  // the new option and its hint go to index 3; reading again for the hint would give 4.
  const int index = getNOptions();
  props_.propSetString(kOfxParamPropChoiceOption, option, index);
  if (!hint.empty()) props_.propSetString("OfxParamPropChoiceLabelOption", hint, index, false);
}
// Replaces only the text at this index. The parameter's value is an index too, so a parameter set
// to it now shows the new text.
void ChoiceParam::setOption(int index, const std::string& option) {
  props_.propSetString(kOfxParamPropChoiceOption, option, index);
}
// There is no counter to clear: the next appendOption takes its index from the dimension the host
// reports after the reset.
void ChoiceParam::resetOptions() { props_.propReset(kOfxParamPropChoiceOption); }

// Int

int IntParam::getDefault() const { return props_.propGetInt(kOfxParamPropDefault); }
void IntParam::setDefault(int value) { props_.propSetInt(kOfxParamPropDefault, value); }
void IntParam::getRange(int& min, int& max) const {
  min = props_.propGetInt(kOfxParamPropMin);
  max = props_.propGetInt(kOfxParamPropMax);
}
// Hard limits, as opposed to the span of the host's control set by setDisplayRange. The order of
// min and max is not checked.
void IntParam::setRange(int min, int max) {
  props_.propSetInt(kOfxParamPropMin, min);
  props_.propSetInt(kOfxParamPropMax, max);
}
void IntParam::getDisplayRange(int& min, int& max) const {
  min = props_.propGetInt(kOfxParamPropDisplayMin);
  max = props_.propGetInt(kOfxParamPropDisplayMax);
}
void IntParam::setDisplayRange(int min, int max) {
  props_.propSetInt(kOfxParamPropDisplayMin, min);
  props_.propSetInt(kOfxParamPropDisplayMax, max);
}
int IntParam::getValue() const {
  int v = 0;
  throwSuiteStatusException(ps().paramGetValue(handle_, &v));
  return v;
}
int IntParam::getValueAtTime(double time) const {
  int v = 0;
  throwSuiteStatusException(ps().paramGetValueAtTime(handle_, time, &v));
  return v;
}
// The value goes to the host as given; it is not compared with the range here.
void IntParam::setValue(int value) { throwSuiteStatusException(ps().paramSetValue(handle_, value)); }
void IntParam::setValueAtTime(double time, int value) {
  throwSuiteStatusException(ps().paramSetValueAtTime(handle_, time, value));
}

// Double

double DoubleParam::getDefault() const { return props_.propGetDouble(kOfxParamPropDefault); }
void DoubleParam::setDefault(double value) { props_.propSetDouble(kOfxParamPropDefault, value); }
void DoubleParam::getRange(double& min, double& max) const {
  min = props_.propGetDouble(kOfxParamPropMin);
  max = props_.propGetDouble(kOfxParamPropMax);
}
void DoubleParam::setRange(double min, double max) {
  props_.propSetDouble(kOfxParamPropMin, min);
  props_.propSetDouble(kOfxParamPropMax, max);
}
void DoubleParam::getDisplayRange(double& min, double& max) const {
  min = props_.propGetDouble(kOfxParamPropDisplayMin);
  max = props_.propGetDouble(kOfxParamPropDisplayMax);
}
void DoubleParam::setDisplayRange(double min, double max) {
  props_.propSetDouble(kOfxParamPropDisplayMin, min);
  props_.propSetDouble(kOfxParamPropDisplayMax, max);
}
void DoubleParam::setIncrement(double increment) { props_.propSetDouble(kOfxParamPropIncrement, increment); }
void DoubleParam::setDigits(int digits) { props_.propSetInt(kOfxParamPropDigits, digits); }
// The local must be a double: the host writes a full double through the pointer, which a float
// could not hold.
double DoubleParam::getValue() const {
  double v = 0.0;
  throwSuiteStatusException(ps().paramGetValue(handle_, &v));
  return v;
}
double DoubleParam::getValueAtTime(double time) const {
  double v = 0.0;
  throwSuiteStatusException(ps().paramGetValueAtTime(handle_, time, &v));
  return v;
}
// The double parameter type matters: an int argument is converted on entry, whereas passed
// straight into the varargs it would be read as a double and give garbage.
void DoubleParam::setValue(double value) { throwSuiteStatusException(ps().paramSetValue(handle_, value)); }
void DoubleParam::setValueAtTime(double time, double value) {
  throwSuiteStatusException(ps().paramSetValueAtTime(handle_, time, value));
}
// The host evaluates the slope of the animation curve at this time.
double DoubleParam::getDerivative(double time) const {
  double v = 0.0;
  throwSuiteStatusException(ps().paramGetDerivative(handle_, time, &v));
  return v;
}
// The host computes the area under the curve between the two times: a constant 2.0 from 10 to 15
// gives 10.0.
double DoubleParam::getIntegral(double time1, double time2) const {
  double v = 0.0;
  throwSuiteStatusException(ps().paramGetIntegral(handle_, time1, time2, &v));
  return v;
}

// Double2D

OfxPointD Double2DParam::getDefault() const {
  // The default is one property with two elements, x at index 0 and y at index 1, matching what
  // setDefault writes.
  return OfxPointD{props_.propGetDouble(kOfxParamPropDefault, 0), props_.propGetDouble(kOfxParamPropDefault, 1)};
}
// Reads both components before assigning either, so x and y keep their old values if the host call
// throws.
void Double2DParam::getDefault(double& x, double& y) const {
  const OfxPointD p = getDefault();
  x = p.x;
  y = p.y;
}
void Double2DParam::setDefault(double x, double y) {
  props_.propSetDouble(kOfxParamPropDefault, x, 0);
  props_.propSetDouble(kOfxParamPropDefault, y, 1);
}
// The outputs come in the order of setRange, both minimums and then both maximums, though each
// property holds an x and y pair.
void Double2DParam::getRange(double& minX, double& minY, double& maxX, double& maxY) const {
  minX = props_.propGetDouble(kOfxParamPropMin, 0);
  minY = props_.propGetDouble(kOfxParamPropMin, 1);
  maxX = props_.propGetDouble(kOfxParamPropMax, 0);
  maxY = props_.propGetDouble(kOfxParamPropMax, 1);
}
void Double2DParam::setRange(double minX, double minY, double maxX, double maxY) {
  props_.propSetDouble(kOfxParamPropMin, minX, 0);
  props_.propSetDouble(kOfxParamPropMin, minY, 1);
  props_.propSetDouble(kOfxParamPropMax, maxX, 0);
  props_.propSetDouble(kOfxParamPropMax, maxY, 1);
}
void Double2DParam::getDisplayRange(double& minX, double& minY, double& maxX, double& maxY) const {
  minX = props_.propGetDouble(kOfxParamPropDisplayMin, 0);
  minY = props_.propGetDouble(kOfxParamPropDisplayMin, 1);
  maxX = props_.propGetDouble(kOfxParamPropDisplayMax, 0);
  maxY = props_.propGetDouble(kOfxParamPropDisplayMax, 1);
}
void Double2DParam::setDisplayRange(double minX, double minY, double maxX, double maxY) {
  props_.propSetDouble(kOfxParamPropDisplayMin, minX, 0);
  props_.propSetDouble(kOfxParamPropDisplayMin, minY, 1);
  props_.propSetDouble(kOfxParamPropDisplayMax, maxX, 0);
  props_.propSetDouble(kOfxParamPropDisplayMax, maxY, 1);
}
OfxPointD Double2DParam::getValue() const {
  OfxPointD p{0.0, 0.0};
  // One call fills both components, so they belong to the same evaluation. The pointers must stay
  // in x, y order, which the varargs cannot check.
  throwSuiteStatusException(ps().paramGetValue(handle_, &p.x, &p.y));
  return p;
}
// Goes through the struct so that a throwing call leaves the caller's variables unchanged.
void Double2DParam::getValue(double& x, double& y) const {
  const OfxPointD p = getValue();
  x = p.x;
  y = p.y;
}
OfxPointD Double2DParam::getValueAtTime(double time) const {
  OfxPointD p{0.0, 0.0};
  throwSuiteStatusException(ps().paramGetValueAtTime(handle_, time, &p.x, &p.y));
  return p;
}
void Double2DParam::getValueAtTime(double time, double& x, double& y) const {
  const OfxPointD p = getValueAtTime(time);
  x = p.x;
  y = p.y;
}
// Both components are always sent together. To change only one, read the current pair first and
// pass the other back.
void Double2DParam::setValue(double x, double y) { throwSuiteStatusException(ps().paramSetValue(handle_, x, y)); }
void Double2DParam::setValueAtTime(double time, double x, double y) {
  throwSuiteStatusException(ps().paramSetValueAtTime(handle_, time, x, y));
}

// RGB

OfxRGBColourD RGBParam::getDefault() const {
  // The elements are read in the order red, green, blue, at indices 0 to 2, the same order the
  // varargs calls use.
  return OfxRGBColourD{props_.propGetDouble(kOfxParamPropDefault, 0), props_.propGetDouble(kOfxParamPropDefault, 1),
                       props_.propGetDouble(kOfxParamPropDefault, 2)};
}
void RGBParam::getDefault(double& r, double& g, double& b) const {
  const OfxRGBColourD c = getDefault();
  r = c.r;
  g = c.g;
  b = c.b;
}
void RGBParam::setDefault(double r, double g, double b) {
  props_.propSetDouble(kOfxParamPropDefault, r, 0);
  props_.propSetDouble(kOfxParamPropDefault, g, 1);
  props_.propSetDouble(kOfxParamPropDefault, b, 2);
}
OfxRGBColourD RGBParam::getValue() const {
  OfxRGBColourD c{0.0, 0.0, 0.0};
  // The host expects exactly three double pointers for an RGB parameter. The type check in
  // fetchTyped is what keeps this class from being paired with a four-component handle.
  throwSuiteStatusException(ps().paramGetValue(handle_, &c.r, &c.g, &c.b));
  return c;
}
void RGBParam::getValue(double& r, double& g, double& b) const {
  const OfxRGBColourD c = getValue();
  r = c.r;
  g = c.g;
  b = c.b;
}
OfxRGBColourD RGBParam::getValueAtTime(double time) const {
  OfxRGBColourD c{0.0, 0.0, 0.0};
  throwSuiteStatusException(ps().paramGetValueAtTime(handle_, time, &c.r, &c.g, &c.b));
  return c;
}
void RGBParam::getValueAtTime(double time, double& r, double& g, double& b) const {
  const OfxRGBColourD c = getValueAtTime(time);
  r = c.r;
  g = c.g;
  b = c.b;
}
void RGBParam::setValue(double r, double g, double b) {
  throwSuiteStatusException(ps().paramSetValue(handle_, r, g, b));
}
// Sets one key for the whole colour; the time comes before the components, as the suite expects.
void RGBParam::setValueAtTime(double time, double r, double g, double b) {
  throwSuiteStatusException(ps().paramSetValueAtTime(handle_, time, r, g, b));
}

// RGBA

OfxRGBAColourD RGBAParam::getDefault() const {
  // Alpha is the fourth element, index 3, after the same three colour elements as RGB.
  return OfxRGBAColourD{props_.propGetDouble(kOfxParamPropDefault, 0), props_.propGetDouble(kOfxParamPropDefault, 1),
                        props_.propGetDouble(kOfxParamPropDefault, 2), props_.propGetDouble(kOfxParamPropDefault, 3)};
}
void RGBAParam::getDefault(double& r, double& g, double& b, double& a) const {
  const OfxRGBAColourD c = getDefault();
  r = c.r;
  g = c.g;
  b = c.b;
  a = c.a;
}
void RGBAParam::setDefault(double r, double g, double b, double a) {
  props_.propSetDouble(kOfxParamPropDefault, r, 0);
  props_.propSetDouble(kOfxParamPropDefault, g, 1);
  props_.propSetDouble(kOfxParamPropDefault, b, 2);
  props_.propSetDouble(kOfxParamPropDefault, a, 3);
}
OfxRGBAColourD RGBAParam::getValue() const {
  OfxRGBAColourD c{0.0, 0.0, 0.0, 0.0};
  // Needs four pointers where RGB passes three. With one missing, the host would take an undefined
  // argument as the address to write to.
  throwSuiteStatusException(ps().paramGetValue(handle_, &c.r, &c.g, &c.b, &c.a));
  return c;
}
void RGBAParam::getValue(double& r, double& g, double& b, double& a) const {
  const OfxRGBAColourD c = getValue();
  r = c.r;
  g = c.g;
  b = c.b;
  a = c.a;
}
OfxRGBAColourD RGBAParam::getValueAtTime(double time) const {
  OfxRGBAColourD c{0.0, 0.0, 0.0, 0.0};
  throwSuiteStatusException(ps().paramGetValueAtTime(handle_, time, &c.r, &c.g, &c.b, &c.a));
  return c;
}
void RGBAParam::getValueAtTime(double time, double& r, double& g, double& b, double& a) const {
  const OfxRGBAColourD c = getValueAtTime(time);
  r = c.r;
  g = c.g;
  b = c.b;
  a = c.a;
}
void RGBAParam::setValue(double r, double g, double b, double a) {
  throwSuiteStatusException(ps().paramSetValue(handle_, r, g, b, a));
}
void RGBAParam::setValueAtTime(double time, double r, double g, double b, double a) {
  throwSuiteStatusException(ps().paramSetValueAtTime(handle_, time, r, g, b, a));
}

// String

std::string StringParam::getDefault() const { return props_.propGetString(kOfxParamPropDefault); }
void StringParam::setDefault(const std::string& value) { props_.propSetString(kOfxParamPropDefault, value); }
// The host hands back a pointer to text it owns, so the text is copied into a std::string at once
// and the pointer is neither kept nor freed.
std::string StringParam::getValue() const {
  char* text = nullptr;
  throwSuiteStatusException(ps().paramGetValue(handle_, &text));
  // Building a std::string from a null pointer is undefined, so a null result becomes an empty
  // string.
  return text ? std::string(text) : std::string();
}
std::string StringParam::getValueAtTime(double time) const {
  char* text = nullptr;
  throwSuiteStatusException(ps().paramGetValueAtTime(handle_, time, &text));
  return text ? std::string(text) : std::string();
}
// Passed as a C string, because a std::string object cannot go through the varargs. The host sees
// the text only up to the first null character.
void StringParam::setValue(const std::string& value) {
  throwSuiteStatusException(ps().paramSetValue(handle_, value.c_str()));
}
void StringParam::setValueAtTime(double time, const std::string& value) {
  throwSuiteStatusException(ps().paramSetValueAtTime(handle_, time, value.c_str()));
}

// Group

bool GroupParam::getIsOpen() const { return props_.propGetInt(kOfxParamPropGroupOpen, 0, false) != 0; }
void GroupParam::setOpen(bool open) { props_.propSetInt(kOfxParamPropGroupOpen, open ? 1 : 0); }

// ParamSet

ParamSet::~ParamSet() = default;

// Asks the host directly and neither throws nor fills the cache, so it suits optional parameters.
// Any status other than kOfxStatOK counts as absent, and both handles are discarded.
bool ParamSet::paramExists(const std::string& name) const {
  OfxParamHandle handle = nullptr;
  OfxPropertySetHandle props = nullptr;
  return ps().paramGetHandle(paramSetHandle_, name.c_str(), &handle, &props) == kOfxStatOK;
}

// Throws for an unknown name, unlike paramExists. The type property is required here, while
// fetchTyped accepts a host that leaves it out.
ParamTypeEnum ParamSet::getParamType(const std::string& name) const {
  OfxParamHandle handle = nullptr;
  OfxPropertySetHandle props = nullptr;
  throwSuiteStatusException(ps().paramGetHandle(paramSetHandle_, name.c_str(), &handle, &props));
  return mapParamTypeStringToEnum(PropertySet(props).propGetString(kOfxParamPropType));
}

// Common path of the fetch functions below: return the cached object or build it on first use. The
// set owns the object, so callers must not delete the pointer, and it lasts only as long as its
// entry in params_. Being defined in a source file, the template is for the wrappers here.
template <class T>
T* ParamSet::fetchTyped(const std::string& name, ParamTypeEnum type) {
  // Held from lookup to insertion, so two threads asking for the same name cannot both build it.
  // The mutex is not recursive, so nothing called below may fetch from this set again on the same
  // thread.
  std::lock_guard<std::mutex> lock(paramsMutex_);
  auto found = params_.find(name);
  if (found != params_.end()) {
    // Guards the static_cast below. Fetching a name as a double and later as an int throws here
    // instead of returning an object of the wrong class.
    if (found->second->getType() != type) throw Exception::TypeRequest("parameter " + name + " has another type");
    return static_cast<T*>(found->second.get());
  }
  OfxParamHandle handle = nullptr;
  OfxPropertySetHandle props = nullptr;
  throwSuiteStatusException(ps().paramGetHandle(paramSetHandle_, name.c_str(), &handle, &props));
  const std::string hostType = PropertySet(props).propGetString(kOfxParamPropType, 0, false);
  // The type is checked before anything is cached, so a mismatch leaves no entry behind and a
  // later fetch with the right type can succeed. An empty type skips the check and the caller's
  // type is taken on trust.
  if (!hostType.empty() && mapParamTypeStringToEnum(hostType) != type)
    throw Exception::TypeRequest("parameter " + name + " is " + hostType);
  auto param = std::make_unique<T>(name, handle, props);
  // Taken before the move empties param. The map holds a unique_ptr, so the object stays at this
  // address when other parameters are added.
  T* result = param.get();
  params_.emplace(name, std::move(param));
  return result;
}

// In each of these wrappers the class and the enum value must name the same type: the enum is what
// gets checked, the class is what the cast produces.
BooleanParam* ParamSet::fetchBooleanParam(const std::string& name) {
  return fetchTyped<BooleanParam>(name, eBooleanParam);
}
ChoiceParam* ParamSet::fetchChoiceParam(const std::string& name) { return fetchTyped<ChoiceParam>(name, eChoiceParam); }
IntParam* ParamSet::fetchIntParam(const std::string& name) { return fetchTyped<IntParam>(name, eIntParam); }
DoubleParam* ParamSet::fetchDoubleParam(const std::string& name) { return fetchTyped<DoubleParam>(name, eDoubleParam); }
Double2DParam* ParamSet::fetchDouble2DParam(const std::string& name) {
  return fetchTyped<Double2DParam>(name, eDouble2DParam);
}
RGBParam* ParamSet::fetchRGBParam(const std::string& name) { return fetchTyped<RGBParam>(name, eRGBParam); }
RGBAParam* ParamSet::fetchRGBAParam(const std::string& name) { return fetchTyped<RGBAParam>(name, eRGBAParam); }
StringParam* ParamSet::fetchStringParam(const std::string& name) { return fetchTyped<StringParam>(name, eStringParam); }
// Push buttons, groups and pages carry no value, but share the cache and the type check with the
// rest.
PushButtonParam* ParamSet::fetchPushButtonParam(const std::string& name) {
  return fetchTyped<PushButtonParam>(name, ePushButtonParam);
}
GroupParam* ParamSet::fetchGroupParam(const std::string& name) { return fetchTyped<GroupParam>(name, eGroupParam); }
PageParam* ParamSet::fetchPageParam(const std::string& name) { return fetchTyped<PageParam>(name, ePageParam); }

// Groups the changes that follow into one undoable step under this name. Each call needs a
// matching endEditBlock, also when a setter in between throws, since nothing here closes the block
// automatically.
void ParamSet::beginEditBlock(const std::string& name) {
  throwSuiteStatusException(ps().paramEditBegin(paramSetHandle_, name.c_str()));
}

// Closes the block opened by beginEditBlock. It can throw like the other suite calls, so take care
// when calling it from a destructor.
void ParamSet::endEditBlock() { throwSuiteStatusException(ps().paramEditEnd(paramSetHandle_)); }

}  // namespace OFX
