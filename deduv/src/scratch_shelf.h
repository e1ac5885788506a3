#pragma once
// Scratch blocks the row jobs of every frame, on whatever thread, take and
// give back instead of allocating and clearing their own: a few kept on a
// shelf under a lock, a new one made when all are out, and those past the
// shelf's room freed when given back, so what is kept stays bounded. The
// shelf frees the rest when it goes (the library's unload). A block comes
// back holding what its last job left: jobs must not rely on its contents.
#include <stddef.h>

#include <memory>
#include <mutex>

namespace deduv::rows {

template <class T, size_t kRoom>
class ScratchShelf {
public:
  struct GiveBack {
    ScratchShelf* shelf;
    void operator()(T* block) const { shelf->put(block); }
  };
  using Lease = std::unique_ptr<T, GiveBack>;

  Lease take() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      if (count_ > 0) return Lease(kept_[--count_].release(), GiveBack{this});
    }
    return Lease(new T(), GiveBack{this});
  }

  // How many blocks wait on the shelf.
  size_t kept() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return count_;
  }

private:
  void put(T* block) {
    std::unique_ptr<T> owned(block);  // freed after the lock is let go when there is no room
    const std::lock_guard<std::mutex> lock(mutex_);
    if (count_ < kRoom) kept_[count_++] = std::move(owned);
  }

  std::mutex mutex_;
  std::unique_ptr<T> kept_[kRoom];
  size_t count_ = 0;
};

}  // namespace deduv::rows
