#pragma once
// A value read whole and only ever looked at afterwards, as a scene file's
// tree is while its document is built. Freeing a tree read into a plain
// JsonValue walks every value in it (a string or list may have been
// changed since the read), touching again the tens of MB it fills; this
// one's lists and objects are known to lie in the read's arena and its
// few texts too long to sit inside their strings were listed as they were
// read, so it frees those and the arena's blocks, and nothing else is
// visited.
#include <new>
#include <vector>

#include "scene/json.h"

namespace deduv {

class FrozenJson {
 public:
  // Reads one value at the reader's position, as reader.readValue(value, 0)
  // does; ok() says whether it was read, the reader holds the fault.
  explicit FrozenJson(JsonReader& reader);
  ~FrozenJson();
  FrozenJson(const FrozenJson&) = delete;
  FrozenJson& operator=(const FrozenJson&) = delete;

  bool ok() const { return ok_; }
  // The value read (what was read before a fault, when not ok()).
  const JsonValue& root() const { return *std::launder(reinterpret_cast<const JsonValue*>(storage_)); }

 private:
  JsonValue& value() { return *std::launder(reinterpret_cast<JsonValue*>(storage_)); }
  // Held in raw storage: its destructor, which walks, runs only when the
  // read failed part way (the list then may name texts already freed).
  alignas(JsonValue) unsigned char storage_[sizeof(JsonValue)];
  std::vector<void*> longTexts_;
  bool ok_ = false;
  bool walk_ = true;
};

}  // namespace deduv
