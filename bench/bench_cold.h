#pragma once
// The cold first frame of an effect: a child process started with
// "--cold-frame <case>" opens the bundle, creates the instance and renders one
// 1920 x 1080 frame; it prints "<ms> <resident MB>" and the parent reports the
// time (manual time) and the resident size (counter rss_mb).
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

extern char** environ;

namespace bench {

// Resident size of this process in MB, from /proc.
inline double residentMb() {
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return 0;
  long pages = 0, resident = 0;
  const int got = std::fscanf(f, "%ld %ld", &pages, &resident);
  std::fclose(f);
  return got == 2 ? double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

// The child's part: times `frame` (which opens everything itself) and prints
// "<ms> <resident MB>"; 1 when the frame failed.
inline int runColdFrame(const std::function<bool()>& frame) {
  const auto started = std::chrono::steady_clock::now();
  if (!frame()) return 1;
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
  std::printf("%.3f %.1f\n", ms, residentMb());
  std::fflush(stdout);
  return 0;
}

// The parent's part: each iteration a fresh process started with
// "--cold-frame <which>".
inline void coldFirstFrame(benchmark::State& state, const std::string& which) {
  double rss = 0;
  for (auto _ : state) {
    int out[2];
    if (pipe(out) != 0) return state.SkipWithError("no pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string self = "/proc/self/exe", flag = "--cold-frame", arg = which;
    char* argv[] = {self.data(), flag.data(), arg.data(), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0) {
      close(out[0]);
      return state.SkipWithError("cannot start the child");
    }
    char line[128] = {};
    size_t got = 0;
    ssize_t n;
    while (got < sizeof line - 1 && (n = read(out[0], line + got, sizeof line - 1 - got)) > 0) got += size_t(n);
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    double ms = 0;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || std::sscanf(line, "%lf %lf", &ms, &rss) != 2)
      return state.SkipWithError("the cold frame failed");
    state.SetIterationTime(ms / 1000.0);
  }
  state.counters["rss_mb"] = rss;
}

// main() of a bench with cold cases: "--cold-frame <which>" runs coldFrame
// and exits, anything else runs the benchmarks.
inline int benchMain(int argc, char** argv, const std::function<int(const std::string&)>& coldFrame) {
  if (argc == 3 && std::strcmp(argv[1], "--cold-frame") == 0) return coldFrame(argv[2]);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace bench
