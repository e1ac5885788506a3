#pragma once
// The placement of labels that point at something and have an automatic or
// chosen side: once per load, each such label goes on the side of its
// target that keeps it clear of pictures, other labels, the captions and
// the edge of the view, as the frame looks 0.6 s after the label comes on.
namespace sl {

struct World;

// Writes side (1 right, 2 left, 3 above, 4 below; 0 when the leader's head
// is not a layer), at (the label's centre), anchorX/anchorY (where the
// leader meets the target's box) and sidePlaced of every text layer with a
// side, a leader and no screen place, in layer order. The reader runs it on
// films without errors once the start times are known
// (label_layout_hook.h).
void layoutWorld(World& film);

}  // namespace sl
