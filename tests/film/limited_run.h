#pragma once
// The film tool run in a child process under an address-space limit
// (RLIMIT_AS), so a test can say that an input is refused, or handled, in
// bounded memory: past the limit an allocation fails and the tool dies with
// no message instead of its own. Sanitizers reserve terabytes of shadow
// address space, so there the limit is not set and only the outcome counts.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace filmtest {

// A folder of its own in the temporary folder for one test's files, gone
// with the value.
struct Scratch {
  std::filesystem::path dir;
  explicit Scratch(const std::string& name)
      : dir(std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(dir);
  }
  ~Scratch() { std::filesystem::remove_all(dir); }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  std::string write(const std::string& name, const std::string& text) const {
    std::ofstream(dir / name, std::ios::binary) << text;
    return (dir / name).string();
  }
  std::string file(const std::string& name) const { return (dir / name).string(); }
};

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kAddressLimit = false;
#else
inline constexpr bool kAddressLimit = true;
#endif

struct LimitedRun {
  int code = -1;       // exit status; -1 when killed or not run
  std::string out, err;
  // The child's largest resident size; it starts from the test process's own
  // at the fork, so it is a bound from above.
  long peakKb = 0;
};

inline std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// tool with args, its output kept in files beside scratch (a path prefix).
inline LimitedRun runLimited(const std::string& tool, const std::vector<std::string>& args, std::size_t limitBytes,
                             const std::string& scratch) {
  const std::string outPath = scratch + ".out", errPath = scratch + ".err";
  LimitedRun r;
  const pid_t child = ::fork();
  if (child < 0) return r;
  if (child == 0) {
    if (kAddressLimit) {
      // One malloc arena: each further one reserves 64 MB of address space
      // that is never used.
      ::setenv("MALLOC_ARENA_MAX", "1", 1);
      const rlimit limit{limitBytes, limitBytes};
      if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(121);
    }
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || err < 0) ::_exit(122);
    ::dup2(out, 1);
    ::dup2(err, 2);
    std::vector<char*> argv{const_cast<char*>(tool.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(tool.c_str(), argv.data());
    ::_exit(123);
  }
  int status = 0;
  rusage usage{};
  if (::wait4(child, &status, 0, &usage) != child) return r;
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.peakKb = usage.ru_maxrss;
  r.out = slurp(outPath);
  r.err = slurp(errPath);
  return r;
}

}  // namespace filmtest
