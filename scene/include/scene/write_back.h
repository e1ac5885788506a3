#pragma once
// Writing a dragged piece's place back into its scene file: only the piece's
// "x" and "y" change (or are added), every other byte of the author's text
// stays; the new text goes to a temporary file of its own beside the scene
// and is renamed into place.
#include <string>

namespace deduv {

// True when the file now holds the new position. On failure error (when
// given) says why and the scene file is as it was.
bool writePiecePosition(const std::string& scenePath, int pieceIndex, double x, double y, std::string* error);

// Writes a whole file through a unique temporary renamed over path. A path that
// is not a regular file (a symbolic link included) is never replaced; on
// failure the old file is untouched and no temporary file is left.
bool replaceFileText(const std::string& path, const std::string& text);

namespace detail {
enum class ReplaceFault { none, refused, cantOpen, shortWrite, cantReplace };
ReplaceFault replaceFile(const std::string& path, const std::string& text);
}  // namespace detail

}  // namespace deduv
