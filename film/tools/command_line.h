#pragma once
// The argument checks every vellora-film command shares. A usage mistake is
// one line saying what is wrong and pointing at --help, status 2; a file or
// folder the command can't use is one line naming it, status 1. Names are
// printed with their control bytes written out.
#include <string>
#include <string_view>
#include <vector>

namespace sl {

constexpr int kMaxFrameSide = 16384;

// "vellora-film: <what>" and a pointer to --help on standard error; 2.
int usageMistake(const std::string& what, const char* usage);

// "vellora-film: <message>" on standard error; 1.
int commandFailed(const std::string& message);

// "<prefix><message>" on standard error, one line whatever the message
// holds: a film's errors ("E: "), a writer's failure.
void sayLine(std::string_view prefix, const std::string& message);
void sayLines(std::string_view prefix, const std::vector<std::string>& messages);

// --help and -h, wherever a command reads its options.
bool isHelp(const char* arg);

// The last branch of an option loop: --help shows the usage on standard
// output (0); anything else is an unknown option, or one missing its value.
int unknownOption(const char* arg, bool hasValue, const char* usage);

// Each says what is wrong with a value, or "" and sets the result.
// "WxH", both sides minSide..maxSide.
std::string sizeMistake(const char* text, int minSide, int maxSide, int& w, int& h);
// "A-B": 0 <= A <= B and fewer than maxFrames frames.
std::string framesMistake(const char* text, long maxFrames, long& a, long& b);
// A whole number 1..most, the value of option (e.g. "--threads").
std::string countMistake(const char* option, const char* text, int most, int& n);
// Seconds from 0.
std::string timeMistake(const char* text, double& seconds);
// A picture file the command writes: given and named .png (a usage mistake).
std::string pngOutMistake(const std::string& path, const char* option = "--out");
// A film or other file the command reads must be a regular file it can
// open; a film's reader would answer a missing one with a problem panel.
std::string inputMistake(const std::string& path);
// A file the command writes: the folder it lies in must be there ("" for the
// working folder) and what stands at it must take a write (no folder, block
// device or socket; platform::cli::outputMistake).
std::string folderMistake(const std::string& path);
// A folder the command reads from (--resources, --folder) must be there.
std::string inputFolderMistake(const std::string& path);
// Both of a picture the command writes: status 2 for its name, 1 for its
// folder, after saying which; -1 when it is good.
int pngOutStatus(const std::string& path, const char* usage, const char* option = "--out");

}  // namespace sl
