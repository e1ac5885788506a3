#pragma once
// The storage behind the JSON value tree: an arena the reader fills (a few
// large blocks, freed together with the tree), and a vector-like array
// whose elements live either in that arena or on the heap. A file of a
// hundred thousand objects costs a few dozen allocations instead of two
// per object, and freeing it costs no walk through the allocator. The
// array itself is one word (its count and room lie with its elements):
// a tree holds three arrays a value, and every byte of a value is paid
// for hundreds of thousands of times.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace deduv {

class JsonArena {
 public:
  // The first block holds about firstBlock bytes; each later one twice the last, up to 8 MB.
  explicit JsonArena(std::size_t firstBlock = std::size_t(64) << 10)
      : nextBlock_(std::clamp<std::size_t>(firstBlock, std::size_t(1) << 10, kLargestBlock)) {}
  JsonArena(const JsonArena&) = delete;
  JsonArena& operator=(const JsonArena&) = delete;
  ~JsonArena();

  // bytes rounded up to 8 (every element kept here aligns to 8 at most).
  void* allocate(std::size_t bytes) {
    bytes = (bytes + 7) & ~std::size_t(7);
    if (std::size_t(end_ - cur_) < bytes) return allocateSlow(bytes);
    void* p = cur_;
    cur_ += bytes;
    return p;
  }
  // Takes over other's blocks: they are freed with this arena's.
  void adopt(JsonArena& other);

 private:
  struct Block {
    Block* next;
    std::size_t bytes;
  };
  void* allocateSlow(std::size_t bytes);
  Block* blocks_ = nullptr;
  char* cur_ = nullptr;
  char* end_ = nullptr;
  static constexpr std::size_t kLargestBlock = std::size_t(8) << 20;
  std::size_t nextBlock_;
};

// Moves an element to new storage within the same tree. A value's own
// move leaves the tree and so may not take arena storage along (see
// JsonValue); moving within one array it may.
template <class T>
inline void relocateJsonElement(T* to, T& from) {
  ::new (static_cast<void*>(to)) T(std::move(from));
  from.~T();
}

// What an array's storage starts with; its elements follow.
struct JsonArrayHead {
  uint32_t size;
  uint32_t room;
  // A word the array's owner keeps about the elements (a value's key
  // mask), good while the size is still taggedSize. Every change made
  // through the array turns it off; a move to larger storage keeps it.
  uint32_t taggedSize;
  uint32_t unused;
  uint64_t tag;
};

// The storage of every empty array: never written (an array with no room
// grows before it stores anything), so one for all threads.
inline constinit JsonArrayHead gEmptyJsonArrayHead{0, 0, 0, 0, 0};

template <class T>
class JsonArray {
 public:
  using value_type = T;
  using size_type = std::size_t;
  using difference_type = std::ptrdiff_t;
  using reference = T&;
  using const_reference = const T&;
  using pointer = T*;
  using const_pointer = const T*;
  using iterator = T*;
  using const_iterator = const T*;

  JsonArray() noexcept : bits_(emptyBits()) {}
  JsonArray(const JsonArray& other) : JsonArray() { copyFrom(other); }
  // Takes the storage as it is; JsonValue decides when that is allowed.
  JsonArray(JsonArray&& other) noexcept : bits_(other.bits_) { other.bits_ = emptyBits(); }
  JsonArray& operator=(const JsonArray& other) {
    if (this != &other) {
      JsonArray copy(other);
      swap(copy);
    }
    return *this;
  }
  JsonArray& operator=(JsonArray&& other) noexcept {
    if (this != &other) {
      JsonArray old(std::move(*this));
      swap(other);
    }
    return *this;
  }
  // Nothing reset: a tree's arrays are many, and all go at once.
  ~JsonArray() {
    destroyElements();
    freeStorage();
  }

  void swap(JsonArray& other) noexcept { std::swap(bits_, other.bits_); }

  size_type size() const { return head()->size; }
  bool empty() const { return head()->size == 0; }
  size_type capacity() const { return head()->room; }
  size_type max_size() const { return kMostRoom; }
  // Whether the elements lie in an arena (not on the heap).
  bool inArena() const { return (bits_ & kNotHeap) && head()->room != 0; }

