#pragma once
// Where a file a film names may lie: a film read from anywhere (mailed, or
// unpacked from an archive) must not make the reader open files elsewhere
// on the machine through its pictures, words files or kits.
#include <string>

namespace sl {

enum class FolderPlace {
  inside,    // the file lies in the film's folder (or below it)
  absolute,  // a path from the root ("/", "\" or a drive letter)
  leaves,    // ".." steps climb above the film's folder
  linksOut,  // inside by name, but a link on the way leads elsewhere
};

// Places name in folder: path = folder + "/" + name (name alone for an empty
// folder, a film made in code, which then stands for the working folder).
// "\" counts as a separator too, as it does where the films are made. Links
// are resolved as far as the path exists; a file that does not exist yet is
// judged by its name.
FolderPlace placeInFilmFolder(const std::string& folder, const std::string& name, std::string& path);

// Why a file was refused, for a message: "<what> \"<name>\" <reason>".
// fromRoot: the film may also name it by a full path from "/" (a picture or
// a video), and the reason says so.
std::string refusedFileText(FolderPlace place, const std::string& what, const std::string& name,
                            bool fromRoot = false);
// A file the film names and that is read later (a voice, music or a sound
// cue's file): empty when it lies in the film's folder and is, when it
// exists already, a regular file; else why it is refused, as
// refusedFileText, or "<what> \"<name>\" is a named pipe, not a regular file".
std::string filmFileFault(const std::string& folder, const std::string& name, const std::string& what);

}  // namespace sl
