#pragma once
// Shallow depth of field per shot: the layers a shot is about stay sharp,
// the others get a blur amount that grows with their distance from the
// subjects (on the film, or in depth when the layers lie at several depths).
// The frame's blur fades from one shot's to the next over a blended entry.
#include <string_view>
#include <vector>

#include "film/frames/frame_values.h"

namespace sl {

// The shot's own focus when set (above -1.5), else the film's, else the
// kit's; -1 for a shot index out of range. Only a value above 0 blurs.
double shotFocusStrength(const World& film, int shot);

// Marks the layer a subject name refers to: the name up to its first '.' or
// '/' looked up among the layer ids. subjects has one entry per layer;
// unknown names mark nothing.
void addFocusSubject(const World& film, std::vector<char>& subjects, std::string_view name);

// One blur amount per layer (0 sharp, at most 13.5 x the strength) for shot
// at frame.t; all zero for a negative shot, a strength of 0 or less, or a
// shot with neither subjects nor area. Reads the frame's states, transforms
// and the list's camera height.
void shotFocusBlur(const FrameValues& frame, int shot, std::vector<double>& out);

// frameFocusBlur (pass_hooks.h) gives the frame's blur: the current shot's
// (a shot counts from the start of its blended entry), mixed with the
// previous shot's by smoothstep over that entry; empty when neither shot
// focuses.

}  // namespace sl
