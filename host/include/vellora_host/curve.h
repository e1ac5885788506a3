#pragma once
// A parameter's value over time: one static value, or keyframes that
// interpolate linearly (doubles) or hold until the next key (step).
// Not thread-safe by itself; the host guards it per parameter.

#include <map>
#include <vector>

#include "vellora_host/param_value.h"

namespace vh {

class ParamCurve {
 public:
  explicit ParamCurve(ParamValue initial = {}, bool linear = true) : static_(std::move(initial)), linear_(linear) {}

  bool animated() const { return !keys_.empty(); }
  const ParamValue& staticValue() const { return static_; }
  void setStatic(ParamValue v) { static_ = std::move(v); }
  // Sets or replaces the key at t (times within 1e-6 are the same key).
  void setKey(double t, ParamValue v);
  bool deleteKey(double t);
  void deleteAllKeys() { keys_.clear(); }

  size_t keyCount() const { return keys_.size(); }
  // Time of the nth key; false when n is out of range.
  bool keyTime(size_t n, double& t) const;
  // direction 0: the key at t; < 0: the last key before t; > 0: the first
  // key after t. -1 when there is none.
  int keyIndex(double t, int direction) const;
  std::vector<double> keyTimes() const;

  // Before the first key the first key's value, after the last the last's.
  ParamValue valueAt(double t) const;
  // The stored value that valueAt would copy for step curves (stable until
  // the curve changes); used to hand out string pointers.
  const ParamValue& stepValueAt(double t) const;
  // Per component; 0 where the curve is flat. Only meaningful for numbers.
  std::vector<double> derivativeAt(double t) const;
  std::vector<double> integral(double t1, double t2) const;

  // Copies keys (shifted by offset) whose shifted time lies in [lo, hi].
  void copyFrom(const ParamCurve& from, double offset, double lo, double hi);

 private:
  std::map<double, ParamValue>::const_iterator findKey(double t) const;
  ParamValue static_;
  bool linear_;
  std::map<double, ParamValue> keys_;
};

}  // namespace vh
