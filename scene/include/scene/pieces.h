#pragma once
// The scene's "pieces" list read into Piece records, with the picture,
// frames and text steps it uses.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "scene/json.h"
#include "scene/world.h"

namespace deduv {

// The scene's own caption style (its top-level "captionStyle").
struct CaptionDefaults {
  int32_t style = 0;
  int32_t tape = 1;
  int32_t tapeAt = 0;
  std::array<double, 3> colour{1, 250.0 / 255.0, 244.0 / 255.0};
};

// An item handed to a later reader (paths between stops, travel).
struct PieceItem {
  const JsonValue* object = nullptr;  // lives as long as the parsed root
  std::string path;
  int32_t index = 0;
  std::string name;
};

struct CaptionLink {
  int32_t index = 0;
  std::string pictureName;
  std::string path;
};

struct PieceReading {
  std::vector<PieceItem> pathItems;
  std::vector<PieceItem> travelItems;
  std::vector<CaptionLink> captionLinks;
};

// What one scene's items may make. A text makes one piece per line (each a
// whole copy of the piece), a drawn object one per part, a crowd one per
// part of every member: what an item makes is bounded here rather than by
// the file's size, so memory stays in proportion to the file.
inline constexpr std::size_t kMaxWorldPieces = 50000;
inline constexpr std::uint64_t kMaxScenePieceBytes = 128u << 20;

// The memory one piece holds: its record and the texts and outline it owns
// (a shared picture is not counted).
std::uint64_t pieceBytes(const Piece& piece);

// The running total of what the pieces read so far hold.
struct PieceBudget {
  std::size_t pieces = 0;
  std::uint64_t bytes = 0;
  // True (and counted) when `count` more pieces holding `bytes` in all fit.
  // Otherwise files one error at path, which begins with the item's path,
  // and returns false; the caller leaves the item and the rest of its list
  // out. `why` says what the item's pieces are ("one per line of its
  // text"); empty for an item that is one piece.
  bool take(World& world, const std::string& path, std::size_t count, std::uint64_t bytes, std::string_view why);
};

// Appends the root's "pieces" to world.pieces (and frames folders to
// world.files). Never stops early: each fault is an error or warning.
PieceReading readPieces(World& world, const JsonValue& root, const CaptionDefaults& captions);

// True for a PNG (8 bytes read, signature start) or JPEG (FF D8 FF) file.
bool sniffPictureType(const std::string& path);
// The "rate" of folder/frames.json when above 0, else 0. Files no messages.
double readFramesFolder(const std::string& folder);
bool shownAt(double appear, double disappear, double t);

// Numbered PNG frames of a folder ("0001.png", "shot12.png", ...) in the
// order of the last run of digits in their names (ties by path),
// with the first frame's pixel size. False with a message when the
// folder holds none.
struct FrameListing {
  std::vector<std::string> files;
  int32_t width = 0, height = 0;
  std::string message;
};
bool listFrameFolder(const std::string& folder, FrameListing& out);

}  // namespace deduv
