#include "export_swap.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "platform/printable.h"

namespace sl::export_files {
namespace {

std::mutex g_hookMutex;
MoveHook g_hook;
std::atomic<unsigned long> g_privateCounter{0};

int hookSays(Move how, const std::string& from, const std::string& to) {
  MoveHook hook;
  {
    const std::lock_guard<std::mutex> lock(g_hookMutex);
    hook = g_hook;
  }
  return hook ? hook(how, from, to) : 0;
}

// The file system takes no flags on a rename (some network and older
// file systems).
bool noFlags(int err) { return err == EINVAL || err == ENOSYS || err == EOPNOTSUPP; }

}  // namespace

void setMoveHookForTests(MoveHook hook) {
  const std::lock_guard<std::mutex> lock(g_hookMutex);
  g_hook = std::move(hook);
}

Swap::Swap(std::string dir) : dir_(std::move(dir)) {}

Swap::~Swap() { rollBack(); }

int Swap::move(Move how, const std::string& from, const std::string& to) {
  if (const int err = hookSays(how, from, to)) return err;
  int r = 0;
  switch (how) {
    case Move::exchange:
      r = ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_EXCHANGE);
      break;
    case Move::place:
      r = ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
      break;
    case Move::link:
      // Only ever from a private name, which nothing else takes between
      // the two calls.
      r = ::link(from.c_str(), to.c_str());
      if (r == 0) ::unlink(from.c_str());
      break;
    case Move::aside:
      r = ::rename(from.c_str(), to.c_str());
      break;
  }
  return r == 0 ? 0 : errno;
}

int Swap::placeFree(const std::string& from, const std::string& to) {
  const int r = move(Move::place, from, to);
  return noFlags(r) ? move(Move::link, from, to) : r;
}

// A fresh name beside the five that no one else uses: ".NAME.was.PID.N".
std::string Swap::privateName(const std::string& name) {
  for (;;) {
    std::string path = dir_ + "/." + name + ".was." + std::to_string(::getpid()) + "." +
                       std::to_string(g_privateCounter.fetch_add(1));
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return path;  // free, or the move says why not
  }
}

bool Swap::isOurs(const std::string& path, const Placed& p) const {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && st.st_dev == p.dev && st.st_ino == p.ino;
}

void Swap::fail(const std::string& path, int err) {
  if (error_.empty()) error_ = "cannot rename onto " + path + ": " + std::strerror(err);
}

void Swap::keep(const std::string& path, const std::string& of) {
  kept_.push_back(of + " is kept as " + path);
  troubled_ = true;
}

std::string Swap::keptNote() const {
  std::string out;
  for (const std::string& k : kept_) out += "; the file that stood at " + platform::printable(k);
  return out;
}

Swap::Result Swap::put(const std::string& name, const std::string& temp, const Judge& judge) {
  const std::string path = dir_ + "/" + name;
  struct stat st {};
  if (::lstat(temp.c_str(), &st) != 0) {
    fail(path, errno);
    return failed;
  }
  Placed p{path, "", st.st_dev, st.st_ino};
  const auto failing = [&](int err) {
    fail(path, err);
    if (isOurs(temp, p)) ::unlink(temp.c_str());
    return failed;
  };
  // Each pass takes what stands at the name now; a file that appears in a
  // name just found free is taken on the next.
  for (int pass = 0; pass < 3; ++pass) {
    int r = ENOENT;
    if (exchange_) {
      r = move(Move::exchange, temp, path);
      if (noFlags(r)) exchange_ = false;
      if (r == 0) p.old = temp;
      else if (!noFlags(r) && r != ENOENT) return failing(r);
    }
    if (!exchange_) {
      const std::string aside = privateName(name);
      r = move(Move::aside, path, aside);
      if (r == 0) {
        p.old = aside;
        // The new file takes the name just freed; a file that took it in
        // between keeps it, and what stood there is kept aside.
        r = placeFree(temp, path);
        if (r != 0) {
          if (placeFree(aside, path) != 0) keep(aside, path);
          return failing(r);
        }
      } else if (r != ENOENT) {
        return failing(r);
      }
    }
    if (p.old.empty()) {
      r = placeFree(temp, path);
      if (r == EEXIST) continue;
      if (r != 0) return failing(r);
      placed_.push_back(p);
      return placed;
    }
    const std::string why = judge(p.old);
    if (why.empty()) {
      placed_.push_back(p);
      return placed;
    }
    obstacles_.push_back(why);
    undo(p);
    return refused;
  }
  return failing(EEXIST);
}

void Swap::undo(const Placed& p) {
  if (!p.old.empty() && exchange_) {
    const int r = move(Move::exchange, p.old, p.path);
    if (r == 0) {
      // Out came the new file, unless one took its name meanwhile.
      if (isOurs(p.old, p)) {
        ::unlink(p.old.c_str());
        return;
      }
      keep(p.old, p.path);
      return;
    }
    if (!noFlags(r)) {
      fail(p.path, r);
      keep(p.old, p.path);
      return;
    }
    exchange_ = false;
  }
  // The new file out of the name, then what stood there back into it.
  const std::string out = privateName(p.path.substr(p.path.find_last_of('/') + 1));
  const int r = move(Move::aside, p.path, out);
  if (r == 0 && !isOurs(out, p)) {
    if (placeFree(out, p.path) != 0) keep(out, p.path);
    if (!p.old.empty()) keep(p.old, p.path);
    return;
  }
  if (r == 0) ::unlink(out.c_str());
  if (r != 0 && r != ENOENT) {
    fail(p.path, r);
    troubled_ = true;  // the new file stays
    if (!p.old.empty()) keep(p.old, p.path);
    return;
  }
  if (p.old.empty()) return;
  if (const int back = placeFree(p.old, p.path); back != 0) {
    fail(p.path, back);
    keep(p.old, p.path);
  }
}

void Swap::rollBack() {
  for (std::size_t i = placed_.size(); i-- > 1;) undo(placed_[i]);
  if (!placed_.empty()) {
    if (!troubled_)
      undo(placed_[0]);
    else if (!placed_[0].old.empty())
      ::unlink(placed_[0].old.c_str());
  }
  placed_.clear();
}

void Swap::commit() {
  for (const Placed& p : placed_)
    if (!p.old.empty()) ::unlink(p.old.c_str());
  placed_.clear();
}

}  // namespace sl::export_files
