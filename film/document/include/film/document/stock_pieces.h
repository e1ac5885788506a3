#pragma once
// The part writers of a stock figure, view by view: the body of the front,
// back and side views, and the animal head, ear and tail pieces. Each
// appends part objects to a PartWriter.
#include <string>

#include "film/document/stock_figure.h"
#include "film/document/stock_part_writer.h"

namespace sl {

// Front (back = false; the three-quarter view uses it too) or back body.
void stockBodyParts(PartWriter& writer, const FigureLook& look, bool back);
// The body seen from its left, facing right.
void stockSideBodyParts(PartWriter& writer, const FigureLook& look);
// The path data fragment of the front torso ("slim" or regular).
std::string torsoArt(const FigureLook& look);
// ".L" <-> ".R" in every name already written.
void mirrorPartNames(PartWriter& writer);

// The skull's shape fragment for the front, three-quarter and back views.
std::string headOutline(const FigureLook& look);
// Both ears, ".L" first; the back view has no inner ears.
void earPair(PartWriter& writer, const FigureLook& look, bool back);
// One ear; side is ".L" or ".R".
void earArt(PartWriter& writer, const FigureLook& look, bool back, const std::string& side);
void frontHead(PartWriter& writer, const FigureLook& look);
// The front head, then the long snout seen from three quarters.
void threeQuarterHead(PartWriter& writer, const FigureLook& look);
void sideHead(PartWriter& writer, const FigureLook& look);
void backHead(PartWriter& writer, const FigureLook& look);

}  // namespace sl
