#pragma once
// Live pipes: pipes with walls, a narrowing, a change of contents or valves,
// drawn as filled strips along their sampled route in two sweeps (bodies,
// then contents with blend, shine and valves), or as two hand-drawn edges
// in a drawing look.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "film/frames/frame_values.h"
#include "film/frames/link_geometry.h"
#include "film/vector/geometry.h"
#include "film/vector/path.h"

namespace sl {

struct Link;

// Draws one live pipe's sweep (0 body, 1 contents) into frame.list; role is
// the link state's ("metal" when empty), open says a flow runs through it.
void drawLink(FrameValues& frame, const Link& link, const std::string& role, double opacity, double drawn, int sweep,
              int tag, bool open);

// A fill in film units of path in color at alpha factor x opacity; returns
// the op's index so the caller can turn it into a gradient.
std::size_t pushLinkFill(DrawList& list, std::shared_ptr<const Path> path, const RGBA& color, double factor,
                         double opacity, int tag);

// What swells a live pipe at t, and how far into it each layer travelling
// through it stands (pipe_travel.cpp).
std::vector<PipeBulge> pipeBulgesAt(const World& film, int link, double t);
std::vector<double> pipeTravellersAt(const World& film, int link, double t);

// True with the squeeze (0..1) and its direction in degrees of a layer
// travelling through a live pipe narrower than itself at t.
bool pipeSqueezeAt(const World& film, int layer, double t, double& squeeze, double& direction);

}  // namespace sl
