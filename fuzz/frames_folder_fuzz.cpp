// A scene's frames folder: its frames.json (the clip's "rate") and its
// listing of numbered PNG frames, read from a folder the input makes. The
// input is frames.json, then after a NUL byte one file name a line (at most
// 32, no "/"), then after a second NUL the bytes every listed file holds.
// The rate is 0 or a finite positive number; the listing holds, in number
// order, every name that is a frame's and nothing else.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "assets/emoji_frame_folder.h"
#include "fuzz_folder.h"
#include "scene/pieces.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

std::string_view cut(std::string_view& rest) {
  const std::size_t at = rest.find('\0');
  const std::string_view head = rest.substr(0, at);
  rest = at == std::string_view::npos ? std::string_view() : rest.substr(at + 1);
  return head;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  const std::string_view framesJson = cut(rest);
  const std::string_view listing = cut(rest);
  const std::string_view contents = rest;

  vellora_fuzz::emptyFuzzFolder();
  const std::string folder = vellora_fuzz::fuzzFolder() + "/clip";
  std::filesystem::create_directory(folder);
  vellora_fuzz::writeFuzzFile("clip/frames.json", framesJson);
  std::set<std::string> names;
  std::size_t pos = 0;
  while (pos <= listing.size() && names.size() < 32) {
    const std::size_t nl = std::min(listing.find('\n', pos), listing.size());
    const std::string name(listing.substr(pos, nl - pos));
    pos = nl + 1;
    if (name.empty() || name.size() > 64 || name == "." || name == ".." || name == "frames.json" ||
        name.find('/') != std::string::npos)
      continue;
    if (names.insert(name).second) vellora_fuzz::writeFuzzFile("clip/" + name, contents);
  }

  const double rate = deduv::readFramesFolder(folder);
  check(rate == 0 || (rate > 0 && std::isfinite(rate)));

  deduv::FrameListing frames;
  const bool found = deduv::listFrameFolder(folder, frames);
  std::vector<std::pair<int32_t, std::string>> expected;
  for (const std::string& name : names) {
    int32_t number = 0;
    if (deduv::frameNumber(name, number)) expected.emplace_back(number, folder + "/" + name);
  }
  std::sort(expected.begin(), expected.end());
  check(found == !expected.empty());
  check(found ? frames.message.empty() : !frames.message.empty());
  check(frames.files.size() == expected.size());
  for (std::size_t k = 0; k < expected.size(); ++k) check(frames.files[k] == expected[k].second);
  check(frames.width >= 0 && frames.height >= 0);
  return 0;
}
