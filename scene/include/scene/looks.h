#pragma once
// The small vocabularies of piece looks: entrance and exit styles, cuts,
// folds, caption styles and a piece's own "deduv" look.
#include <array>
#include <cstdint>
#include <string>

#include "scene/fields.h"
#include "scene/json.h"
#include "scene/world.h"

namespace deduv {

// Reads object's "captionStyle": style 0 plain, 1..6 a card on deduv
// (plain, ruled, grid, fibre, blue-lined, notepad), 7/8 a speech bubble with
// its tail bottom left/right; tape 0 none, 1 clear, 2 masking; tapeAt 0 top,
// 1 corners, 2 ends. False when absent or refused.
bool readCaptionStyle(World& world, const JsonValue& object, const std::string& path, int32_t& style, int32_t& tape,
                      int32_t& tapeAt, std::array<double, 3>& colour);

// Reads object's "fold": "crinkle" 0, "clean" 1 (any case). Written only on success.
bool readFold(World& world, const JsonValue& object, const ObjectPath& path, int32_t& out);

// Entrance and exit style numbers: 0 none, 1..4 slide from the left, right,
// top, bottom, 5 pop, 6 drop, 7 fade, 8 thump; inside the reader only, 1000
// fold, 1001 crumple, 1002 the deduv plane. -1: not a style name. The
// whiteboard look ("whiteboard" exactly) knows fewer motions.
int32_t entranceStyleId(const std::string& name, const std::string& look);

// Reads object's `key` ("entrance" or "exit"): a style name or
// {"style", "duration", "set"}. Fold and crumple names become a set
// animation index (0..2 fold, 3..5 crumple) with style 7 (fade) and a hold
// of 30-fps frames per image; other styles leave `set` at -1. Absent or
// refused: nothing changes.
void readEntrance(World& world, const JsonValue& object, std::string_view key, int32_t& style, double& seconds,
                  const std::string& path, int32_t& set, double& setHold);

// "torn" 0, "clean" 1, "card" 2 (any case); -1 otherwise, with no message.
int32_t readCut(const std::string& text);

// A piece's "deduv" object (at path + ".deduv") into its flat item; a
// refused value keeps the scene's own. Cut and lift are read in the
// whiteboard look too (so their faults are reported) but not stored.
void readPieceDeduv(World& world, const JsonValue& item, const std::string& path, FlatItem& flat);

}  // namespace deduv
