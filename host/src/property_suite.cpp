// The C property suite over PropertySet, with the host's hooks for failing
// reads and for noting names a set does not define.

#include "objects.h"

namespace vh {
namespace {

using detail::PropertyHook;

PropertySet* setOf(OfxPropertySetHandle h) { return PropertySet::fromHandle(h); }

// Gives the hook a chance to define a name the set lacks. If defineOnSet agrees, the same setter
// runs once more and its status is final, so a second failure is not reported as unknown. Any
// status but kOfxStatErrUnknown passes straight through, as does a set without a hook.
OfxStatus afterSet(PropertySet* ps, const char* name, PropType type, OfxStatus st,
                   const std::function<OfxStatus()>& again) {
  if (st != kOfxStatErrUnknown || !ps->hook()) return st;
  if (ps->hook()->defineOnSet(*ps, name, type)) return again();
  // The last argument tells the hook that the name was being written; afterGet passes false for
  // reads and resets.
  ps->hook()->unknownProperty(*ps, name, true);
  return st;
}

// Lets the hook fail a read on purpose. Callers test the status as a truth value, which works
// because kOfxStatOK is zero.
OfxStatus beforeGet(PropertySet* ps, const char* name) {
  if (!ps->hook()) return kOfxStatOK;
  return ps->hook()->beforeGet(*ps, name);
}

// Only reports the unknown name; the status goes back unchanged, since a read has no value to
// define the property with.
OfxStatus afterGet(PropertySet* ps, const char* name, OfxStatus st) {
  if (st == kOfxStatErrUnknown && ps->hook()) ps->hook()->unknownProperty(*ps, name, false);
  return st;
}

// The lambda captures the arguments by reference, which holds because afterSet runs it before the
// function returns. In the N forms, index carries the count and value the array.
#define VH_SET(FN, METHOD, TYPE, PT)                                                    \
  OfxStatus FN(OfxPropertySetHandle h, const char* name, int index, TYPE value) {       \
    PropertySet* ps = setOf(h);                                                         \
    if (!ps) return kOfxStatErrBadHandle;                                               \
    OfxStatus st = ps->METHOD(name, index, value);                                      \
    return afterSet(ps, name, PT, st, [&] { return ps->METHOD(name, index, value); }); \
  }
VH_SET(propSetPointer, setPointer, void*, PropType::Pointer)
VH_SET(propSetString, setString, const char*, PropType::String)
VH_SET(propSetDouble, setDouble, double, PropType::Double)
VH_SET(propSetInt, setInt, int, PropType::Int)
VH_SET(propSetPointerN, setPointerN, void* const*, PropType::Pointer)
VH_SET(propSetStringN, setStringN, const char* const*, PropType::String)
VH_SET(propSetDoubleN, setDoubleN, const double*, PropType::Double)
VH_SET(propSetIntN, setIntN, const int*, PropType::Int)
#undef VH_SET

#define VH_GET(FN, METHOD, TYPE)                                              \
  OfxStatus FN(OfxPropertySetHandle h, const char* name, int index, TYPE value) { \
    PropertySet* ps = setOf(h);                                               \
    if (!ps) return kOfxStatErrBadHandle;                                     \
    if (OfxStatus f = beforeGet(ps, name)) return f;                          \
    return afterGet(ps, name, ps->METHOD(name, index, value));                \
  }
VH_GET(propGetPointer, getPointer, void**)
VH_GET(propGetString, getString, char**)
VH_GET(propGetDouble, getDouble, double*)
VH_GET(propGetInt, getInt, int*)
VH_GET(propGetPointerN, getPointerN, void**)
VH_GET(propGetStringN, getStringN, char**)
VH_GET(propGetDoubleN, getDoubleN, double*)
VH_GET(propGetIntN, getIntN, int*)
#undef VH_GET

OfxStatus propReset(OfxPropertySetHandle h, const char* name) {
  PropertySet* ps = setOf(h);
  if (!ps) return kOfxStatErrBadHandle;
  // A reset skips beforeGet, so the hook cannot make it fail, but an unknown name is still noted
  // as for a read.
  return afterGet(ps, name, ps->reset(name));
}

OfxStatus propGetDimension(OfxPropertySetHandle h, const char* name, int* count) {
  PropertySet* ps = setOf(h);
  if (!ps) return kOfxStatErrBadHandle;
  if (OfxStatus f = beforeGet(ps, name)) return f;
  return afterGet(ps, name, ps->getDimension(name, count));
}

// The initialiser is positional, so the entries must keep the order of the fields in
// OfxPropertySuiteV1. Several neighbours share a signature, such as propReset's handle and name,
// but a swap among the getters or setters is easy to miss when reading.
const OfxPropertySuiteV1 kPropertySuite = {
    propSetPointer,  propSetString,  propSetDouble,  propSetInt,  propSetPointerN,  propSetStringN,
    propSetDoubleN,  propSetIntN,    propGetPointer, propGetString, propGetDouble, propGetInt,
    propGetPointerN, propGetStringN, propGetDoubleN, propGetIntN, propReset,      propGetDimension,
};

}  // namespace

// The table has static lifetime, so the pointer stays valid and the caller does not free it.
const OfxPropertySuiteV1* propertySuite() { return &kPropertySuite; }

}  // namespace vh
