/*
 * Wraps the host's parameters for code that runs on a live effect instance. An effect, which is
 * itself a ParamSet, asks for a parameter by name and type and gets a borrowed pointer to a typed
 * wrapper. The wrapper holds the name, type tag and two host handles but no value, so two reads in
 * a row may differ if the host changes the parameter in between. Overloads with a single output
 * reference forward to the ones that return the value. Grouped edits go through an edit block,
 * best opened with the scope guard at the end.
 */
#pragma once
// Parameters of an effect instance, fetched by name from its ParamSet.
// Values are read from and written to the host on every call.

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "ofxParam.h"
#include "ofxPixels.h"
#include "ofxsCore.h"
#include "ofxsPropertySet.h"

namespace OFX {

// The signs follow the direction argument of the host's parameter suite. With keys at 10 and 20
// and a search from 15, backwards finds index 0, forwards finds index 1, and near finds nothing
// because no key lies at 15.
enum KeySearchEnum { eKeySearchBackwards = -1, eKeySearchNear = 0, eKeySearchForwards = 1 };

class Param {
 public:
  Param(const std::string& name, ParamTypeEnum type, OfxParamHandle handle, OfxPropertySetHandle props);
  // Virtual because ParamSet stores the typed parameters as pointers to this base and deletes them
  // that way.
  virtual ~Param();
  Param(const Param&) = delete;
  Param& operator=(const Param&) = delete;

  const std::string& getName() const { return name_; }
  ParamTypeEnum getType() const { return type_; }
  OfxParamHandle getHandle() const { return handle_; }
  PropertySet& getPropertySet() { return props_; }
  const PropertySet& getPropertySet() const { return props_; }

  std::string getLabel() const;
  void getLabels(std::string& label, std::string& shortLabel, std::string& longLabel) const;
  void setLabel(const std::string& label);
  void setLabels(const std::string& label, const std::string& shortLabel, const std::string& longLabel);
  std::string getHint() const;
  void setHint(const std::string& hint);
  std::string getScriptName() const;
  std::string getParentName() const;
  bool getIsEnable() const;
  bool getIsEnabled() const { return getIsEnable(); }
  void setEnabled(bool enabled);
  bool getIsSecret() const;
  void setIsSecret(bool secret);
  bool getEvaluateOnChange() const;
  void setEvaluateOnChange(bool evaluate);

 protected:
  std::string name_;
  ParamTypeEnum type_;
  // The parameter suite works on this handle for values and keys, while labels, flags and ranges
  // are properties reached through props_.
  OfxParamHandle handle_;
  PropertySet props_;
};

// A parameter with a value that may animate.
class ValueParam : public Param {
 public:
  using Param::Param;

  bool getIsAnimating() const;
  bool getIsAutoKeying() const;
  bool getIsPersistant() const;
  // The count is unsigned, so with no keys getNumKeys() - 1 wraps to a huge number; test for zero
  // or convert to int before counting down.
  unsigned int getNumKeys() const;
  // Keys are numbered from 0 in time order, so with three keys the valid arguments are 0, 1 and 2.
  double getKeyTime(int nthKey) const;
  // Index of the key at (or searched from) time; -1 when there is none.
  int getKeyIndex(double time, KeySearchEnum searchDirection = eKeySearchNear) const;
  // Later keys move down by one after a deletion: with keys at 10, 20 and 30, removing the one at
  // 10 makes index 0 the key at 20. Indices obtained earlier are then stale.
  void deleteKeyAtTime(double time);
  void deleteAllKeys();
};

class BooleanParam : public ValueParam {
 public:
  BooleanParam(const std::string& name, OfxParamHandle handle, OfxPropertySetHandle props)
      : ValueParam(name, eBooleanParam, handle, props) {}
  bool getDefault() const;
  void setDefault(bool value);
  bool getValue() const;
  // The assignment happens after the read has returned, so if the read throws, the caller's
  // variable keeps its old value. The other inline forwarding overloads in these classes behave
  // the same way.
  void getValue(bool& value) const { value = getValue(); }
  bool getValueAtTime(double time) const;
  void getValueAtTime(double time, bool& value) const { value = getValueAtTime(time); }
  void setValue(bool value);
  // Sets a key at the given time, so it can turn a constant parameter into an animated one.
  void setValueAtTime(double time, bool value);
};

// The value is a zero-based option index, not the option's text. Inserting an option before the
// selected one therefore makes the same number mean a different entry.
class ChoiceParam : public ValueParam {
 public:
  ChoiceParam(const std::string& name, OfxParamHandle handle, OfxPropertySetHandle props)
      : ValueParam(name, eChoiceParam, handle, props) {}
  int getDefault() const;
  void setDefault(int value);
  int getValue() const;
  void getValue(int& value) const { value = getValue(); }
  int getValueAtTime(double time) const;
  void getValueAtTime(double time, int& value) const { value = getValueAtTime(time); }
  void setValue(int value);
  void setValueAtTime(double time, int value);

