#include "platform/private_files.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <vector>

namespace platform {
namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(Fd&& o) noexcept : fd_(o.release()) {}
    Fd& operator=(Fd&& o) noexcept {
        if (this != &o) {
            reset();
            fd_ = o.release();
        }
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { reset(); }
    int get() const { return fd_; }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void reset() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

std::string envValue(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

bool isAbsolute(const std::string& path) {
    return !path.empty() && path.front() == '/';
}

// A folder we own with none of the `forbidden` mode bits; the descriptor
// keeps the checked folder, so a later rename of the path changes nothing.
Fd checkedFolder(Fd fd, mode_t forbidden) {
    struct stat st {};
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
        (st.st_mode & forbidden) != 0)
        return Fd();
    return fd;
}

std::string homeFolder() {
    if (std::string home = envValue("HOME"); isAbsolute(home)) return home;
    std::vector<char> buf(16384);
    passwd pw{};
    passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir &&
        found->pw_dir[0] == '/')
        return found->pw_dir;
    return {};
}

// mkdir -p with mode 0700 for every folder it makes.
bool makeFolders(const std::string& path) {
    for (size_t pos = 1; pos <= path.size(); ++pos) {
        if (pos != path.size() && path[pos] != '/') continue;
        const std::string part = path.substr(0, pos);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    return true;
}

struct Folder {
    Fd fd;
    std::string path;
};

Folder openPrivateFolder(bool create) {
    // The runtime folder is made by the login manager as 0700; anything looser
    // is not the folder the XDG rules promise.
    if (std::string runtime = envValue("XDG_RUNTIME_DIR"); isAbsolute(runtime)) {
        Fd fd = checkedFolder(Fd(::open(runtime.c_str(), kFolderFlags)), S_IRWXG | S_IRWXO);
        if (fd.get() >= 0) return {std::move(fd), runtime};
    }
    std::string cache = envValue("XDG_CACHE_HOME");
    if (!isAbsolute(cache)) {
        const std::string home = homeFolder();
        if (home.empty()) return {};
        cache = home + "/.cache";
    }
    while (cache.size() > 1 && cache.back() == '/') cache.pop_back();
    // The cache folder itself may be a link the user made; our own folder in
    // it may not.
    Fd base(::open(cache.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (base.get() < 0 && errno == ENOENT && create && makeFolders(cache))
        base = Fd(::open(cache.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (base.get() < 0) return {};
    Fd fd(::openat(base.get(), "vellora", kFolderFlags));
    if (fd.get() < 0 && errno == ENOENT && create) {
        if (::mkdirat(base.get(), "vellora", 0700) != 0 && errno != EEXIST) return {};
        fd = Fd(::openat(base.get(), "vellora", kFolderFlags));
    }
    fd = checkedFolder(std::move(fd), S_IWGRP | S_IWOTH);
    if (fd.get() < 0) return {};
    return {std::move(fd), (cache == "/" ? std::string() : cache) + "/vellora"};
}

bool plainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

bool ownRegularFile(const struct stat& st) {
    return S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
}

// Files we read must also be ones that only we can have written.
bool trustedFile(const struct stat& st) {
    return ownRegularFile(st) && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

int64_t stampOf(const struct stat& st) {
    return int64_t(st.st_mtime) * 1000 + int64_t(st.st_size);
}

}  // namespace

std::string privateFolder(bool create) {
    return openPrivateFolder(create).path;
}

std::optional<PrivateFileText> readPrivateFile(const std::string& name, std::size_t maxBytes) {
    if (!plainName(name)) return std::nullopt;
    const Folder folder = openPrivateFolder(false);
    if (folder.fd.get() < 0) return std::nullopt;
    // Refused by its status first, so a FIFO is never opened at all.
    struct stat st {};
    if (::fstatat(folder.fd.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !trustedFile(st))
        return std::nullopt;
    // Checked again on the descriptor: the name may have been swapped between.
    Fd fd(::openat(folder.fd.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !trustedFile(st)) return std::nullopt;
    PrivateFileText out;
    out.stamp = stampOf(st);
    // Sized by the file, bounded by the caller; a file that grew since its
    // status was read reports itself incomplete.
    const size_t want = std::min(maxBytes, size_t(std::max<off_t>(st.st_size, 0)));
    out.bytes.resize(want);
    size_t got = 0;
    while (got < want) {
        const ssize_t n = ::read(fd.get(), out.bytes.data() + got, want - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        got += size_t(n);
    }
    out.bytes.resize(got);
    if (got < want) {
        out.complete = true;
    } else {
        char probe;
        ssize_t n;
        do n = ::read(fd.get(), &probe, 1);
        while (n < 0 && errno == EINTR);
        out.complete = n == 0;
    }
    return out;
}

int64_t privateFileStamp(const std::string& name) {
    if (!plainName(name)) return -1;
    const Folder folder = openPrivateFolder(false);
    struct stat st {};
    if (folder.fd.get() < 0 || ::fstatat(folder.fd.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        !trustedFile(st))
        return -1;
    return stampOf(st);
}

int openPrivateFileForAppend(const std::string& name) {
    if (!plainName(name)) return -1;
    const Folder folder = openPrivateFolder(true);
    if (folder.fd.get() < 0) return -1;
    // O_NONBLOCK: a FIFO without a reader fails at once instead of hanging.
    Fd fd(::openat(folder.fd.get(), name.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                   0600));
    struct stat st {};
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !ownRegularFile(st)) return -1;
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags >= 0) ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
    return fd.release();
}

bool appendPrivateFile(const std::string& name, std::string_view bytes) {
    Fd fd(openPrivateFileForAppend(name));
    if (fd.get() < 0) return false;
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd.get(), p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        left -= size_t(n);
    }
    return true;
}

}  // namespace platform
