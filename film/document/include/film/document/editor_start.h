#pragma once
// Starting the film editor on a film's folder, for the World effect's Open in
// Editor button.
#include <string>

namespace sl {

// The program started: $VELLORA_WORLD_EDITOR when set and not empty (a path,
// or a name looked up on PATH), else "vellora-world-editor" on PATH.
std::string editorProgram();

// Starts the editor with the film's folder (the text before the last "/" or
// "\", the whole path when it has neither) as its one argument, exactly as
// it is: no shell reads it. The editor runs in a session of its own and is
// not waited for. True when it was started.
bool openInEditor(const std::string& filmPath);

}  // namespace sl
