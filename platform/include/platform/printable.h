#pragma once
// Names inside one-line messages. A file name may hold any byte but "/" and
// NUL, and a name read from a film or scene may hold even NUL: printed raw, a
// newline in it would start a line that reads as a message of its own, and a
// NUL would cut the rest of the message off.
#include <string>
#include <string_view>

namespace platform {

// text with every control byte written out: "\n", "\r", "\t", "\0", other
// bytes below 0x20 and DEL as "\xHH". A backslash is doubled only where it
// would otherwise read as one of these, so ordinary Windows paths print as
// written. Bytes from 0x80 up (UTF-8) are kept.
std::string printable(std::string_view text);

// A whole message whose names may have been written out already (the scene
// reader's, a plug-in's): unchanged when it holds no control byte, else
// printable(text). Either way one line, with no NUL.
std::string printableMessage(std::string_view text);

}  // namespace platform
