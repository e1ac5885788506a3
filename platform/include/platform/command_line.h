#pragma once
// What the users' command-line tools share about their arguments. A usage
// mistake is one line on standard error saying what is wrong and where the
// usage is ("PROGRAM: WHAT (PROGRAM --help shows the usage)"), status 2;
// --help and -h show the usage on standard output, status 0.
#include <string>

namespace platform::cli {

// "program: what" and a pointer to --help on standard error; 2. The usage
// is what --help would show (kept for callers that word a mistake by it).
int usageMistake(const char* program, const std::string& what, const char* usage);

// --help and -h, wherever a command reads its options.
bool isHelp(const char* arg);

// The last branch of an option loop: --help shows the usage on standard
// output (0); an option the usage names but given no value, an unknown
// option or a stray word is a usage mistake (2).
int unknownOption(const char* program, const char* arg, bool hasValue, const char* usage);

// The folder a path lies in must be there: "" when it is (or the path names
// no folder), else "no such folder: FOLDER", or what stands there or keeps
// it out of reach.
std::string folderMistake(const std::string& path);

// A file a command reads must be a regular file it can open: "" when it is,
// else "no such file: PATH", what stands there ("PATH is a folder, not a
// file") or why it can't be read.
std::string inputFileMistake(const std::string& path);

// A picture file a command writes: given, named .png (any case), in a folder
// that is there; "" or what is wrong, option naming the argument.
std::string pngOutMistake(const std::string& path, const char* option = "--out");

}  // namespace platform::cli
