#pragma once
// A velloraworld/0 scene at one time as a flat frame: the sheet's look, the
// camera, the lamp, a chapter transition and the pieces bottom first, ready
// for the scene frame's bake. Pure: render threads build frames from one
// shared, read-only World at once.
//
// Units: scene places are screens from the sheet's centre (+y up); a frame
// item's x is scene x + 0.5, its y scene y * aspect + 0.5 (aspect = width /
// height), its size a fraction of the frame height; item times are frames.
#include <string>

#include "deduv/flat_frame.h"
#include "scene/world.h"

namespace deduv {

// frames: scene time in frames at fps; width, height: the frame's pixels.
// hideCutText hides text that a stop's frame cuts through (the World effect
// passes true). Never fails: a World with nothing to draw gives the sheet.
FlatFrame buildWorldFrame(const World& world, double frames, double fps, int width, int height, bool hideCutText);

// As buildWorldFrame for a frame that is baked and drawn next (the World
// effect's render): the sheets and tiles the bake and the draw will read
// load on the worker pool beside the pieces' pictures.
FlatFrame buildWorldFrameToDraw(const World& world, double frames, double fps, int width, int height,
                                bool hideCutText);

// The frame as JSON for goldens and `vellora-scene frame`: the camera move,
// the transition, the lamp and every item (picture name and pixel size,
// place, size, rotation, lift, cut, opacity, seed, timing in frames, links,
// how far a drawing's ink is revealed and its pen).
// Picture names are file names without their folder, so the text does not
// depend on where the files are.
// The print look a World's print settings describe.
PrintLook printLook(const PrintSettings& settings);

std::string flatFrameJson(const FlatFrame& frame, int width, int height);

}  // namespace deduv