  T* data() { return elements(head()); }
  const T* data() const { return elements(head()); }
  iterator begin() { return data(); }
  iterator end() { return data() + size(); }
  const_iterator begin() const { return data(); }
  const_iterator end() const { return data() + size(); }
  const_iterator cbegin() const { return begin(); }
  const_iterator cend() const { return end(); }
  T& operator[](size_type i) { return data()[i]; }
  const T& operator[](size_type i) const { return data()[i]; }
  T& at(size_type i) {
    if (i >= size()) throw std::out_of_range("JsonArray::at");
    return data()[i];
  }
  const T& at(size_type i) const {
    if (i >= size()) throw std::out_of_range("JsonArray::at");
    return data()[i];
  }
  T& front() { return data()[0]; }
  const T& front() const { return data()[0]; }
  T& back() { return data()[size() - 1]; }
  const T& back() const { return data()[size() - 1]; }

  // The owner's word about the elements (see JsonArrayHead): whether it
  // still holds, and setting it for the elements as they are now. An array
  // with no room is always tagged, with 0.
  bool tagged() const { return head()->taggedSize == head()->size; }
  uint64_t tag() const { return head()->tag; }
  void setTag(uint64_t tag) {
    JsonArrayHead* h = head();
    if (h->room == 0) return;
    h->tag = tag;
    h->taggedSize = h->size;
  }

  // Room for exactly n elements in the arena; only on an array that has
  // never held any.
  void reserveIn(JsonArena& arena, size_type n) {
    if (capacity() != 0 || n == 0) return;
    checkRoom(n);
    auto* h = static_cast<JsonArrayHead*>(arena.allocate(kHeadBytes + n * sizeof(T)));
    *h = JsonArrayHead{0, uint32_t(n), kNoTag, 0, 0};
    bits_ = reinterpret_cast<uintptr_t>(h) | kNotHeap;
  }
  void reserve(size_type n) {
    if (n > capacity()) moveTo(n);
  }
  void shrink_to_fit() {
    if (size() < capacity()) moveTo(size());
  }

  template <class... Args>
  T& emplace_back(Args&&... args) {
    JsonArrayHead* h = head();
    if (h->size == h->room) {
      // The new element is made before the others move: args may refer to one of them.
      const size_type room = grownRoom();
      JsonArrayHead* fresh = allocateHeap(room);
      try {
        ::new (static_cast<void*>(elements(fresh) + h->size)) T(std::forward<Args>(args)...);
      } catch (...) {
        ::operator delete(fresh);
        throw;
      }
      adoptStorage(fresh);
      h = fresh;
    } else {
      ::new (static_cast<void*>(elements(h) + h->size)) T(std::forward<Args>(args)...);
    }
    h->taggedSize = kNoTag;
    return elements(h)[h->size++];
  }
  void push_back(const T& value) { emplace_back(value); }
  void push_back(T&& value) { emplace_back(std::move(value)); }
  void pop_back() {
    JsonArrayHead* h = head();
    h->taggedSize = kNoTag;
    elements(h)[--h->size].~T();
  }
  void clear() {
    while (size()) pop_back();
  }
  void resize(size_type n) {
    if (n < size()) {
      while (size() > n) pop_back();
      return;
    }
    reserve(n);
    while (size() < n) emplace_back();
  }
  void resize(size_type n, const T& value) {
    if (n < size()) {
      while (size() > n) pop_back();
      return;
    }
    reserve(n);
    while (size() < n) emplace_back(value);
  }

  iterator erase(const_iterator at) { return erase(at, at + 1); }
  iterator erase(const_iterator first, const_iterator last) {
    T* const base = data();
    const size_type from = size_type(first - base), count = size_type(last - first);
    if (count == 0) return base + from;
    JsonArrayHead* h = head();
    for (size_type i = from; i < from + count; ++i) base[i].~T();
    for (size_type i = from + count; i < h->size; ++i) relocateJsonElement(base + i - count, base[i]);
    h->size -= uint32_t(count);
    h->taggedSize = kNoTag;
    return base + from;
  }
  iterator insert(const_iterator at, const T& value) {
    const T* one = &value;
    return insert(at, one, one + 1);
  }
  // Copies of [first, last) before at; first and last may point into this array.
  template <class It>
  iterator insert(const_iterator at, It first, It last) {
    T* const base = data();
    const size_type now = size();
    const size_type from = size_type(at - base);
    const size_type count = size_type(std::distance(first, last));
    if (count == 0) return base + from;
    checkRoom(now + count);
    const size_type room = std::max<size_type>(now + count, grownRoom());
    JsonArrayHead* fresh = allocateHeap(room);
    T* const into = elements(fresh);
    size_type made = 0;
    try {
      for (It it = first; it != last; ++it, ++made) ::new (static_cast<void*>(into + from + made)) T(*it);
    } catch (...) {
      for (size_type i = 0; i < made; ++i) into[from + i].~T();
      ::operator delete(fresh);
      throw;
    }
    for (size_type i = 0; i < from; ++i) relocateJsonElement(into + i, base[i]);
    for (size_type i = from; i < now; ++i) relocateJsonElement(into + i + count, base[i]);
    freeStorage();
    fresh->size = uint32_t(now + count);
    fresh->taggedSize = kNoTag;
    bits_ = reinterpret_cast<uintptr_t>(fresh);
    return into + from;
  }

