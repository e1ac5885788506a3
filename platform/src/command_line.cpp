#include "platform/command_line.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/files.h"
#include "platform/kept_files.h"
#include "platform/printable.h"
#include "platform/written_by.h"

namespace platform::cli {

void printLine(std::FILE* out, std::string_view prefix, std::string_view text) {
  // Written whole with its length: no NUL is left, and the prefix is the
  // tool's own. Names the message's maker wrote out already stay as they are.
  std::string line(prefix);
  line += printableMessage(text);
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), out);
}

int usageMistake(const char* program, const std::string& what, const char* usage) {
  (void)usage;  // --help shows it; a mistake is one line
  printLine(stderr, std::string(program) + ": ", what + " (" + program + " --help shows the usage)");
  return 2;
}

int failed(const char* program, const std::string& what) {
  printLine(stderr, std::string(program) + ": ", what);
  return 1;
}

bool isHelp(const char* arg) { return std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0; }

bool helpAsked(int argc, char** argv, const char* usage) {
  for (int i = 1; i < argc; ++i)
    if (isHelp(argv[i])) {
      std::fputs(usage, stdout);
      return true;
    }
  return false;
}

int unknownOption(const char* program, const char* arg, bool hasValue, const char* usage) {
  if (isHelp(arg)) {
    std::fputs(usage, stdout);
    return 0;
  }
  // An option the usage names came here for want of its value.
  if (!hasValue && std::strncmp(arg, "--", 2) == 0 && std::strstr(usage, (std::string(arg) + " ").c_str()))
    return usageMistake(program, std::string(arg) + " needs a value", usage);
  return usageMistake(program, std::string(arg[0] == '-' ? "unknown option: " : "unexpected argument: ") + arg,
                      usage);
}

std::string folderMistake(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return {};
  const std::string folder = slash == 0 ? "/" : path.substr(0, slash);
  struct stat st {};
  if (::stat(folder.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? std::string() : folder + " is not a folder";
  // A folder that is there but can't be reached is not "missing".
  if (errno == ENOENT) return "no such folder: " + folder;
  if (errno == ENOTDIR) return folder + ": part of it is not a folder";
  return "can't reach the folder " + folder + ": " + std::strerror(errno);
}

std::string outputMistake(const std::string& path) {
  if (path.empty()) return {};  // none given: nothing to write
  if (std::string mistake = folderMistake(path); !mistake.empty()) return mistake;
  const OutputPlace place = outputPlace(path);
  return place.kind == OutputPlace::refused ? place.error : std::string();
}

std::string ownFileMistake(const std::string& path, std::string_view command, const std::string& wayOn) {
  if (std::string mistake = outputMistake(path); !mistake.empty()) return mistake;
  if (outputPlace(path).kind == OutputPlace::inPlace) return {};
  const std::string how = ": nothing was written; rename or move that file, or " + wayOn;
  switch (writtenBy(path, command)) {
    case WrittenBy::nothing:
    case WrittenBy::command: return {};
    case WrittenBy::changed: return path + " was changed since " + std::string(command) + " wrote it" + how;
    case WrittenBy::other: break;
  }
  return path + " is not a picture " + std::string(command) + " wrote" + how;
}

std::string inputFolderMistake(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return "no such folder: " + path;
    return "can't reach the folder " + path + ": " + std::strerror(errno);
  }
  if (!S_ISDIR(st.st_mode))
    return path + " is " + (S_ISREG(st.st_mode) ? std::string("a file") : notRegularFileKind(st.st_mode)) +
           ", not a folder";
  return {};
}

std::string inputFileMistake(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return "no such file: " + path;
    return "can't read " + path + ": " + std::strerror(errno);
  }
  if (!S_ISREG(st.st_mode)) return path + " is " + notRegularFileKind(st.st_mode) + ", not a file";
  if (::access(path.c_str(), R_OK) != 0) return "can't read " + path + ": " + std::strerror(errno);
  return {};
}

std::string endingMistake(const std::string& path, const char* option, const char* ending, const char* kind) {
  if (path.empty()) return std::string(option) + " FILE" + ending + " is needed";
  // A device or pipe takes the file as it comes (--out /dev/null).
  if (outputPlace(path).kind == OutputPlace::inPlace) return {};
  const std::string name = path.substr(path.find_last_of('/') + 1);
  const std::size_t n = std::strlen(ending);
  std::string end = name.size() > n ? name.substr(name.size() - n) : "";
  for (char& c : end) c = char(std::tolower(static_cast<unsigned char>(c)));
  if (end != ending) return std::string(option) + " " + path + ": the " + kind + "; name it FILE" + ending;
  return {};
}

std::string pngOutMistake(const std::string& path, const char* option) {
  return endingMistake(path, option, ".png", "picture is a PNG");
}

std::string keptFileMistake(const KeptFiles& kept, const std::string& path, const char* option) {
  const std::string refused = kept.refusal(path);
  if (refused.empty()) return {};
  return refused + ": nothing was written; give " + option + " another name";
}

}  // namespace platform::cli
