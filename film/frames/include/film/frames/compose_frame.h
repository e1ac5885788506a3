#pragma once
// One film frame from a host time: the film time it shows, the set-up that
// is on screen then, and the composition (flat frame builder or stage pass)
// followed by the frame-wide passes in their fixed order.
#include <string>

#include "film/frames/draw_list.h"

namespace sl {

struct FilmLook;
struct World;

// Fills list for host time t (seconds) at width x height pixels. look (may
// be null) brings the time slip, the chosen shot and the view options.
// This thread's render state is left as it was found, also on exceptions.
void renderFilmFrame(const World& film, double t, int width, int height, const FilmLook* look, DrawList& list);

// The film time host time t shows: t plus the look's slip, kept within the
// chosen shot (1-based; 0 or a number past the shots: the whole film), and
// never below 0.
double filmTimeAt(const World& film, double t, const FilmLook* look);

// Fills list for film time t: the set-up on screen at t, then the stage
// composition (a perspective lens) or the flat one.
void composeFrame(const World& film, double t, int width, int height, DrawList& list);

// The film itself, or the set-up film whose span holds t (following set-ups
// that have set-ups of their own).
const World& filmShownAt(const World& film, double t);

// What to say of a frame that ran out of memory: "the frame of 1920 x 1080
// pixels ran out of memory at layer 3 "cup"", naming the layer (or the pass)
// this thread was drawing when it noted one.
std::string frameMemoryText(const World& film, int width, int height);

// The layer an op's tag names, as messages name it ("layer 5 \"chart\""); empty
// for a tag that names no layer (overlays, captions).
std::string taggedLayerName(const World& film, int tag);

}  // namespace sl
