#pragma once
// A folder of the fuzz targets' own under the system's temp folder, made
// once per process and emptied between inputs: the only place a target
// writes.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace vellora_fuzz {

// The folder (made at the first call, removed at exit); each process has its own.
inline const std::string& fuzzFolder() {
  // Kept to the end: the removal at exit still needs the name.
  static const std::string* folder = [] {
    auto* made = new std::string((std::filesystem::temp_directory_path() / "vellora-fuzz-XXXXXX").string());
    if (!::mkdtemp(made->data())) std::abort();
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(fuzzFolder(), ec);
    });
    return made;
  }();
  return *folder;
}

// Removes everything inside the folder, keeping the folder.
inline void emptyFuzzFolder() {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(fuzzFolder(), ec))
    std::filesystem::remove_all(entry.path(), ec);
}

// Writes bytes as the file name inside the folder; the path written.
inline std::string writeFuzzFile(const std::string& name, std::string_view bytes) {
  const std::string path = fuzzFolder() + "/" + name;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) std::abort();
  std::fclose(f);
  return path;
}

}  // namespace vellora_fuzz
