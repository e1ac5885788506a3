/*
 * Each typed class pairs a fixed type tag with a property set handle, so a plug-in states
 * defaults, ranges and layout through typed setters instead of raw property names. The typed
 * constructors pass name, tag and handle to the common base, which stores all three.
 * ImageEffectDescriptor owns the objects through base pointers and returns typed pointers for the
 * plug-in to fill in. Choice and page descriptors also keep a local count for their growing lists,
 * so a list changed directly through the property set would leave that count behind.
 */
#pragma once
// Parameter descriptors, made by ImageEffectDescriptor::define*Param during
// the describe-in-context action. A descriptor sets nothing on its own:
// every property not set through it keeps the host's default.

#include <string>

#include "ofxParam.h"
#include "ofxsCore.h"
#include "ofxsPropertySet.h"

namespace OFX {

enum DoubleTypeEnum {
  eDoubleTypePlain = 0,
  eDoubleTypeAngle,
  eDoubleTypeScale,
  eDoubleTypeTime,
  eDoubleTypeAbsoluteTime,
  eDoubleTypeX,
  eDoubleTypeXAbsolute,
  eDoubleTypeY,
  eDoubleTypeYAbsolute,
  eDoubleTypeXY,
  eDoubleTypeXYAbsolute
};

// Says how a spatial default is to be read. Normalised defaults are fractions of the project size:
// in a 1920 by 1080 project at the origin, (0.5, 0.5) stands for (960, 540). Only the default is
// affected; values read from the live parameter are canonical.
enum CoordinateSystemEnum { eCoordinatesCanonical = 0, eCoordinatesNormalised };

enum StringTypeEnum {
  eStringTypeSingleLine = 0,
  eStringTypeMultiLine,
  eStringTypeFilePath,
  eStringTypeDirectoryPath,
  eStringTypeLabel,
  eStringTypeRichTextFormat
};

// The numbers are written out, so they stay the same if the enumerators are reordered.
enum LayoutHintEnum { eLayoutHintNormal = 0, eLayoutHintDivider = 1, eLayoutHintNoNewLine = 2 };

// Tells the host how much cached output a value change makes stale. If an edit alters the value
// over frames 10 to 20, the first drops those frames, the second everything from 10 onwards, the
// third the whole cache.
enum CacheInvalidationEnum {
  eCacheInvalidateValueChange = 0,
  eCacheInvalidateValueChangeToEnd,
  eCacheInvalidateValueAll
};

const char* mapDoubleTypeEnumToString(DoubleTypeEnum type);
const char* mapStringTypeEnumToString(StringTypeEnum type);

class GroupParamDescriptor;

class ParamDescriptor {
 public:
  ParamDescriptor(const std::string& name, ParamTypeEnum type, OfxPropertySetHandle props);
  // Virtual because ImageEffectDescriptor deletes the typed descriptors through pointers to this
  // base.
  virtual ~ParamDescriptor();
  ParamDescriptor(const ParamDescriptor&) = delete;
  ParamDescriptor& operator=(const ParamDescriptor&) = delete;

  const std::string& getName() const { return name_; }
  ParamTypeEnum getType() const { return type_; }
  PropertySet& getPropertySet() { return props_; }
  const PropertySet& getPropertySet() const { return props_; }

  void setLabel(const std::string& label);
  void setLabels(const std::string& label, const std::string& shortLabel, const std::string& longLabel);
  void setHint(const std::string& hint);
  void setScriptName(const std::string& scriptName);
  void setParent(const GroupParamDescriptor& group);
  // Takes any text, while the overload above lets the compiler reject a parent that is not a
  // group.
  void setParent(const std::string& groupName);
  void setIsSecret(bool secret);
  void setEnabled(bool enabled);
  void setCanUndo(bool canUndo);
  void setEvaluateOnChange(bool evaluate);
  void setAnimates(bool animates);
  void setIsPersistant(bool persistant);
  void setIsPersistent(bool persistent) { setIsPersistant(persistent); }
  void setCacheInvalidation(CacheInvalidationEnum invalidation);
  void setLayoutHint(LayoutHintEnum layout, int padWidth = 0);

 protected:
  std::string name_;
  ParamTypeEnum type_;
  PropertySet props_;
};

// Base of the parameters that hold a value.
class ValueParamDescriptor : public ParamDescriptor {
 public:
  using ParamDescriptor::ParamDescriptor;
};

class BooleanParamDescriptor : public ValueParamDescriptor {
 public:
  BooleanParamDescriptor(const std::string& name, OfxPropertySetHandle props)
      : ValueParamDescriptor(name, eBooleanParam, props) {}
  void setDefault(bool value);
};

class ChoiceParamDescriptor : public ValueParamDescriptor {
 public:
  ChoiceParamDescriptor(const std::string& name, OfxPropertySetHandle props)
      : ValueParamDescriptor(name, eChoiceParam, props) {}
  // The index is zero-based in the order the options were appended: after "A", "B", "C", a default
  // of 2 selects "C".
  void setDefault(int index);
  // Adds the next option; the hint, when not empty, goes to the host's
  // per-option label property where it knows one.
  void appendOption(const std::string& option, const std::string& hint = std::string());
  // Answers from the local counter, not from the host's property set.
  int getNOptions() const { return nOptions_; }
  void resetOptions();

