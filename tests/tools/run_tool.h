#pragma once
// Runs a built tool as its own process (argv, no shell) in a folder of its
// own, and keeps its exit status and what it printed.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace tooltest {

struct ToolRun {
  int status = -1;  // the exit status; -1 when it did not exit normally
  std::string out, err;

  std::vector<std::string> errLines() const {
    std::vector<std::string> lines;
    std::istringstream in(err);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
};

inline std::string readAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A fresh, empty folder under the system's temporary one.
inline std::filesystem::path freshFolder(const std::string& name) {
  const auto dir = std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

// The program runs with dir as its working folder; its output goes to files
// there, so nothing it prints can fill a pipe and stall it.
inline ToolRun runTool(const std::string& program, const std::vector<std::string>& args,
                       const std::filesystem::path& dir) {
  const std::string outPath = (dir / ".stdout").string(), errPath = (dir / ".stderr").string();
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  ToolRun run;
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out < 0 || err < 0 || ::chdir(dir.c_str()) != 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) ::_exit(127);
    ::alarm(120);  // a tool that hangs fails its test instead of stalling the suite
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return run;
  if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
  run.out = readAll(outPath);
  run.err = readAll(errPath);
  std::filesystem::remove(outPath);
  std::filesystem::remove(errPath);
  return run;
}

// A call the tool must refuse, and what its one line says.
struct Refusal {
  std::vector<std::string> args;
  const char* says;
};

// Each call exits with the usage status 2 and prints one line "<name>: <says>…";
// afterwards(run) checks what else it must not have done.
inline void expectRefusals(const std::string& program, const std::string& name, const std::vector<Refusal>& cases,
                           const std::filesystem::path& dir, const std::function<void(const ToolRun&)>& afterwards) {
  for (const Refusal& c : cases) {
    std::string shown;
    for (const std::string& a : c.args) shown += " " + a;
    SCOPED_TRACE(name + shown);
    const ToolRun run = runTool(program, c.args, dir);
    EXPECT_EQ(run.status, 2);
    ASSERT_EQ(run.errLines().size(), 1u) << run.err;
    EXPECT_NE(run.err.find(name + ": " + c.says), std::string::npos) << run.err;
    afterwards(run);
  }
}

// Each call is a usage mistake: status 2, nothing on standard output, and on
// standard error the one line "<name>: <says>… (<name> --help shows the usage)".
inline void expectUsageMistakes(const std::string& program, const std::string& name,
                                const std::vector<Refusal>& cases, const std::filesystem::path& dir) {
  for (const Refusal& c : cases) {
    std::string shown;
    for (const std::string& a : c.args) shown += " " + a;
    SCOPED_TRACE(name + shown);
    const ToolRun run = runTool(program, c.args, dir);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    // One line: what is wrong, and where the usage is.
    const std::vector<std::string> lines = run.errLines();
    ASSERT_EQ(lines.size(), 1u) << run.err;
    EXPECT_EQ(lines[0].rfind(name + ": " + c.says, 0), 0u) << run.err;
    const std::string hint = " (" + name + " --help shows the usage)";
    EXPECT_TRUE(lines[0].size() > hint.size() && lines[0].compare(lines[0].size() - hint.size(), hint.size(), hint) == 0)
        << run.err;
  }
}

}  // namespace tooltest
