/*
 * Turns a status code into its macro's name through one switch, including the image format and GPU
 * codes. C code that includes it gets no function, since the definition is C++ only.
 */
#ifndef VELLORA_OFX_STATUS_NAMES_H
#define VELLORA_OFX_STATUS_NAMES_H
/* The symbolic name of a status code, for messages; null for unknown codes. */
#include "ofxGPURender.h"

#ifdef __cplusplus
/* Being inline, it can be included in many source files without clashing at link time. The results
   are string literals, so callers never free them. */
inline const char* ofxStatusName(OfxStatus status) {
  switch (status) {
    case kOfxStatOK: return "kOfxStatOK";
    case kOfxStatFailed: return "kOfxStatFailed";
    case kOfxStatErrFatal: return "kOfxStatErrFatal";
    case kOfxStatErrUnknown: return "kOfxStatErrUnknown";
    case kOfxStatErrMissingHostFeature: return "kOfxStatErrMissingHostFeature";
    case kOfxStatErrUnsupported: return "kOfxStatErrUnsupported";
    case kOfxStatErrExists: return "kOfxStatErrExists";
    case kOfxStatErrFormat: return "kOfxStatErrFormat";
    case kOfxStatErrMemory: return "kOfxStatErrMemory";
    case kOfxStatErrBadHandle: return "kOfxStatErrBadHandle";
    case kOfxStatErrBadIndex: return "kOfxStatErrBadIndex";
    case kOfxStatErrValue: return "kOfxStatErrValue";
    case kOfxStatReplyYes: return "kOfxStatReplyYes";
    case kOfxStatReplyNo: return "kOfxStatReplyNo";
    case kOfxStatReplyDefault: return "kOfxStatReplyDefault";
    case kOfxStatErrImageFormat: return "kOfxStatErrImageFormat";
    case kOfxStatGPUOutOfMemory: return "kOfxStatGPUOutOfMemory";
    case kOfxStatGPURenderFailed: return "kOfxStatGPURenderFailed";
    /* Callers must test for this before printing or building a std::string from the result. */
    default: return nullptr;
  }
}
#endif

#endif
