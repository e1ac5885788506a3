#pragma once
// What a render of a film would refuse, and which of its numbers the drawing
// holds, told before rendering: some of its frames composed at the film's own
// size and counted against the frame budgets (the list's ops, the outlines'
// points, the tile cells), with nothing flattened or drawn. The count is taken before the static layers
// are baked, so it may name a frame that a long render draws after all.
#include <string>
#include <vector>

namespace sl {

struct FilmLook;
struct World;

struct FrameProbe {
  // One text for each refusal, at the first frame that has it: "frame at
  // 2.5 s (and 3 more of the 16 looked at): the frame's layers come to more
  // than 100000 shapes: 3 layers left out or cut short".
  std::vector<std::string> refusals;
  // One text for each number of the film the drawing held to what a frame
  // can show, in the order the frames met them: "layer 1 \"kettle\": \"blur\"
  // 1e+09 is held where it is drawn: ...".
  std::vector<std::string> held;
};

// look may be null.
FrameProbe probeFilmFrames(const World& film, const FilmLook* look);

}  // namespace sl
