// The layer set key of a stage card and the tests that choose how its
// content is cut into layers.
#include "scene/card_layer_key.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "deduv/maths.h"
#include "scene/card_motions.h"
#include "scene/world.h"
#include "shared_helpers.h"

namespace deduv {
namespace {

// A draw-on's progress by 24ths of a second, then its parts' state.
std::string drawingSuffix(const Drawing& d, double t) {
  const double total = d.totalLength;
  const double drawn = d.drawnLengthAt(t, total);
  std::string suffix;
  if (drawn <= 0)
    suffix = "|pre";
  else if (drawn >= total)  // an evenly drawn drawing ends at exactly its total
    suffix = "|done";
  else
    suffix = std::string("|t").append(std::to_string(static_cast<long long>(std::floor(24 * t + 0.5))));
  if (!d.parts.empty() && drawn > 0) suffix.append("|").append(d.stateKeyAt(t));
  return suffix;
}

// A hash of a crowd's posed parts (x, y, angle, x scale, hidden as floats).
std::string poseSuffix(const Figure& figure, double t) {
  std::vector<FigurePartPose> parts;
  figure.poseAt(poseTime(t), true, parts);  // posed as the layers pose it
  std::uint64_t h = 0x14650fb0739d0383ull;
  for (const FigurePartPose& p : parts) {
    const float record[5] = {float(p.x), float(p.y), float(p.angle), float(p.turnScale), p.hidden ? 1.0f : 0.0f};
    h = fnv1a64(record, sizeof record, h);
  }
  char buffer[24];
  std::snprintf(buffer, sizeof buffer, "%016llx", static_cast<unsigned long long>(h));
  return std::string("|f").append(buffer);
}

}  // namespace

bool cardSplitsMovingParts(const StageCard& card) {
  if ((card.deduv != "sticker" && card.deduv != "printed") || card.pieces.size() < 2 || card.screen) return false;
  for (const CardMotion& m : card.motions)
    if (!m.part.empty() && m.partIndex >= 0 && std::size_t(m.partIndex) < card.pieces.size()) return true;
  return false;
}

bool cardMovesParts(const StageCard& card) {
  if ((card.deduv == "collage" && card.pieces.size() >= 2) || cardSplitsMovingParts(card)) return false;
  return std::any_of(card.motions.begin(), card.motions.end(), [](const CardMotion& m) { return !m.part.empty(); });
}

std::string cardLayerKey(const World& world, const StageDef& stage, int cardIndex, double density, double t) {
  const StageCard& card = stage.cards[std::size_t(cardIndex)];
  const int step = stage.boil ? int(std::floor(24 * t / std::max(world.frame.stopMotion, 1.0))) : 0;
  const bool moves = cardMovesParts(card);
  std::string suffix;
  if (card.drawing >= 0 && std::size_t(card.drawing) < world.drawings.size())
    suffix = drawingSuffix(world.drawings[std::size_t(card.drawing)], t);
  if (card.figure >= 0 && std::size_t(card.figure) < world.figures.size() &&
      world.figures[std::size_t(card.figure)].members.size() >= 2)
    suffix.append(poseSuffix(world.figures[std::size_t(card.figure)], t));
  std::string key = world.path;
  key.append("|").append(std::to_string(world.generation));
  key.append("|").append(card.name).append("|").append(card.piece).append("|").append(card.deduv);
  key.append("|").append(fixed(density)).append("|").append(std::to_string(step));
  if (moves) key.append("|m").append(fixed(poseTime(t)));
  return key.append(suffix);
}

}  // namespace deduv
