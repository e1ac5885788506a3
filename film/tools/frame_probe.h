#pragma once
// What a render of a film would refuse, told before rendering: some of its
// frames composed at the film's own size and counted against the frame
// budgets (the list's ops, the outlines' points, the tile cells), with
// nothing flattened or drawn. The count is taken before the static layers
// are baked, so it may name a frame that a long render draws after all.
#include <string>
#include <vector>

namespace sl {

struct FilmLook;
struct World;

// One text for each refusal, at the first frame that has it: "frame at 2.5 s
// (and 3 more of the 16 looked at): the frame's layers come to more than
// 100000 shapes: 3 layers left out or cut short". look may be null.
std::vector<std::string> frameRefusals(const World& film, const FilmLook* look);

}  // namespace sl
