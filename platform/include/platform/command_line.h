#pragma once
// What the users' command-line tools share about their arguments. A usage
// mistake is one line saying what is wrong ("PROGRAM: WHAT"), then the usage,
// on standard error, and status 2; --help and -h show the usage on standard
// output, status 0.
#include <string>

namespace platform::cli {

// "program: what" and the usage on standard error; 2.
int usageMistake(const char* program, const std::string& what, const char* usage);

// --help and -h, wherever a command reads its options.
bool isHelp(const char* arg);

// The last branch of an option loop: --help shows the usage on standard
// output (0); an option the usage names but given no value, an unknown
// option or a stray word is a usage mistake (2).
int unknownOption(const char* program, const char* arg, bool hasValue, const char* usage);

// The folder a path lies in must be there: "" when it is (or the path names
// no folder), else "no such folder: FOLDER".
std::string folderMistake(const std::string& path);

// A picture file a command writes: given, named .png (any case), in a folder
// that is there; "" or what is wrong, option naming the argument.
std::string pngOutMistake(const std::string& path, const char* option = "--out");

}  // namespace platform::cli
