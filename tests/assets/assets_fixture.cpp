/*
 * Writes and reads the small files the tests work on, as plain byte vectors. A name table grows in
 * two buffers, fixed-size records in one and their strings in the other, joined at the end. A face
 * is that table behind a one-entry font directory, ready for writeAll to put in a TempDir.
 */
#include "assets_fixture.h"

#include "platform/picture_codec.h"
#include <unistd.h>

#include <fstream>
#include <iterator>

namespace assets_test {

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "vellora-assets-XXXXXX").string();
  // mkdtemp overwrites the trailing Xs in place, so it needs a writable buffer.
  path = ::mkdtemp(tmpl.data());
}
TempDir::~TempDir() {
  // With an error code, remove_all reports a failed delete without throwing from the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
}

std::vector<uint8_t> readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeAll(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void writeRgbaPng(const std::string& path, int w, int h, const std::vector<uint8_t>& rgba) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::string error;
  codec::writePngFile(path, rgba.data(), w, h, 4, 8, &error);
}

namespace {
void put16(std::vector<uint8_t>& b, uint32_t v) {
  // High byte first, as fonts store numbers: 0x0409 becomes 04 09.
  b.push_back(uint8_t(v >> 8));
  b.push_back(uint8_t(v));
}
void put32(std::vector<uint8_t>& b, uint32_t v) {
  put16(b, v >> 16);
  put16(b, v & 0xFFFF);
}
}  // namespace

std::vector<uint8_t> nameTable(const std::vector<NameRecord>& records) {
  std::vector<uint8_t> storage, t;
  put16(t, 0);
  put16(t, uint32_t(records.size()));
  // Strings start after the 6-byte header and 12 bytes per record: two records give 30.
  put16(t, uint32_t(6 + 12 * records.size()));
  for (const NameRecord& r : records) {
    std::vector<uint8_t> bytes;
    if (r.platform == 1) {
      bytes.assign(r.text.begin(), r.text.end());
    } else {
      // Widens each byte to one unit, so text must be ASCII; 'A' becomes 00 41.
      for (unsigned char c : r.text) put16(bytes, c);
    }
    put16(t, r.platform);
    put16(t, r.encoding);
    put16(t, r.language);
    put16(t, r.id);
    put16(t, uint32_t(bytes.size()));
    // Counted from the start of the strings, so it must be taken before this one is appended.
    put16(t, uint32_t(storage.size()));
    storage.insert(storage.end(), bytes.begin(), bytes.end());
  }
  t.insert(t.end(), storage.begin(), storage.end());
  return t;
}

std::vector<uint8_t> namedFace(const std::vector<NameRecord>& records) {
  const std::vector<uint8_t> table = nameTable(records);
  std::vector<uint8_t> f;
  put32(f, 0x00010000);
  put16(f, 1);
  put16(f, 16);
  put16(f, 0);
  put16(f, 0);
  f.insert(f.end(), {'n', 'a', 'm', 'e'});
  put32(f, 0);
  // The table follows the 12-byte header and one 16-byte directory record.
  put32(f, 28);
  put32(f, uint32_t(table.size()));
  f.insert(f.end(), table.begin(), table.end());
  return f;
}

}  // namespace assets_test

#include "deduv/asset_root.h"

namespace assets_test {
void useBundleResources() { deduv::setAssetRoot(VELLORA_RESOURCES_DIR "/tiles"); }
}  // namespace assets_test