 private:
  // Set in bits_ when the storage is not the array's own heap block (an
  // arena's, or the shared empty head): nothing to free, and the
  // destructor of an array of plain elements need not look at it.
  static constexpr uintptr_t kNotHeap = 1;
  static constexpr uint32_t kMostRoom = (uint32_t(1) << 31) - 1;
  static constexpr uint32_t kNoTag = ~uint32_t(0);
  static constexpr std::size_t kHeadBytes = sizeof(JsonArrayHead);

  static uintptr_t emptyBits() noexcept {
    uintptr_t bits = reinterpret_cast<uintptr_t>(&gEmptyJsonArrayHead) | kNotHeap;
    // Hidden from the optimiser, which would otherwise follow the element
    // paths of an array it knows is empty (never taken: its size is 0) and
    // warn of reads past the shared head.
    asm("" : "+r"(bits));
    return bits;
  }
  JsonArrayHead* head() const { return reinterpret_cast<JsonArrayHead*>(bits_ & ~kNotHeap); }
  static T* elements(JsonArrayHead* h) {
    static_assert(alignof(T) <= alignof(JsonArrayHead), "elements follow the head unpadded");
    return reinterpret_cast<T*>(reinterpret_cast<char*>(h) + kHeadBytes);
  }

  static void checkRoom(size_type n) {
    if (n > kMostRoom) throw std::length_error("JsonArray: too many elements");
  }
  size_type grownRoom() const {
    const size_type now = capacity();
    if (now >= kMostRoom) checkRoom(now + 1);
    return now ? std::min<size_type>(now * 2, kMostRoom) : 4;
  }
  // A heap block for room elements, with the old head's tag (the
  // elements move to it unchanged) and no elements yet.
  JsonArrayHead* allocateHeap(size_type room) const {
    checkRoom(room);
    auto* fresh = static_cast<JsonArrayHead*>(::operator new(kHeadBytes + room * sizeof(T)));
    const JsonArrayHead* h = head();
    *fresh = JsonArrayHead{0, uint32_t(room), h->room ? h->taggedSize : kNoTag, 0, h->tag};
    return fresh;
  }
  // Moves the elements to fresh heap storage.
  void adoptStorage(JsonArrayHead* fresh) {
    JsonArrayHead* h = head();
    T* const from = elements(h);
    T* const into = elements(fresh);
    for (uint32_t i = 0; i < h->size; ++i) relocateJsonElement(into + i, from[i]);
    fresh->size = h->size;
    freeStorage();
    bits_ = reinterpret_cast<uintptr_t>(fresh);
  }
  void moveTo(size_type room) {
    if (room == 0) {
      freeStorage();
      bits_ = emptyBits();
      return;
    }
    adoptStorage(allocateHeap(room));
  }
  void freeStorage() {
    if (!(bits_ & kNotHeap)) ::operator delete(head());
  }
  void destroyElements() {
    if constexpr (!std::is_trivially_destructible_v<T>) {
      JsonArrayHead* h = head();
      T* const at = elements(h);
      for (uint32_t i = 0, n = h->size; i < n; ++i) at[i].~T();
    }
  }
  void release() {
    destroyElements();
    freeStorage();
    bits_ = emptyBits();
  }
  void copyFrom(const JsonArray& other) {
    const JsonArrayHead* theirs = other.head();
    if (theirs->size == 0) return;
    checkRoom(theirs->size);
    auto* fresh = static_cast<JsonArrayHead*>(::operator new(kHeadBytes + theirs->size * sizeof(T)));
    *fresh = JsonArrayHead{0, theirs->size, theirs->taggedSize, 0, theirs->tag};
    bits_ = reinterpret_cast<uintptr_t>(fresh);
    T* const into = elements(fresh);
    const T* const from = other.data();
    try {
      for (; fresh->size < theirs->size; ++fresh->size) ::new (static_cast<void*>(into + fresh->size)) T(from[fresh->size]);
    } catch (...) {
      release();
      throw;
    }
  }

  uintptr_t bits_;  // the head's address, and kNotHeap
};

}  // namespace deduv
