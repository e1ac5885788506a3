#pragma once
// The per-thread state of the frame being rendered: how deep layer
// evaluations nest, the guards that stop evaluations which would feed on
// themselves, and the few frame values the passes read without being handed
// them. Frames render on several host threads at once; nothing here is shared
// between threads.
namespace sl {

struct FilmLook;
// The flows' table of how far each link has been revealed (built by the
// flows pass).
struct FlowReveal;

struct RenderState {
  int evalDepth = 0;       // layers evaluated on behalf of others; idle motions only at 0
  int travelDepth = 0;     // nested travel evaluations
  int orbitDepth = 0;      // nested orbit evaluations
  bool stageMode = false;  // the frame is composed on the stage, not flat
  int pageTurnDepth = 0;   // composing the page underneath a page turn
  double strokeScale = 0;  // film length of one pixel of a 1080-line frame; 0 in a layout run
  const FlowReveal* flowReveal = nullptr;  // while the flows pass runs
  const FilmLook* renderLook = nullptr;    // the frame's look, until the composer takes it
  int placementDepth = 0;  // stage placements taken from a holding or leading figure
};

// This thread's state.
RenderState& renderState();

// Adds n (may be negative) to this thread's evaluation depth.
void adjustEvalDepth(int n);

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

// Keeps this thread's whole state and puts it back on every way out, so an
// entry point leaves the state as it found it whatever happened inside.
class RenderStateScope {
 public:
  RenderStateScope() : saved_(renderState()) {}
  ~RenderStateScope() { renderState() = saved_; }
  RenderStateScope(const RenderStateScope&) = delete;
  RenderStateScope& operator=(const RenderStateScope&) = delete;

 private:
  RenderState saved_;
};

}  // namespace sl
