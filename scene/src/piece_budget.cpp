// The bound on what a scene's items expand into.
#include <string>

#include "scene/fields.h"
#include "scene/pieces.h"

namespace deduv {

// Estimates a piece's memory as its struct plus the text, clip, object part and outline points it
// holds, and charges counts and bytes to one running budget, so a batch of pieces is taken or
// refused whole.
std::uint64_t pieceBytes(const Piece& p) {
  std::uint64_t n = sizeof(Piece);
  for (const std::string* s : {&p.name, &p.picture, &p.text, &p.pictureFile}) n += s->size();
  const PieceClip& clip = p.clip();
  if (p.hasClip()) n += sizeof(PieceClip) + clip.emojiStem.size() + clip.animationName.size() + clip.framesFolder.size();
  if (p.hasObjectPart()) n += sizeof(ObjectPart) + p.objectPart().partName.size();
  for (const auto& line : p.outline) n += sizeof line + line.size() * sizeof(line[0]);
  return n;
}

bool PieceBudget::take(World& world, const std::string& path, std::size_t count, std::uint64_t more,
                       std::string_view why) {
  // Compares with the room left instead of adding first, so a huge request can't overflow a sum.
  // Both totals change only after both tests pass, so a refused batch uses up nothing.
  if (count <= kMaxWorldPieces - pieces && more <= kMaxScenePieceBytes - bytes) {
    pieces += count;
    bytes += more;
    return true;
  }
  const std::string room = "more than the scene has room for (at most " + std::to_string(kMaxWorldPieces) +
                           " pieces, " + std::to_string(kMaxScenePieceBytes >> 20) +
                           " MB in all); it and the pieces after it are left out";
  if (why.empty()) addError(world, path, "is one piece " + room);
  else addError(world, path, "makes " + std::to_string(count) + " pieces (" + std::string(why) + "): " + room);
  return false;
}

}  // namespace deduv
