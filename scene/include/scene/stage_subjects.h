#pragma once
// The subjects a shot names, found on the stage at a time: "" (every card),
// a card, "card/flow@ride" (the moving marks of a card's flow), "card/part"
// and a surface.
#include <string>
#include <vector>

#include "scene/stage.h"

namespace deduv {

// centre, size (its larger extent), facing (horizontal, towards where it
// is seen from) and floor (the height it stands on); width and height when
// asked for. False for a name that matches nothing (centre (0, 0.3, 0),
// size 1) and for "" on a stage without cards (size 2).
bool subjectAt(const StageDef& stage, const std::string& name, double t, V3& centre, double& size, V3& facing,
               double& floor, double* width = nullptr, double* height = nullptr);

// The subject's rectangles, four corners each, in order round each (corner
// 0 with the edges to corners 1 and 3 spans it): every card for "", a card
// that lies in its surface's plane, a surface. False when there are none.
bool subjectCorners(const StageDef& stage, const std::string& name, double t, std::vector<V3>& points);

// How deep a flat subject reaches away from the audience: a flat surface's
// depth, the length of a lying card on the floor or a flat surface.
bool flatSubjectDepth(const StageDef& stage, const std::string& name, double& depth);

// Whether the subject lies flat to be seen from above: a map; another flat
// surface with no card standing on it; a card lying on the floor or a flat
// surface.
bool subjectLiesFlat(const StageDef& stage, const std::string& name);

}  // namespace deduv
