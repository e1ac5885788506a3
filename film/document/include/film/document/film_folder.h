#pragma once
// The files a film names (pictures, frame folders, sounds, words, script and
// kit files) are read where their names lead: a name from the root stands as
// written, any other is joined to the film's folder, ".." steps and links
// included. A film may name any file by a full path, so a name marks no
// boundary; what keeps a film from elsewhere harmless is what the readers
// take: regular files only, each within its reader's size bound.
#include <string>

namespace sl {

struct World;

// What `check` says of a sound file the film names (a voice, music or a
// cue's file), looked at where the mix will open it: nothing when the sound
// reader may take it, or when nothing is there yet (a voice recorded after
// the film is written; the mix says so when it is needed); else a warning
// "<where>: <what> \"<name>\" <why> (the film is mixed without it)", why as
// soundFileState gives it: "is a named pipe, not a regular file", "is a
// folder, not a regular file", "is empty", "is a link loop", "is over the
// 1 GiB limit", "can't be opened (...)"; or, for a file it can read whose
// header the sound reader refuses, "<where>: <what> \"<name>\": <why> (the
// film is mixed without it)", why as soundFileRefusal gives it ("not a WAV
// or AIFF file (...)", "this WAV / AIFF isn't plain PCM", "it holds no
// sound"). A warning, never an error: the mix goes on without the file with
// a note, and frames never read it. Looking never waits on a named pipe.
void warnOfSoundFile(World& film, const std::string& name, const std::string& where, const std::string& what);

}  // namespace sl
