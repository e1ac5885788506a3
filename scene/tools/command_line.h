#pragma once
// The argument checks the vellora-scene commands share. A usage mistake is
// one line saying what is wrong and pointing at --help, status 2.
#include <string>

namespace vellora_scene_tool {

constexpr int kMaxSide = 16384;

// "vellora-scene: <what>" and the usage on standard error; 2.
int usageMistake(const std::string& what);
// The usage on standard output, for --help and -h; 0.
int usageHelp();
bool isHelp(const char* arg);

// The last branch of an option loop: --help shows the usage; anything else
// is an unknown option, or one that wants a value it was not given.
int unknownOption(const char* arg, bool hasValue);

// Each says what is wrong with a value, or "" and sets the result.
// "WxH", both sides 1..kMaxSide.
std::string sizeMistake(const char* text, int& width, int& height);
// A number from 0 to most.
std::string timeMistake(const char* text, double most, double& time);
// A picture file: given and named .png (its folder is platform::cli::folderMistake's).
std::string pngOutMistake(const std::string& path);

}  // namespace vellora_scene_tool
