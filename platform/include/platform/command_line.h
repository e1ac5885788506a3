#pragma once
// What the users' command-line tools share about their arguments. A usage
// mistake (nonsense: an unknown command, option or name, a bad number) is
// one line on standard error saying what is wrong and where the usage is
// ("PROGRAM: WHAT (PROGRAM --help shows the usage)"), status 2; a file the
// command reads that is missing or not a regular file, or a folder it can't
// reach or write in, is one line naming it, status 1. --help and -h show the
// usage on standard output, status 0. Every line is printed through
// printableMessage(): a name given on the command line or read from a file can't
// start a line of its own or cut the message short.
#include <cstdio>
#include <string>
#include <string_view>

namespace platform {
class KeptFiles;
}

namespace platform::cli {

// "program: what" and a pointer to --help on standard error; 2. The usage
// is what --help would show (kept for callers that word a mistake by it).
int usageMistake(const char* program, const std::string& what, const char* usage);

// "program: what" on standard error; 1. For a file or folder the command
// can't use, and for any other failure of the work itself.
int failed(const char* program, const std::string& what);

// prefix, then text (printableMessage: its control bytes written out), then a
// newline, on out: one line whatever the text holds.
void printLine(std::FILE* out, std::string_view prefix, std::string_view text);

// --help and -h, wherever a command reads its options.
bool isHelp(const char* arg);

// --help or -h anywhere among the arguments (even where a value stands):
// prints usage on standard output and says so. The caller then exits 0.
bool helpAsked(int argc, char** argv, const char* usage);

// The last branch of an option loop: --help shows the usage on standard
// output (0); an option the usage names but given no value, an unknown
// option or a stray word is a usage mistake (2).
int unknownOption(const char* program, const char* arg, bool hasValue, const char* usage);

// The folder a path lies in must be there: "" when it is (or the path names
// no folder), else "no such folder: FOLDER", or what stands there or keeps
// it out of reach. Said with status 1.
std::string folderMistake(const std::string& path);

// A file a command writes: "" when a write there can go on (or none is
// named), else
// folderMistake's line, or what stands there when nothing may be written
// there ("cannot write PATH: it is a folder"; a device or named pipe is
// written into, see outputPlace). Said with status 1, before the work starts.
std::string outputMistake(const std::string& path);

// A file a command writes under a name of its own choosing, in a folder the
// user named (pose-0001.png): "" when outputMistake has nothing to say and
// nothing stands there, a device or pipe does, or a picture an earlier run of
// command wrote (platform/written_by.h); else "PATH is not a picture COMMAND
// wrote: nothing was written; rename or move that file, or WAYON" ("PATH was
// changed since COMMAND wrote it: ..."). Said with status 1, before
// anything is written.
std::string ownFileMistake(const std::string& path, std::string_view command, const std::string& wayOn);

// A folder a command reads from (resources, fonts, kits) must be there: ""
// when it is, else "no such folder: PATH" or what stands there. Status 1.
std::string inputFolderMistake(const std::string& path);

// A file a command reads must be a regular file it can open: "" when it is,
// else "no such file: PATH", what stands there ("PATH is a folder, not a
// file") or why it can't be read. Status 1.
std::string inputFileMistake(const std::string& path);

// A file a command writes is given and named for its kind (ending ".wav",
// any case), unless it goes into a device or pipe (--out /dev/null): "" or
// "OPTION PATH: the KIND; name it FILE.wav" (kind "sound is a WAV"). A
// usage mistake (2); its folder is outputMistake's.
std::string endingMistake(const std::string& path, const char* option, const char* ending, const char* kind);

// endingMistake for a picture: named .png.
std::string pngOutMistake(const std::string& path, const char* option = "--out");

// A file a command writes must keep every file it reads (see KeptFiles): ""
// when it does, else "NAME would replace WHAT (PATH): nothing was written;
// give OPTION another name". Said with status 1, before anything is written.
std::string keptFileMistake(const KeptFiles& kept, const std::string& path, const char* option = "--out");

}  // namespace platform::cli
