/*
 * Recognises film files by a mark near their start, cuts a path down to its folder, and stamps or
 * reads regular files.
 */
#include "film/document/film_file.h"

#include <sys/stat.h>

#include <string_view>

#include "platform/file_read.h"

namespace sl {

// The 639 bytes hold the whole mark even when it starts at the last place allowed, 599, and so
// ends at 610.
bool isFilmFile(const std::string& path) {
  static constexpr std::string_view kId = "storyloom/1";
  std::string head;
  if (!platform::readFileHead(path, 639, head)) return false;
  const std::size_t at = head.find(kId);
  return at != std::string::npos && at < 600;
}

// "scenes/a.json" gives "scenes"; a bare name gives the current folder.
std::string folderOf(std::string_view path) {
  const std::size_t cut = path.find_last_of("/\\");
  if (cut == std::string_view::npos) return ".";
  return std::string(path.substr(0, cut));
}

bool fileStamp(const std::string& path, FileStamp& stamp) {
  struct stat st;
  if (platform::nameHoldsNul(path) || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  stamp.seconds = std::int64_t(st.st_mtim.tv_sec);
  stamp.nanoseconds = std::int64_t(st.st_mtim.tv_nsec);
  stamp.size = std::int64_t(st.st_size);
  return true;
}

std::string readWholeFile(const std::string& path) {
  std::string out;
  platform::readRegularFile(path, kWholeFileMaxBytes, out);
  return out;
}

}  // namespace sl
