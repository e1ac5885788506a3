// Parameter descriptors: each setter writes exactly the properties it names.

#include "ofxsInternal.h"
#include "ofxsParamDescriptor.h"

namespace OFX {

namespace {

// Not in every host's headers; hosts that do not know them ignore them.
const char* const kLayoutHint = "OfxParamPropLayoutHint";
// Written only by setLayoutHint, and only for a positive width on a parameter that stays on the
// current line.
const char* const kLayoutPadWidth = "OfxParamPropLayoutPadWidth";
// Holds the hint text passed to appendOption, under the same index as the option it belongs to.
const char* const kChoiceLabelOption = "OfxParamPropChoiceLabelOption";

// Indexed directly by the DoubleTypeEnum value, so the order here must follow the enum. A value
// inserted in one and not in the other shifts the entries after it without any compile error.
const char* const kDoubleTypes[] = {kOfxParamDoubleTypePlain,         kOfxParamDoubleTypeAngle,
                                    kOfxParamDoubleTypeScale,         kOfxParamDoubleTypeTime,
                                    kOfxParamDoubleTypeAbsoluteTime,  kOfxParamDoubleTypeX,
                                    kOfxParamDoubleTypeXAbsolute,     kOfxParamDoubleTypeY,
                                    kOfxParamDoubleTypeYAbsolute,     kOfxParamDoubleTypeXY,
                                    kOfxParamDoubleTypeXYAbsolute};

// Indexed by StringTypeEnum in the same way as the table above, so enum and table must change
// together.
const char* const kStringTypes[] = {kOfxParamStringIsSingleLine,   kOfxParamStringIsMultiLine,
                                    kOfxParamStringIsFilePath,     kOfxParamStringIsDirectoryPath,
                                    kOfxParamStringIsLabel,        kOfxParamStringIsRichTextFormat};

// Anything other than eCoordinatesNormalised becomes canonical, so a value added to the enum later
// would also come out as canonical.
const char* coordinatesText(CoordinateSystemEnum system) {
  return system == eCoordinatesNormalised ? kOfxParamCoordinatesNormalised : kOfxParamCoordinatesCanonical;
}

// Writes a two-dimensional property with x at index 0 and y at index 1, the layout the Double2D
// setters below rely on.
void setPair(const PropertySet& props, const char* name, double a, double b) {
  props.propSetDouble(name, a, 0);
  props.propSetDouble(name, b, 1);
}

}  // namespace

// The cast to unsigned turns a negative value into a very large one, so a single comparison
// rejects both ends. With 11 entries, 3 gives the time type, while 11 or -1 falls back to plain.
const char* mapDoubleTypeEnumToString(DoubleTypeEnum type) {
  const auto i = static_cast<unsigned>(type);
  return i < sizeof(kDoubleTypes) / sizeof(kDoubleTypes[0]) ? kDoubleTypes[i] : kOfxParamDoubleTypePlain;
}

// Has the same bounds check as the double mapping: with 6 entries, 2 gives the file path mode and
// 6 falls back to single line.
const char* mapStringTypeEnumToString(StringTypeEnum type) {
  const auto i = static_cast<unsigned>(type);
  return i < sizeof(kStringTypes) / sizeof(kStringTypes[0]) ? kStringTypes[i] : kOfxParamStringIsSingleLine;
}

// Writes nothing to the host. The name is kept because groups and pages refer to a parameter by
// name, through getName.
ParamDescriptor::ParamDescriptor(const std::string& name, ParamTypeEnum type, OfxPropertySetHandle props)
    : name_(name), type_(type), props_(props) {}

ParamDescriptor::~ParamDescriptor() = default;

void ParamDescriptor::setLabel(const std::string& label) { props_.propSetString(kOfxPropLabel, label); }

// Overwrites the three labels together, so an empty short or long label is written as empty and
// does not fall back to the main one.
void ParamDescriptor::setLabels(const std::string& label, const std::string& shortLabel,
                                const std::string& longLabel) {
  props_.propSetString(kOfxPropLabel, label);
  props_.propSetString(kOfxPropShortLabel, shortLabel);
  props_.propSetString(kOfxPropLongLabel, longLabel);
}

void ParamDescriptor::setHint(const std::string& hint) { props_.propSetString(kOfxParamPropHint, hint); }

void ParamDescriptor::setScriptName(const std::string& scriptName) {
  props_.propSetString(kOfxParamPropScriptName, scriptName);
}

// The link is made through the group's name alone; no reference to the descriptor is kept.
void ParamDescriptor::setParent(const GroupParamDescriptor& group) { setParent(group.getName()); }

void ParamDescriptor::setParent(const std::string& groupName) {
  props_.propSetString(kOfxParamPropParent, groupName);
}

void ParamDescriptor::setIsSecret(bool secret) { props_.propSetInt(kOfxParamPropSecret, secret ? 1 : 0); }

void ParamDescriptor::setEnabled(bool enabled) { props_.propSetInt(kOfxParamPropEnabled, enabled ? 1 : 0); }

void ParamDescriptor::setCanUndo(bool canUndo) { props_.propSetInt(kOfxParamPropCanUndo, canUndo ? 1 : 0); }

void ParamDescriptor::setEvaluateOnChange(bool evaluate) {
  props_.propSetInt(kOfxParamPropEvaluateOnChange, evaluate ? 1 : 0);
}

void ParamDescriptor::setAnimates(bool animates) { props_.propSetInt(kOfxParamPropAnimates, animates ? 1 : 0); }

void ParamDescriptor::setIsPersistant(bool persistant) {
  props_.propSetInt(kOfxParamPropPersistant, persistant ? 1 : 0);
}

// Takes the narrowest policy, value change only, for any enum value that is not one of the two
// tested here.
void ParamDescriptor::setCacheInvalidation(CacheInvalidationEnum invalidation) {
  const char* text = invalidation == eCacheInvalidateValueChangeToEnd ? "OfxParamInvalidateValueChangeToEnd"
                     : invalidation == eCacheInvalidateValueAll       ? "OfxParamInvalidateAll"
                                                                      : "OfxParamInvalidateValueChange";
  props_.propSetString(kOfxParamPropCacheInvalidation, text);
}

// The hint goes out as the enum's numeric value, so those numbers are part of what the host sees.
// Both writes pass false because a host may reject these properties without failing the describe
// action.
void ParamDescriptor::setLayoutHint(LayoutHintEnum layout, int padWidth) {
  props_.propSetInt(kLayoutHint, static_cast<int>(layout), 0, false);
  // With eLayoutHintNoNewLine a width of 10 is written, while 0 or a negative width leaves the
  // property as it was. For other hints the width is ignored.
  if (layout == eLayoutHintNoNewLine && padWidth > 0) props_.propSetInt(kLayoutPadWidth, padWidth, 0, false);
}

void BooleanParamDescriptor::setDefault(bool value) { props_.propSetInt(kOfxParamPropDefault, value ? 1 : 0); }

// The index counts from zero in the order of the appendOption calls. It is not checked against
// nOptions_, so a default may be set before its option is added.
void ChoiceParamDescriptor::setDefault(int index) { props_.propSetInt(kOfxParamPropDefault, index); }

// Uses nOptions_ as the next free index, so three calls fill 0, 1 and 2. Option and hint must
// share that index for the hint to describe the right entry.
void ChoiceParamDescriptor::appendOption(const std::string& option, const std::string& hint) {
  props_.propSetString(kOfxParamPropChoiceOption, option, nOptions_);
  if (!hint.empty()) props_.propSetString(kChoiceLabelOption, hint, nOptions_, false);
  // Advanced only after the writes, so an option write that throws leaves the index free for the
  // next call.
  ++nOptions_;
}

// The counter must return to zero with the property; otherwise the next appendOption would write
// past the end of an emptied list.
void ChoiceParamDescriptor::resetOptions() {
  props_.propReset(kOfxParamPropChoiceOption);
  nOptions_ = 0;
}

void IntParamDescriptor::setDefault(int value) { props_.propSetInt(kOfxParamPropDefault, value); }

// Sets the hard limits of the value; setDisplayRange sets only the span the host's control shows.
void IntParamDescriptor::setRange(int min, int max) {
  props_.propSetInt(kOfxParamPropMin, min);
  props_.propSetInt(kOfxParamPropMax, max);
}

void IntParamDescriptor::setDisplayRange(int min, int max) {
  props_.propSetInt(kOfxParamPropDisplayMin, min);
  props_.propSetInt(kOfxParamPropDisplayMax, max);
}

void DoubleParamDescriptor::setDefault(double value) { props_.propSetDouble(kOfxParamPropDefault, value); }

void DoubleParamDescriptor::setRange(double min, double max) {
  props_.propSetDouble(kOfxParamPropMin, min);
  props_.propSetDouble(kOfxParamPropMax, max);
}

void DoubleParamDescriptor::setDisplayRange(double min, double max) {
  props_.propSetDouble(kOfxParamPropDisplayMin, min);
  props_.propSetDouble(kOfxParamPropDisplayMax, max);
}

void DoubleParamDescriptor::setDoubleType(DoubleTypeEnum type) {
  props_.propSetString(kOfxParamPropDoubleType, mapDoubleTypeEnumToString(type));
}

// Tells the host how to read the numbers given to setDefault. It converts nothing here, so default
// and system must agree.
void DoubleParamDescriptor::setDefaultCoordinateSystem(CoordinateSystemEnum system) {
  props_.propSetString(kOfxParamPropDefaultCoordinateSystem, coordinatesText(system));
}

void DoubleParamDescriptor::setIncrement(double increment) {
  props_.propSetDouble(kOfxParamPropIncrement, increment);
}

void DoubleParamDescriptor::setDigits(int digits) { props_.propSetInt(kOfxParamPropDigits, digits); }

void Double2DParamDescriptor::setDefault(double x, double y) { setPair(props_, kOfxParamPropDefault, x, y); }

// Takes both minimums first, then both maximums: setRange(0, 0, 1920, 1080) stores {0, 0} as the
// minimum and {1920, 1080} as the maximum.
void Double2DParamDescriptor::setRange(double minX, double minY, double maxX, double maxY) {
  setPair(props_, kOfxParamPropMin, minX, minY);
  setPair(props_, kOfxParamPropMax, maxX, maxY);
}

void Double2DParamDescriptor::setDisplayRange(double minX, double minY, double maxX, double maxY) {
  setPair(props_, kOfxParamPropDisplayMin, minX, minY);
  setPair(props_, kOfxParamPropDisplayMax, maxX, maxY);
}

void Double2DParamDescriptor::setDoubleType(DoubleTypeEnum type) {
  props_.propSetString(kOfxParamPropDoubleType, mapDoubleTypeEnumToString(type));
}

void Double2DParamDescriptor::setDefaultCoordinateSystem(CoordinateSystemEnum system) {
  props_.propSetString(kOfxParamPropDefaultCoordinateSystem, coordinatesText(system));
}

void Double2DParamDescriptor::setIncrement(double increment) {
  props_.propSetDouble(kOfxParamPropIncrement, increment);
}

void Double2DParamDescriptor::setDigits(int digits) { props_.propSetInt(kOfxParamPropDigits, digits); }

// Names the x and y components, in the same index order as their values.
void Double2DParamDescriptor::setDimensionLabels(const std::string& x, const std::string& y) {
  props_.propSetString(kOfxParamPropDimensionLabel, x, 0);
  props_.propSetString(kOfxParamPropDimensionLabel, y, 1);
}

void RGBParamDescriptor::setDefault(double r, double g, double b) {
  props_.propSetDouble(kOfxParamPropDefault, r, 0);
  props_.propSetDouble(kOfxParamPropDefault, g, 1);
  props_.propSetDouble(kOfxParamPropDefault, b, 2);
}

void RGBAParamDescriptor::setDefault(double r, double g, double b, double a) {
  props_.propSetDouble(kOfxParamPropDefault, r, 0);
  props_.propSetDouble(kOfxParamPropDefault, g, 1);
  props_.propSetDouble(kOfxParamPropDefault, b, 2);
  props_.propSetDouble(kOfxParamPropDefault, a, 3);
}

void StringParamDescriptor::setDefault(const std::string& value) {
  props_.propSetString(kOfxParamPropDefault, value);
}

// An unknown type is written as single line, through the mapping's fallback.
void StringParamDescriptor::setStringType(StringTypeEnum type) {
  props_.propSetString(kOfxParamPropStringMode, mapStringTypeEnumToString(type));
}

void StringParamDescriptor::setFilePathExists(bool exists) {
  props_.propSetInt(kOfxParamPropStringFilePathExists, exists ? 1 : 0);
}

void GroupParamDescriptor::setOpen(bool open) { props_.propSetInt(kOfxParamPropGroupOpen, open ? 1 : 0); }

// Appends to the page's ordered child list at nChildren_, which moves on after the write. The
// order of calls is therefore the layout order on the page.
void PageParamDescriptor::addChildName(const char* name) {
  props_.propSetString(kOfxParamPropPageChild, name, nChildren_);
  ++nChildren_;
}

void PageParamDescriptor::addChild(const ParamDescriptor& param) { addChildName(param.getName().c_str()); }

// A skip is a reserved name stored in the same list as real children and uses up an index: a
// child, a skip and a child take 0, 1 and 2.
void PageParamDescriptor::addSkipRow() { addChildName(kOfxParamPageSkipRow); }

void PageParamDescriptor::addSkipColumn() { addChildName(kOfxParamPageSkipColumn); }

}  // namespace OFX
