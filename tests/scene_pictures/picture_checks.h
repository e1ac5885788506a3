#pragma once
// Small readers of picture pixels for the scene picture tests.
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include "deduv/picture.h"

namespace scenetest {

// Bytes of an 8-bit picture at column c, stored row r (row 0 at the bottom).
inline std::array<int, 4> px8(const deduv::Picture& p, int c, int r) {
  const uint8_t* q = p.pixels.data() + size_t(r) * size_t(p.stride) + 4 * size_t(c);
  return {q[0], q[1], q[2], q[3]};
}

// Floats of a float picture at column c, stored row r.
inline std::array<float, 4> pxf(const deduv::Picture& p, int c, int r) {
  std::array<float, 4> v;
  std::memcpy(v.data(), p.pixels.data() + (size_t(r) * size_t(p.stride) + 4 * size_t(c)) * sizeof(float),
              sizeof v);
  return v;
}

inline bool samePixels(const deduv::Picture& a, const deduv::Picture& b) {
  return a.width == b.width && a.height == b.height && a.stride == b.stride && a.isFloat == b.isFloat &&
         a.pixels == b.pixels;
}

// Runs ask() on `threads` threads started together; returns what each got.
inline std::vector<deduv::PicturePtr> askTogether(int threads, const std::function<deduv::PicturePtr()>& ask) {
  std::vector<deduv::PicturePtr> got(static_cast<size_t>(threads));
  std::atomic<int> ready{0};
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t)
    pool.emplace_back([&, t] {
      ready.fetch_add(1);
      while (ready.load() < threads) std::this_thread::yield();
      got[size_t(t)] = ask();
    });
  for (auto& th : pool) th.join();
  return got;
}

}  // namespace scenetest
