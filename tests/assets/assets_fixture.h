#pragma once
// Small files for the assets tests: temp folders, RGBA PNGs, hand-built fonts.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace assets_test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string file(const std::string& name) const { return (path / name).string(); }
  std::filesystem::path path;
};

std::vector<uint8_t> readAll(const std::string& path);
void writeAll(const std::string& path, const std::vector<uint8_t>& bytes);
// RGBA8, straight alpha, top row first.
void writeRgbaPng(const std::string& path, int w, int h, const std::vector<uint8_t>& rgba);

// One name record of a hand-built name table.
struct NameRecord {
  uint16_t platform, encoding, language, id;
  std::string text;  // written as UTF-16BE for platforms 0 and 3, bytes for 1
};
std::vector<uint8_t> nameTable(const std::vector<NameRecord>& records);
// A single face whose directory holds only a name table (enough to be listed).
std::vector<uint8_t> namedFace(const std::vector<NameRecord>& records);

// The test suite's real fonts.
inline const char* kTrueTypeFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

}  // namespace assets_test

namespace assets_test {
// Points the asset root at the built bundle's Resources (once per process).
void useBundleResources();
}  // namespace assets_test
