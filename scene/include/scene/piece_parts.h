#pragma once
// The piece kinds that carry their own picture (emoji, stamps, shapes) and
// drawn objects made of parts, read inside the pieces step.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "scene/json.h"
#include "scene/pieces.h"
#include "scene/world.h"

namespace deduv {

// One part of a drawn object while the piece is read.
struct PiecePart {
  std::string name;
  std::vector<std::vector<std::array<double, 2>>> outline;  // drawing units, y up
  std::array<double, 3> colour{0, 0, 0};
  bool hasColour = false;
  bool fromKit = false;
  std::array<double, 3> kitColour{1, 1, 1};
  double shade = 0;  // -1 black .. 0 the colour .. 1 white
  double delay = 0;  // seconds after the object appears
  double moveX = 0, moveY = 0;  // y up
  double lift = -1;             // -1: the object's
  int32_t cut = -1;             // -1: the object's
  bool hasEntrance = false;
  int32_t entrance = 0;
  double entranceSeconds = 0.5;
  int32_t entranceSet = -1;
  double entranceSetHold = 5.0;
};

// A drawn object's parts and the box around all of them (y up).
struct DrawnObject {
  std::vector<PiecePart> parts;
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  bool empty = true;
};

// Each returns false when the piece is dropped (its message filed).
bool readEmojiStep(World& world, const JsonValue& item, const std::string& path, Piece& piece);
void readStampStep(World& world, const JsonValue& item, const std::string& path, Piece& piece);
bool readShapeStep(World& world, const JsonValue& item, const std::string& path, Piece& piece);
bool readPartsStep(World& world, const JsonValue& item, const std::string& path, Piece& piece, DrawnObject& object);

// The finished object piece as one piece per part, appended to the World's
// pieces through the budget; false (nothing appended) when they don't fit.
// The parts of a figure point at the figure about to be appended to
// world.figures, and lie low.
bool expandParts(World& world, const JsonValue& item, const std::string& path, const Piece& object,
                 const DrawnObject& parts, PieceBudget& budget, bool figure = false);

// The text in double quotes, made safe for a one-line message.
std::string quoted(const std::string& text);

// The 32-bit FNV-1a hash of the text's bytes (the stamp's ink seed).
uint32_t fnv1a32(const std::string& text);

}  // namespace deduv
