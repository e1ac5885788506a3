#pragma once
// The list of files the generator writes, and the run that writes them.

#include <functional>
#include <string>
#include <vector>

namespace resgen {

struct Options {
    // Each picture side is divided by 2^shrink (for quick tests); 0 = full size.
    int shrink = 0;
};

// One output file, relative to the Resources folder.
struct Job {
    std::string path;
    double cost = 1;  // rough relative effort, so big jobs start first
    std::function<std::vector<unsigned char>(const Options&)> make;
};

// A family of files (tiles, sheets, fonts, ...) adds its jobs through one
// function, registered from its own source file:
//   VELLORA_RESOURCE_FAMILY(tiles, addTileJobs);
using FamilyFn = void (*)(std::vector<Job>& jobs);
bool registerFamily(const char* name, FamilyFn add);
#define VELLORA_RESOURCE_FAMILY(name, fn) \
    [[maybe_unused]] static const bool vellora_family_##name = ::resgen::registerFamily(#name, fn)

void addTileJobs(std::vector<Job>& jobs);

// Every family's jobs, families in name order.
std::vector<Job> allJobs();

struct RunSettings {
    std::string outDir;
    Options options;
    std::string only;      // when set, only paths containing it
    unsigned threads = 0;  // 0 = all cores
    bool verbose = false;
};

// The folder a run writes into, made when missing and tried with a file of
// its own: "" when it takes files, else the one line saying why not. Said
// before any job runs.
std::string outFolderMistake(const std::string& folder);

// Writes every job's file under outDir (folders created as needed, each file
// written to a temporary name and renamed; a file whose bytes are already
// right is left alone). Returns false and lists the problems on failure.
bool generate(const RunSettings& settings, std::vector<std::string>* errors);
// The same for a list of jobs of one's own (settings.only applies too).
bool runJobs(std::vector<Job> jobs, const RunSettings& settings, std::vector<std::string>* errors);

// The Vellora Emojis Library (not part of the bundle): index.txt, the
// licence and strips/ under settings.outDir; `only` names the sheets to
// render (with their skin tones), empty for all. The index is written only
// when every strip was.
bool writeEmojiLibrary(const RunSettings& settings, const std::vector<std::string>& only,
                       std::vector<std::string>* errors);

// For a person to look at: outDir/emoji-starter-contact.png (one frame of
// each Starter emoji) and emoji-strip-<sheet>.png (every frame of five),
// read back from the strips under the Resources folder.
bool writeEmojiContactSheets(const std::string& resources, const std::string& outDir, std::string* error);

}  // namespace resgen
