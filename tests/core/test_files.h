#pragma once
// A private temporary folder per test, used as TEMP and as the diagnostics
// folder by the code under test.
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

struct TempDir {
  std::filesystem::path path;
  TempDir() {
    std::string tmpl = (base() / "vellora-core-XXXXXX").string();
    path = ::mkdtemp(tmpl.data());
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  // Read once: useAsTemp points TEMP at a folder that goes with its test,
  // and the next test's folder must not be made in it.
  static const std::filesystem::path& base() {
    static const std::filesystem::path path = std::filesystem::temp_directory_path();
    return path;
  }
  std::string file(const std::string& name) const { return (path / name).string(); }
  void write(const std::string& name, const std::string& text) const { std::ofstream(file(name)) << text; }
  std::string read(const std::string& name) const {
    std::ifstream in(file(name));
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  std::vector<std::string> lines(const std::string& name) const {
    std::vector<std::string> out;
    std::istringstream in(read(name));
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
  }
  // Makes this folder the temporary folder of the code under test and the
  // per-user folder of its diagnostics (mkdtemp makes it 0700, as the
  // runtime folder must be); the cache folder points here too, so nothing
  // reaches the real user's files.
  void useAsTemp() const {
    ::setenv("TEMP", path.c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", path.c_str(), 1);
    ::setenv("XDG_CACHE_HOME", path.c_str(), 1);
  }
};

inline size_t countPrefix(const std::vector<std::string>& lines, const std::string& prefix) {
  size_t n = 0;
  for (const std::string& l : lines) n += l.rfind(prefix, 0) == 0;
  return n;
}

// Runs body in a child process that an alarm ends, so a call that blocks
// fails the test instead of hanging it: "passed", "failed" or "hung".
inline std::string inBoundedChild(const std::function<bool()>& body, unsigned seconds = 20) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::alarm(seconds);
    ::_exit(body() ? 0 : 1);
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return "no child";
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM) return "hung";
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? "passed" : "failed";
}
