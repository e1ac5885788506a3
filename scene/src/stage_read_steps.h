#pragma once
// The steps of the stage reader after the settings and surfaces: cards,
// light changes, shots and the lie events that shots give to cards. Each
// reports into `w` at paths under "stage" and reads on.
#include <cstddef>
#include <string>

#include "scene/json.h"
#include "scene/stage.h"
#include "scene/world.h"

namespace deduv {

// "\"text\"", kept on one line.
std::string stageQuoted(const std::string& text);
// A lower-cased choice word; false when absent or not text (readText's message).
bool readStageChoice(World& w, const JsonValue& o, const std::string& key, std::string& out, const std::string& path);

// "cards": the cards read from `target`'s pieces, drawings and figures
// (whose walks and turns the cards may rewrite). Cards read from entries at
// or after `firstBookEntry` are marked as made by the book.
void readStageCards(World& w, World& target, const JsonValue& stage, StageDef& s, std::size_t firstBookEntry);

// "lightChanges", sorted by time, and one light state each.
void readLightChanges(World& w, const JsonValue& stage, StageDef& s);

// "shots", in file order.
void readStageShots(World& w, const JsonValue& stage, StageDef& s);

// The lie-down and stand-up events of "lieDown"/"standUp" shots, from the
// shots' planned move times.
void addShotLieEvents(StageDef& s);

// Figure cards: a "turn" towards a card faces it, and walks to points
// become the card's march (rewriting the walks' end times).
void readFigureCardSteps(World& w, World& target, const JsonValue& cards, const std::string& path, StageCard& card);

}  // namespace deduv
