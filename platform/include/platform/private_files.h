#pragma once
// Diagnostics switches and logs in a folder only this user can reach. The
// shared temporary folder would let another user plant a FIFO, a link or a
// switch under the same fixed names.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The per-user folder: XDG_RUNTIME_DIR when it is an absolute path to a
// folder owned by us that group and others cannot enter; else the "vellora"
// folder under XDG_CACHE_HOME (when absolute) or $HOME/.cache, made with
// mode 0700 when `create` is set. A folder that is a link, not ours, or
// writable by group or others is refused. Empty when no folder is safe (or
// none exists yet and `create` is false).
std::string privateFolder(bool create);

struct PrivateFileText {
    std::string bytes;      // the first maxBytes at most
    bool complete = false;  // the whole file fits in bytes
    int64_t stamp = -1;     // modification time in seconds * 1000 + size
};

// Reads a file of the private folder without following a link and without
// opening anything but a regular file owned by us that group and others
// cannot write. nullopt for a missing or refused file.
std::optional<PrivateFileText> readPrivateFile(const std::string& name, std::size_t maxBytes);

// The stamp readPrivateFile would give, from the file's status alone; -1 for
// a missing or refused file.
int64_t privateFileStamp(const std::string& name);

// Opens (creating, mode 0600) a file of the private folder for appending:
// never through a link, never a FIFO or device, only a regular file owned
// by us. A descriptor (close-on-exec) or -1.
int openPrivateFileForAppend(const std::string& name);

// Appends bytes to a file of the private folder as above; false when it
// cannot be opened or written.
bool appendPrivateFile(const std::string& name, std::string_view bytes);

}  // namespace platform
