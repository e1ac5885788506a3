#pragma once
// Frame-sized work buffers handed from one render to the next, so a render
// neither maps fresh pages nor clears memory it overwrites anyway. A few
// spares at most; renders running at once each take their own.
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

template <class T>
class SpareList {
 public:
  explicit SpareList(size_t limit) : limit_(limit) {}

  std::unique_ptr<T> take() {
    {
      std::lock_guard<std::mutex> guard(lock_);
      if (!spares_.empty()) {
        std::unique_ptr<T> item = std::move(spares_.back());
        spares_.pop_back();
        return item;
      }
    }
    return std::make_unique<T>();
  }

  void give(std::unique_ptr<T> item) {
    if (!item) return;
    std::lock_guard<std::mutex> guard(lock_);
    if (spares_.size() < limit_) spares_.push_back(std::move(item));
  }

  size_t size() {
    std::lock_guard<std::mutex> guard(lock_);
    return spares_.size();
  }

 private:
  std::mutex lock_;
  size_t limit_;
  std::vector<std::unique_ptr<T>> spares_;
};
