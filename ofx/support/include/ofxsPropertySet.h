#pragma once
// A thin handle over one OpenFX property set. Failed calls throw unless told
// not to, in which case getters return a zero value. A property the host
// does not know is never an error when it is optional (isOptionalProperty).

#include <string>

#include "ofxCore.h"
#include "ofxsCore.h"

namespace OFX {

class PropertySet {
 public:
  PropertySet(OfxPropertySetHandle handle = nullptr) : handle_(handle) {}

  OfxPropertySetHandle getHandle() const { return handle_; }
  OfxPropertySetHandle propSetHandle() const { return handle_; }
  void propSetHandle(OfxPropertySetHandle handle) { handle_ = handle; }
  bool isValid() const { return handle_ != nullptr; }

  void propSetPointer(const char* name, void* value, int index = 0, bool throwOnFailure = true) const;
  void propSetString(const char* name, const std::string& value, int index = 0, bool throwOnFailure = true) const;
  void propSetDouble(const char* name, double value, int index = 0, bool throwOnFailure = true) const;
  void propSetInt(const char* name, int value, int index = 0, bool throwOnFailure = true) const;

  void* propGetPointer(const char* name, int index = 0, bool throwOnFailure = true) const;
  std::string propGetString(const char* name, int index = 0, bool throwOnFailure = true) const;
  double propGetDouble(const char* name, int index = 0, bool throwOnFailure = true) const;
  int propGetInt(const char* name, int index = 0, bool throwOnFailure = true) const;

  int propGetDimension(const char* name, bool throwOnFailure = true) const;
  void propReset(const char* name, bool throwOnFailure = true) const;

  // True when the host knows the property on this set.
  bool propExists(const char* name) const;

 private:
  OfxPropertySetHandle handle_;
};

// True for a property an older or smaller host may not define: the GPU
// render properties, the host's page name, anything that came after
// OpenFX 1.4. When the host does not know one, a set is skipped and a get
// gives the zero default instead of failing the action.
bool isOptionalProperty(const char* name);

// Maps a failed property call to the exception it should raise.
[[noreturn]] void throwPropertyException(OfxStatus status, const char* name);

}  // namespace OFX
