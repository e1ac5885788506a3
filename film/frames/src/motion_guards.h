#pragma once
// This thread's guards for carrying, holding and walking: chains of layers
// that carry, hold, chase or lead each other evaluate one another, and these
// stop the chain. Raised for the length of one evaluation and always put back.
namespace sl {

struct MotionGuards {
  double carryCutoff = 1e300;  // only carries that start before this count
  int carryDepth = 0;
  int gripDepth = 0;
  int walkDepth = 0;
};

MotionGuards& motionGuards();

// Sets a value for its lifetime and restores it on every way out.
template <class T>
class ScopedValue {
 public:
  ScopedValue(T& slot, T value) : slot_(slot), saved_(slot) { slot_ = value; }
  ~ScopedValue() { slot_ = saved_; }
  ScopedValue(const ScopedValue&) = delete;
  ScopedValue& operator=(const ScopedValue&) = delete;

 private:
  T& slot_;
  T saved_;
};

}  // namespace sl
