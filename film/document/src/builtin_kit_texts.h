#pragma once
// The built-in kit texts, generated from film/document/kits/ at build time.
#include <cstddef>

namespace sl {

struct BuiltinKit {
  const char* name;
  const char* text;  // a kit object in the kit file format
};

// In the kit table's order.
extern const BuiltinKit kBuiltinKits[];
extern const std::size_t kBuiltinKitCount;

}  // namespace sl
