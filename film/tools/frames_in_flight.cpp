/*
 * Moves frames through a ring of slots guarded by one mutex and one condition variable. A drawer
 * claims the next frame number once its slot is free, an encoder takes the earliest drawn frame,
 * and the calling thread writes each encoded frame in order and frees its slot. The stages
 * themselves run outside the lock. A write that says stop or a stage that throws sets stop_, which
 * ends all waits; the threads are joined before the first exception is rethrown. FrameTurns stands
 * apart and orders one step across threads.
 */
#include "frames_in_flight.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>
#include <vector>

namespace sl {

namespace {

// A slot runs through these in order and goes back to Waiting once its frame is written.
enum class Stage { Waiting, Drawing, Drawn, Encoding, Encoded };

class Run {
 public:
  Run(long first, long last, int window, const FrameStages& stages)
      : first_(first), last_(last), window_(window), stages_(stages), stage_(std::size_t(window), Stage::Waiting),
        nextDraw_(first), nextWrite_(first) {}

  void drawer() {
    for (;;) {
      long frame;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        // A frame starts only when its slot's earlier frame has been written.
        changed_.wait(lock, [&] { return stop_ || nextDraw_ > last_ || nextDraw_ < nextWrite_ + window_; });
        if (stop_ || nextDraw_ > last_) return;
        frame = nextDraw_++;
        slot(frame) = Stage::Drawing;
      }
      if (!guarded(stages_.draw, frame)) return;
      finish(frame, Stage::Drawn);
    }
  }

  void encoder() {
    for (;;) {
      long frame = -1;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        // The predicate also picks the frame. A number below first_ means none was found, and an
        // encoder then leaves only when every frame is written or the run stops.
        changed_.wait(lock, [&] { return stop_ || (frame = oldestDrawn()) >= first_ || allDrawn(); });
        if (stop_ || frame < first_) return;
        slot(frame) = Stage::Encoding;
      }
      if (!guarded(stages_.encode, frame)) return;
      finish(frame, Stage::Encoded);
    }
  }

  // The calling thread's part: false when a write said stop.
  bool writer() {
    for (long frame = first_; frame <= last_; ++frame) {
      {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return stop_ || slot(frame) == Stage::Encoded; });
        if (stop_) return true;  // a stage threw; the caller rethrows
      }
      bool more = false;
      try {
        more = stages_.write(frame);
      } catch (...) {
        fail(std::current_exception());
        return true;
      }
      // Freeing the slot and setting stop_ under one lock keeps a waiting drawer from starting a
      // new frame after a write said stop.
      std::lock_guard<std::mutex> lock(mutex_);
      slot(frame) = Stage::Waiting;
      nextWrite_ = frame + 1;
      if (!more) stop_ = true;
      changed_.notify_all();
      if (!more) return false;
    }
    return true;
  }

  void stop() {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
    changed_.notify_all();
  }

  void rethrow() const {
    if (error_) std::rethrow_exception(error_);
  }

 private:
  // With first 10 and a window of 3, frames 10 and 13 share slot 0; the wait in drawer holds 13
  // back until 10 is written.
  Stage& slot(long frame) { return stage_[std::size_t((frame - first_) % window_)]; }

  // Under the lock: the earliest drawn frame not yet taken by an encoder.
  long oldestDrawn() {
    for (long f = nextWrite_; f < nextDraw_; ++f)
      if (slot(f) == Stage::Drawn) return f;
    return first_ - 1;
  }

  bool allDrawn() const { return nextDraw_ > last_ && nextWrite_ > last_; }

  bool guarded(const std::function<void(long)>& stage, long frame) {
    try {
      stage(frame);
      return true;
    } catch (...) {
      fail(std::current_exception());
      return false;
    }
  }

  void finish(long frame, Stage done) {
    std::lock_guard<std::mutex> lock(mutex_);
    slot(frame) = done;
    changed_.notify_all();
  }

  // The first exception is kept; later ones, from stages still running, are dropped.
  void fail(std::exception_ptr e) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!error_) error_ = e;
    stop_ = true;
    changed_.notify_all();
  }

  const long first_, last_;
  const long window_;
  const FrameStages& stages_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Stage> stage_;  // under mutex_, by slot
  long nextDraw_, nextWrite_;  // under mutex_
  bool stop_ = false;          // under mutex_
  std::exception_ptr error_;   // under mutex_; read after the join
};

}  // namespace

void FrameTurns::take(long frame, const std::function<void()>& step) {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    // At or past the frame, not equal to it: a turn skipped earlier must not block its own take.
    changed_.wait(lock, [&] { return next_ >= frame; });
  }
  struct End {
    FrameTurns& turns;
    long frame;
    ~End() { turns.skip(frame); }
  } end{*this, frame};
  step();
}

// With next_ at 5, skip(7) and skip(6) are only remembered; skip(5) then moves next_ to 8 in one
// go.
void FrameTurns::skip(long frame) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (frame < next_) return;
  ended_.insert(frame);
  while (!ended_.empty() && *ended_.begin() == next_) {
    ended_.erase(ended_.begin());
    ++next_;
  }
  changed_.notify_all();
}

int defaultFramesInFlight() {
  const unsigned cores = std::thread::hardware_concurrency();
  // hardware_concurrency may return 0 when the count is unknown, which gives 1 here.
  return int(std::clamp(cores, 1u, 4u));
}

bool runFramesInFlight(long first, long last, const FramesInFlight& how, const FrameStages& stages) {
  if (last < first) return true;
  const int drawers = std::max(how.drawers, 1);
  const int encoders = std::max(how.encoders, 1);
  const int window = std::max(how.window, drawers);
  Run run(first, last, window, stages);
  std::vector<std::thread> threads;
  bool refused = false;
  for (int i = 0; i < drawers + encoders && !refused; ++i) {
    std::thread t;
    // The first indexes draw and the rest encode: with 2 drawers and 1 encoder, 0 and 1 draw and 2
    // encodes.
    std::function<void()> body = [&run, i, drawers] { i < drawers ? run.drawer() : run.encoder(); };
    refused = !(how.start ? how.start(t, std::move(body)) : deduv::startThread(t, std::move(body)));
    if (!refused) threads.push_back(std::move(t));
  }
  bool written = true;
  if (!refused) written = run.writer();
  // Needed before the join when a thread was refused: no write then happens, so the threads
  // already running would wait forever.
  run.stop();
  for (std::thread& t : threads) t.join();
  if (refused)
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                            "can't start a frame thread");
  // writer also returns true when a stage threw, so this must come before its result is returned.
  run.rethrow();
  return written;
}

}  // namespace sl
