#pragma once
// Edits the viewer makes in a film's JSON file, and their history. Items are
// found by address (a shot, a label item or a layer, and the place in its
// list) and checked by identity (a layer's "id", a shot's "on") so that an
// undo never lands on another item after the film was edited elsewhere.
// The file's own text is kept: only the changed values are rewritten.
#include <string>
#include <vector>

#include "film/document/json.h"

namespace world {

struct FilmItemAddress {
  bool isShot = false;
  int list = 0;  // 1: "labels"."items"; else "layers" (0 for a shot)
  int index = 0;
};

// The item's object in the document, or null.
sl::Json* filmItemJson(sl::Json& document, const FilmItemAddress& address);
const sl::Json* filmItemJson(const sl::Json& document, const FilmItemAddress& address);

// What names the item: a layer's "id", a shot's "on" (as JSON text); empty
// when it has none.
std::string filmItemIdentity(const sl::Json& item, bool isShot);

// The JSON text of an object holding the item's members of those keys.
// False, with the reader's message, when the film can't be read; an item
// missing from the file gives "{}" (and an empty identity).
bool filmItemSnapshot(const std::string& path, const FilmItemAddress& address, const std::vector<std::string>& keys,
                      std::string& snapshot, std::string& identity, std::string& error);

// Writes the edited document over its file, keeping every byte the edit did
// not change. A film whose text could not be kept that way (its comments
// and layout would be lost) is not written: false with a message.
bool writeFilmText(const std::string& path, const sl::Json& document, std::string& error);

struct FilmMove {
  FilmItemAddress address;
  std::string identity;           // of the item at the pen down
  std::vector<std::string> keys;  // the keys the snapshots cover
  std::string before, after;      // JSON objects
  std::string label;              // the message that reported the move
};

// Appends to the path's undo list and empties its redo list.
void recordFilmMove(const std::string& path, const FilmMove& move);
// Undoes (or redoes) the path's last move in the file. True when the film was
// written; message is always set. The entry moves to the other list only
// after a successful write; an item that is not the moved one, or no longer
// holds the values the move left, is left alone and the message says so.
bool undoRedoFilmMove(const std::string& path, bool redo, std::string& message);
// Tests only: forgets every history.
void clearFilmMoveHistory();

}  // namespace world
