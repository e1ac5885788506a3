/*
 * Defines the ground that a host and a plug-in share before any suite is used. The plug-in
 * describes itself in an OfxPlugin, receives an OfxHost through setHost, and fetches function
 * tables from that host by name and version. Work then arrives at mainEntry as an action string
 * plus property sets for input and output, and the result goes back as an OfxStatus.
 */
#ifndef VELLORA_OFX_CORE_H
#define VELLORA_OFX_CORE_H
/* The OpenFX core C API: hosts and plug-ins meet only through these structs,
   names and values, so every layout and string here follows the standard. */

#include <limits.h>
#include <stddef.h>

#ifdef __cplusplus
/* C linkage keeps the symbol unmangled so a host can look it up by its plain name, and default
   visibility exports it even when the build hides symbols. */
#define OfxExport extern "C" __attribute__((visibility("default")))
extern "C" {
#else
#define OfxExport __attribute__((visibility("default")))
#endif

/* The struct stays incomplete, so a handle can only be passed back to the suites; separate tags
   let the compiler reject one kind of handle used as another. */
typedef struct OfxPropertySetStruct* OfxPropertySetHandle;
typedef int OfxStatus;

typedef struct OfxHost {
  OfxPropertySetHandle host;
  /* The result is untyped: cast it to the struct matching the name and version requested, after
     checking for null, which means the suite is unavailable. */
  const void* (*fetchSuite)(OfxPropertySetHandle host, const char* suiteName, int suiteVersion);
} OfxHost;

/* This is a function type, not a pointer type, hence the explicit star on mainEntry. */
typedef OfxStatus(OfxPluginEntryPoint)(const char* action, const void* handle, OfxPropertySetHandle inArgs,
                                       OfxPropertySetHandle outArgs);

typedef struct OfxPlugin {
  const char* pluginApi;
  int apiVersion;
  const char* pluginIdentifier;
  unsigned int pluginVersionMajor;
  unsigned int pluginVersionMinor;
  void (*setHost)(OfxHost* host);
  OfxPluginEntryPoint* mainEntry;
} OfxPlugin;

/* Generic actions */
#define kOfxActionLoad "OfxActionLoad"
/* Compare actions by content, as with strcmp; host and plug-in hold separate copies of each
   literal, so their addresses can differ. */
#define kOfxActionDescribe "OfxActionDescribe"
#define kOfxActionUnload "OfxActionUnload"
#define kOfxActionPurgeCaches "OfxActionPurgeCaches"
#define kOfxActionSyncPrivateData "OfxActionSyncPrivateData"
#define kOfxActionCreateInstance "OfxActionCreateInstance"
#define kOfxActionDestroyInstance "OfxActionDestroyInstance"
#define kOfxActionInstanceChanged "OfxActionInstanceChanged"
#define kOfxActionBeginInstanceChanged "OfxActionBeginInstanceChanged"
#define kOfxActionEndInstanceChanged "OfxActionEndInstanceChanged"
#define kOfxActionBeginInstanceEdit "OfxActionBeginInstanceEdit"
#define kOfxActionEndInstanceEdit "OfxActionEndInstanceEdit"

/* Generic properties */
#define kOfxPropAPIVersion "OfxPropAPIVersion"
#define kOfxPropTime "OfxPropTime"
#define kOfxPropIsInteractive "OfxPropIsInteractive"
#define kOfxPluginPropFilePath "OfxPluginPropFilePath"
#define kOfxPropInstanceData "OfxPropInstanceData"
#define kOfxPropType "OfxPropType"
#define kOfxPropName "OfxPropName"
#define kOfxPropVersion "OfxPropVersion"
#define kOfxPropVersionLabel "OfxPropVersionLabel"
#define kOfxPropPluginDescription "OfxPropPluginDescription"
#define kOfxPropLabel "OfxPropLabel"
#define kOfxPropIcon "OfxPropIcon"
#define kOfxPropShortLabel "OfxPropShortLabel"
#define kOfxPropLongLabel "OfxPropLongLabel"
#define kOfxPropChangeReason "OfxPropChangeReason"
#define kOfxPropEffectInstance "OfxPropEffectInstance"
#define kOfxPropHostOSHandle "OfxPropHostOSHandle"

#define kOfxChangeUserEdited "OfxChangeUserEdited"
#define kOfxChangePluginEdited "OfxChangePluginEdited"
#define kOfxChangeTime "OfxChangeTime"

/* Object types */
#define kOfxTypeImageEffectHost "OfxTypeImageEffectHost"
#define kOfxTypeImageEffect "OfxTypeImageEffect"
#define kOfxTypeImageEffectInstance "OfxTypeImageEffectInstance"
#define kOfxTypeParameter "OfxTypeParameter"
#define kOfxTypeParameterInstance "OfxTypeParameterInstance"
#define kOfxTypeClip "OfxTypeClip"
#define kOfxTypeImage "OfxTypeImage"

typedef double OfxTime;

/* Rectangles are half open: x1 = 0 and x2 = 1920 cover columns 0 to 1919. */
typedef struct OfxRangeI { int min, max; } OfxRangeI;
typedef struct OfxRangeD { double min, max; } OfxRangeD;
typedef struct OfxPointI { int x, y; } OfxPointI;
typedef struct OfxPointD { double x, y; } OfxPointD;
typedef struct OfxRectI { int x1, y1, x2, y2; } OfxRectI;
typedef struct OfxRectD { double x1, y1, x2, y2; } OfxRectD;

/* Test for these limits before computing a width, since INT_MAX - INT_MIN overflows int. */
#define kOfxFlagInfiniteMax INT_MAX
#define kOfxFlagInfiniteMin INT_MIN

/* Status codes */
#define kOfxStatOK 0
#define kOfxStatFailed ((int)1)
#define kOfxStatErrFatal ((int)2)
#define kOfxStatErrUnknown ((int)3)
#define kOfxStatErrMissingHostFeature ((int)4)
#define kOfxStatErrUnsupported ((int)5)
#define kOfxStatErrExists ((int)6)
#define kOfxStatErrFormat ((int)7)
#define kOfxStatErrMemory ((int)8)
#define kOfxStatErrBadHandle ((int)9)
#define kOfxStatErrBadIndex ((int)10)
#define kOfxStatErrValue ((int)11)
/* Replies are nonzero without being errors, so a plain nonzero test would misread them as
   failures. */
#define kOfxStatReplyYes ((int)12)
#define kOfxStatReplyNo ((int)13)
#define kOfxStatReplyDefault ((int)14)

#ifdef __cplusplus
}
#endif

#if defined(__x86_64__) || defined(__aarch64__)
#ifdef __cplusplus
static_assert(sizeof(OfxHost) == 16, "OfxHost layout");
static_assert(sizeof(OfxPlugin) == 48, "OfxPlugin layout");
/* With 8-byte pointers, apiVersion ends at 12 and is padded to 16, the versions fill 24 to 32, and
   setHost takes 32 to 40. */
static_assert(offsetof(OfxPlugin, mainEntry) == 40, "OfxPlugin layout");
static_assert(sizeof(OfxRectI) == 16 && sizeof(OfxRectD) == 32, "rect layout");
#endif
#endif

#endif
