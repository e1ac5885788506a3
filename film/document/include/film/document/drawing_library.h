#pragma once
// The built-in drawings a film may name without defining them: a constant
// table of drawing texts compiled into the program, parsed and read once per
// process on first need and read-only afterwards.
#include <cstddef>
#include <map>
#include <string>

#include "film/document/drawing.h"
#include "film/document/json.h"

namespace sl {

// One row of the table: a name and its drawing text (plain ASCII JSON).
struct BuiltinDrawingText {
  const char* name;
  const char* text;
};

// The table, in no particular order.
struct BuiltinDrawingTable {
  const BuiltinDrawingText* rows;
  std::size_t count;
};
BuiltinDrawingTable builtinDrawingTexts();

// The table's texts parsed, by name; rows that do not parse are left out.
// Built once; safe from any thread.
const std::map<std::string, Json>& parseBuiltinDrawings();

// Reads every parsed text into a drawing, parts numbered depth-first; the
// reader's problems are dropped. Built once; a build that throws is tried
// again by the next call.
const std::map<std::string, Drawing>& buildDrawingLibrary();

// The library by exact, case-sensitive name. Built once, safe from any thread;
// a film's own drawings come first.
const std::map<std::string, Drawing>& drawingLibrary();

// The film's own drawing of that name, else the library's, else null; never
// copies (for painters that look up many drawings per frame).
const Drawing* findDrawing(const std::map<std::string, Drawing>& own, const std::string& name);

// How many times the table has been parsed in this process (0 or 1).
int builtinDrawingParseRuns();

}  // namespace sl
