/*
 * Function table for running work on the host's threads and for guarding shared data with the
 * host's mutexes.
 */
#ifndef VELLORA_OFX_MULTITHREAD_H
#define VELLORA_OFX_MULTITHREAD_H
#include "ofxCore.h"

#ifdef __cplusplus
extern "C" {
#endif

#define kOfxMultiThreadSuite "OfxMultiThreadSuite"

typedef struct OfxMutex* OfxMutexHandle;
/* Each call does one share of the work, chosen by threadIndex, which runs from 0 to threadMax - 1.
   With 100 rows and threadMax 4, index 1 could take rows 25 to 49. */
typedef void(OfxThreadFunctionV1)(unsigned int threadIndex, unsigned int threadMax, void* customArg);

typedef struct OfxMultiThreadSuiteV1 {
  OfxStatus (*multiThread)(OfxThreadFunctionV1 func, unsigned int nThreads, void* customArg);
  OfxStatus (*multiThreadNumCPUs)(unsigned int* nCPUs);
  OfxStatus (*multiThreadIndex)(unsigned int* threadIndex);
  int (*multiThreadIsSpawnedThread)(void);
  OfxStatus (*mutexCreate)(OfxMutexHandle* mutex, int lockCount);
  OfxStatus (*mutexDestroy)(const OfxMutexHandle mutex);
  OfxStatus (*mutexLock)(const OfxMutexHandle mutex);
  OfxStatus (*mutexUnLock)(const OfxMutexHandle mutex);
  OfxStatus (*mutexTryLock)(const OfxMutexHandle mutex);
} OfxMultiThreadSuiteV1;

#ifdef __cplusplus
}
/* Catches an added or dropped entry, but not two swapped ones. */
static_assert(sizeof(OfxMultiThreadSuiteV1) == 9 * sizeof(void*), "multi-thread suite layout");
#endif

#endif