  // This class keeps no counter of its own, unlike ChoiceParamDescriptor, so the count has to come
  // from the host. Valid indices for getOption and setOption run from 0 to this count minus one.
  int getNOptions() const;
  int getOptionCount() const { return getNOptions(); }
  std::string getOption(int index) const;
  void getOption(int index, std::string& option) const { option = getOption(index); }
  void appendOption(const std::string& option, const std::string& hint = std::string());
  void setOption(int index, const std::string& option);
  // A value set before the reset is still just a number, so check it against the new option count
  // once the list is rebuilt.
  void resetOptions();
};

class IntParam : public ValueParam {
 public:
  IntParam(const std::string& name, OfxParamHandle handle, OfxPropertySetHandle props)
      : ValueParam(name, eIntParam, handle, props) {}
  int getDefault() const;
  void getDefault(int& value) const { value = getDefault(); }
  void setDefault(int value);
  void getRange(int& min, int& max) const;
  void setRange(int min, int max);
  void getDisplayRange(int& min, int& max) const;
  void setDisplayRange(int min, int max);
  int getValue() const;
  void getValue(int& value) const { value = getValue(); }
  int getValueAtTime(double time) const;
  void getValueAtTime(double time, int& value) const { value = getValueAtTime(time); }
  void setValue(int value);
  void setValueAtTime(double time, int value);
};

class DoubleParam : public ValueParam {
 public:
  DoubleParam(const std::string& name, OfxParamHandle handle, OfxPropertySetHandle props)
      : ValueParam(name, eDoubleParam, handle, props) {}
  double getDefault() const;
  void getDefault(double& value) const { value = getDefault(); }
  void setDefault(double value);
  void getRange(double& min, double& max) const;
  void setRange(double min, double max);
  void getDisplayRange(double& min, double& max) const;
  void setDisplayRange(double min, double max);
  void setIncrement(double increment);
  void setDigits(int digits);
  double getValue() const;
  void getValue(double& value) const { value = getValue(); }
  double getValueAtTime(double time) const;
  void getValueAtTime(double time, double& value) const { value = getValueAtTime(time); }
  void setValue(double value);
  void setValueAtTime(double time, double value);
  // Rate of change per unit of time: a straight ramp from 0 at time 0 to 10 at time 5 has a
  // derivative of 2 in between.
  double getDerivative(double time) const;
  // Area under the value curve between the two times: a constant 2 from time 10 to 15 gives 10.
  // This suits animated speeds, where value times elapsed time would be wrong.
  double getIntegral(double time1, double time2) const;
};

class Double2DParam : public ValueParam {
 public:
  Double2DParam(const std::string& name, OfxParamHandle handle, OfxPropertySetHandle props)
      : ValueParam(name, eDouble2DParam, handle, props) {}
  OfxPointD getDefault() const;
  void getDefault(double& x, double& y) const;
  void setDefault(double x, double y);
  // The outputs are ordered as both minimums, then both maximums. All four are doubles, so the
  // compiler does not notice swapped arguments.
  void getRange(double& minX, double& minY, double& maxX, double& maxY) const;
  void setRange(double minX, double minY, double maxX, double maxY);
  void getDisplayRange(double& minX, double& minY, double& maxX, double& maxY) const;
  void setDisplayRange(double minX, double minY, double maxX, double maxY);
  OfxPointD getValue() const;
  void getValue(double& x, double& y) const;
  OfxPointD getValueAtTime(double time) const;
  void getValueAtTime(double time, double& x, double& y) const;
  void setValue(double x, double y);
  void setValueAtTime(double time, double x, double y);
};

class RGBParam : public ValueParam {
 public:
  RGBParam(const std::string& name, OfxParamHandle handle, OfxPropertySetHandle props)
      : ValueParam(name, eRGBParam, handle, props) {}
  OfxRGBColourD getDefault() const;
  void getDefault(double& r, double& g, double& b) const;
  void setDefault(double r, double g, double b);
  OfxRGBColourD getValue() const;
  void getValue(double& r, double& g, double& b) const;
  OfxRGBColourD getValueAtTime(double time) const;
  void getValueAtTime(double time, double& r, double& g, double& b) const;
  // Components can only be set together. To change red alone, read all three first and pass green
  // and blue back; for a keyed change, read them with getValueAtTime at the same time.
  void setValue(double r, double g, double b);
  void setValueAtTime(double time, double r, double g, double b);
};

class RGBAParam : public ValueParam {
 public:
  RGBAParam(const std::string& name, OfxParamHandle handle, OfxPropertySetHandle props)
      : ValueParam(name, eRGBAParam, handle, props) {}
  OfxRGBAColourD getDefault() const;
  void getDefault(double& r, double& g, double& b, double& a) const;
  void setDefault(double r, double g, double b, double a);
  OfxRGBAColourD getValue() const;
  void getValue(double& r, double& g, double& b, double& a) const;
  OfxRGBAColourD getValueAtTime(double time) const;
  void getValueAtTime(double time, double& r, double& g, double& b, double& a) const;
  void setValue(double r, double g, double b, double a);
  void setValueAtTime(double time, double r, double g, double b, double a);
};

class StringParam : public ValueParam {
 public:
  StringParam(const std::string& name, OfxParamHandle handle, OfxPropertySetHandle props)
      : ValueParam(name, eStringParam, handle, props) {}
  std::string getDefault() const;
  void getDefault(std::string& value) const { value = getDefault(); }
  void setDefault(const std::string& value);
  // Returns a std::string of the caller's own, which matters because the text a host hands out is
  // only good until the next call into it.
  std::string getValue() const;
  void getValue(std::string& value) const { value = getValue(); }
  std::string getValueAtTime(double time) const;
  void getValueAtTime(double time, std::string& value) const { value = getValueAtTime(time); }
  void setValue(const std::string& value);
  void setValueAtTime(double time, const std::string& value);
};

// There is no value to read or poll; a press reaches the effect through ImageEffect::changedParam
// with this parameter's name.
class PushButtonParam : public Param {
 public:
  PushButtonParam(const std::string& name, OfxParamHandle handle, OfxPropertySetHandle props)
      : Param(name, ePushButtonParam, handle, props) {}
};

class GroupParam : public Param {
 public:
  GroupParam(const std::string& name, OfxParamHandle handle, OfxPropertySetHandle props)
      : Param(name, eGroupParam, handle, props) {}
  bool getIsOpen() const;
  void setOpen(bool open);
};

class PageParam : public Param {
 public:
  PageParam(const std::string& name, OfxParamHandle handle, OfxPropertySetHandle props)
      : Param(name, ePageParam, handle, props) {}
};

// The parameters of one instance. Fetched parameters are cached and owned
// here, so fetching the same name twice gives the same object; fetching is
// safe from several render threads at once.
class ParamSet {
 public:
  // Leaves the handle null, for a derived class that learns it only after this base is built. Such
  // a class must call setParamSetHandle before anything is fetched.
  ParamSet() = default;
  explicit ParamSet(OfxParamSetHandle handle) : paramSetHandle_(handle) {}
  // Destroys the cached parameters, so pointers obtained from the fetch methods end with the set
  // and callers must not delete them.
  virtual ~ParamSet();
  ParamSet(const ParamSet&) = delete;
  ParamSet& operator=(const ParamSet&) = delete;

