#pragma once
// Tiny picture files and temp folders for the deduv tests.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace deduv_test {

// A fresh folder under the system temp folder, removed with the object.
class TempDir {
public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::string str() const { return path_.string(); }

private:
  std::filesystem::path path_;
};

// 8-bit pictures, rows top first as in the file; parent folders are made.
void writeGreyPng(const std::filesystem::path& file, int w, int h, const std::vector<std::uint8_t>& grey);
void writeRgbPng(const std::filesystem::path& file, int w, int h, const std::vector<std::uint8_t>& rgb);
// 16-bit grey, written by hand.
void writeGrey16Png(const std::filesystem::path& file, int w, int h, const std::vector<std::uint16_t>& grey);
void writeBytes(const std::filesystem::path& file, const std::string& bytes);
// 8-bit RGB JPEG at quality 95, rows top first.
void writeRgbJpeg(const std::filesystem::path& file, int w, int h, const std::vector<std::uint8_t>& rgb);

}  // namespace deduv_test
