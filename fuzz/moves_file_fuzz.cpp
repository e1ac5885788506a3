// libFuzzer target for the moves file reader: whatever the file holds, the
// records read back are the ones the writer can write, and writing them and
// reading that text again gives the same records.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "scene/moves_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<deduv::MoveRecord> moves, undone;
  deduv::parseMovesText(text, moves, undone);
  for (const auto* list : {&moves, &undone})
    for (const deduv::MoveRecord& r : *list)
      if (!std::isfinite(r.beforeX) || !std::isfinite(r.beforeY) || !std::isfinite(r.afterX) ||
          !std::isfinite(r.afterY))
        __builtin_trap();
  const std::string written = deduv::movesFileText(moves, undone);
  std::vector<deduv::MoveRecord> moves2, undone2;
  deduv::parseMovesText(written, moves2, undone2);
  // Names and keys come back byte for byte; numbers as the file writes them.
  if (moves2.size() != moves.size() || undone2.size() != undone.size()) __builtin_trap();
  for (size_t i = 0; i < moves.size(); ++i)
    if (moves2[i].piece != moves[i].piece || moves2[i].name != moves[i].name || moves2[i].key != moves[i].key)
      __builtin_trap();
  if (deduv::movesFileText(moves2, undone2) != written) __builtin_trap();
  return 0;
}
