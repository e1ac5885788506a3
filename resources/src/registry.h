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

// Families add their jobs here; a new family is one more call in allJobs().
void addTileJobs(std::vector<Job>& jobs);

std::vector<Job> allJobs();

struct RunSettings {
    std::string outDir;
    Options options;
    std::string only;      // when set, only paths containing it
    unsigned threads = 0;  // 0 = all cores
    bool verbose = false;
};

// Writes every job's file under outDir (folders created as needed, each file
// written to a temporary name and renamed; a file whose bytes are already
// right is left alone). Returns false and lists the problems on failure.
bool generate(const RunSettings& settings, std::vector<std::string>* errors);

}  // namespace resgen
