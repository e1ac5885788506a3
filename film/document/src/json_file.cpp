#include <sys/stat.h>

#include "film/document/json.h"
#include "platform/file_read.h"
#include "platform/files.h"

namespace sl {

bool readJsonFile(const std::string& path, Json& out, std::string& error) {
  out = Json();
  std::string text;
  // Only a regular file, and no more of it than the size it had when opened.
  const platform::FileRead read = platform::readRegularFile(path, kJsonMaxFileBytes, text);
  if (!read) {
    error = "can't open " + path;
    if (read.fault != platform::ReadFault::missing) error += ": " + platform::readFaultText(read, kJsonMaxFileBytes);
    return false;
  }
  // Said as it is: a /proc or /sys file, whose size reads as 0, lands here.
  if (text.empty()) {
    error = path + ": the file is empty";
    return false;
  }
  std::string message;
  if (!parseJson(text, out, message)) {
    error = path + ": " + message;
    return false;
  }
  return true;
}

bool writeJsonFile(const std::string& path, const Json& value, std::string& error) {
  // Renaming over a link would cut it and leave the file it names as it was.
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    error = "can't replace " + path + " (not a regular file)";
    return false;
  }
  std::string why;
  platform::WriteFault fault = platform::WriteFault::none;
  if (platform::writeFileAtomically(path, jsonEditedText(value), &why, true, &fault)) return true;
  if (fault == platform::WriteFault::create)
    error = "can't write " + path + " (" + why + ")";
  else if (fault == platform::WriteFault::rename)
    error = "can't replace " + path + " (" + why + ")";
  else
    error = "write failed: " + path + " (" + why + ")";
  return false;
}

}  // namespace sl
