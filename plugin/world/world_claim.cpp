// Claim files: read line by line in 4096-byte pieces, like the editor writes them.
#include "world/world_claim.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>

#include "platform/files.h"
#include "platform/paths.h"

namespace world {

namespace {

// Opens name in the folder only when it is a regular file owned by uid (a
// link is never followed). Returns null otherwise.
FILE* openOwnedFile(const ClaimEnv& env, const char* name) {
  const std::string path = env.folder + "/" + name;
  // O_NOFOLLOW makes the open fail when the name itself is a link. O_NONBLOCK keeps a pipe under
  // that name from stalling the open before its type can be checked.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat sb {};
  // The checks use the open descriptor rather than the path, so they describe the very file that
  // will be read even if the name is replaced meanwhile.
  if (::fstat(fd, &sb) != 0 || !S_ISREG(sb.st_mode) || int64_t(sb.st_uid) != env.uid) {
    ::close(fd);
    return nullptr;
  }
  FILE* f = ::fdopen(fd, "rb");
  // After a successful fdopen, fclose also closes the descriptor; only on failure must it be
  // closed here.
  if (!f) ::close(fd);
  return f;
}

// The last value of each key ("path=" and the like) in the file.
std::map<std::string, std::string> readKeys(FILE* f, std::initializer_list<const char*> keys) {
  std::map<std::string, std::string> out;
  char buf[4096];
  // One call returns at most 4095 characters, and each piece is matched against the keys as a line
  // of its own.
  while (std::fgets(buf, sizeof buf, f)) {
    std::string line(buf);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    for (const char* key : keys) {
      const std::string k(key);
      if (line.size() >= k.size() && line.compare(0, k.size(), k) == 0) out[k] = line.substr(k.size());
    }
  }
  return out;
}

}  // namespace

ClaimEnv processClaimEnv() {
  ClaimEnv env;
  env.folder = platform::tempFolder();
  env.now = [] { return int64_t(std::time(nullptr)); };
  env.pid = int64_t(::getpid());
  env.uid = int64_t(::geteuid());
  return env;
}

std::string trimScenePath(const std::string& text) {
  std::string s = text;
  while (!s.empty() && (s.back() == ' ' || s.back() == '\n' || s.back() == '\r' || s.back() == '"' ||
                        s.back() == '\''))
    s.pop_back();
  size_t lead = 0;
  while (lead < s.size() && (s[lead] == ' ' || s[lead] == '"' || s[lead] == '\'')) ++lead;
  s.erase(0, lead);
  if (s.size() >= 7 && s.compare(0, 7, "file://") == 0) s.erase(0, 7);
  return s;
}

std::string fileNameOfPath(const std::string& path) {
  const size_t at = path.find_last_of("/\\");
  return at == std::string::npos ? path : path.substr(at + 1);
}

// Reads an optional sign and digits after white space and ignores what follows: "120abc" gives
// 120, "abc" gives 0. The sum is unsigned, so too many digits wrap round.
int64_t leadingInteger(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  uint64_t v = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) v = v * 10 + uint64_t(text[i] - '0');
  return negative ? int64_t(0 - v) : int64_t(v);
}

double leadingNumber(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

// Gives the path of a claim this same process took in the last 120 s, else an empty string. A
// missing pid becomes -1 and a missing time 0, so incomplete records are refused. With now at
// 1000, taken times from 880 to 1005 pass.
std::string readClaimTaken(const ClaimEnv& env) {
  FILE* f = openOwnedFile(env, kClaimTakenFile);
  if (!f) return {};
  auto keys = readKeys(f, {"path=", "taken=", "pid="});
  std::fclose(f);
  const int64_t taken = keys.count("taken=") ? leadingInteger(keys["taken="]) : 0;
  const int64_t pid = keys.count("pid=") ? leadingInteger(keys["pid="]) : -1;
  if (pid != env.pid) return {};
  const int64_t now = env.now();
  if (now - taken > 120 || now < taken - 5) return {};
  return trimScenePath(keys["path="]);
}

// Uses up a fresh claim and leaves a taken record, so that later calls in this process can still
// get the path through readClaimTaken.
ClaimResult takeClaim(const ClaimEnv& env) {
  ClaimResult r;
  FILE* f = openOwnedFile(env, kClaimFile);
  if (!f) {
    r.path = readClaimTaken(env);
    if (!r.path.empty()) r.kind = ClaimResult::FromTaken;
    return r;
  }
  auto keys = readKeys(f, {"path=", "time="});
  std::fclose(f);
  const std::string path = keys["path="];
  const int64_t time = keys.count("time=") ? leadingInteger(keys["time="]) : 0;
  const int64_t now = env.now();
  // A claim older than 60 s or more than 5 s ahead is left in place, without falling back to the
  // taken record.
  if (path.empty() || now - time > 60 || now < time - 5) return r;
  ::unlink((env.folder + "/" + kClaimFile).c_str());
  // Two 64-bit numbers of up to 20 characters plus the labels need 54 bytes with the terminator.
  char head[64];
  std::snprintf(head, sizeof head, "\ntaken=%lld\npid=%lld\n", static_cast<long long>(now),
                static_cast<long long>(env.pid));
  // A new file renamed into place: a planted link under the name is replaced, not followed.
  platform::writeFileAtomically(env.folder + "/" + kClaimTakenFile, "path=" + path + head, nullptr, false, nullptr,
                                platform::WriteName::own);
  r.kind = ClaimResult::Taken;
  r.path = path;
  return r;
}

}  // namespace world
