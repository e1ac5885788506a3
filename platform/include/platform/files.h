#pragma once
// Writing files so that readers never see a half-written one.

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// Writes bytes to a unique temporary name in the target's folder, flushes it
// to disk and renames it over path. On failure nothing is left behind, the
// old file (if any) is untouched, false is returned and error (when given)
// says what went wrong.
// durable = false skips the flushes to disk: readers still never see a torn
// file, but a crash may lose it. For files rewritten often, like statistics.
bool writeFileAtomically(const std::string& path, std::string_view bytes, std::string* error, bool durable = true);
bool writeFileAtomically(const std::string& path, const void* data, std::size_t size, std::string* error,
                         bool durable = true);

}  // namespace platform
