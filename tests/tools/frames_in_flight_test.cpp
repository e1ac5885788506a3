// The frame pipeline of `vellora-film render --frames`: every frame drawn,
// encoded and written once, in that order, writes in frame order on the
// calling thread, never more frames in flight than the window, and every
// way of stopping (a write saying stop, a stage throwing, a refused thread)
// ends with all threads joined.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

#include "frames_in_flight.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using sl::FrameStages;
using sl::FramesInFlight;
using sl::FrameTurns;

// Per frame: 1 drawn, 2 encoded, 3 written.
struct Record {
  // Guards every field below while the stages run on several threads. The tests read the fields
  // without it, which is sound only after the run has returned with its threads joined.
  std::mutex mutex;
  // Indexed by frame number minus the first frame. The test must size it and fill it with zeros
  // before the run, since the stages index it unchecked.
  std::vector<int> step;
  std::vector<long> written;
  // A frame counts from the moment draw records it, after its sleep, until write records it.
  int inFlight = 0, mostInFlight = 0;
  // These flags are only ever or-ed into, so a single slip on any frame stays visible at the end.
  bool outOfStep = false, writeOffCaller = false, drawOnCaller = false;
};

// The stages hold the record by reference, so it must outlive the run. The default stopAt of -1
// matches no frame in these tests, so write keeps saying go on.
FrameStages recordingStages(Record& r, long first, std::thread::id caller, long stopAt = -1) {
  FrameStages s;
  // The sleep follows from the frame number: frames 10 to 14 wait 0, 800, 600, 400 and 200
  // microseconds, so 14 can overtake 11.
  s.draw = [&r, first, caller](long f) {
    // Uneven work, so later frames often finish first.
    std::this_thread::sleep_for(std::chrono::microseconds((f * 7919) % 5 * 200));
    // Locked only after the sleep; holding the mutex through it would make the draws take turns
    // and hide any overlap.
    std::lock_guard<std::mutex> lock(r.mutex);
    r.drawOnCaller |= std::this_thread::get_id() == caller;
    r.mostInFlight = std::max(r.mostInFlight, ++r.inFlight);
    r.outOfStep |= r.step[std::size_t(f - first)] != 0;
    r.step[std::size_t(f - first)] = 1;
  };
  s.encode = [&r, first](long f) {
    std::lock_guard<std::mutex> lock(r.mutex);
    r.outOfStep |= r.step[std::size_t(f - first)] != 1;
    r.step[std::size_t(f - first)] = 2;
  };
  s.write = [&r, first, caller, stopAt](long f) {
    std::lock_guard<std::mutex> lock(r.mutex);
    r.writeOffCaller |= std::this_thread::get_id() != caller;
    r.outOfStep |= r.step[std::size_t(f - first)] != 2;
    r.step[std::size_t(f - first)] = 3;
    r.written.push_back(f);
    --r.inFlight;
    // The stopping frame has already been recorded by now, so it counts as written.
    return f != stopAt;
  };
  return s;
}

TEST(FramesInFlight, EveryFrameOnceInOrderWithinTheWindow) {
  for (int drawers : {1, 3, 8}) {
    Record r;
    // Frames 10 to 49 inclusive make 40. Starting at 10 keeps frame numbers and indexes apart, so
    // mixing them up would show.
    r.step.assign(40, 0);
    FramesInFlight how;
    how.drawers = drawers;
    how.encoders = 2;
    how.window = drawers + 1;
    EXPECT_TRUE(sl::runFramesInFlight(10, 49, how, recordingStages(r, 10, std::this_thread::get_id())));
    std::vector<long> expected(40);
    for (long i = 0; i < 40; ++i) expected[std::size_t(i)] = 10 + i;
    EXPECT_EQ(r.written, expected) << drawers;
    EXPECT_EQ(std::count(r.step.begin(), r.step.end(), 3), 40);
    EXPECT_FALSE(r.outOfStep);
    EXPECT_FALSE(r.writeOffCaller);
    EXPECT_FALSE(r.drawOnCaller);
    EXPECT_LE(r.mostInFlight, drawers + 1);
  }
}

