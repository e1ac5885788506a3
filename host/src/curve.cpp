/*
 * Stores a parameter's value over time as a map of keys sorted by time, with a static value that
 * answers while the map is empty. Edits go through findKey, which treats times within a small
 * tolerance as one key. Reads either hold the latest key's value or blend the neighbouring keys,
 * depending on linear_, and the integral builds on those reads by cutting its range at the keys.
 */
#include "vellora_host/curve.h"

#include <algorithm>
#include <cmath>

namespace vh {

namespace {
constexpr double kSameTime = 1e-6;
}

std::map<double, ParamValue>::const_iterator ParamCurve::findKey(double t) const {
  // Starting one tolerance early also finds a key slightly below t: for a key at 5 and t =
  // 5.0000005 the search begins at 4.9999995.
  auto it = keys_.lower_bound(t - kSameTime);
  if (it != keys_.end() && std::fabs(it->first - t) <= kSameTime) return it;
  return keys_.end();
}

void ParamCurve::setKey(double t, ParamValue v) {
  auto it = findKey(t);
  if (it != keys_.end()) {
    // Writing under the stored time leaves the key where it was instead of adding a near-duplicate
    // beside it.
    keys_[it->first] = std::move(v);
    return;
  }
  keys_[t] = std::move(v);
}

bool ParamCurve::deleteKey(double t) {
  auto it = findKey(t);
  if (it == keys_.end()) return false;
  keys_.erase(it);
  return true;
}

bool ParamCurve::keyTime(size_t n, double& t) const {
  if (n >= keys_.size()) return false;
  t = std::next(keys_.begin(), static_cast<long>(n))->first;
  return true;
}

// For keys 0, 10, 20 and t = 10, directions 0, -1 and 1 give indices 1, 0 and 2; -1 means no
// match.
int ParamCurve::keyIndex(double t, int direction) const {
  int i = 0, found = -1;
  for (auto& [kt, v] : keys_) {
    if (direction == 0 && std::fabs(kt - t) <= kSameTime) return i;
    if (direction < 0 && kt < t - kSameTime) found = i;
    if (direction > 0 && kt > t + kSameTime) return i;
    ++i;
  }
  return found;
}

std::vector<double> ParamCurve::keyTimes() const {
  std::vector<double> out;
  for (auto& k : keys_) out.push_back(k.first);
  return out;
}

const ParamValue& ParamCurve::stepValueAt(double t) const {
  if (keys_.empty()) return static_;
  auto it = keys_.upper_bound(t + kSameTime);
  if (it == keys_.begin()) return it->second;
  return std::prev(it)->second;
}

ParamValue ParamCurve::valueAt(double t) const {
  if (keys_.empty()) return static_;
  if (!linear_) return stepValueAt(t);
  auto hi = keys_.lower_bound(t);
  if (hi == keys_.begin()) return hi->second;
  if (hi == keys_.end()) return std::prev(hi)->second;
  auto lo = std::prev(hi);
  // Values 2 at time 0 and 6 at time 10 give f = 0.25 and a result of 3 at t = 2.5. The early
  // returns guarantee two distinct keys, so the divisor is positive.
  double f = (t - lo->first) / (hi->first - lo->first);
  ParamValue out = lo->second;
  for (size_t i = 0; i < out.numbers.size() && i < hi->second.numbers.size(); ++i)
    out.numbers[i] = lo->second.numbers[i] + (hi->second.numbers[i] - lo->second.numbers[i]) * f;
  return out;
}

std::vector<double> ParamCurve::derivativeAt(double t) const {
  size_t n = keys_.empty() ? static_.numbers.size() : keys_.begin()->second.numbers.size();
  std::vector<double> out(n, 0.0);
  if (keys_.size() < 2 || !linear_) return out;
  // The segment starting at or before t; at a key the slope of the segment after it.
  auto hi = keys_.upper_bound(t);
  if (hi == keys_.begin() || hi == keys_.end()) return out;
  auto lo = std::prev(hi);
  double dt = hi->first - lo->first;
  for (size_t i = 0; i < n; ++i) out[i] = (hi->second.number(i) - lo->second.number(i)) / dt;
  return out;
}

std::vector<double> ParamCurve::integral(double t1, double t2) const {
  size_t n = keys_.empty() ? static_.numbers.size() : keys_.begin()->second.numbers.size();
  std::vector<double> out(n, 0.0);
  double sign = 1;
  if (t2 < t1) {
    std::swap(t1, t2);
    sign = -1;
  }
  // Exact for piecewise-linear curves: trapezoids between breakpoints;
  // step curves hold the left value over each piece.
  std::vector<double> cuts{t1};
  for (auto& k : keys_)
    if (k.first > t1 && k.first < t2) cuts.push_back(k.first);
  cuts.push_back(t2);
  for (size_t c = 0; c + 1 < cuts.size(); ++c) {
    double a = cuts[c], b = cuts[c + 1];
    // From 0 to 10 those keys integrate to 40 when linear and 20 when stepped.
    ParamValue va = valueAt(a), vb = linear_ ? valueAt(b) : va;
    for (size_t i = 0; i < n; ++i) out[i] += (va.number(i) + vb.number(i)) * 0.5 * (b - a);
  }
  for (auto& v : out) v *= sign;
  return out;
}

void ParamCurve::copyFrom(const ParamCurve& from, double offset, double lo, double hi) {
  static_ = from.static_;
  for (auto& [t, v] : from.keys_) {
    double nt = t + offset;
    // The limits apply to the shifted time, and setKey overwrites a key already there.
    if (nt >= lo - kSameTime && nt <= hi + kSameTime) setKey(nt, v);
  }
}

}  // namespace vh
