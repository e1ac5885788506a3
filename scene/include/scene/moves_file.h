#pragma once
// The viewer's move history beside a scene file ("<scene>.moves.json"):
// finished drags recorded for Undo Last Move, undone ones kept for Redo.
// Every call reads the file, works on its two lists and writes it whole.
#include <cstdint>
#include <string>
#include <vector>

#include "scene/json_text.h"
#include "scene/world.h"

namespace deduv {

struct MoveRecord {
  int32_t piece = 0;  // place in the file's "pieces" list
  std::string name;
  std::string key;  // moveKey of the piece when moved; may be empty
  double beforeX = 0, beforeY = 0;
  double afterX = 0, afterY = 0;
  bool operator==(const MoveRecord&) const = default;
};

inline constexpr size_t kMovesKept = 20;

// The scene path without its extension, then ".moves.json".
std::string movesFilePath(const std::string& scenePath);
// "name|picture", or "name|text:..." for a piece without a picture.
std::string moveKey(const Piece& piece);

// Appends the file's records; a missing or damaged file adds nothing.
void readMovesFile(const std::string& scenePath, std::vector<MoveRecord>& moves, std::vector<MoveRecord>& undone);
// Reads a moves file's text (the part readMovesFile does after reading).
void parseMovesText(const std::string& text, std::vector<MoveRecord>& moves, std::vector<MoveRecord>& undone);
// The file's exact text, and writing it in place.
std::string movesFileText(const std::vector<MoveRecord>& moves, const std::vector<MoveRecord>& undone);
bool writeMovesFile(const std::string& scenePath, const std::vector<MoveRecord>& moves,
                    const std::vector<MoveRecord>& undone);

// Records a finished drag (the scene file already holds the new place).
bool recordMove(const std::string& scenePath, int pieceIndex, const std::string& fallbackName, double beforeX,
                double beforeY, double afterX, double afterY, std::string* error);

// Undo (redo false) or redo the newest move; true when a piece moved.
// message is always set: the text to show.
bool undoRedoMove(const std::string& scenePath, bool redo, std::string& message);

// Added to a report of a move that the moves file could not take.
inline constexpr const char* kHistoryNotWritten =
    " The moves file couldn't be written, so Undo and Redo don't know this.";

}  // namespace deduv
