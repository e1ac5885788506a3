// A read-only JSON tree freed without a walk (see json_tree.h).
#include "scene/json_tree.h"

namespace deduv {

FrozenJson::FrozenJson(JsonReader& reader) {
  JsonValue& v = *::new (static_cast<void*>(storage_)) JsonValue();
  // Only a whole read into a fresh value, whose every list and object the
  // reader made, may skip the walk; nested reads are not tracked.
  const bool outermost = !reader.reading_ && !reader.longTexts_;
  if (outermost) {
    reader.longTexts_ = &longTexts_;
    reader.offArena_ = false;
  }
  try {
    ok_ = reader.readValue(v, 0);
  } catch (...) {
    if (outermost) reader.longTexts_ = nullptr;
    v.~JsonValue();
    throw;
  }
  if (outermost) {
    if (ok_ && v.kind == JsonText) reader.noteTexts(v);  // a text at the top; containers list their own
    reader.longTexts_ = nullptr;
    walk_ = !ok_ || reader.offArena_;
  }
  if (walk_) longTexts_ = std::vector<void*>();
}

FrozenJson::~FrozenJson() {
  JsonValue& v = value();
  if (walk_) {
    v.~JsonValue();
    return;
  }
  for (void* text : longTexts_) ::operator delete(text);
  // All else lies in the arena: its blocks go, the values in them are
  // never visited (none holds anything else to free).
  v.arena_.reset();
}

}  // namespace deduv
