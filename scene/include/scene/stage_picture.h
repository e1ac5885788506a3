#pragma once
// A World's stage drawn into an 8-bit picture for a flat scene to show (the
// chapter travel between a flat stop and a stage), with the last four such
// pictures kept process-wide.
#include <cstddef>

#include "deduv/picture.h"

namespace deduv {

struct World;

// The stage at frame (frames at fps) in a width x height picture named
// "stage frame". Asked again for the same load of the World, time, rate and
// size while among the four latest, the same picture comes back. Null when
// the World has no stage or the size is empty. Drawn without a print pass.
PicturePtr renderStagePicture(const World& world, double frame, double fps, int width, int height);

// How many stage pictures have been drawn (not found) in this process.
std::size_t stagePicturesDrawn();

}  // namespace deduv
