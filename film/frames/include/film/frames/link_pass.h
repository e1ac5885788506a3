#pragma once
// The links pass: arrows, pipes, wires, rivers, paths, beams and lines drawn
// between a film's layers, below or above them, and what each link is at a
// time (shown, opacity, how much is drawn on, its role after recolours).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "film/frames/frame_values.h"
#include "film/frames/layer_state.h"
#include "film/vector/geometry.h"
#include "film/vector/path.h"

namespace sl {

struct Kit;
struct Link;
struct World;

struct LinkState {
  bool shown = true;
  double opacity = 1;
  double drawn = 1;  // share of the length drawn on
  std::string role;  // palette role to paint with
};

// The link's state at t from the film's actions, its travels (a "path")
// and its ends' layers; returns state.shown.
bool linkStateAt(const World& film, double t, const Kit& kit, const std::vector<LayerState>& states,
                 const Link& link, LinkState& state);

// An end is shown when its head names no layer, else while its layer is.
bool linkEndShown(const World& film, const std::vector<LayerState>& states, const std::string& end);

// Both ends at t (false when either does not resolve).
bool linkEndsAt(const World& film, const Link& link, double t, V2& from, V2& to);
// The route between the ends at t; false when an end does not resolve.
bool linkRouteAt(const World& film, const Link& link, double t, std::vector<V2>& out);

double polylineLength(const std::vector<V2>& points);
std::shared_ptr<Path> polylinePath(const std::vector<V2>& points, bool closed);

// The 32-bit FNV-1a hash of the id, each byte taken as a signed value.
std::uint32_t linkSeed(const std::string& id);

// Adds the links of one side (over: after the layers) to frame.list.
void drawLinks(FrameValues& frame, bool over);

}  // namespace sl
