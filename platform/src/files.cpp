#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/output_file.h"

namespace platform {
namespace {

// Where a chain of links ends when nothing is there: the name the last one
// gives, read as the kernel would (relative to the link's folder); "" for a
// chain too long to be anything but a loop.
std::string linkEnd(std::string path) {
    for (int hop = 0; hop < 40; ++hop) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        std::string target(PATH_MAX, '\0');
        const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n <= 0 || std::size_t(n) >= target.size()) return {};
        target.resize(std::size_t(n));
        path = target[0] == '/' ? target : folderOfPath(path) + "/" + target;
    }
    return {};
}

}  // namespace

std::string createFailure(const std::string& path, int err) {
    const std::string folder = folderOfPath(path);
    struct stat st {};
    const bool isFolder = ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    if ((err == ENOENT || err == ENOTDIR) && !isFolder) return "no such folder: " + folder;
    if (err == ENOENT || err == ENOTDIR || err == EACCES || err == EROFS || err == EPERM)
        return "cannot write " + path + ": the folder " + folder + " can't be written (" + std::strerror(err) + ")";
    return "cannot write " + path + ": " + std::strerror(err);
}

bool writeFileAtomically(const std::string& path, std::string_view bytes, std::string* error, bool durable,
                         WriteFault* fault, WriteName name) {
    return writeFileAtomically(path, bytes.data(), bytes.size(), error, durable, fault, name);
}

bool writeFileAtomically(const std::string& path, const void* data, std::size_t size, std::string* error,
                         bool durable, WriteFault* fault, WriteName name) {
    OutputFile file;
    const bool ok = file.open(path, error, name) && file.write(data, size, error) && file.finish(error, durable);
    if (fault) *fault = file.fault();
    return ok;
}

OutputPlace outputPlace(const std::string& path) {
    OutputPlace place;
    place.path = path;
    const auto refuse = [&](const std::string& why) {
        place.kind = OutputPlace::refused;
        place.error = "cannot write " + path + ": " + why;
        return place;
    };
    if (path.empty() || path.back() == '/') return refuse(std::strerror(EISDIR));
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        // Nothing there: a new file, whose folder's faults its create says.
        if (errno == ENOENT || errno == ENOTDIR) return place;
        return refuse(std::strerror(errno));
    }
    if (S_ISLNK(st.st_mode)) {
        if (::stat(path.c_str(), &st) != 0) {
            if (errno != ENOENT) return refuse(std::strerror(errno));
            // A link to nothing yet: the new file is made where it leads.
            place.path = linkEnd(path);
            if (place.path.empty()) return refuse(std::strerror(ELOOP));
            return place;
        }
        if (S_ISREG(st.st_mode)) {
            // Replaced where it is, so the link stays a link. A name the
            // kernel makes up (a file deleted since it was opened) is no
            // place to rename to.
            char* real = ::realpath(path.c_str(), nullptr);
            if (!real) return refuse(std::strerror(errno));
            place.path = real;
            std::free(real);
            struct stat at {};
            if (::lstat(place.path.c_str(), &at) != 0 || !S_ISREG(at.st_mode) || at.st_dev != st.st_dev ||
                at.st_ino != st.st_ino)
                return refuse("it leads to a file that can't be replaced");
            return place;
        }
    }
    if (S_ISREG(st.st_mode)) return place;
    if (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode)) {
        place.kind = OutputPlace::inPlace;
        return place;
    }
    return refuse("it is " + notRegularFileKind(st.st_mode));
}

std::string folderOfPath(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string notRegularFileKind(unsigned mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a named pipe";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

}  // namespace platform
