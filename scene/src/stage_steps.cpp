/*
 * Reads a scene's stages into the World and ties the rest of the scene to them. A single "stage"
 * goes into the World itself, while each entry of "stages" gets its own copy of the World, kept in
 * subWorlds beside its name in stageNames. After that the draft switches are passed down, the
 * stops are matched to stages by name, and the pieces shown on cards are marked. The matching and
 * marking use what the reading filled in, so they come last.
 */
#include "stage_steps.h"

#include <unordered_set>

#include "scene/fields.h"
#include "scene/paths.h"
#include "scene/pieces.h"
#include "scene/stage.h"
#include "scene/stage_reader.h"

namespace deduv {
namespace {

// Reads "stages" into sub-worlds. Each is a copy of the World as read so
// far, so the copies together are bounded like the pieces themselves.
void readNamedStages(World& w, const JsonValue& stages) {
  if (stages.kind != JsonObject) {
    addError(w, "stages", "should be { \"name\": { a stage: surfaces, cards, lamp, shots }, ... }");
    return;
  }
  std::uint64_t copyBytes = 0;
  for (const Piece& p : w.pieces) copyBytes += pieceBytes(p);
  for (const PathPiece& p : w.paths) copyBytes += pathBytes(p);
  std::uint64_t copied = 0;
  for (const auto& [name, value] : stages.members) {
    const std::string path = "stages." + printableText(name);
    if (value.kind != JsonObject) {
      addError(w, path, "should be a stage { surfaces, cards, lamp, shots }");
      continue;
    }
    // Compares with the room left instead of adding first, so the sum can't overflow. copied never
    // exceeds the limit, which keeps the subtraction from going below zero. With a limit of 100
    // and copies of 40, two fit and the third finds only 20 left.
    if (copyBytes > kMaxScenePieceBytes - copied) {
      addError(w, path,
               "is one more copy of the scene's " + std::to_string(w.pieces.size()) +
                   " pieces: more than the named stages have room for (" +
                   std::to_string(kMaxScenePieceBytes >> 20) +
                   " MB of pieces in all); it and the stages after it are left out");
      break;
    }
    copied += copyBytes;
    auto sub = std::make_shared<World>(w);
    // The copy also brought along the chapters read so far; without clearing them each chapter
    // would carry all the earlier ones inside it.
    sub->subWorlds.clear();
    sub->stageNames.clear();
    const std::size_t errorsBefore = w.errors.size(), warningsBefore = w.warnings.size();
    readStage(w, *sub, value);
    // The chapter's messages say which chapter they are about.
    for (std::size_t i = errorsBefore; i < w.errors.size(); ++i) w.errors[i] = path + ": " + w.errors[i];
    for (std::size_t i = warningsBefore; i < w.warnings.size(); ++i) w.warnings[i] = path + ": " + w.warnings[i];
    // The two lists grow together, so one index serves both. setStopStages stores that index in
    // the stop.
    w.subWorlds.push_back(std::move(sub));
    w.stageNames.push_back(name);
  }
}

// Stop i belongs to camera entry i, and the loop ends with the shorter list. A stop whose entry
// names no stage is left as it is. With a repeated stage name the last one is taken, and an
// unknown name gives -1 and an error.
void setStopStages(World& w, const CameraReading& camera) {
  for (std::size_t i = 0; i < w.stops.size() && i < camera.entries.size(); ++i) {
    const std::string& name = camera.entries[i].stageName;
    if (name.empty()) continue;
    int32_t found = -1;
    for (std::size_t k = w.stageNames.size(); k-- > 0;)
      if (w.stageNames[k] == name) {
        found = int32_t(k);
        break;
      }
    w.stops[i].stageIndex = found;
    if (found < 0)
      addError(w, keyPath(camera.entries[i].path, "stage"),
               "there's no stage called \"" + printableText(name) + "\" in \"stages\"");
  }
}

// Cards claim pieces by index, which is checked against the list, and by name, which marks every
// piece so called. The marks go on the pieces of w even when the stage is a chapter's, and nothing
// here clears a mark.
void markCards(World& w, const StageDef& stage) {
  std::unordered_set<std::string> named;
  for (const StageCard& card : stage.cards) {
    for (const int32_t k : card.pieces)
      if (k >= 0 && std::size_t(k) < w.pieces.size()) w.pieces[std::size_t(k)].onCard = true;
    if (!card.piece.empty()) named.insert(card.piece);
  }
  if (named.empty()) return;
  for (Piece& p : w.pieces)
    if (named.count(p.name)) p.onCard = true;
}

}  // namespace

void markCardContents(World& w) {
  // The World's own stage too: its pieces are on cards as much as a
  // chapter's, and the sheet's counts and lints should leave them out.
  if (w.stage) markCards(w, *w.stage);
  for (const auto& sub : w.subWorlds)
    if (sub && sub->stage) markCards(w, *sub->stage);
}

void readStages(World& w, const JsonValue& root, const CameraReading& camera) {
  const JsonValue* own = root.find("stage");
  if (own) readStage(w, w, *own);
  if (const JsonValue* stages = root.find("stages")) {
    if (own)
      addError(w, "stages",
               "a world is either all stage (\"stage\") or has stage chapters (\"stages\"), not both");
    else
      readNamedStages(w, *stages);
  }
  w.applyDraftToSubWorlds();
  setStopStages(w, camera);
  markCardContents(w);
}

void World::applyDraftToSubWorlds() {
  // With both switches on there is nothing to turn off, and the function returns before it reaches
  // the sub-worlds.
  if (!wiggleOn) {
    frame.wiggle = 0;
    frame.wander = 0;
    for (Piece& p : pieces) {
      p.flat.wiggle = 0;
      p.flat.wander = 0;
      p.jitter = 0;
    }
  } else if (textureFlickerOn) {
    return;
  }
  if (!textureFlickerOn) {
    frame.textureFlicker = 0;
    for (Piece& p : pieces) p.flat.textureFlicker = 0;
  }
  // The boil stops only when both switches are off; either one alone leaves it running.
  if (stage && stage->boil && !wiggleOn && !textureFlickerOn) stage->boil = false;
  for (const auto& sub : subWorlds) {
    if (!sub) continue;
    // The switches are handed over before the call, because the sub-world's own run reads them
    // from itself.
    sub->wiggleOn = wiggleOn;
    sub->textureFlickerOn = textureFlickerOn;
    sub->print = print;
    sub->applyDraftToSubWorlds();
  }
}

}  // namespace deduv
