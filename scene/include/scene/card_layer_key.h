#pragma once
// Which way a stage card's content is cut into layers, and the cache key of
// its layer set: a text that folds in everything that can change the card's
// content at a time, so an unchanged card costs one lookup per frame.
#include <string>

#include "scene/stage.h"

namespace deduv {

struct World;

// A "sticker" or "printed" card of two or more pieces, not on the screen,
// one of whose motions moves a part among its pieces: its moving pieces get
// layers of their own.
bool cardSplitsMovingParts(const StageCard& card);
// The card's motions move pieces inside its flat content: some motion names
// a part, and neither a collage of two or more pieces (each piece is its
// own layer) nor a card split by cardSplitsMovingParts moves them there.
bool cardMovesParts(const StageCard& card);

// The layer set key of the stage's card cardIndex (valid) at density
// pixels per card unit and t seconds. Content that does not boil is keyed
// as at time 0; a boiling stage steps every stopMotion 24ths of a second.
// A drawing card adds "|pre", "|t<24 fps frame>" or "|done" and its parts'
// state; a crowd adds "|f" and a hash of its pose.
std::string cardLayerKey(const World& world, const StageDef& stage, int cardIndex, double density, double t);

}  // namespace deduv
