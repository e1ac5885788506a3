#pragma once
// A rendered sound's fingerprint for the checksum tests: its length, an exact
// hash of every sample's bits, and the RMS of eight equal stretches of each
// channel, which another libm changes only in the last digits.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <istream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "film/sound/sound_track.h"

namespace soundtest {

struct Fingerprint {
  std::string name;
  std::size_t frames = 0;
  std::uint64_t hash = 0;
  std::vector<double> rms;  // 8 left, then 8 right

  std::string line() const {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(hash));
    std::string out = name + " " + std::to_string(frames) + " " + buf;
    for (double r : rms) {
      std::snprintf(buf, sizeof buf, " %.6e", r);
      out += buf;
    }
    return out;
  }
  static Fingerprint parse(const std::string& text) {
    Fingerprint f;
    std::istringstream in(text);
    std::string hash;
    in >> f.name >> f.frames >> hash;
    f.hash = std::stoull(hash, nullptr, 16);
    for (double r; in >> r;) f.rms.push_back(r);
    return f;
  }
};

inline Fingerprint fingerprint(const std::string& name, const sl::SoundTrack& t) {
  Fingerprint f;
  f.name = name;
  f.frames = t.left.size();
  std::uint64_t h = 1469598103934665603ull;  // FNV-1a over the float bits
  for (const std::vector<float>* channel : {&t.left, &t.right})
    for (float s : *channel) {
      std::uint32_t bits;
      std::memcpy(&bits, &s, 4);
      for (int b = 0; b < 4; ++b) {
        h ^= (bits >> (8 * b)) & 0xFF;
        h *= 1099511628211ull;
      }
    }
  f.hash = h;
  for (const std::vector<float>* channel : {&t.left, &t.right})
    for (std::size_t part = 0; part < 8; ++part) {
      const std::size_t a = channel->size() * part / 8, b = channel->size() * (part + 1) / 8;
      double sum = 0;
      for (std::size_t i = a; i < b; ++i) sum += double((*channel)[i]) * (*channel)[i];
      f.rms.push_back(b > a ? std::sqrt(sum / double(b - a)) : 0.0);
    }
  return f;
}

// Equal to the last bit, or (another libm) the same length and every
// stretch's RMS within 0.1 %.
inline bool closeEnough(const Fingerprint& got, const Fingerprint& want, bool* exact) {
  *exact = got.frames == want.frames && got.hash == want.hash;
  if (*exact) return true;
  if (got.frames != want.frames || got.rms.size() != want.rms.size()) return false;
  for (std::size_t i = 0; i < got.rms.size(); ++i)
    if (std::fabs(got.rms[i] - want.rms[i]) > 1e-3 * want.rms[i] + 1e-7) return false;
  return true;
}

// A golden file's fingerprints by name; lines starting with # are comments.
inline std::map<std::string, Fingerprint> readFingerprints(std::istream& in) {
  std::map<std::string, Fingerprint> want;
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line[0] != '#') {
      Fingerprint f = Fingerprint::parse(line);
      want[f.name] = f;
    }
  return want;
}

}  // namespace soundtest