 private:
  int nOptions_ = 0;
};

class IntParamDescriptor : public ValueParamDescriptor {
 public:
  IntParamDescriptor(const std::string& name, OfxPropertySetHandle props)
      : ValueParamDescriptor(name, eIntParam, props) {}
  void setDefault(int value);
  void setRange(int min, int max);
  // The display range shapes the slider, while setRange gives the hard limits. With a range of 0
  // to 1000 and a display range of 0 to 100, the slider covers 0 to 100 and 500 is still a legal
  // value.
  void setDisplayRange(int min, int max);
};

class DoubleParamDescriptor : public ValueParamDescriptor {
 public:
  DoubleParamDescriptor(const std::string& name, OfxPropertySetHandle props)
      : ValueParamDescriptor(name, eDoubleParam, props) {}
  void setDefault(double value);
  void setRange(double min, double max);
  void setDisplayRange(double min, double max);
  void setDoubleType(DoubleTypeEnum type);
  void setDefaultCoordinateSystem(CoordinateSystemEnum system);
  void setIncrement(double increment);
  void setDigits(int digits);
};

class Double2DParamDescriptor : public ValueParamDescriptor {
 public:
  Double2DParamDescriptor(const std::string& name, OfxPropertySetHandle props)
      : ValueParamDescriptor(name, eDouble2DParam, props) {}
  void setDefault(double x, double y);
  // Both minimums come first, then both maximums, not one pair per axis: setRange(0, 0, 1920,
  // 1080) limits x to 0..1920 and y to 0..1080. setDisplayRange uses the same order.
  void setRange(double minX, double minY, double maxX, double maxY);
  void setDisplayRange(double minX, double minY, double maxX, double maxY);
  void setDoubleType(DoubleTypeEnum type);
  void setDefaultCoordinateSystem(CoordinateSystemEnum system);
  void setIncrement(double increment);
  void setDigits(int digits);
  void setDimensionLabels(const std::string& x, const std::string& y);
};

class RGBParamDescriptor : public ValueParamDescriptor {
 public:
  RGBParamDescriptor(const std::string& name, OfxPropertySetHandle props)
      : ValueParamDescriptor(name, eRGBParam, props) {}
  void setDefault(double r, double g, double b);
};

class RGBAParamDescriptor : public ValueParamDescriptor {
 public:
  RGBAParamDescriptor(const std::string& name, OfxPropertySetHandle props)
      : ValueParamDescriptor(name, eRGBAParam, props) {}
  void setDefault(double r, double g, double b, double a);
};

class StringParamDescriptor : public ValueParamDescriptor {
 public:
  StringParamDescriptor(const std::string& name, OfxPropertySetHandle props)
      : ValueParamDescriptor(name, eStringParam, props) {}
  void setDefault(const std::string& value);
  void setStringType(StringTypeEnum type);
  // Only meaningful for path strings; pass false when the path may name a file still to be
  // written.
  void setFilePathExists(bool exists);
};

// Derives from ParamDescriptor directly, as groups and pages do, because it holds no value and so
// has no default.
class PushButtonParamDescriptor : public ParamDescriptor {
 public:
  PushButtonParamDescriptor(const std::string& name, OfxPropertySetHandle props)
      : ParamDescriptor(name, ePushButtonParam, props) {}
};

class GroupParamDescriptor : public ParamDescriptor {
 public:
  GroupParamDescriptor(const std::string& name, OfxPropertySetHandle props)
      : ParamDescriptor(name, eGroupParam, props) {}
  void setOpen(bool open);
};

class PageParamDescriptor : public ParamDescriptor {
 public:
  PageParamDescriptor(const std::string& name, OfxPropertySetHandle props) : ParamDescriptor(name, ePageParam, props) {}
  // Children show in the order they are added.
  void addChild(const ParamDescriptor& param);
  void addSkipRow();
  void addSkipColumn();
  int getNChildren() const { return nChildren_; }

 private:
  // Takes a name instead of a descriptor because the OFX standard expresses row and column skips
  // as reserved names in the page's child list, and those have no descriptor to pass.
  void addChildName(const char* name);
  int nChildren_ = 0;
};

}  // namespace OFX
