#pragma once
// A typed, dimensioned OpenFX property set as the host keeps it. The C suite
// (propertySuite()) works on these; tests read them directly.

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "ofxCore.h"
#include "ofxProperty.h"

namespace vh {

namespace detail {
struct PropertyHook;
}

enum class PropType { Int, Double, String, Pointer };
const char* propTypeName(PropType t);

class PropertySet {
 public:
  PropertySet() = default;
  PropertySet(const PropertySet& other);
  PropertySet& operator=(const PropertySet& other);

  // Schema. dimension 0 means variable (the set may grow or shrink);
  // the defaults give the initial values and what reset() goes back to.
  void defineInt(const std::string& name, std::vector<int> defaults, int dimension = -1);
  void defineDouble(const std::string& name, std::vector<double> defaults, int dimension = -1);
  void defineString(const std::string& name, std::vector<std::string> defaults, int dimension = -1);
  void definePointer(const std::string& name, std::vector<void*> defaults, int dimension = -1);
  // dimension -1 above: fixed at the number of defaults.

  // Takes a name out of the schema (a host profile that lacks it).
  void remove(const std::string& name);
  bool has(const std::string& name) const;
  std::vector<std::string> names() const;  // in definition order
  PropType type(const std::string& name) const;  // Int when unknown
  int dimension(const std::string& name) const;  // -1 when unknown
  bool variable(const std::string& name) const;

  // The OpenFX semantics: kOfxStatErrUnknown for an unknown name,
  // kOfxStatErrValue for the wrong type, kOfxStatErrBadIndex for an index
  // outside the dimension (variable properties grow on set).
  OfxStatus setInt(const char* name, int index, int value);
  OfxStatus setDouble(const char* name, int index, double value);
  OfxStatus setString(const char* name, int index, const char* value);
  OfxStatus setPointer(const char* name, int index, void* value);
  OfxStatus setIntN(const char* name, int count, const int* values);
  OfxStatus setDoubleN(const char* name, int count, const double* values);
  OfxStatus setStringN(const char* name, int count, const char* const* values);
  OfxStatus setPointerN(const char* name, int count, void* const* values);
  OfxStatus getInt(const char* name, int index, int* value) const;
  OfxStatus getDouble(const char* name, int index, double* value) const;
  // The returned text stays valid until the property is set again.
  OfxStatus getString(const char* name, int index, char** value) const;
  OfxStatus getPointer(const char* name, int index, void** value) const;
  OfxStatus getIntN(const char* name, int count, int* values) const;
  OfxStatus getDoubleN(const char* name, int count, double* values) const;
  OfxStatus getStringN(const char* name, int count, char** values) const;
  OfxStatus getPointerN(const char* name, int count, void** values) const;
  OfxStatus reset(const char* name);
  OfxStatus getDimension(const char* name, int* count) const;

  // Conveniences for C++ callers; the fallback answers unknown names,
  // wrong types and missing indices.
  int intOr(const std::string& name, int fallback = 0, int index = 0) const;
  double doubleOr(const std::string& name, double fallback = 0, int index = 0) const;
  std::string stringOr(const std::string& name, const std::string& fallback = {}, int index = 0) const;
  void* pointerOr(const std::string& name, void* fallback = nullptr, int index = 0) const;
  std::vector<int> ints(const std::string& name) const;
  std::vector<double> doubles(const std::string& name) const;
  std::vector<std::string> strings(const std::string& name) const;
  // Every value as text ("1", "0.5", "text", "0x1234"), for dumps.
  std::vector<std::string> valuesAsText(const std::string& name) const;

  // Copies every property of other that this set also defines.
  void assignFrom(const PropertySet& other);

  OfxPropertySetHandle handle() { return reinterpret_cast<OfxPropertySetHandle>(this); }
  // nullptr unless h is a live property set.
  static PropertySet* fromHandle(OfxPropertySetHandle h);
  ~PropertySet();

  // Host internals: which object owns the set, and the hook that the C
  // suite consults (failing keys, unknown-name diagnostics).
  void setOwner(void* owner, int kind) { owner_ = owner; ownerKind_ = kind; }
  void* owner() const { return owner_; }
  int ownerKind() const { return ownerKind_; }
  void setHook(detail::PropertyHook* hook, std::string scope) { hook_ = hook; scope_ = std::move(scope); }
  detail::PropertyHook* hook() const { return hook_; }
  const std::string& scope() const { return scope_; }

 private:
  struct Prop {
    std::string name;
    PropType type = PropType::Int;
    int fixed = 0;  // 0 = variable
    std::vector<int> i, di;
    std::vector<double> d, dd;
    std::vector<std::string> s, ds;
    std::vector<void*> p, dp;
    size_t size() const;
    void resize(size_t n);
  };
  Prop* find(const char* name);
  const Prop* find(const char* name) const;
  Prop& add(const std::string& name, PropType t, int dimension, size_t ndefaults);
  template <class T, class Get>
  OfxStatus setOne(const char* name, int index, PropType t, const T& v, Get member);

  static constexpr unsigned kMagic = 0x50534554u;
  unsigned magic_ = kMagic;
  mutable std::mutex mu_;
  std::vector<Prop> props_;
  std::map<std::string, size_t, std::less<>> index_;
  void* owner_ = nullptr;
  int ownerKind_ = 0;
  detail::PropertyHook* hook_ = nullptr;
  std::string scope_;
};

// The host's property suite (version 1), usable on any PropertySet handle.
const OfxPropertySuiteV1* propertySuite();

}  // namespace vh
