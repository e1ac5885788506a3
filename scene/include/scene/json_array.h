#pragma once
// The storage behind the JSON value tree: an arena the reader fills (a few
// large blocks, freed together with the tree), and a vector-like array
// whose elements live either in that arena or on the heap. A file of a
// hundred thousand objects costs a few dozen allocations instead of two
// per object, and freeing it costs no walk through the allocator.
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

  JsonArray() = default;
  JsonArray(const JsonArray& other) { copyFrom(other); }
  // Takes the storage as it is; JsonValue decides when that is allowed.
  JsonArray(JsonArray&& other) noexcept : data_(other.data_), size_(other.size_), room_(other.room_) {
    other.data_ = nullptr;
    other.size_ = other.room_ = 0;
  }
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

  void swap(JsonArray& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(room_, other.room_);
  }

  size_type size() const { return size_; }
  bool empty() const { return size_ == 0; }
  size_type capacity() const { return room_ & kRoomMask; }
  size_type max_size() const { return kRoomMask; }
  // Whether the elements lie in an arena (not on the heap).
  bool inArena() const { return (room_ & kArenaBit) != 0; }

  T* data() { return data_; }
  const T* data() const { return data_; }
  iterator begin() { return data_; }
  iterator end() { return data_ + size_; }
  const_iterator begin() const { return data_; }
  const_iterator end() const { return data_ + size_; }
  const_iterator cbegin() const { return data_; }
  const_iterator cend() const { return data_ + size_; }
  T& operator[](size_type i) { return data_[i]; }
  const T& operator[](size_type i) const { return data_[i]; }
  T& at(size_type i) {
    if (i >= size_) throw std::out_of_range("JsonArray::at");
    return data_[i];
  }
  const T& at(size_type i) const {
    if (i >= size_) throw std::out_of_range("JsonArray::at");
    return data_[i];
  }
  T& front() { return data_[0]; }
  const T& front() const { return data_[0]; }
  T& back() { return data_[size_ - 1]; }
  const T& back() const { return data_[size_ - 1]; }

  // Room for exactly n elements in the arena; only on an array that has
  // never held any.
  void reserveIn(JsonArena& arena, size_type n) {
    if (data_ || n == 0) return;
    checkRoom(n);
    data_ = static_cast<T*>(arena.allocate(n * sizeof(T)));
    room_ = uint32_t(n) | kArenaBit;
  }
  void reserve(size_type n) {
    if (n > capacity()) moveTo(n);
  }
  void shrink_to_fit() {
    if (size_ < capacity()) moveTo(size_);
  }

  template <class... Args>
  T& emplace_back(Args&&... args) {
    if (size_ == capacity()) {
      // The new element is made before the others move: args may refer to one of them.
      const size_type room = grownRoom();
      T* fresh = allocateHeap(room);
      try {
        ::new (static_cast<void*>(fresh + size_)) T(std::forward<Args>(args)...);
      } catch (...) {
        ::operator delete(fresh);
        throw;
      }
      adoptStorage(fresh, room);
    } else {
      ::new (static_cast<void*>(data_ + size_)) T(std::forward<Args>(args)...);
    }
    return data_[size_++];
  }
  void push_back(const T& value) { emplace_back(value); }
  void push_back(T&& value) { emplace_back(std::move(value)); }
  void pop_back() { data_[--size_].~T(); }
  void clear() {
    while (size_) pop_back();
  }
  void resize(size_type n) {
    if (n < size_) {
      while (size_ > n) pop_back();
      return;
    }
    reserve(n);
    while (size_ < n) emplace_back();
  }
  void resize(size_type n, const T& value) {
    if (n < size_) {
      while (size_ > n) pop_back();
      return;
    }
    reserve(n);
    while (size_ < n) emplace_back(value);
  }

  iterator erase(const_iterator at) { return erase(at, at + 1); }
  iterator erase(const_iterator first, const_iterator last) {
    const size_type from = size_type(first - data_), count = size_type(last - first);
    if (count == 0) return data_ + from;
    for (size_type i = from; i < from + count; ++i) data_[i].~T();
    for (size_type i = from + count; i < size_; ++i) relocateJsonElement(data_ + i - count, data_[i]);
    size_ -= uint32_t(count);
    return data_ + from;
  }
  iterator insert(const_iterator at, const T& value) {
    const T* one = &value;
    return insert(at, one, one + 1);
  }
  // Copies of [first, last) before at; first and last may point into this array.
  template <class It>
  iterator insert(const_iterator at, It first, It last) {
    const size_type from = size_type(at - data_);
    const size_type count = size_type(std::distance(first, last));
    if (count == 0) return data_ + from;
    checkRoom(size_type(size_) + count);
    const size_type room = std::max<size_type>(size_type(size_) + count, grownRoom());
    T* fresh = allocateHeap(room);
    size_type made = 0;
    try {
      for (It it = first; it != last; ++it, ++made) ::new (static_cast<void*>(fresh + from + made)) T(*it);
    } catch (...) {
      for (size_type i = 0; i < made; ++i) fresh[from + i].~T();
      ::operator delete(fresh);
      throw;
    }
    for (size_type i = 0; i < from; ++i) relocateJsonElement(fresh + i, data_[i]);
    for (size_type i = from; i < size_; ++i) relocateJsonElement(fresh + i + count, data_[i]);
    freeStorage();
    data_ = fresh;
    room_ = uint32_t(room);
    size_ += uint32_t(count);
    return data_ + from;
  }

 private:
  static constexpr uint32_t kArenaBit = uint32_t(1) << 31;
  static constexpr uint32_t kRoomMask = kArenaBit - 1;

  static void checkRoom(size_type n) {
    if (n > kRoomMask) throw std::length_error("JsonArray: too many elements");
  }
  size_type grownRoom() const {
    const size_type now = capacity();
    if (now >= kRoomMask) checkRoom(now + 1);
    return now ? std::min<size_type>(now * 2, kRoomMask) : 4;
  }
  static T* allocateHeap(size_type n) {
    checkRoom(n);
    return static_cast<T*>(::operator new(n * sizeof(T)));
  }
  // Moves the elements to fresh heap storage of room elements.
  void adoptStorage(T* fresh, size_type room) {
    for (uint32_t i = 0; i < size_; ++i) relocateJsonElement(fresh + i, data_[i]);
    freeStorage();
    data_ = fresh;
    room_ = uint32_t(room);
  }
  void moveTo(size_type room) {
    if (room == 0) {
      freeStorage();
      data_ = nullptr;
      room_ = 0;
      return;
    }
    adoptStorage(allocateHeap(room), room);
  }
  void freeStorage() {
    if (data_ && !inArena()) ::operator delete(data_);
  }
  void destroyElements() {
    if constexpr (!std::is_trivially_destructible_v<T>)
      for (uint32_t i = 0; i < size_; ++i) data_[i].~T();
  }
  void release() {
    destroyElements();
    freeStorage();
    data_ = nullptr;
    size_ = room_ = 0;
  }
  void copyFrom(const JsonArray& other) {
    if (other.size_ == 0) return;
    data_ = allocateHeap(other.size_);
    room_ = other.size_;
    try {
      for (; size_ < other.size_; ++size_) ::new (static_cast<void*>(data_ + size_)) T(other.data_[size_]);
    } catch (...) {
      release();
      throw;
    }
  }

  T* data_ = nullptr;
  uint32_t size_ = 0;
  uint32_t room_ = 0;  // capacity, and kArenaBit when it lies in an arena
};

}  // namespace deduv
