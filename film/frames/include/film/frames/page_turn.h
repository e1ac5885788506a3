#pragma once
// The page turn's cut of a clip: an op of the turning sheet that has a clip
// of its own keeps it, cut down to the part the sheet still covers.
// drawPageTurn itself is one of the composer's passes (pass_hooks.h).
#include <memory>

#include "film/vector/path.h"

namespace sl {

// clip under toPixels (into output pixels), flattened and cut to the left of
// the fold line from top to bottom and to 4 pixels past the frame's left,
// top and bottom edges; a polygon in output pixels whose winding is the
// clip's inside that region, so either fill rule still applies. Empty when
// nothing is left.
std::shared_ptr<const Path> cutClipToFold(const Path& clip, const Affine& toPixels, V2 top, V2 bottom, int height);

}  // namespace sl
