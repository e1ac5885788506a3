#pragma once
// The files a film names (pictures, frame folders, sounds, words, script and
// kit files) are read where their names lead: a name from the root stands as
// written, any other is joined to the film's folder, ".." steps and links
// included. A film may name any file by a full path, so a name marks no
// boundary; what keeps a film from elsewhere harmless is what the readers
// take: regular files only, each within its reader's size bound.
#include <string>

namespace sl {

// Whether a sound file the film names (a voice, music or a cue's file), at
// the path it resolves to, may be handed to the mix: empty when it is a
// regular file or not there yet (a voice recorded after the film is written;
// the sound reader says so when it is needed); else why not, as
// "<what> \"<name>\" is a named pipe, not a regular file".
std::string soundFileFault(const std::string& path, const std::string& name, const std::string& what);

// "<what> \"<name>\" is over the 1 GiB limit" when the file at path is a
// regular file too large for the sound reader (it reads as unreadable), else
// empty.
std::string soundFileTooLarge(const std::string& path, const std::string& name, const std::string& what);

}  // namespace sl
