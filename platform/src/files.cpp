#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace platform {
namespace {

std::atomic<unsigned long> g_tempCounter{0};

bool fail(std::string* error, const std::string& what, const std::string& path, int err) {
    if (error) *error = what + " " + path + ": " + std::strerror(err);
    return false;
}

std::string folderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

}  // namespace

std::string createFailure(const std::string& path, int err) {
    const std::string folder = folderOf(path);
    struct stat st {};
    const bool isFolder = ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    if ((err == ENOENT || err == ENOTDIR) && !isFolder) return "no such folder: " + folder;
    if (err == ENOENT || err == ENOTDIR || err == EACCES || err == EROFS || err == EPERM)
        return "cannot write " + path + ": the folder " + folder + " can't be written (" + std::strerror(err) + ")";
    return "cannot write " + path + ": " + std::strerror(err);
}

bool writeFileAtomically(const std::string& path, std::string_view bytes, std::string* error, bool durable,
                         WriteFault* fault) {
    return writeFileAtomically(path, bytes.data(), bytes.size(), error, durable, fault);
}

bool writeFileAtomically(const std::string& path, const void* data, std::size_t size, std::string* error,
                         bool durable, WriteFault* fault) {
    WriteFault ignored = WriteFault::none;
    WriteFault& step = fault ? *fault : ignored;
    step = WriteFault::create;
    if (path.empty() || path.back() == '/') return fail(error, "cannot write", path, EISDIR);

    // The replacement keeps the old file's permission bits; a new file gets
    // the usual 0666 less the umask.
    struct stat old;
    const bool keepMode = ::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode);

    // Same folder as the target so the rename never crosses file systems;
    // pid + counter keeps concurrent writers (threads or processes) apart.
    const std::string temp = path + ".tmp." + std::to_string(::getpid()) + "." +
                             std::to_string(g_tempCounter.fetch_add(1, std::memory_order_relaxed));
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        // The temporary name is ours, not the caller's: say what they can mend.
        const int err = errno;
        if (error) *error = createFailure(path, err);
        return false;
    }
    step = WriteFault::write;
    if (keepMode) (void)::fchmod(fd, old.st_mode & 07777);

    auto abandon = [&](const char* what, int err) {
        ::close(fd);
        ::unlink(temp.c_str());
        return fail(error, what, path, err);
    };

    const char* p = static_cast<const char*>(data);
    std::size_t left = size;
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return abandon("cannot write", errno);
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    if (durable && ::fsync(fd) != 0) return abandon("cannot flush", errno);
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        return fail(error, "cannot close", path, err);
    }
    step = WriteFault::rename;
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        return fail(error, "cannot rename onto", path, err);
    }
    step = WriteFault::none;
    if (!durable) return true;
    // Make the rename itself durable; failing here loses nothing already written.
    int dir = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

std::string notRegularFileKind(unsigned mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a named pipe";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

}  // namespace platform
