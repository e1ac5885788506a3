#pragma once
// Several frames of a run in flight at once: each frame is drawn on one of the
// drawing threads, then encoded on one of the encoding threads, then written
// by the calling thread, strictly in frame order. At most `window` frames are
// between the start of their draw and the end of their write, so a caller can
// keep each frame's data in slot (frame - first) % window.
#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>

#include "deduv/thread_start.h"

namespace sl {

struct FramesInFlight {
  int drawers = 1;   // drawing threads
  int encoders = 1;  // encoding threads
  int window = 1;    // frames in flight, at least drawers
  deduv::ThreadStarter start;  // default deduv::startThread
};

struct FrameStages {
  std::function<void(long frame)> draw;    // any drawing thread
  std::function<void(long frame)> encode;  // any encoding thread, after the frame's draw
  // The calling thread, in frame order, after the frame's encode; false stops
  // the run: no later frame is written.
  std::function<bool(long frame)> write;
};

// Runs frames first..last; every thread it starts is joined before it returns.
// False when a write said stop. A stage that throws stops the run and the
// exception is rethrown here; so is std::system_error when no thread could
// be started.
bool runFramesInFlight(long first, long last, const FramesInFlight& how, const FrameStages& stages);

// One step of every frame taken in frame order, whichever thread reaches it
// first: for work whose result depends on the frames before it (the vector
// engine's bake cache learns which layers stay still from the frames it saw).
class FrameTurns {
 public:
  explicit FrameTurns(long first) : next_(first) {}
  // Waits for frame - 1's turn to end, runs step, ends frame's turn (also
  // when step throws).
  void take(long frame, const std::function<void()>& step);
  // Ends frame's turn without a step, also before the turns ahead of it
  // have ended; a turn ended already is left as it is.
  void skip(long frame);

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  long next_;             // under mutex_: the frame whose turn it is
  std::set<long> ended_;  // under mutex_: later turns ended already
};

// Frames drawn at once by default: enough to fill the cores where one frame's
// own threads do not, few enough that their memory stays small.
int defaultFramesInFlight();

}  // namespace sl
