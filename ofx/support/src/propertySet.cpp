// PropertySet over the host's property suite.

#include <new>

#include "ofxsInternal.h"
#include "ofxsPropertySet.h"

namespace OFX {

// Each PropertySet method wraps one suite function in a lambda and passes it to call(), which
// fetches the host's suite, runs the lambda and turns its status into a bool or an exception.
// Getters turn a false result into null, an empty string or zero. Setters and propReset drop it,
// so with throwOnFailure false a failed write goes unreported. throwPropertyException picks the
// exception type from the status and never returns normally; a null name becomes empty text first,
// because a std::string can't be built from null.
void throwPropertyException(OfxStatus status, const char* name) {
  const std::string what = name ? name : "";
  switch (status) {
    case kOfxStatErrUnknown:
      throw Exception::PropertyUnknownToHost(what);
    case kOfxStatErrValue:
      throw Exception::PropertyValueIllegalToHost(what);
    case kOfxStatErrMemory:
      // bad_alloc carries no text, so the property name is lost on this path.
      throw std::bad_alloc();
    default:
      throw Exception::Suite(status, mapStatusToString(status) + " on property " + what);
  }
}

namespace {

// Calls the suite and turns a failure into an exception when asked; reports
// whether the call worked.
template <class F>
bool call(const char* name, bool throwOnFailure, F&& f) {
  const OfxPropertySuiteV1* suite = getHostSuites().property;
  if (!suite) {
    // This comes before the optional-property test, so without a suite even an optional property
    // throws when throwOnFailure is set.
    if (throwOnFailure) throwHostMissingSuiteException(kOfxPropertySuite);
    return false;
  }
  const OfxStatus status = f(*suite);
  if (status == kOfxStatOK) return true;
  // A host without the capability behaves as if the effect had asked nothing.
  if (status == kOfxStatErrUnknown && isOptionalProperty(name)) return false;
  // An optional property answered with kOfxStatErrUnknown has already returned false, even with
  // throwOnFailure set; the same property failing with kOfxStatErrValue still throws here.
  if (throwOnFailure) throwPropertyException(status, name);
  return false;
}

}  // namespace

void PropertySet::propSetPointer(const char* name, void* value, int index, bool throwOnFailure) const {
  call(name, throwOnFailure,
       [&](const OfxPropertySuiteV1& s) { return s.propSetPointer(handle_, name, index, value); });
}

void PropertySet::propSetString(const char* name, const std::string& value, int index, bool throwOnFailure) const {
  call(name, throwOnFailure,
       [&](const OfxPropertySuiteV1& s) { return s.propSetString(handle_, name, index, value.c_str()); });
}

void PropertySet::propSetDouble(const char* name, double value, int index, bool throwOnFailure) const {
  call(name, throwOnFailure, [&](const OfxPropertySuiteV1& s) { return s.propSetDouble(handle_, name, index, value); });
}

void PropertySet::propSetInt(const char* name, int value, int index, bool throwOnFailure) const {
  call(name, throwOnFailure, [&](const OfxPropertySuiteV1& s) { return s.propSetInt(handle_, name, index, value); });
}

void* PropertySet::propGetPointer(const char* name, int index, bool throwOnFailure) const {
  void* value = nullptr;
  if (!call(name, throwOnFailure,
            [&](const OfxPropertySuiteV1& s) { return s.propGetPointer(handle_, name, index, &value); }))
    return nullptr;
  return value;
}

std::string PropertySet::propGetString(const char* name, int index, bool throwOnFailure) const {
  char* value = nullptr;
  // The suite fills in a pointer to the host's own characters, so they are copied into a
  // std::string before returning.
  if (!call(name, throwOnFailure,
            [&](const OfxPropertySuiteV1& s) { return s.propGetString(handle_, name, index, &value); }))
    return std::string();
  return value ? std::string(value) : std::string();
}

double PropertySet::propGetDouble(const char* name, int index, bool throwOnFailure) const {
  double value = 0.0;
  if (!call(name, throwOnFailure,
            [&](const OfxPropertySuiteV1& s) { return s.propGetDouble(handle_, name, index, &value); }))
    return 0.0;
  return value;
}

// With throwOnFailure false, 0 can be a stored value or a failed read; propExists helps tell them
// apart.
int PropertySet::propGetInt(const char* name, int index, bool throwOnFailure) const {
  int value = 0;
  if (!call(name, throwOnFailure,
            [&](const OfxPropertySuiteV1& s) { return s.propGetInt(handle_, name, index, &value); }))
    return 0;
  return value;
}

int PropertySet::propGetDimension(const char* name, bool throwOnFailure) const {
  int count = 0;
  if (!call(name, throwOnFailure,
            [&](const OfxPropertySuiteV1& s) { return s.propGetDimension(handle_, name, &count); }))
    return 0;
  return count;
}

void PropertySet::propReset(const char* name, bool throwOnFailure) const {
  call(name, throwOnFailure, [&](const OfxPropertySuiteV1& s) { return s.propReset(handle_, name); });
}

// Success of the dimension query is the answer and count is ignored, so a property with 0 values
// still exists. A missing suite or any failing status gives false, never an exception from the
// status.
bool PropertySet::propExists(const char* name) const {
  int count = 0;
  return call(name, false, [&](const OfxPropertySuiteV1& s) { return s.propGetDimension(handle_, name, &count); });
}

}  // namespace OFX