TEST(FramesInFlight, AWriteSayingStopEndsTheRunThere) {
  Record r;
  r.step.assign(30, 0);
  FramesInFlight how;
  how.drawers = 4;
  // While frame 7 is being written it still holds a place, so a window of 6 allows frames 7 to 12
  // at most, and 13 onwards must stay at step 0.
  how.window = 6;
  EXPECT_FALSE(sl::runFramesInFlight(0, 29, how, recordingStages(r, 0, std::this_thread::get_id(), 7)));
  ASSERT_EQ(r.written.size(), 8u);
  EXPECT_EQ(r.written.back(), 7);
  // Frames past the window of the stopping frame were never started.
  for (std::size_t f = 7 + 6; f < 30; ++f) EXPECT_EQ(r.step[f], 0) << f;
}

TEST(FramesInFlight, AThrowingStageIsRethrownAfterTheJoin) {
  // 0 makes draw throw, 1 encode and 2 write, each at frame 5.
  for (int which : {0, 1, 2}) {
    std::atomic<int> written{0};
    FrameStages s;
    s.draw = [which](long f) {
      if (which == 0 && f == 5) throw std::runtime_error("draw 5");
    };
    s.encode = [which](long f) {
      if (which == 1 && f == 5) throw std::runtime_error("encode 5");
    };
    s.write = [which, &written](long f) {
      if (which == 2 && f == 5) throw std::runtime_error("write 5");
      ++written;
      return true;
    };
    FramesInFlight how;
    how.drawers = 3;
    how.window = 4;
    EXPECT_THROW(sl::runFramesInFlight(0, 19, how, s), std::runtime_error) << which;
    // Writes go in frame order, so only frames 0 to 4 can come before the failure. It is an upper
    // bound because a draw or encode may throw while earlier frames are still waiting to be
    // written.
    EXPECT_LE(written.load(), 5) << which;
  }
}

TEST(FramesInFlight, ARefusedThreadThrowsWithTheOthersJoined) {
  std::atomic<int> started{0};
  FramesInFlight how;
  how.drawers = 3;
  how.encoders = 2;
  how.start = [&started](std::thread& out, std::function<void()> body) {
    // Three drawers and two encoders need five threads; the fourth request is refused, with three
    // already running.
    if (started == 3) return false;
    ++started;
    out = std::thread(std::move(body));
    return true;
  };
  FrameStages s;
  s.draw = s.encode = [](long) {};
  s.write = [](long) { return true; };
  // Destroying a std::thread that is still joinable ends the program, so reaching the catch at all
  // depends on the three having been joined.
  EXPECT_THROW(sl::runFramesInFlight(0, 9, how, s), std::system_error);
  EXPECT_EQ(started.load(), 3);
}

TEST(FrameTurns, StepsRunInFrameOrderWhateverOrderThreadsArrive) {
  FrameTurns turns(3);
  std::mutex mutex;
  std::vector<long> order;
  std::vector<std::thread> threads;
  // Threads are started from the last frame down, so most arrive before their turn and have to
  // wait inside take.
  for (long f = 12; f >= 3; --f) {
    threads.emplace_back([&, f] {
      // Without the skip, frame 9 would wait for a turn that never ends and the joins below would
      // hang.
      if (f == 8) {
        turns.skip(f);  // a frame that gave up its turn, possibly early
        return;
      }
      turns.take(f, [&] {
        std::lock_guard<std::mutex> lock(mutex);
        order.push_back(f);
      });
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(order, (std::vector<long>{3, 4, 5, 6, 7, 9, 10, 11, 12}));
}

TEST(FrameTurns, AThrowingStepStillEndsItsTurn) {
  FrameTurns turns(0);
  EXPECT_THROW(turns.take(0, [] { throw std::runtime_error("prep"); }), std::runtime_error);
  bool ran = false;
  // If the throw had left turn 0 open, this call would block for good, so a break here shows up as
  // a hang and not as a failed check.
  turns.take(1, [&] { ran = true; });
  EXPECT_TRUE(ran);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
