#include "film/sound/mix_ceiling.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

#include "track_peak.h"

namespace sl {
namespace {

constexpr double kCeilingLevel = 0.89125093813374556;  // -1 dB

// The first four characters of "%f": 1.11, 9.99, 11.1.
std::string ceilingFourChars(double x) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%f", x);
  return std::string(buf).substr(0, 4);
}

// A level for a note: one decimal, or two where one would read as -1.0.
std::string ceilingDb(double db) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.1f", db);
  if (std::string(buf) == "-1.0" && db > -1.0) std::snprintf(buf, sizeof buf, "%.2f", db);
  return buf;
}

// Far past the twelve steps the decibels outgrow four characters.
std::string decibelsDown(double u) {
  const double db = -20 * std::log10(u);
  if (db < 100) return ceilingFourChars(db);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.0f", db);
  return buf;
}

}  // namespace

void MixCeiling::add(const MixBlock& b) {
  add(b.voiceLeft.data(), b.effects1Left.data(), b.musicLeft.data(), b.effects2Left.data(), b.frames);
  add(b.voiceRight.data(), b.effects1Right.data(), b.musicRight.data(), b.effects2Right.data(), b.frames);
}

// Where the voice is silent, |sum * u + voice| is |sum| * u, and rounding
// keeps the order of |sum|: the loudest such sum times u is the loudest
// product, so those frames need one maximum rather than thirteen.
void MixCeiling::add(const float* v, const float* a, const float* m, const float* c, std::size_t n) {
  double u[kSteps + 1];
  u[0] = 1.0;
  for (int k = 1; k <= kSteps; ++k) u[k] = u[k - 1] * 0.88;
  double quiet = 0;  // the loudest sum where the voice is silent
  for (std::size_t i = 0; i < n; ++i) {
    const double sum = double(m[i]) + double(a[i]) + double(c[i]);
    if (v[i] == 0) {
      quiet = std::max(quiet, std::fabs(sum));
      continue;
    }
    const double voice = double(v[i]);
    peaks_[0] = std::max(peaks_[0], std::fabs(sum * 0.0 + voice));
    for (int k = 0; k <= kSteps; ++k) peaks_[1 + k] = std::max(peaks_[1 + k], std::fabs(sum * u[k] + voice));
  }
  for (int k = 0; k <= kSteps; ++k) peaks_[1 + k] = std::max(peaks_[1 + k], quiet * u[k]);
  music_ = peakOfSamples(music_, m, n);
  effects1_ = peakOfSamples(effects1_, a, n);
  effects2_ = peakOfSamples(effects2_, c, n);
}

double MixCeiling::finish(SoundMix& mix) {
  double u = 1.0;
  steps_ = 0;
  while (steps_ < kSteps && peaks_[1 + steps_] > kCeilingLevel) {
    u *= 0.88;
    ++steps_;
  }
  // A gain far past the usual can leave a track over full scale even 13.3 dB
  // down, where writing it would clip it for as long as it sounds. The
  // product is the one the tracks are scaled by, so the test is exact.
  beyond_ = false;
  const float most = std::max({music_, effects1_, effects2_});
  while (far_ && u > 0 && !(most * float(u) <= 1.0f)) {
    u = u > 1e-30 ? u * 0.88 : 0.0;
    beyond_ = true;
  }
  u_ = u;
  if (!(u < 1)) return u;
  if (!beyond_)
    mix.notes.push_back("music and effects brought down " + ceilingFourChars(-20 * std::log10(u)) +
                        " dB so the mix never passes -1 dB");
  else if (u > 0)
    mix.notes.push_back("music and effects brought down " + decibelsDown(u) +
                        " dB so that no track passes full scale (a gain far past the usual)");
  else
    mix.notes.push_back("music and effects silenced: a gain far past the usual");
  return u;
}

void MixCeiling::tell(SoundMix& mix) const {
  const bool over = beyond_ ? mix.mixPeak > soundDb(kCeilingLevel)
                            : steps_ == kSteps && peaks_[1 + kSteps] > kCeilingLevel;
  if (over) {
    std::string why;
    if (peaks_[0] > kCeilingLevel)
      why = "the voice alone peaks at " + ceilingDb(soundDb(peaks_[0])) + " dB, and the voice is never lowered";
    else if (beyond_)
      why = "music and effects come down no further than keeps each track within full scale";
    else
      why = "twelve steps (13.3 dB) are as far as the ceiling goes; turn the music or the sounds down";
    mix.notes.push_back("the mix still peaks at " + ceilingDb(mix.mixPeak) + " dB, over -1 dB: " + why);
  }
  // The products the tracks were scaled by, as in finish.
  const std::pair<const char*, float> tracks[] = {
      {"music.wav", music_ * float(u_)}, {"sfx-1.wav", effects1_ * float(u_)}, {"sfx-2.wav", effects2_ * float(u_)}};
  for (const auto& [name, peak] : tracks)
    if (peak > 1.0f)
      mix.notes.push_back(std::string(name) + " peaks at " + ceilingDb(soundDb(peak)) +
                          " dB, past full scale: it is clipped where it passes it");
}

}  // namespace sl
