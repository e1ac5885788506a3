#include "film/document/editor_start.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <vector>

extern char** environ;

namespace sl {
namespace {

std::mutex gStartedMutex;
std::vector<pid_t> gStarted;  // editors not yet seen to exit

// Editors that have exited are collected on the next start, so none lingers
// as a zombie for long and no thread waits on one.
void reapExited() {
  for (auto it = gStarted.begin(); it != gStarted.end();) {
    const pid_t r = ::waitpid(*it, nullptr, WNOHANG);
    it = r == 0 ? it + 1 : gStarted.erase(it);
  }
}

}  // namespace

std::string editorProgram() {
  const char* chosen = std::getenv("VELLORA_WORLD_EDITOR");
  return chosen && *chosen ? std::string(chosen) : std::string("vellora-world-editor");
}

bool openInEditor(const std::string& filmPath) {
  const std::size_t cut = filmPath.find_last_of("/\\");
  std::string folder = cut == std::string::npos ? filmPath : filmPath.substr(0, cut);
  std::string program = editorProgram();

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  if (posix_spawn_file_actions_init(&actions) != 0) return false;
  if (posix_spawnattr_init(&attr) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return false;
  }
  // Its own session, no input from the host, the signal handling a fresh program expects.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  sigdelset(&all, SIGKILL);
  sigdelset(&all, SIGSTOP);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  char* argv[] = {program.data(), folder.data(), nullptr};
  pid_t pid = -1;
  std::lock_guard<std::mutex> lock(gStartedMutex);
  reapExited();
  const int rc = posix_spawnp(&pid, program.c_str(), &actions, &attr, argv, environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  gStarted.push_back(pid);
  return true;
}

}  // namespace sl
