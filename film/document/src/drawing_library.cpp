/*
 * Turns the built-in drawing texts into Drawing objects on first demand and keeps both stages for
 * the life of the process. findDrawing asks for the library, whose first use runs buildLibrary,
 * which in turn has parseTable parse the texts. Each stage has its own once_flag, and callers get
 * references to the filled maps.
 */
#include "film/document/drawing_library.h"

#include <atomic>
#include <mutex>
#include <vector>

#include "film/document/drawing_read.h"
#include "film/document/part_numbers.h"

namespace sl {

namespace {

std::atomic<int> parseRuns{0};

std::map<std::string, Json>& parsedTexts() {
  static std::map<std::string, Json> parsed;
  return parsed;
}

std::map<std::string, Drawing>& libraryMap() {
  static std::map<std::string, Drawing> library;
  return library;
}

void parseTable() {
  // Counted before the work, so a run that throws is counted too.
  parseRuns.fetch_add(1, std::memory_order_relaxed);
  auto& parsed = parsedTexts();
  const BuiltinDrawingTable table = builtinDrawingTexts();
  for (std::size_t i = 0; i < table.count; ++i) {
    Json value;
    std::string error;
    // A text that does not parse is left out without a message; of two rows with one name, the
    // later wins.
    if (parseJson(table.rows[i].text, value, error)) parsed[table.rows[i].name] = std::move(value);
  }
}

void buildLibrary() {
  auto& library = libraryMap();
  for (const auto& [name, value] : parseBuiltinDrawings()) {
    Drawing drawing;
    std::vector<std::string> dropped;
    // The result and the problems are both dropped: a drawing with problems still enters the
    // library with what could be read.
    readDrawing(name, value, drawing, dropped);
    int counter = 0;
    numberParts(drawing.parts, counter);
    library[name] = std::move(drawing);
  }
}

}  // namespace

const std::map<std::string, Json>& parseBuiltinDrawings() {
  // call_once leaves the flag open when the call throws, so a later caller
  // parses again.
  static std::once_flag once;
  std::call_once(once, parseTable);
  return parsedTexts();
}

const std::map<std::string, Drawing>& buildDrawingLibrary() {
  static std::once_flag once;
  std::call_once(once, buildLibrary);
  return libraryMap();
}

const std::map<std::string, Drawing>& drawingLibrary() { return buildDrawingLibrary(); }

// The caller's own drawings come first, so one of them hides a built-in of the same name. The
// pointer leads into the map, so it lasts only as long as that entry.
const Drawing* findDrawing(const std::map<std::string, Drawing>& own, const std::string& name) {
  if (const auto found = own.find(name); found != own.end()) return &found->second;
  const auto& library = drawingLibrary();
  if (const auto found = library.find(name); found != library.end()) return &found->second;
  return nullptr;
}

int builtinDrawingParseRuns() { return parseRuns.load(std::memory_order_relaxed); }

}  // namespace sl
