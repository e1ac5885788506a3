// Enum mappings, exceptions and status texts.

#include <new>
#include <string>

#include "ofxImageEffect.h"
#include "ofxMessage.h"
#include "ofxParam.h"
#include "ofxStatusNames.h"
#include "ofxsCore.h"
#include "ofxsMessage.h"

namespace OFX {

namespace {

// Uses the enum value as an index into its table, so each table must keep the order of its enum. A
// negative value turns into a huge index in the cast and gets the fallback, as do values past the
// end and null entries.
template <class E, std::size_t N>
const char* toText(const char* const (&table)[N], E value, const char* fallback) {
  const auto index = static_cast<std::size_t>(value);
  return index < N && table[index] ? table[index] : fallback;
}

// The reverse lookup: the position of the first matching text is the enum value. Null entries are
// skipped, since comparing a std::string with a null pointer is undefined. The match is exact,
// including case.
template <class E, std::size_t N>
E fromText(const char* const (&table)[N], const std::string& text, E fallback) {
  for (std::size_t i = 0; i < N; ++i) {
    if (table[i] && text == table[i]) return static_cast<E>(i);
  }
  return fallback;
}

// The null at index 0 keeps the other entries lined up with their enum values. No text maps to it,
// and value 0 turns into the caller's fallback text.
const char* const kContexts[] = {nullptr,
                                 kOfxImageEffectContextGenerator,
                                 kOfxImageEffectContextFilter,
                                 kOfxImageEffectContextTransition,
                                 kOfxImageEffectContextPaint,
                                 kOfxImageEffectContextGeneral,
                                 kOfxImageEffectContextRetimer};

// There is no entry for custom depths, because their text is the host's own. Adding or moving an
// entry here changes the mapping in both directions.
const char* const kDepths[] = {kOfxBitDepthNone, kOfxBitDepthByte, kOfxBitDepthShort, kOfxBitDepthHalf,
                               kOfxBitDepthFloat};

const char* const kComponents[] = {kOfxImageComponentNone, kOfxImageComponentRGBA, kOfxImageComponentRGB,
                                   kOfxImageComponentAlpha};

const char* const kPremults[] = {kOfxImageOpaque, kOfxImagePreMultiplied, kOfxImageUnPreMultiplied};

const char* const kFields[] = {kOfxImageFieldNone,  kOfxImageFieldBoth,   kOfxImageFieldLower,
                               kOfxImageFieldUpper, kOfxImageFieldSingle, kOfxImageFieldDoubled};

// As with the contexts, index 0 has no text. A new parameter type must take the same position here
// as its value in the enum, or each later type would map to its neighbour's name.
const char* const kParamTypes[] = {nullptr,
                                   kOfxParamTypeString,
                                   kOfxParamTypeInteger,
                                   kOfxParamTypeInteger2D,
                                   kOfxParamTypeInteger3D,
                                   kOfxParamTypeDouble,
                                   kOfxParamTypeDouble2D,
                                   kOfxParamTypeDouble3D,
                                   kOfxParamTypeRGB,
                                   kOfxParamTypeRGBA,
                                   kOfxParamTypeBoolean,
                                   kOfxParamTypeChoice,
                                   kOfxParamTypeCustom,
                                   kOfxParamTypeGroup,
                                   kOfxParamTypePage,
                                   kOfxParamTypePushButton,
                                   kOfxParamTypeParametric};

const char* const kMessageTypes[] = {kOfxMessageFatal, kOfxMessageError, kOfxMessageWarning,
                                     kOfxMessageMessage, kOfxMessageLog, kOfxMessageQuestion};

}  // namespace

const char* mapContextEnumToString(ContextEnum context) { return toText(kContexts, context, ""); }
ContextEnum mapContextStringToEnum(const std::string& text) { return fromText(kContexts, text, eContextNone); }

const char* mapBitDepthEnumToString(BitDepthEnum depth) { return toText(kDepths, depth, kOfxBitDepthNone); }
// Tells two misses apart: empty text, which a non-throwing read gives for a missing property,
// means no depth, while text not in the table means a depth the host defines itself.
BitDepthEnum mapBitDepthStringToEnum(const std::string& text) {
  return fromText(kDepths, text, text.empty() ? eBitDepthNone : eBitDepthCustom);
}

const char* mapPixelComponentEnumToString(PixelComponentEnum components) {
  return toText(kComponents, components, kOfxImageComponentNone);
}
// Follows the same rule as the depths: empty text is none, unknown text is custom. Image relies on
// both having no known component count.
PixelComponentEnum mapPixelComponentStringToEnum(const std::string& text) {
  return fromText(kComponents, text, text.empty() ? ePixelComponentNone : ePixelComponentCustom);
}

const char* mapPreMultiplicationEnumToString(PreMultiplicationEnum premult) {
  return toText(kPremults, premult, kOfxImageOpaque);
}
// Missing or unknown text counts as opaque, so callers cannot tell it from a host that really said
// opaque.
PreMultiplicationEnum mapPreMultiplicationStringToEnum(const std::string& text) {
  return fromText(kPremults, text, eImageOpaque);
}

const char* mapFieldEnumToString(FieldEnum field) { return toText(kFields, field, kOfxImageFieldNone); }
FieldEnum mapFieldStringToEnum(const std::string& text) { return fromText(kFields, text, eFieldNone); }

const char* mapParamTypeEnumToString(ParamTypeEnum type) { return toText(kParamTypes, type, ""); }
ParamTypeEnum mapParamTypeStringToEnum(const std::string& text) { return fromText(kParamTypes, text, eDummyParam); }

// Text other than the two known reasons, including the empty text of a missing property, is
// reported as an edit by the plug-in.
InstanceChangeReason mapChangeReasonStringToEnum(const std::string& text) {
  if (text == kOfxChangeUserEdited) return eChangeUserEdit;
  if (text == kOfxChangeTime) return eChangeTime;
  return eChangePluginEdit;
}

const char* Message::mapMessageTypeEnumToString(MessageTypeEnum type) {
  return toText(kMessageTypes, type, kOfxMessageMessage);
}

// A status without a known name still gives usable text: an unnamed 1234 becomes "kOfxStat(1234)".
std::string mapStatusToString(OfxStatus status) {
  if (const char* name = ofxStatusName(status)) return name;
  return "kOfxStat(" + std::to_string(status) + ")";
}

// An empty message is replaced by the status name, so the exception always has some text to show.
Exception::Suite::Suite(OfxStatus status, const std::string& message)
    : status_(status), message_(message.empty() ? mapStatusToString(status) : message) {}

// Turns a suite call's status into control flow. The reply codes are answers rather than errors,
// so they return just like kOfxStatOK. kOfxStatFailed does throw, so a caller for whom it is an
// ordinary outcome has to test for it first, as Clip::fetchImage does.
void throwSuiteStatusException(OfxStatus status) {
  switch (status) {
    case kOfxStatOK:
    case kOfxStatReplyYes:
    case kOfxStatReplyNo:
    case kOfxStatReplyDefault:
      return;
    case kOfxStatErrMemory:
      // Memory failures use the standard exception, so they take the same path as a failed new.
      // currentExceptionStatus turns it back into kOfxStatErrMemory, so the host sees the code it
      // began with.
      throw std::bad_alloc();
    default:
      throw Exception::Suite(status);
  }
}

void throwHostMissingSuiteException(const std::string& suiteName) {
  throw Exception::HostInadequate("host has no " + suiteName);
}

}  // namespace OFX