  OfxParamSetHandle getParamSetHandle() const { return paramSetHandle_; }
  // Being const, this and getParamType cannot add to the cache, so asking about a name creates no
  // parameter object.
  bool paramExists(const std::string& name) const;
  ParamTypeEnum getParamType(const std::string& name) const;

  BooleanParam* fetchBooleanParam(const std::string& name);
  ChoiceParam* fetchChoiceParam(const std::string& name);
  IntParam* fetchIntParam(const std::string& name);
  DoubleParam* fetchDoubleParam(const std::string& name);
  Double2DParam* fetchDouble2DParam(const std::string& name);
  RGBParam* fetchRGBParam(const std::string& name);
  RGBAParam* fetchRGBAParam(const std::string& name);
  StringParam* fetchStringParam(const std::string& name);
  PushButtonParam* fetchPushButtonParam(const std::string& name);
  GroupParam* fetchGroupParam(const std::string& name);
  PageParam* fetchPageParam(const std::string& name);

  // Brackets several changes into one undoable step on the host.
  void beginEditBlock(const std::string& name);
  // Must pair with one beginEditBlock. An early return or exception between the two would skip it,
  // which EditBlock prevents.
  void endEditBlock();

 protected:
  // Replaces only the handle. Parameters already in the cache keep the host handles they were
  // built with, so set it before the first fetch.
  void setParamSetHandle(OfxParamSetHandle handle) { paramSetHandle_ = handle; }

 private:
  // T and type must describe the same class: the cache holds plain Param pointers, so nothing in
  // the map itself says which typed class an entry has.
  template <class T>
  T* fetchTyped(const std::string& name, ParamTypeEnum type);

  OfxParamSetHandle paramSetHandle_ = nullptr;
  // Guards the params_ map, not the values behind the parameters. Entries are held by pointer, so
  // adding one does not move a parameter another thread is already using.
  std::mutex paramsMutex_;
  std::map<std::string, std::unique_ptr<Param>> params_;
};

// Ends an edit block on scope exit, also when a change throws.
class EditBlock {
 public:
  // If beginEditBlock throws, construction is not completed and the destructor does not run, so no
  // block is ended that was never begun. Give the guard a variable name: an unnamed temporary
  // would end the block at once.
  EditBlock(ParamSet& set, const std::string& name) : set_(set) { set_.beginEditBlock(name); }
  ~EditBlock() {
    // A destructor is noexcept by default, so an exception leaving it would terminate the process,
    // even while another one is unwinding. A failure to end the block is therefore dropped, and
    // the caller does not learn of it.
    try {
      set_.endEditBlock();
    } catch (...) {
    }
  }
  // A copy would end the same block a second time.
  EditBlock(const EditBlock&) = delete;
  EditBlock& operator=(const EditBlock&) = delete;

 private:
  // Held by reference, so the set must outlive the guard.
  ParamSet& set_;
};

}  // namespace OFX
