// vellora-resgen: writes the bundle's Resources folder.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <string>
#include <vector>

#include "registry.h"

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: vellora-resgen --out FOLDER [--only TEXT] [--shrink N] [--threads N] [--list] [--verbose]\n"
                 "       vellora-resgen --emoji-library --out FOLDER [--emoji-sheets SHEET,...] [--threads N]\n"
                 "       vellora-resgen --emoji-contact RESOURCES OUTFOLDER\n");
    return 2;
}

bool parseInt(const char* s, int lo, int hi, int* out) {
    char* end = nullptr;
    const long v = std::strtol(s, &end, 10);
    if (!*s || *end || v < lo || v > hi) return false;
    *out = static_cast<int>(v);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    resgen::RunSettings settings;
    bool list = false, library = false;
    std::vector<std::string> sheets;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        int n = 0;
        if (a == "--out" && hasValue) {
            settings.outDir = argv[++i];
        } else if (a == "--only" && hasValue) {
            settings.only = argv[++i];
        } else if (a == "--shrink" && hasValue && parseInt(argv[i + 1], 0, 8, &n)) {
            settings.options.shrink = n;
            ++i;
        } else if (a == "--threads" && hasValue && parseInt(argv[i + 1], 1, 256, &n)) {
            settings.threads = static_cast<unsigned>(n);
            ++i;
        } else if (a == "--emoji-contact" && i + 2 < argc) {
            std::string error;
            if (!resgen::writeEmojiContactSheets(argv[i + 1], argv[i + 2], &error)) {
                std::fprintf(stderr, "vellora-resgen: %s\n", error.c_str());
                return 1;
            }
            return 0;
        } else if (a == "--emoji-library") {
            library = true;
        } else if (a == "--emoji-sheets" && hasValue) {
            std::string all = argv[++i];
            for (size_t at = 0; at <= all.size();) {
                const size_t comma = std::min(all.find(',', at), all.size());
                if (comma > at) sheets.push_back(all.substr(at, comma - at));
                at = comma + 1;
            }
        } else if (a == "--list") {
            list = true;
        } else if (a == "--verbose") {
            settings.verbose = true;
        } else {
            return usage();
        }
    }
    if (list) {
        for (const auto& job : resgen::allJobs()) std::printf("%s\n", job.path.c_str());
        return 0;
    }
    if (settings.outDir.empty()) return usage();

    std::vector<std::string> errors;
    if (library ? !resgen::writeEmojiLibrary(settings, sheets, &errors) : !resgen::generate(settings, &errors)) {
        for (const auto& e : errors) std::fprintf(stderr, "vellora-resgen: %s\n", e.c_str());
        return 1;
    }
    return 0;
}
