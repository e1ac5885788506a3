/*
 * Two versions of the function table for reporting a long task's progress to the host: start,
 * repeated updates, then end.
 */
#ifndef VELLORA_OFX_PROGRESS_H
#define VELLORA_OFX_PROGRESS_H
#include "ofxCore.h"

#ifdef __cplusplus
extern "C" {
#endif

#define kOfxProgressSuite "OfxProgressSuite"

typedef struct OfxProgressSuiteV1 {
  OfxStatus (*progressStart)(void* effectInstance, const char* label);
  /* progress runs from 0 to 1, so step 25 of 100 is 0.25. */
  OfxStatus (*progressUpdate)(void* effectInstance, double progress);
  OfxStatus (*progressEnd)(void* effectInstance);
} OfxProgressSuiteV1;

typedef struct OfxProgressSuiteV2 {
  /* The added messageid changes the signature, so a version 1 table must not be called through
     this type. */
  OfxStatus (*progressStart)(void* effectInstance, const char* message, const char* messageid);
  OfxStatus (*progressUpdate)(void* effectInstance, double progress);
  OfxStatus (*progressEnd)(void* effectInstance);
} OfxProgressSuiteV2;

#ifdef __cplusplus
}
#endif

#endif
