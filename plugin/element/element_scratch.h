#pragma once
// Frame-sized work buffers handed from one render to the next, so a render
// neither maps fresh pages nor clears memory it overwrites anyway. A few
// spares of a bounded total size at most (a larger buffer is freed); renders
// running at once each take their own.
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

template <class T>
class SpareList {
 public:
  // bytes(item): the memory an item holds.
  SpareList(size_t limit, size_t byteLimit, size_t (*bytes)(const T&))
      : limit_(limit), byteLimit_(byteLimit), bytes_(bytes) {}

  std::unique_ptr<T> take() {
    {
      std::lock_guard<std::mutex> guard(lock_);
      if (!spares_.empty()) {
        std::unique_ptr<T> item = std::move(spares_.back());
        spares_.pop_back();
        held_ -= bytes_(*item);
        return item;
      }
    }
    return std::make_unique<T>();
  }

  void give(std::unique_ptr<T> item) {
    if (!item) return;
    const size_t size = bytes_(*item);
    std::lock_guard<std::mutex> guard(lock_);
    if (spares_.size() >= limit_ || held_ + size > byteLimit_) return;  // freed on return
    held_ += size;
    spares_.push_back(std::move(item));
  }

 private:
  std::mutex lock_;
  size_t limit_, byteLimit_;
  size_t (*bytes_)(const T&);
  size_t held_ = 0;
  std::vector<std::unique_ptr<T>> spares_;
};
