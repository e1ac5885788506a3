#pragma once
// Names inside one-line messages. A file name may hold any byte but "/" and
// NUL, and a name read from a film or scene may hold even NUL: printed raw, a
// newline in it would start a line that reads as a message of its own, and a
// NUL would cut the rest of the message off. A terminal also obeys the C1
// controls (U+009B is a one-letter escape sequence, and so is the byte 0x9b
// on its own where the terminal doesn't read UTF-8), and the direction
// controls (U+202E) turn the rest of a line around: a name could redraw or
// disguise the message it stands in.
#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// One letter of a text as a terminal reads it.
struct TextLetter {
  std::size_t size = 1;  // bytes
  char32_t code = 0;     // the code point; the byte itself where !utf8
  bool utf8 = true;      // false: a byte that starts no valid UTF-8 sequence
  // C0 (below 0x20), DEL, C1 (U+0080-U+009F), a direction mark, embedding,
  // override or isolate (U+061C, U+200E, U+200F, U+202A-U+202E,
  // U+2066-U+2069), the line and paragraph separators (U+2028, U+2029), or a
  // byte that is no part of valid UTF-8 (a stray 0x9b among them).
  bool control = false;
};

// The letter that starts at text[at] (at < text.size()). Valid UTF-8 is the
// shortest form of a code point up to U+10FFFF that is no surrogate.
TextLetter letterAt(std::string_view text, std::size_t at);

// "\uXXXX" for code, as JSON spells a letter (every control letter lies
// below U+10000).
void appendUnicodeEscape(std::string& out, char32_t code);

// The letter at text[at] as a JSON string carries it for a terminal: a
// control letter that is UTF-8 as "\uXXXX" (it reads back the same), any
// other letter as it is. Returns the letter's size in bytes.
std::size_t appendJsonLetter(std::string& out, std::string_view text, std::size_t at);

// text with every control letter written out: "\n", "\r", "\t", "\0", and
// every other byte of a control letter as "\xHH" (U+202E is "\xe2\x80\xae",
// a stray byte 0x9b "\x9b"). A backslash is doubled only where it would
// otherwise read as one of these, so ordinary Windows paths print as
// written. Every other letter (accents, CJK, emoji) is kept.
std::string printable(std::string_view text);

// A whole message whose names may have been written out already (the scene
// reader's, a plug-in's): unchanged when it holds no control letter, else
// printable(text). Either way one line, with no NUL.
std::string printableMessage(std::string_view text);

}  // namespace platform
