// Memory, multi-thread, message, progress and time line suites.

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <thread>

#include "ofxMemory.h"
#include "ofxMessage.h"
#include "ofxMultiThread.h"
#include "ofxProgress.h"
#include "ofxTimeLine.h"
#include "objects.h"

namespace vh::detail {

namespace {

// Without an instance there is nothing to inject a failure from, so the answer is kOfxStatOK. That
// status is 0, which is why callers can write "if (OfxStatus f = failureOf(...)) return f".
OfxStatus failureOf(InstanceState* inst, const char* fn) { return inst ? inst->failure(fn) : kOfxStatOK; }

// ---- memory

std::mutex gMemMu;
// Blocks handed out and not yet freed, guarded by gMemMu. memoryFree uses it to refuse a pointer
// it does not know.
std::set<void*> gMem;

OfxStatus memoryAlloc(void* handle, size_t n, void** out) {
  if (!out) return kOfxStatErrBadHandle;
  if (OfxStatus f = failureOf(instanceOf(handle), "memoryAlloc")) return f;
  // malloc(0) may return null, which the next line would report as out of memory, so a request for
  // 0 bytes becomes 1.
  void* p = std::malloc(n ? n : 1);
  if (!p) return kOfxStatErrMemory;
  std::lock_guard lock(gMemMu);
  gMem.insert(p);
  *out = p;
  return kOfxStatOK;
}

OfxStatus memoryFree(void* p) {
  {
    std::lock_guard lock(gMemMu);
    // The entry goes before the block is freed. In the other order another thread's malloc could
    // get the same address and insert it, and this erase would then drop the new block's entry.
    // Null is never in the set, so it is refused too.
    if (!gMem.erase(p)) return kOfxStatErrBadHandle;
  }
  std::free(p);
  return kOfxStatOK;
}

const OfxMemorySuiteV1 kMemory = {memoryAlloc, memoryFree};

// ---- multi-thread

thread_local unsigned tThreadIndex = 0;
// Set only inside threads started by multiThread; elsewhere the index stays 0 and this flag false,
// also when multiThread runs fn on the calling thread.
thread_local bool tSpawned = false;

OfxStatus multiThread(OfxThreadFunctionV1 fn, unsigned n, void* arg) {
  if (!fn) return kOfxStatErrBadHandle;
  // This suite call carries no handle, so the instance comes from the calling thread's context.
  if (OfxStatus f = failureOf(callContext().inst, "multiThread")) return f;
  // hardware_concurrency may return 0 when the count is unknown; max keeps at least one thread.
  if (n == 0) n = std::max(1u, std::thread::hardware_concurrency());
  if (n == 1) {
    fn(0, 1, arg);
    return kOfxStatOK;
  }
  // Copied here and installed in each new thread, so that suite calls made from fn find the same
  // bundle, instance and render as the caller.
  CallContext ctx = callContext();
  std::vector<std::thread> threads;
  try {
    for (unsigned i = 0; i < n; ++i)
      threads.emplace_back([=] {
        callContext() = ctx;
        tThreadIndex = i;
        tSpawned = true;
        fn(i, n, arg);
      });
  } catch (...) {
    // Starting a thread can throw part way. Those already running must be joined, since destroying
    // a joinable std::thread ends the process.
    for (auto& t : threads) t.join();
    return kOfxStatFailed;
  }
  // Returning only after every thread has finished lets arg and the render context live on the
  // caller's side.
  for (auto& t : threads) t.join();
  return kOfxStatOK;
}

OfxStatus multiThreadNumCPUs(unsigned* n) {
  if (!n) return kOfxStatErrBadHandle;
  *n = std::max(1u, std::thread::hardware_concurrency());
  return kOfxStatOK;
}

OfxStatus multiThreadIndex(unsigned* i) {
  if (!i) return kOfxStatErrBadHandle;
  *i = tThreadIndex;
  return kOfxStatOK;
}

int multiThreadIsSpawnedThread() { return tSpawned ? 1 : 0; }

struct Mutex {
  unsigned magic = 0x4d555458u;
  // Recursive, so one thread may lock it again; each lock needs its own unlock.
  std::recursive_mutex m;
};

Mutex* mutexOf(OfxMutexHandle h) {
  auto* m = reinterpret_cast<Mutex*>(h);
  // Catches null and a wrong magic word, but has to read the memory behind h to do so.
  return m && m->magic == 0x4d555458u ? m : nullptr;
}

OfxStatus mutexCreate(OfxMutexHandle* out, int lockCount) {
  if (!out) return kOfxStatErrBadHandle;
  auto* m = new Mutex;
  // The creating thread takes the locks: with lockCount 2 it must unlock twice before another
  // thread can enter. Zero or less leaves the mutex unlocked.
  for (int i = 0; i < lockCount; ++i) m->m.lock();
  *out = reinterpret_cast<OfxMutexHandle>(m);
  return kOfxStatOK;
}

// No thread may still hold the mutex here, as destroying a locked std::recursive_mutex is
// undefined.
OfxStatus mutexDestroy(const OfxMutexHandle h) {
  Mutex* m = mutexOf(h);
  if (!m) return kOfxStatErrBadHandle;
  m->magic = 0;
  delete m;
  return kOfxStatOK;
}

OfxStatus mutexLock(const OfxMutexHandle h) {
  Mutex* m = mutexOf(h);
  if (!m) return kOfxStatErrBadHandle;
  m->m.lock();
  return kOfxStatOK;
}

OfxStatus mutexUnLock(const OfxMutexHandle h) {
  Mutex* m = mutexOf(h);
  if (!m) return kOfxStatErrBadHandle;
  // Must run on the thread that holds the lock; the standard mutex does not check this.
  m->m.unlock();
  return kOfxStatOK;
}

OfxStatus mutexTryLock(const OfxMutexHandle h) {
  Mutex* m = mutexOf(h);
  if (!m) return kOfxStatErrBadHandle;
  return m->m.try_lock() ? kOfxStatOK : kOfxStatFailed;
}

const OfxMultiThreadSuiteV1 kMultiThread = {multiThread,  multiThreadNumCPUs, multiThreadIndex,
                                            multiThreadIsSpawnedThread, mutexCreate, mutexDestroy,
                                            mutexLock,    mutexUnLock,        mutexTryLock};

// ---- messages

std::string format(const char* fmt, va_list ap) {
  if (!fmt) return {};
  va_list copy;
  // Measuring uses up a va_list, so it works on a copy and leaves ap for the real formatting.
  va_copy(copy, ap);
  int n = std::vsnprintf(nullptr, 0, fmt, copy);
  va_end(copy);
  // A negative length means an encoding error; the raw format string is returned instead.
  if (n < 0) return fmt;
  // One extra byte for the terminator: "ab%d" with 12 gives n = 4, a buffer of 5, and resize then
  // cuts it back to 4.
  std::string out(static_cast<size_t>(n) + 1, '\0');
  std::vsnprintf(out.data(), out.size(), fmt, ap);
  out.resize(n);
  return out;
}

BundleState* bundleOf(InstanceState* inst) { return inst ? inst->bundle.get() : callContext().bundle; }

// Both message calls end here. An injected failure returns before anything is logged, while a
// message refused for its type is still logged with that reply.
OfxStatus record(void* handle, const char* type, const char* id, const std::string& text, bool persistent) {
  InstanceState* inst = instanceOf(handle);
  if (OfxStatus f = failureOf(inst, "message")) return f;
  BundleState* b = bundleOf(inst);
  MessageRecord m;
  m.type = type ? type : "";
  m.id = id ? id : "";
  m.text = text;
  m.persistent = persistent;
  // Records the effect object's address when there is one, else the raw handle.
  m.instance = inst && inst->effect ? static_cast<const void*>(inst->effect.get()) : handle;
  static const std::set<std::string> known = {kOfxMessageFatal,   kOfxMessageError, kOfxMessageWarning,
                                              kOfxMessageMessage, kOfxMessageLog,   kOfxMessageQuestion};
  // A null type became "" above and so ends here as unknown. Of the known types only a question
  // needs an answer: a persistent one is refused, and without a bundle the answer is yes. The
  // answer is fetched before logMu is taken, so code run for it can lock logMu itself.
  if (!known.count(m.type)) m.reply = kOfxStatErrUnknown;
  else if (m.type == kOfxMessageQuestion) m.reply = persistent ? kOfxStatErrValue : (b ? b->answer(m) : kOfxStatReplyYes);
  else m.reply = kOfxStatOK;
  if (b) {
    std::lock_guard lock(b->logMu);
    b->messages.push_back(m);
  }
  return m.reply;
}

OfxStatus message(void* handle, const char* type, const char* id, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::string text = format(fmt, ap);
  va_end(ap);
  return record(handle, type, id, text, false);
}

OfxStatus setPersistentMessage(void* handle, const char* type, const char* id, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::string text = format(fmt, ap);
  va_end(ap);
  return record(handle, type, id, text, true);
}

// Clearing appends a record marked cleared; earlier messages stay in the log, which keeps the
// order of events.
OfxStatus clearPersistentMessage(void* handle) {
  InstanceState* inst = instanceOf(handle);
  BundleState* b = bundleOf(inst);
  if (!b) return kOfxStatOK;
  MessageRecord m;
  m.persistent = true;
  m.cleared = true;
  m.instance = inst && inst->effect ? static_cast<const void*>(inst->effect.get()) : handle;
  std::lock_guard lock(b->logMu);
  b->messages.push_back(m);
  return kOfxStatOK;
}

const OfxMessageSuiteV1 kMessageV1 = {message};
const OfxMessageSuiteV2 kMessageV2 = {message, setPersistentMessage, clearPersistentMessage};

// ---- progress

void progressEvent(InstanceState* inst, ProgressEvent e) {
  // Progress without an instance is accepted but leaves no trace.
  if (!inst) return;
  std::lock_guard lock(inst->logMu);
  inst->progress.push_back(std::move(e));
}

OfxStatus progressStartV1(void* h, const char* label) {
  InstanceState* inst = instanceOf(h);
  if (OfxStatus f = failureOf(inst, "progressStart")) return f;
  progressEvent(inst, {ProgressEvent::Start, label ? label : "", "", 0});
  return kOfxStatOK;
}

OfxStatus progressStartV2(void* h, const char* msg, const char* id) {
  InstanceState* inst = instanceOf(h);
  if (OfxStatus f = failureOf(inst, "progressStart")) return f;
  progressEvent(inst, {ProgressEvent::Start, msg ? msg : "", id ? id : "", 0});
  return kOfxStatOK;
}

OfxStatus progressUpdate(void* h, double v) {
  InstanceState* inst = instanceOf(h);
  if (OfxStatus f = failureOf(inst, "progressUpdate")) return f;
  // Logged before abort is read, so the update that gets the "no" reply is in the list too.
  progressEvent(inst, {ProgressEvent::Update, "", "", v});
  // A user who pressed abort answers "no, stop".
  return inst && inst->abort.load() ? kOfxStatReplyNo : kOfxStatOK;
}

OfxStatus progressEnd(void* h) {
  InstanceState* inst = instanceOf(h);
  progressEvent(inst, {ProgressEvent::End, "", "", 0});
  return kOfxStatOK;
}

const OfxProgressSuiteV1 kProgressV1 = {progressStartV1, progressUpdate, progressEnd};
const OfxProgressSuiteV2 kProgressV2 = {progressStartV2, progressUpdate, progressEnd};

// ---- time line

OfxStatus getTime(void* h, double* t) {
  InstanceState* inst = instanceOf(h);
  // Unlike progress, the time line has no meaning without an instance, so a missing one is an
  // error.
  if (!inst || !t) return kOfxStatErrBadHandle;
  if (OfxStatus f = inst->failure("getTime")) return f;
  *t = inst->time.load();
  return kOfxStatOK;
}

OfxStatus gotoTime(void* h, double t) {
  InstanceState* inst = instanceOf(h);
  if (!inst) return kOfxStatErrBadHandle;
  if (OfxStatus f = inst->failure("gotoTime")) return f;
  // time is atomic and needs no lock; the request list below does.
  inst->time = t;
  std::lock_guard lock(inst->logMu);
  inst->gotoRequests.push_back(t);
  return kOfxStatOK;
}

OfxStatus getTimeBounds(void* h, double* first, double* last) {
  InstanceState* inst = instanceOf(h);
  if (!inst || !first || !last) return kOfxStatErrBadHandle;
  // Checked before the outputs are written, so a failed call leaves both untouched.
  if (OfxStatus f = inst->failure("getTimeBounds")) return f;
  *first = inst->settings.timeLineFirst;
  *last = inst->settings.timeLineLast;
  return kOfxStatOK;
}

const OfxTimeLineSuiteV1 kTimeLine = {getTime, gotoTime, getTimeBounds};

}  // namespace

const void* memorySuite() { return &kMemory; }
const void* multiThreadSuite() { return &kMultiThread; }
// Any version other than 2 gets the version 1 table.
const void* messageSuite(int version) {
  return version == 2 ? static_cast<const void*>(&kMessageV2) : static_cast<const void*>(&kMessageV1);
}
const void* progressSuite(int version) {
  return version == 2 ? static_cast<const void*>(&kProgressV2) : static_cast<const void*>(&kProgressV1);
}
const void* timeLineSuite() { return &kTimeLine; }

}  // namespace vh::detail
