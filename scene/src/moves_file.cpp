// The moves file: its exact text, a tolerant reader, and undo and redo,
// which check that the piece is still where the move left it.
#include "scene/moves_file.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "scene/fields.h"
#include "scene/json.h"
#include "scene/scene.h"
#include "scene/write_back.h"

namespace deduv {

// A dot counts only after the last slash: "/a/world.json" gives "/a/world.moves.json", while
// "/a.b/world" gives "/a.b/world.moves.json".
std::string movesFilePath(const std::string& scenePath) {
  const size_t dot = scenePath.rfind('.');
  const size_t slash = scenePath.find_last_of("/\\");
  const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return (hasExtension ? scenePath.substr(0, dot) : scenePath) + ".moves.json";
}

// Identifies what a piece is, as its index may come to mean another piece when the scene is
// edited. The key is saved in the moves file, so a change to its form would make undo refuse the
// records already there.
std::string moveKey(const Piece& piece) {
  return piece.name + "|" + (piece.picture.empty() ? "text:" + piece.text : piece.picture);
}

namespace {

// A record's numbers; false for a shape the file should not have.
bool readPair(const JsonValue* list, double& x, double& y) {
  if (!list || list->kind != JsonList || list->items.size() != 2) return false;
  // An entry that isn't a number reads as 0 and doesn't reject the pair.
  x = list->items[0].kind == JsonNumber ? list->items[0].number : 0.0;
  y = list->items[1].kind == JsonNumber ? list->items[1].number : 0.0;
  // An edited file may say 1e999: such a place could never be written back.
  return std::isfinite(x) && std::isfinite(y);
}

// An element of the wrong shape is skipped on its own, and the good ones around it are kept in
// order.
void readList(const JsonValue& root, const char* name, std::vector<MoveRecord>& out) {
  const JsonValue* list = root.find(name);
  if (!list || list->kind != JsonList) return;
  for (const JsonValue& element : list->items) {
    if (element.kind != JsonObject) continue;
    const JsonValue* piece = element.find("piece");
    if (!piece || piece->kind != JsonNumber) continue;
    // Truncated toward zero; a number no int32 holds names no piece.
    const double index = std::trunc(piece->number);
    // Checked before the conversion below, which is undefined for a double out of range. Written
    // as a negated test so that NaN is skipped too.
    if (!(index >= double(std::numeric_limits<int32_t>::min()) && index <= double(std::numeric_limits<int32_t>::max())))
      continue;
    MoveRecord r;
    if (!readPair(element.find("before"), r.beforeX, r.beforeY) || !readPair(element.find("after"), r.afterX, r.afterY))
      continue;
    r.piece = int32_t(index);
    if (const JsonValue* v = element.find("name"); v && v->kind == JsonText) r.name = v->text;
    // Name and key may be missing; with an empty key, undo leaves out its check that the piece is
    // the same one.
    if (const JsonValue* v = element.find("key"); v && v->kind == JsonText) r.key = v->text;
    out.push_back(std::move(r));
  }
}

std::string recordText(const MoveRecord& r) {
  return "{ \"piece\": " + std::to_string(r.piece) + ", \"name\": " + quoteJsonString(r.name) +
         ", \"key\": " + quoteJsonString(r.key) + ", \"before\": [" + fixed3(r.beforeX) + ", " + fixed3(r.beforeY) +
         "], \"after\": [" + fixed3(r.afterX) + ", " + fixed3(r.afterY) + "] }";
}

// Writes the entries and the closing bracket; movesFileText has already written the opening one.
// An empty list comes out as [].
void appendList(std::string& out, const std::vector<MoveRecord>& list) {
  for (size_t i = 0; i < list.size(); ++i) out += (i == 0 ? "\n    " : ",\n    ") + recordText(list[i]);
  out += list.empty() ? "]" : "\n  ]";
}

}  // namespace

// Adds to both lists without clearing them; text that doesn't parse to an object adds nothing.
void parseMovesText(const std::string& text, std::vector<MoveRecord>& moves, std::vector<MoveRecord>& undone) {
  JsonReader reader(text);
  JsonValue root;
  reader.skipSpace();
  if (!reader.readValue(root, 0) || root.kind != JsonObject) return;
  readList(root, "moves", moves);
  readList(root, "undone", undone);
}

void readMovesFile(const std::string& scenePath, std::vector<MoveRecord>& moves, std::vector<MoveRecord>& undone) {
  std::string text;
  // A missing or unreadable file counts as an empty history.
  if (!readFileText(movesFilePath(scenePath), text)) return;
  parseMovesText(text, moves, undone);
}

std::string movesFileText(const std::vector<MoveRecord>& moves, const std::vector<MoveRecord>& undone) {
  std::string out =
      "{\n  \"note\": \"Vellora World: the viewer's last moves, for Undo Last Move / Redo. Safe to delete.\",\n"
      "  \"moves\": [";
  appendList(out, moves);
  out += ",\n  \"undone\": [";
  appendList(out, undone);
  return out + "\n}\n";
}

bool writeMovesFile(const std::string& scenePath, const std::vector<MoveRecord>& moves,
                    const std::vector<MoveRecord>& undone) {
  return replaceFileText(movesFilePath(scenePath), movesFileText(moves, undone));
}

namespace {

// Matches the piece's own index, not its place in the list.
const Piece* findPiece(const World& world, int index) {
  for (const Piece& p : world.pieces)
    if (p.index == index) return &p;
  return nullptr;
}

}  // namespace

// Adds a move to the end of the history and writes the whole file again. The name and key come
// from the scene file as it is now; if the piece isn't found there, the move is still recorded,
// with the fallback name and no key.
bool recordMove(const std::string& scenePath, int pieceIndex, const std::string& fallbackName, double beforeX,
                double beforeY, double afterX, double afterY, std::string* error) {
  std::vector<MoveRecord> moves, undone;
  readMovesFile(scenePath, moves, undone);
  MoveRecord r;
  r.piece = pieceIndex;
  const std::shared_ptr<World> scene = loadWorld(scenePath);
  if (const Piece* piece = findPiece(*scene, pieceIndex)) {
    r.name = piece->name;
    r.key = moveKey(*piece);
  }
  if (r.name.empty()) r.name = fallbackName;
  r.beforeX = beforeX;
  r.beforeY = beforeY;
  r.afterX = afterX;
  r.afterY = afterY;
  moves.push_back(std::move(r));
  // Drops the oldest moves. The size test also keeps end() - kMovesKept within the list.
  if (moves.size() > kMovesKept) moves.erase(moves.begin(), moves.end() - kMovesKept);
  // A new move ends the redo chain: the undone moves started from places that may no longer hold.
  undone.clear();
  if (writeMovesFile(scenePath, moves, undone)) return true;
  if (error) *error = "can't write " + movesFilePath(scenePath);
  return false;
}

// Takes back or repeats the latest move, but only if the scene still shows the piece where the
// history says it should be. Each refusal returns false with the reason in message and leaves the
// moves file alone.
bool undoRedoMove(const std::string& scenePath, bool redo, std::string& message) {
  std::vector<MoveRecord> moves, undone;
  readMovesFile(scenePath, moves, undone);
  // Undo and redo are the same steps with the two lists swapped.
  std::vector<MoveRecord>& source = redo ? undone : moves;
  std::vector<MoveRecord>& target = redo ? moves : undone;
  if (source.empty()) {
    message = redo ? "Nothing to redo." : "No moves to undo.";
    return false;
  }
  // A copy, because it is still needed after pop_back has destroyed the element.
  const MoveRecord record = source.back();
  const std::string verb = redo ? "Redo" : "Undo";
  // For a move from 0.2 to 0.5, undo expects the piece at 0.5 and puts it at 0.2; redo does the
  // reverse.
  const double expectX = redo ? record.beforeX : record.afterX, expectY = redo ? record.beforeY : record.afterY;
  const double newX = redo ? record.afterX : record.beforeX, newY = redo ? record.afterY : record.beforeY;

  // Read afresh rather than through the cache, so the checks see the file's present text.
  const std::shared_ptr<World> scene = loadWorld(scenePath);
  if (!scene->errors.empty()) {
    message = verb + " skipped: the scene file has errors right now.";
    return false;
  }
  const Piece* piece = findPiece(*scene, record.piece);
  if (!piece) {
    message = verb + " skipped: \"" + record.name + "\" isn't in the scene file any more.";
    return false;
  }
  if (!record.key.empty() && record.key != moveKey(*piece)) {
    // The message counts pieces from 1, the records from 0; widened first so that adding 1 can't
    // overflow.
    message = verb + " skipped: the scene file changed shape (piece " + std::to_string(int64_t(record.piece) + 1) +
              " is now \"" + piece->name + "\", not \"" + record.name + "\").";
    return false;
  }
  // NaN-safe: a place that can't be compared has moved.
  if (!(std::fabs(piece->x - expectX) <= 0.0015) || !(std::fabs(piece->y - expectY) <= 0.0015)) {
    // Reached when either coordinate is off by more than 0.0015: with 0.5 expected, 0.501 passes
    // and 0.502 is refused.
    message = verb + " skipped: \"" + record.name + "\" has moved since (it's at " + fixed3(piece->x) + ", " +
              fixed3(piece->y) + ", not " + fixed3(expectX) + ", " + fixed3(expectY) +
              "), so it was left where it is.";
    return false;
  }
  std::string error;
  // The scene is written before the history, so a failure here leaves the move on its list to be
  // tried again.
  if (!writePiecePosition(scenePath, record.piece, newX, newY, &error)) {
    message = verb + " failed: " + error;
    return false;
  }
  source.pop_back();
  target.push_back(record);
  const bool historyWritten = writeMovesFile(scenePath, moves, undone);
  message = (redo ? "Redone: \"" + record.name + "\" moved to " : "Undone: \"" + record.name + "\" back to ") +
            fixed3(newX) + ", " + fixed3(newY) + ".";
  // Still a success, since the piece has moved; the message only adds that the history wasn't
  // saved.
  if (!historyWritten) message += kHistoryNotWritten;
  return true;
}

}  // namespace deduv
