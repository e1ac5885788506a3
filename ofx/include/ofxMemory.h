/*
 * Function table for borrowing memory from the host: memoryAlloc hands the block back through
 * allocatedData, memoryFree returns it.
 */
#ifndef VELLORA_OFX_MEMORY_H
#define VELLORA_OFX_MEMORY_H
#include "ofxCore.h"

#ifdef __cplusplus
extern "C" {
#endif

#define kOfxMemorySuite "OfxMemorySuite"

typedef struct OfxMemorySuiteV1 {
  OfxStatus (*memoryAlloc)(void* handle, size_t nBytes, void** allocatedData);
  OfxStatus (*memoryFree)(void* allocatedData);
} OfxMemorySuiteV1;

#ifdef __cplusplus
}
#endif

#endif
