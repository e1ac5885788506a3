// The shelf of kept buffers: a short list per element type, best fit first.
#include "deduv/float_shelf.h"

#include <mutex>

namespace deduv {

namespace {

// About seven 1080p card boxes; more would only sit in memory.
constexpr size_t kShelfBytes = size_t(96) << 20;
constexpr size_t kShelfBuffers = 24;

struct Shelf {
  std::mutex mutex;
  std::vector<KeptFloats> floats;  // oldest first
  std::vector<KeptInts> ints;
  size_t bytes = 0;
};

Shelf& shelf() {
  static Shelf* s = new Shelf;  // never destroyed: buffers may come back during exit
  return *s;
}

template <class V>
size_t bytesOf(const V& v) {
  return v.capacity() * sizeof(typename V::value_type);
}

// The smallest kept buffer holding n elements, no more than twice n (a small
// image does not take a large buffer).
template <class V>
V take(std::vector<V>& list, size_t n) {
  if (n > 0) {
    Shelf& s = shelf();
    std::lock_guard<std::mutex> lock(s.mutex);
    size_t best = list.size();
    for (size_t i = 0; i < list.size(); ++i) {
      const size_t have = list[i].capacity();
      if (have >= n && have / 2 <= n && (best == list.size() || have < list[best].capacity())) best = i;
    }
    if (best < list.size()) {
      V v = std::move(list[best]);
      list.erase(list.begin() + ptrdiff_t(best));
      s.bytes -= bytesOf(v);
      v.resize(n);  // elements past its last size are left unwritten
      return v;
    }
  }
  // Room for a somewhat larger box later (new words widen the card); the
  // pages past n are not touched until then.
  V v;
  v.reserve(n + n / 4);
  v.resize(n);
  return v;
}

template <class V>
void put(std::vector<V>& list, V&& v) {
  if (v.empty()) return;
  const size_t size = bytesOf(v);
  if (size > kShelfBytes) return;
  Shelf& s = shelf();
  std::vector<V> dropped;  // freed after the lock is let go
  std::lock_guard<std::mutex> lock(s.mutex);
  while (!list.empty() && (s.bytes + size > kShelfBytes || s.floats.size() + s.ints.size() >= kShelfBuffers)) {
    s.bytes -= bytesOf(list.front());
    dropped.push_back(std::move(list.front()));
    list.erase(list.begin());
  }
  if (s.bytes + size > kShelfBytes || s.floats.size() + s.ints.size() >= kShelfBuffers) return;
  s.bytes += size;
  list.push_back(std::move(v));
}

}  // namespace

KeptFloats takeFloats(size_t n) { return take(shelf().floats, n); }
KeptInts takeInts(size_t n) { return take(shelf().ints, n); }
void shelveFloats(KeptFloats&& v) { put(shelf().floats, std::move(v)); }
void shelveInts(KeptInts&& v) { put(shelf().ints, std::move(v)); }

size_t shelvedBytes() {
  Shelf& s = shelf();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.bytes;
}

void clearShelf() {
  Shelf& s = shelf();
  std::vector<KeptFloats> floats;
  std::vector<KeptInts> ints;
  std::lock_guard<std::mutex> lock(s.mutex);
  floats.swap(s.floats);
  ints.swap(s.ints);
  s.bytes = 0;
}

}  // namespace deduv
