// A stand-in for the panel dresser: the four exports, answers chosen by the
// environment, every call appended to the file named by STANDIN_LOG.
//   STANDIN_API    interface version answered (default 1)
//   STANDIN_SETUP  answer of tlvhouse_setup (default 1)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace {

std::mutex g_mutex;

int envInt(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::atoi(v) : fallback;
}

void record(const std::string& line) {
  const char* path = std::getenv("STANDIN_LOG");
  if (!path || !*path) return;
  std::lock_guard<std::mutex> lock(g_mutex);
  if (std::FILE* f = std::fopen(path, "ab")) {
    std::fputs((line + "\n").c_str(), f);
    std::fclose(f);
  }
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int tlvhouse_api() {
  record("api");
  return envInt("STANDIN_API", 1);
}

__attribute__((visibility("default"))) int tlvhouse_setup(const char* key, const char* description,
                                                           const unsigned char* picture, int bytes) {
  const std::string text = description ? description : "";
  const bool png = picture && bytes > 8 && std::memcmp(picture, "\x89PNG", 4) == 0;
  record(std::string("setup ") + (key ? key : "") + " update=" +
         (text.find("\nupdate=Update available\n") != std::string::npos ? "1" : "0") + " png=" + (png ? "1" : "0"));
  return envInt("STANDIN_SETUP", 1);
}

__attribute__((visibility("default"))) int tlvhouse_cmd(const char* command) {
  record(std::string("cmd ") + (command ? command : ""));
  return 1;
}

__attribute__((visibility("default"))) const char* tlvhouse_report() { return "stand-in"; }
}
