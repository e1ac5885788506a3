// Support-layer pieces that need no host: numbering, mappings, exceptions
// and the factory's virtual slot order.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <new>

#include "ofxsImageEffect.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

// Compares with plain numbers, so adding an enumerator in the middle or changing the order fails
// here even though everything would still compile.
TEST(SupportEnums, NumberingMatchesWhatEffectsRelyOn) {
  EXPECT_EQ(OFX::eContextNone, 0);
  EXPECT_EQ(OFX::eContextGenerator, 1);
  EXPECT_EQ(OFX::eContextFilter, 2);
  EXPECT_EQ(OFX::eContextTransition, 3);
  EXPECT_EQ(OFX::eContextPaint, 4);
  EXPECT_EQ(OFX::eContextGeneral, 5);
  EXPECT_EQ(OFX::eContextRetimer, 6);
  EXPECT_EQ(OFX::eBitDepthNone, 0);
  EXPECT_EQ(OFX::eBitDepthFloat, 4);
  EXPECT_EQ(OFX::eBitDepthCustom, 5);
  EXPECT_EQ(OFX::ePixelComponentNone, 0);
  EXPECT_EQ(OFX::ePixelComponentRGBA, 1);
  EXPECT_EQ(OFX::ePixelComponentRGB, 2);
  EXPECT_EQ(OFX::ePixelComponentAlpha, 3);
  EXPECT_EQ(OFX::ePixelComponentCustom, 4);
}

TEST(SupportEnums, ContextStringsRoundTrip) {
  const struct {
    OFX::ContextEnum context;
    const char* text;
  } cases[] = {{OFX::eContextGenerator, kOfxImageEffectContextGenerator},
               {OFX::eContextFilter, kOfxImageEffectContextFilter},
               {OFX::eContextTransition, kOfxImageEffectContextTransition},
               {OFX::eContextPaint, kOfxImageEffectContextPaint},
               {OFX::eContextGeneral, kOfxImageEffectContextGeneral},
               {OFX::eContextRetimer, kOfxImageEffectContextRetimer}};
  // Maps each pair both ways, so a name attached to the wrong context shows up in at least one
  // direction.
  for (const auto& c : cases) {
    EXPECT_STREQ(OFX::mapContextEnumToString(c.context), c.text);
    EXPECT_EQ(OFX::mapContextStringToEnum(c.text), c.context);
  }
  // A context name that isn't known maps to None and doesn't throw.
  EXPECT_EQ(OFX::mapContextStringToEnum("OfxImageEffectContextSomethingNew"), OFX::eContextNone);
}

// Unlike contexts, an unknown component or depth name becomes Custom, so an effect can tell that
// there is something there which it has no name for.
TEST(SupportEnums, UnknownComponentsAndDepthsAreCustom) {
  EXPECT_EQ(OFX::mapPixelComponentStringToEnum(kOfxImageComponentRGBA), OFX::ePixelComponentRGBA);
  EXPECT_EQ(OFX::mapPixelComponentStringToEnum(kOfxImageComponentAlpha), OFX::ePixelComponentAlpha);
  EXPECT_EQ(OFX::mapPixelComponentStringToEnum("uk.co.thefoundry.OfxImageComponentMotionVectors"),
            OFX::ePixelComponentCustom);
  EXPECT_EQ(OFX::mapPixelComponentStringToEnum(""), OFX::ePixelComponentNone);
  EXPECT_EQ(OFX::mapBitDepthStringToEnum(kOfxBitDepthFloat), OFX::eBitDepthFloat);
  EXPECT_EQ(OFX::mapBitDepthStringToEnum("SomeHostDepth"), OFX::eBitDepthCustom);
  EXPECT_EQ(OFX::mapChangeReasonStringToEnum(kOfxChangeUserEdited), OFX::eChangeUserEdit);
  EXPECT_EQ(OFX::mapChangeReasonStringToEnum(kOfxChangeTime), OFX::eChangeTime);
  EXPECT_EQ(OFX::mapChangeReasonStringToEnum(kOfxChangePluginEdited), OFX::eChangePluginEdit);
}

TEST(SupportExceptions, ThrowSuiteStatusException) {
  // These four statuses are answers and not failures, so the function has to return normally.
  for (OfxStatus quiet : {kOfxStatOK, kOfxStatReplyYes, kOfxStatReplyNo, kOfxStatReplyDefault})
    EXPECT_NO_THROW(OFX::throwSuiteStatusException(quiet)) << quiet;
  // Running out of memory becomes the standard exception, so a handler for Suite alone would not
  // catch it.
  EXPECT_THROW(OFX::throwSuiteStatusException(kOfxStatErrMemory), std::bad_alloc);
  try {
    OFX::throwSuiteStatusException(kOfxStatErrImageFormat);
    // Reached only if nothing was thrown. An exception of another type passes the catch below and
    // is reported by gtest as a failure.
    FAIL() << "no exception";
  } catch (const OFX::Exception::Suite& e) {
    EXPECT_EQ(e.status(), kOfxStatErrImageFormat);
    EXPECT_STREQ(e.what(), "kOfxStatErrImageFormat");
  }
  // A standard exception with a message, so render logs can show it.
  const std::exception& asStd = OFX::Exception::Suite(kOfxStatFailed);
  // Binding the temporary to a const reference keeps it alive to the end of the test, so what() is
  // still valid here. The binding also compiles only if Suite derives from std::exception.
  EXPECT_STREQ(asStd.what(), "kOfxStatFailed");
}

#if defined(__x86_64__)
// Itanium C++ ABI: a pointer to a virtual member is 1 + its vtable offset.
template <class PMF>
std::ptrdiff_t slotOf(PMF pmf) {
  // Mirrors the layout of a member pointer under this ABI: two words, the second an adjustment of
  // `this`, which isn't needed here.
  struct {
    std::uintptr_t ptr;
    std::ptrdiff_t adj;
  } rep;
  static_assert(sizeof(PMF) == sizeof(rep));
  // The language has no cast from a member pointer to an integer, so the bytes are copied; the
  // size check above makes sure that nothing is cut off.
  std::memcpy(&rep, &pmf, sizeof rep);
  // Functions start at even addresses here, so an odd first word marks a virtual member.
  EXPECT_EQ(rep.ptr & 1u, 1u) << "not virtual";
  // With 8-byte pointers, a function at offset 16 is stored as 17, and (17 - 1) / 8 gives slot 2.
  return static_cast<std::ptrdiff_t>((rep.ptr - 1) / sizeof(void*));
}

// Compiled callers reach a virtual function by its position, not its name. A new virtual put
// between these would shift all the later ones, and code built against the old order would call
// the wrong function.
TEST(SupportFactory, VirtualSlotsKeepTheirOrder) {
  using F = OFX::PluginFactory;
  EXPECT_EQ(slotOf(&F::load), 0);
  EXPECT_EQ(slotOf(&F::unload), 1);
  EXPECT_EQ(slotOf(&F::describe), 2);
  EXPECT_EQ(slotOf(&F::describeInContext), 3);
  EXPECT_EQ(slotOf(&F::createInstance), 4);
  EXPECT_EQ(slotOf(&F::getID), 5);
  EXPECT_EQ(slotOf(&F::getUID), 6);
  EXPECT_EQ(slotOf(&F::getMajorVersion), 7);
  EXPECT_EQ(slotOf(&F::getMinorVersion), 8);
  // The last slot checked; a virtual added after it leaves the ten numbers here unchanged.
  EXPECT_EQ(slotOf(&F::getMainEntry), 9);
}
#endif

}  // namespace

}}  // namespace VELLORA_TEST_FILE
