// vellora-resgen: writes the bundle's Resources folder.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <string>
#include <vector>

#include "platform/command_line.h"
#include "registry.h"

namespace {

constexpr const char* kProgram = "vellora-resgen";
constexpr const char* kUsage =
    "usage: vellora-resgen --out FOLDER [--only TEXT] [--shrink N] [--threads N] [--list] [--verbose]\n"
    "       vellora-resgen --emoji-library --out FOLDER [--emoji-sheets SHEET,...] [--threads N]\n"
    "       vellora-resgen --emoji-contact RESOURCES OUTFOLDER\n";

// Returns the exit status for a bad command line, so a caller can leave main with "return
// mistake(...)".
int mistake(const std::string& what) { return platform::cli::usageMistake(kProgram, what, kUsage); }

// Accepts s only when strtol consumes the whole string and the value lies in lo..hi. "4x" fails
// because end stops at the x, and an empty string fails on its first character. A number too large
// for long is clamped by strtol and then fails the range test. On failure *out is left untouched.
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
    // Help gets its own pass, so it wins wherever it stands, even behind an option the main loop
    // would reject.
    for (int i = 1; i < argc; ++i)
        if (platform::cli::isHelp(argv[i])) {
            std::fputs(kUsage, stdout);
            return 0;
        }
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // An option that needs a value but comes last fails its hasValue test and falls through to
        // the unknownOption branch.
        const bool hasValue = i + 1 < argc;
        int n = 0;
        if (a == "--out" && hasValue) {
            settings.outDir = argv[++i];
        } else if (a == "--only" && hasValue) {
            settings.only = argv[++i];
        } else if (a == "--shrink" && hasValue) {
            // The value is read at i + 1 and i moves only afterwards, so the message can still
            // quote the rejected text.
            if (!parseInt(argv[i + 1], 0, 8, &n))
                return mistake(std::string("--shrink ") + argv[i + 1] + ": a whole number from 0 to 8");
            settings.options.shrink = n;
            ++i;
        } else if (a == "--threads" && hasValue) {
            if (!parseInt(argv[i + 1], 1, 256, &n))
                return mistake(std::string("--threads ") + argv[i + 1] + ": a whole number from 1 to 256");
            settings.threads = static_cast<unsigned>(n);
            ++i;
        } else if (a == "--emoji-contact") {
            // Acts at once and ends the run, so arguments after its two folders are not parsed and
            // --out is not required.
            if (i + 2 >= argc) return mistake("--emoji-contact needs RESOURCES and OUTFOLDER");
            std::string error;
            if (!resgen::writeEmojiContactSheets(argv[i + 1], argv[i + 2], &error))
                return platform::cli::failed(kProgram, error);
            return 0;
        } else if (a == "--emoji-library") {
            library = true;
        } else if (a == "--emoji-sheets" && hasValue) {
            std::string all = argv[++i];
            // Splits at commas and drops empty pieces: "a,,b" gives a and b. A missing comma
            // counts as one at the end of the string, so the last piece is kept and at then passes
            // all.size(), ending the loop.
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
            return platform::cli::unknownOption(kProgram, argv[i], hasValue, kUsage);
        }
    }
    // Comes before the --out check because listing writes nothing.
    if (list) {
        for (const auto& job : resgen::allJobs()) std::printf("%s\n", job.path.c_str());
        return 0;
    }
    if (settings.outDir.empty()) return mistake("--out FOLDER is needed");
    // A folder that can't be made or written in is one line, before the work.
    if (const std::string why = resgen::outFolderMistake(settings.outDir); !why.empty())
        return platform::cli::failed(kProgram, why);

    std::vector<std::string> errors;
    if (library ? !resgen::writeEmojiLibrary(settings, sheets, &errors) : !resgen::generate(settings, &errors)) {
        // Said once: a full disk fails every file alike.
        std::string first = errors.empty() ? std::string("the run failed") : errors.front();
        // With three errors the line shows the first one and "(and 2 more files not written)".
        if (errors.size() > 1) first += " (and " + std::to_string(errors.size() - 1) + " more files not written)";
        return platform::cli::failed(kProgram, first);
    }
    return 0;
}
