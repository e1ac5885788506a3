#pragma once
// The per-thread state of the frame being rendered: how deep layer
// evaluations nest, and the guards that stop evaluations which would feed on
// themselves. Frames render on several host threads at once; nothing here is
// shared between threads.
namespace sl {

struct RenderState {
  int evalDepth = 0;    // layers evaluated on behalf of others; idle motions only at 0
  int travelDepth = 0;  // nested travel evaluations
  int orbitDepth = 0;   // nested orbit evaluations
  bool stageMode = false;  // the frame is composed on the stage, not flat
  double strokeScale = 0;  // film length of one pixel of a 1080-line frame; 0 in a layout run
};

// This thread's state.
RenderState& renderState();

// Raises one counter of this thread's state for its lifetime and restores it
// on every way out, exceptions included.
class DepthRaise {
 public:
  explicit DepthRaise(int& counter) : counter_(counter), saved_(counter) { ++counter_; }
  ~DepthRaise() { counter_ = saved_; }
  DepthRaise(const DepthRaise&) = delete;
  DepthRaise& operator=(const DepthRaise&) = delete;

 private:
  int& counter_;
  int saved_;
};

}  // namespace sl
