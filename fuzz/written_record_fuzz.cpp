// The two records by which a command knows the files it wrote, on any bytes:
// the sound export's record beside its tracks, and the text chunk a picture
// of a name the command chose carries. The first byte picks which.
// - A record that parses writes back as text that parses to the same
//   digests.
// - Any file is judged without a crash; a PNG that takes a record is then
//   the command's, and no other command's; the same PNG with one byte of
//   its pixels changed is no longer the command's.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "export_record.h"
#include "fuzz_folder.h"
#include "platform/written_by.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

void exportRecord(std::string_view bytes) {
  using namespace sl::export_files;
  Record record;
  if (!parseRecord(bytes, record)) return;
  Record again;
  check(parseRecord(recordText(record), again));
  for (int i = 0; i < kFiles; ++i) check(again.digests[i] == record.digests[i]);
}

void pictureRecord(std::string_view bytes) {
  using platform::WrittenBy;
  constexpr std::string_view kCommand = "vellora-film pose";
  const std::string path = vellora_fuzz::writeFuzzFile("p.png", bytes);
  (void)platform::writtenBy(path, kCommand);
  std::vector<std::uint8_t> png(bytes.begin(), bytes.end());
  if (!platform::addWrittenBy(png, kCommand)) return;
  const std::string marked(png.begin(), png.end());
  vellora_fuzz::writeFuzzFile("p.png", marked);
  check(platform::writtenBy(path, kCommand) == WrittenBy::command);
  check(platform::writtenBy(path, "vellora-scene card") == WrittenBy::other);
  // A byte of the first chunk's data (IHDR in any PNG) changed.
  if (marked.size() > 16) {
    std::string edited = marked;
    edited[16] = char(edited[16] ^ 1);
    vellora_fuzz::writeFuzzFile("p.png", edited);
    check(platform::writtenBy(path, kCommand) != WrittenBy::command);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] & 1)
    pictureRecord(bytes);
  else
    exportRecord(bytes);
  return 0;
}
