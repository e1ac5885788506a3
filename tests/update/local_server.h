/*
 * Gives tests a throwaway HTTPS server with its own folder, certificate and child process. start()
 * makes the certificate, launches the server and reads its two ports from a pipe; the address
 * helpers are of use only after that. Tests and server then share the folder: serve() puts
 * documents in, and the server's log file is read back to see which requests arrived. stop() ends
 * the child and removes the folder.
 */
#pragma once
// A real HTTPS server on 127.0.0.1 for one test program: a certificate made
// now with openssl, trusted by the transport through its test-only setting,
// and a small Python server (https_server.py) started and ended by pid.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/https.h"

// Declared here to pass this process's environment on to the child.
extern char** environ;

namespace testsrv {

// Takes the full path of the program in args[0], because posix_spawn does not search PATH. The
// argv pointers refer to the strings in args, which outlive the call. Returns the child's pid, or
// -1; a negative stdoutFd leaves standard output as inherited.
inline pid_t spawn(const std::vector<std::string>& args, int stdoutFd) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (stdoutFd >= 0) posix_spawn_file_actions_adddup2(&actions, stdoutFd, 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  // posix_spawn reports failure through its return value and leaves pid unspecified then, so pid
  // is set back to -1.
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Waits at most timeoutMs for the child; kills it when it overstays.
inline bool waitChild(pid_t pid, int timeoutMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  int status = 0;
  // WNOHANG makes waitpid return 0 while the child runs, so the loop can watch the deadline. Only
  // a normal exit with code 0 counts as success. After the deadline the killed child is still
  // reaped, so no zombie stays behind.
  while (std::chrono::steady_clock::now() < end) {
    if (::waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, &status, 0);
  return false;
}

// There is no destructor, so the owner has to call stop() before deleting the object. A failed
// start() keeps dir_ and pid_ as far as it got, and stop() cleans those up too.
class LocalServer {
 public:
  // Empty error on success.
  std::string start() {
    // A writable array, because mkdtemp replaces the X characters in place.
    char tmpl[] = "/tmp/vellora-update-srv-XXXXXX";
    if (!::mkdtemp(tmpl)) return "mkdtemp failed";
    dir_ = tmpl;
    std::filesystem::create_directories(dir_ + "/root");
    const pid_t gen = spawn({OPENSSL_PROGRAM, "req", "-x509", "-newkey", "ec", "-pkeyopt",
                             "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", dir_ + "/key.pem", "-out",
                             dir_ + "/cert.pem", "-days", "2", "-subj", "/CN=127.0.0.1", "-addext",
                             "subjectAltName=IP:127.0.0.1"},
                            -1);
    if (gen < 0 || !waitChild(gen, 20000)) return "openssl could not make a certificate";
    int fds[2];
    if (::pipe(fds) != 0) return "pipe failed";
    pid_ = spawn({PYTHON_PROGRAM, SERVER_SCRIPT, dir_ + "/cert.pem", dir_ + "/key.pem", dir_ + "/root", log()},
                 fds[1]);
    ::close(fds[1]);
    if (pid_ < 0) {
      ::close(fds[0]);
      return "could not start the server";
    }
    std::string line;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // A pipe may deliver the line in pieces, so bytes are collected up to the newline. Polling in
    // 200 ms slices keeps the 20 s limit in view, and a read of 0 bytes means the server ended
    // early. The parent closed its own write end above, as that would hold off this end-of-file.
    while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < end) {
      pollfd p{fds[0], POLLIN, 0};
      if (::poll(&p, 1, 200) <= 0) continue;
      char buf[64];
      const ssize_t n = ::read(fds[0], buf, sizeof buf);
      if (n <= 0) break;
      line.append(buf, static_cast<size_t>(n));
    }
    ::close(fds[0]);
    std::istringstream in(line);
    // The line holds two numbers: "40001 40002" would give port_ 40001 and silentPort_ 40002.
    if (!(in >> port_ >> silentPort_)) return "the server did not report its ports";
    net::setTrustFileForTesting(dir_ + "/cert.pem");
    return {};
  }

  void stop() {
    net::setTrustFileForTesting("");
    // The guard matters, since kill with -1 would signal every process this user may signal.
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      waitChild(pid_, 5000);
      pid_ = -1;
    }
    if (!dir_.empty()) {
      std::error_code ec;
      // Runs after the child has ended, so nothing writes into the folder while it is removed; the
      // error_code form does not throw.
      std::filesystem::remove_all(dir_, ec);
    }
  }

  std::string url(const std::string& path) const { return "https://127.0.0.1:" + std::to_string(port_) + path; }
  int port() const { return port_; }
  std::string trustFile() const { return dir_ + "/cert.pem"; }
  std::string silentUrl() const { return "https://127.0.0.1:" + std::to_string(silentPort_) + "/"; }
  void serve(const std::string& name, const std::string& body) const {
    // The temporary stream closes at the end of the statement, so the document is complete on disk
    // before the next request.
    std::ofstream(dir_ + "/root/" + name, std::ios::binary) << body;
  }
  // The request paths (with queries) the server saw, in order.
  std::vector<std::string> requests() const {
    std::vector<std::string> lines;
    // Reads the file afresh on each call; a log that does not exist yet gives an empty list.
    std::ifstream in(log());
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  }
  // Waits at most timeoutMs until the server has seen n requests.
  bool waitForRequests(size_t n, int timeoutMs) const {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (requests().size() < n) {
      if (std::chrono::steady_clock::now() >= end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }
  void clearLog() const { std::ofstream(log(), std::ios::trunc); }

 private:
  std::string log() const { return dir_ + "/requests.log"; }
  std::string dir_;
  pid_t pid_ = -1;
  int port_ = 0;
  int silentPort_ = 0;
};

}  // namespace testsrv
