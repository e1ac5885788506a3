#pragma once
// Core of the C++ layer over the OpenFX C API: enums, exceptions and the
// mappings between the API's strings and our enums.

#include <stdexcept>
#include <string>

#include "ofxCore.h"

namespace OFX {

// Numbering is part of the API the effects are written against.
enum ContextEnum {
  eContextNone = 0,
  eContextGenerator,
  eContextFilter,
  eContextTransition,
  eContextPaint,
  eContextGeneral,
  eContextRetimer
};

enum BitDepthEnum {
  eBitDepthNone = 0,
  eBitDepthUByte,
  eBitDepthUShort,
  eBitDepthHalf,
  eBitDepthFloat,
  eBitDepthCustom
};

enum PixelComponentEnum {
  ePixelComponentNone = 0,
  ePixelComponentRGBA,
  ePixelComponentRGB,
  ePixelComponentAlpha,
  ePixelComponentCustom  // anything the host names that is not one of the above
};

enum PreMultiplicationEnum { eImageOpaque = 0, eImagePreMultiplied, eImageUnPreMultiplied };

enum FieldEnum { eFieldNone = 0, eFieldBoth, eFieldLower, eFieldUpper, eFieldSingle, eFieldDoubled };

enum FieldExtractionEnum { eFieldExtractBoth = 0, eFieldExtractSingle, eFieldExtractDoubled };

enum RenderSafetyEnum { eRenderUnsafe = 0, eRenderInstanceSafe, eRenderFullySafe };

enum InstanceChangeReason { eChangeUserEdit = 0, eChangePluginEdit, eChangeTime };

enum ParamTypeEnum {
  eDummyParam = 0,
  eStringParam,
  eIntParam,
  eInt2DParam,
  eInt3DParam,
  eDoubleParam,
  eDouble2DParam,
  eDouble3DParam,
  eRGBParam,
  eRGBAParam,
  eBooleanParam,
  eChoiceParam,
  eCustomParam,
  eGroupParam,
  ePageParam,
  ePushButtonParam,
  eParametricParam
};

// String <-> enum. Unknown strings map to the "none"/"custom" member.
const char* mapContextEnumToString(ContextEnum context);
ContextEnum mapContextStringToEnum(const std::string& text);
const char* mapBitDepthEnumToString(BitDepthEnum depth);
BitDepthEnum mapBitDepthStringToEnum(const std::string& text);
const char* mapPixelComponentEnumToString(PixelComponentEnum components);
PixelComponentEnum mapPixelComponentStringToEnum(const std::string& text);
const char* mapPreMultiplicationEnumToString(PreMultiplicationEnum premult);
PreMultiplicationEnum mapPreMultiplicationStringToEnum(const std::string& text);
const char* mapFieldEnumToString(FieldEnum field);
FieldEnum mapFieldStringToEnum(const std::string& text);
const char* mapParamTypeEnumToString(ParamTypeEnum type);
ParamTypeEnum mapParamTypeStringToEnum(const std::string& text);
InstanceChangeReason mapChangeReasonStringToEnum(const std::string& text);

// "kOfxStatErrFormat" and so on; "kOfxStat(N)" for codes we do not know.
std::string mapStatusToString(OfxStatus status);

namespace Exception {

// A suite call failed; carries the host's status back to the host.
class Suite : public std::exception {
 public:
  explicit Suite(OfxStatus status, const std::string& message = std::string());
  OfxStatus status() const noexcept { return status_; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  OfxStatus status_;
  std::string message_;
};

// The host lacks a suite or feature the code needs.
class HostInadequate : public std::runtime_error {
 public:
  explicit HostInadequate(const std::string& what) : std::runtime_error(what) {}
  OfxStatus status() const noexcept { return kOfxStatErrMissingHostFeature; }
};

class PropertyUnknownToHost : public std::runtime_error {
 public:
  explicit PropertyUnknownToHost(const std::string& what) : std::runtime_error(what) {}
  OfxStatus status() const noexcept { return kOfxStatErrUnknown; }
};

class PropertyValueIllegalToHost : public std::runtime_error {
 public:
  explicit PropertyValueIllegalToHost(const std::string& what) : std::runtime_error(what) {}
  OfxStatus status() const noexcept { return kOfxStatErrValue; }
};

// A parameter was fetched as the wrong type.
class TypeRequest : public std::runtime_error {
 public:
  explicit TypeRequest(const std::string& what) : std::runtime_error(what) {}
  OfxStatus status() const noexcept { return kOfxStatErrValue; }
};

}  // namespace Exception

// Throws for any failing status: kOfxStatErrMemory as std::bad_alloc, the
// rest as Exception::Suite. OK and the three reply codes return normally.
void throwSuiteStatusException(OfxStatus status);

[[noreturn]] void throwHostMissingSuiteException(const std::string& suiteName);

}  // namespace OFX
