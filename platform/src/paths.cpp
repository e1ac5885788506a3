/*
 * Works out folders from environment variables, and the file a piece of loaded code came from.
 * dataFolder takes the first usable variable, falls back to tempFolder, and appends the caller's
 * part with joinPath. modulePath asks the dynamic linker which object holds an address and turns
 * to selfExecutable for the main program. No folder is created or checked to exist.
 */
#include "platform/paths.h"

#include <dlfcn.h>
#include <link.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>

namespace platform {
namespace {

std::optional<std::string> nonEmptyEnv(const char* name) {
    auto v = getEnv(name);
    // A variable set to nothing counts as unset, which also lets dataFolder call front() on the
    // value.
    if (v && v->empty()) return std::nullopt;
    return v;
}

// The last character left is kept, so "/tmp//" gives "/tmp" but "//" gives "/", not an empty path.
std::string withoutTrailingSlashes(std::string s) {
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

std::string selfExecutable() {
    char buf[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return {};
    // readlink writes no terminating zero, so the length has to come from n.
    return std::string(buf, static_cast<size_t>(n));
}

}  // namespace

std::optional<std::string> getEnv(const char* name) {
    if (!name) return std::nullopt;
    const char* v = std::getenv(name);
    if (!v) return std::nullopt;
    return std::string(v);
}

std::string tempFolder() {
    if (auto v = nonEmptyEnv("TEMP")) return withoutTrailingSlashes(*v);
    if (auto v = nonEmptyEnv("TMPDIR")) return withoutTrailingSlashes(*v);
    return "/tmp";
}

std::string dataFolder(const std::string& subPath) {
    std::string base;
    if (auto v = nonEmptyEnv("APPDATA")) {
        base = *v;
    } else if (auto x = nonEmptyEnv("XDG_CONFIG_HOME"); x && x->front() == '/') {
        // The XDG rules say a relative value is to be ignored.
        base = *x;
    } else if (auto h = nonEmptyEnv("HOME")) {
        base = joinPath(*h, ".config");
    } else {
        base = tempFolder();
    }
    return joinPath(withoutTrailingSlashes(base), subPath);
}

std::string modulePath(const void* addressInModule) {
    Dl_info info{};
    link_map* map = nullptr;
    if (!addressInModule ||
        ::dladdr1(addressInModule, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0) {
        return {};
    }
    // The main program's link map has an empty name and dladdr reports argv[0]
    // for it, which may be relative to a folder we have since left.
    if (map && map->l_name && map->l_name[0] == '\0') return selfExecutable();
    if (!info.dli_fname || !info.dli_fname[0]) return {};
    std::string name = info.dli_fname;
    if (name.front() != '/') {
        char buf[PATH_MAX];
        // Resolved against the current folder; if that fails, the relative name is returned as it
        // is.
        if (::realpath(name.c_str(), buf)) name = buf;
    }
    return name;
}

std::string joinPath(const std::string& a, const std::string& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    const bool aSlash = a.back() == '/';
    const bool bSlash = b.front() == '/';
    // "a/" and "/b" give "a/b": a leading slash in b doesn't make it replace a.
    if (aSlash && bSlash) return a + b.substr(1);
    if (aSlash || bSlash) return a + b;
    return a + "/" + b;
}

}  // namespace platform
