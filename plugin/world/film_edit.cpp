/*
 * Snapshots items of a film's JSON file, writes edited films back, and undoes or redoes recorded
 * moves. A recorded move carries the item's JSON from both sides of the change. To undo or redo
 * it, the film is read again, the item is found by address, compared with the side that should be
 * there now, given the other side and written. The histories sit in one map by film path, shared
 * by the whole process, under a mutex held only for list work, not while files are read or
 * written.
 */
#include "world/film_edit.h"

#include <map>
#include <mutex>

#include "film/document/film_cache.h"
#include "world/film_frames.h"

namespace world {

namespace {

struct FilmMoveLists {
  std::vector<FilmMove> undo, redo;
};

std::mutex& historyMutex() {
  static std::mutex m;
  return m;
}

// Hold historyMutex() for as long as the map, or a reference into it, is in use. Indexing it with
// a new path creates two empty lists.
std::map<std::string, FilmMoveLists>& filmMoveHistory() {
  static std::map<std::string, FilmMoveLists> h;
  return h;
}

template <class J>
J* itemIn(J& document, const FilmItemAddress& a) {
  J* container = nullptr;
  if (a.isShot) {
    container = document.find("shots");
  } else if (a.list == 1) {
    if (J* labels = document.find("labels")) container = labels->find("items");
  } else {
    container = document.find("layers");
  }
  // A missing list, a member that is not an array and an index outside 0 to size - 1 all give
  // null, so callers need only one test for an item that is gone.
  if (!container || !container->isArray() || a.index < 0 || size_t(a.index) >= container->size()) return nullptr;
  return &container->at(size_t(a.index));
}

// The item holds, for every key, exactly the member of expected (or lacks it when expected does).
bool holds(const sl::Json& item, const sl::Json& expected, const std::vector<std::string>& keys) {
  for (const std::string& k : keys) {
    const sl::Json* have = item.find(k);
    const sl::Json* want = expected.find(k);
    // The negations turn both pointers into truth values, so this catches a key present on one
    // side only. Past it, both are set or both are null.
    if (!have != !want) return false;
    if (have && !sl::jsonEqual(*have, *want)) return false;
  }
  return true;
}

}  // namespace

sl::Json* filmItemJson(sl::Json& document, const FilmItemAddress& address) { return itemIn(document, address); }
const sl::Json* filmItemJson(const sl::Json& document, const FilmItemAddress& address) {
  return itemIn(document, address);
}

std::string filmItemIdentity(const sl::Json& item, bool isShot) {
  const sl::Json* v = item.find(isShot ? "on" : "id");
  if (!v) return {};
  // A string id is returned bare, without JSON quotes; any other value is compared as its JSON
  // text.
  return isShot ? sl::jsonText(*v) : (v->isString() ? v->text : sl::jsonText(*v));
}

bool filmItemSnapshot(const std::string& path, const FilmItemAddress& address, const std::vector<std::string>& keys,
                      std::string& snapshot, std::string& identity, std::string& error) {
  sl::Json document;
  if (!sl::readJsonFile(path, document, error)) return false;
  sl::Json out = sl::Json::object();
  identity.clear();
  if (const sl::Json* item = filmItemJson(document, address)) {
    identity = filmItemIdentity(*item, address.isShot);
    // A key the item lacks is left out of the snapshot rather than stored as null. Undo relies on
    // that to know which keys to erase.
    for (const std::string& k : keys)
      if (const sl::Json* v = item->find(k)) out.set(k, *v);
  }
  snapshot = sl::jsonText(out);
  return true;
}

bool writeFilmText(const std::string& path, const sl::Json& document, std::string& error) {
  if (document.source && document.place.doc != 0) {
    // The edited text falls back to the writer's own layout only when the
    // edit could not be spliced into the author's text.
    const std::string edited = sl::jsonEditedText(document);
    // Text equal to the writer's own layout has two possible causes: the splice failed, or the
    // author's text was in that layout already. Printing the parsed source tells them apart: if it
    // gives the source back unchanged, there are no comments or layout to lose and the write goes
    // on.
    if (edited == sl::jsonText(document) && edited != *document.source) {
      sl::Json original;
      std::string ignored;
      if (!sl::parseJson(*document.source, original, ignored) || sl::jsonText(original) != *document.source) {
        error = "the film's own text (its comments and layout) can't be kept by this change, so it was not written";
        return false;
      }
    }
  }
  return sl::writeJsonFile(path, document, error);
}

void recordFilmMove(const std::string& path, const FilmMove& move) {
  std::lock_guard<std::mutex> lock(historyMutex());
  FilmMoveLists& lists = filmMoveHistory()[path];
  lists.undo.push_back(move);
  // Redo entries expect the film as it stood before this new move, so they no longer apply.
  lists.redo.clear();
}

void clearFilmMoveHistory() {
  std::lock_guard<std::mutex> lock(historyMutex());
  filmMoveHistory().clear();
}

bool undoRedoFilmMove(const std::string& path, bool redo, std::string& message) {
  const char* verb = redo ? "Redo" : "Undo";
  FilmMove move;
  {
    std::lock_guard<std::mutex> lock(historyMutex());
    FilmMoveLists& lists = filmMoveHistory()[path];
    std::vector<FilmMove>& source = redo ? lists.redo : lists.undo;
    if (source.empty()) {
      message = redo ? "Nothing to redo" : "Nothing to undo (only moves made in this viewer since Resolve opened)";
      return false;
    }
    // A copy, so that the lock can be released during the file work. The entry itself stays listed
    // until the write succeeds.
    move = source.back();
  }

  sl::Json document;
  std::string error;
  if (!sl::readJsonFile(path, document, error)) {
    message = error;
    return false;
  }
  sl::Json* item = filmItemJson(document, move.address);
  sl::Json wanted, current;
  std::string ignored;
  // Undo wants the state before and expects the state after; redo swaps them. For a move of x from
  // 1 to 2, undo must find 2 and writes 1.
  if (!item || !sl::parseJson(redo ? move.after : move.before, wanted, ignored) ||
      !sl::parseJson(redo ? move.before : move.after, current, ignored)) {
    message = "That move's piece or shot is no longer in the film";
    return false;
  }
  if (filmItemIdentity(*item, move.address.isShot) != move.identity) {
    message = std::string(verb) +
              " skipped: another piece or shot now stands where that move's was in the film, so nothing was changed.";
    return false;
  }
  if (!holds(*item, current, move.keys)) {
    message = std::string(verb) + " skipped: \"" + move.label +
              "\" no longer matches the film (it was changed since), so nothing was changed.";
    return false;
  }
  // Keys both sides hold are replaced where they stand, so that the file's
  // text goes back byte for byte.
  for (const auto& m : current.members)
    if (!wanted.find(m.first)) item->erase(m.first);
  // If the move added a key, going from {} to {"x":5}, undo erases x in the loop above and sets
  // nothing here, while redo erases nothing and sets x to 5.
  for (const auto& m : wanted.members) item->set(m.first, m.second);
  if (!writeFilmText(path, document, error)) {
    message = error;
    return false;
  }
  {
    // Only now does the entry change lists: a failed undo can be pressed again.
    std::lock_guard<std::mutex> lock(historyMutex());
    // Looked up afresh: the lock was free during the file work, so the lists may have changed
    // since.
    FilmMoveLists& lists = filmMoveHistory()[path];
    std::vector<FilmMove>& source = redo ? lists.redo : lists.undo;
    std::vector<FilmMove>& target = redo ? lists.undo : lists.redo;
    // A move recorded meanwhile stays where it is.
    if (!source.empty() && source.back().before == move.before && source.back().after == move.after &&
        source.back().label == move.label)
      source.pop_back();
    target.push_back(move);
  }
  sl::bumpWorldGeneration();
  // Makes OverlayFrames::find refuse the frames stored before this write.
  bumpFilmEditCount();
  message = std::string(redo ? "Redone: " : "Undone: ") + move.label;
  return true;
}

}  // namespace world
