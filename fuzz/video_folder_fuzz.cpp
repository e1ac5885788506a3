// A video layer's frame folder: the listing of its frame files and the
// frames decoded from it, read from a folder the input makes. The input is
// one entry a line (at most 32), then after a NUL byte the bytes the files
// hold. An entry is a file name (no "/") holding all the bytes, or "NAME N"
// holding only the first N, "NAME/" a subfolder, "NAME>OTHER" a link to
// another entry and "NAME>>OTHER" a link to a file beside the folder.
// The listing holds, in byte order, the frame files (".png", ".jpg",
// ".jpeg" in any case) that are regular files, links to them included, and
// whose header reads, less those at the front that don't decode; every frame
// it hands out is within the frame size.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "film/document/frame_folder.h"
#include "fuzz_folder.h"

namespace {

namespace fs = std::filesystem;

void check(bool ok) {
  if (!ok) std::abort();
}

bool frameExtension(const std::string& name) {
  std::string ext = fs::path(name).extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return ext == ".png" || ext == ".jpg" || ext == ".jpeg";
}

bool plainName(const std::string& name) {
  return !name.empty() && name.size() <= 64 && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('>') == std::string::npos;
}

// Makes one entry of the listing; its name when it is a file or a link.
std::string makeEntry(const std::string& folder, const std::string& line, std::string_view bytes) {
  std::error_code ec;
  if (const std::size_t arrow = line.find('>'); arrow != std::string::npos) {
    const std::string name = line.substr(0, arrow);
    const bool out = line.compare(arrow, 2, ">>") == 0;
    const std::string target = line.substr(arrow + (out ? 2 : 1));
    if (!plainName(name) || !plainName(target)) return {};
    fs::create_symlink(out ? "../" + target : target, folder + "/" + name, ec);
    return ec ? std::string() : name;
  }
  if (!line.empty() && line.back() == '/') {
    const std::string name = line.substr(0, line.size() - 1);
    if (plainName(name)) fs::create_directory(folder + "/" + name, ec);
    return {};
  }
  std::string name = line;
  std::size_t keep = bytes.size();
  if (const std::size_t blank = line.rfind(' '); blank != std::string::npos && blank + 1 < line.size() &&
                                                  line.find_first_not_of("0123456789", blank + 1) == std::string::npos &&
                                                  line.size() - blank <= 7) {
    name = line.substr(0, blank);
    keep = std::min(keep, std::size_t(std::stoul(line.substr(blank + 1))));
  }
  if (!plainName(name)) return {};
  // A name listed again replaces what stands there (a link, a folder).
  fs::remove_all(folder + "/" + name, ec);
  vellora_fuzz::writeFuzzFile("clip/" + name, bytes.substr(0, keep));
  return name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  const std::size_t at = rest.find('\0');
  const std::string_view listing = rest.substr(0, at);
  const std::string_view bytes = at == std::string_view::npos ? std::string_view() : rest.substr(at + 1);

  vellora_fuzz::emptyFuzzFolder();
  const std::string folder = vellora_fuzz::fuzzFolder() + "/clip";
  fs::create_directory(folder);
  // Files beside the folder that a link may reach.
  for (const char* outside : {"outside.png", "0001.png"}) vellora_fuzz::writeFuzzFile(outside, bytes);
  std::set<std::string> made;
  std::size_t pos = 0, lines = 0;
  while (pos < listing.size() && lines < 32) {
    const std::size_t nl = std::min(listing.find('\n', pos), listing.size());
    const std::string name = makeEntry(folder, std::string(listing.substr(pos, nl - pos)), bytes);
    if (!name.empty()) made.insert(name);
    pos = nl + 1;
    ++lines;
  }
  // Each input starts from an empty frame cache: a file rewritten within one
  // clock tick at the same size would otherwise still match an old entry.
  const std::size_t budget = sl::setFrameCacheBudget(0);
  sl::setFrameCacheBudget(budget);

  // What the listing may hold: regular files (links followed, wherever they
  // lead) with a frame's extension and a readable header, in byte order.
  std::vector<std::string> expected;
  std::error_code ec;
  for (const std::string& name : made) {
    const std::string path = folder + "/" + name;
    if (!frameExtension(name) || !fs::is_regular_file(path, ec)) continue;
    int width = 0, height = 0;
    if (sl::probePicture(path, width, height)) expected.push_back(path);
  }
  std::sort(expected.begin(), expected.end());

  const auto frames = sl::scanImageFolder(folder);
  if (!frames) {
    // None of them decodes.
    for (const std::string& path : expected) check(!sl::decodePicture(path, sl::kFrameLongSide));
    return 0;
  }
  check(!frames->empty() && frames->size() <= expected.size());
  // The listing is what was expected, less a front that doesn't decode.
  const std::size_t skipped = expected.size() - frames->size();
  for (std::size_t k = 0; k < skipped; ++k) check(!sl::decodePicture(expected[k], sl::kFrameLongSide));
  for (std::size_t k = 0; k < frames->size(); ++k) check(frames->path(k) == expected[skipped + k]);
  for (std::size_t k = 0; k < frames->size(); ++k) {
    const auto frame = frames->frame(k);
    check(k > 0 || frame != nullptr);
    if (!frame) continue;
    check(frame->width >= 1 && frame->height >= 1);
    check(std::max(frame->width, frame->height) <= sl::kFrameLongSide);
    check(frame->pixels.size() == std::size_t(frame->width) * std::size_t(frame->height) * 4);
    check(frames->frame(k) == frame);  // held by the cache
  }
  check(!frames->frame(frames->size()));
  return 0;
}
