#pragma once
// A record's rarely used fields, kept beside it on the heap: most records
// never have them, and a large list of records is read, copied and
// scanned faster when each record is small. Copies copy the fields; a
// record without them reads the defaults.
#include <memory>

namespace deduv {

template <class T>
class SideRecord {
 public:
  SideRecord() = default;
  SideRecord(const SideRecord& other) : fields_(other.fields_ ? std::make_unique<T>(*other.fields_) : nullptr) {}
  SideRecord(SideRecord&&) noexcept = default;
  SideRecord& operator=(const SideRecord& other) {
    if (this != &other) fields_ = other.fields_ ? std::make_unique<T>(*other.fields_) : nullptr;
    return *this;
  }
  SideRecord& operator=(SideRecord&&) noexcept = default;
  ~SideRecord() = default;

  // The fields, or the defaults when they were never written. Never
  // allocates: safe on a record shared between threads.
  const T& get() const { return fields_ ? *fields_ : defaults(); }
  // The fields to write, made from the defaults the first time.
  T& edit() {
    if (!fields_) fields_ = std::make_unique<T>();
    return *fields_;
  }
  bool has() const { return fields_ != nullptr; }

 private:
  static const T& defaults() {
    static const T kDefaults{};
    return kDefaults;
  }
  std::unique_ptr<T> fields_;
};

}  // namespace deduv
