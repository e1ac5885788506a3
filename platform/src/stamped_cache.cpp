#include "platform/stamped_cache.h"

#include <sys/stat.h>

namespace platform {

FileStamp fileStamp(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {};
  return {true, S_ISREG(st.st_mode), std::int64_t(st.st_size),
          std::int64_t(st.st_mtim.tv_sec) * 1000000000 + std::int64_t(st.st_mtim.tv_nsec)};
}

}  // namespace platform
