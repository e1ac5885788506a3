#pragma once
// How far the stage pass reaches. A film keeps its numbers as written (check
// shows them); what the stage pass derives from them (the stage box it
// builds the set in, a layer's depth, the ground line, the book's depth, a
// shot's area, an angle) is held where it would run past what a frame can
// show or the arithmetic can hold, so that no point at infinity or NaN
// reaches the camera, a projection or an integer.
#include <string>
#include <vector>

namespace sl {

struct Layer;
struct World;

// The stage box the pass builds in: the film's box as written, however
// wide. A side that has no room for a view (less than one unit long) or
// that would lose a layer's units in its sums (an edge or length past 1e15) is
// built one frame long from its edge (from 0 when the edge itself is that
// far).
struct StageBox {
  double x0 = 0, y0 = 0, x1 = 1920, y1 = 1080;
};
StageBox heldStageBox(const World& film);

// How far from the stage the pass places anything, in stage units: a few
// frames' widths; a layer drawn there is a few pixels across.
double stageReach(const World& film);

// A depth held within plus or minus 16 reaches (NaN at 0).
double heldDepth(const World& film, double z);
// A layer's depth: its "z", else its "depth" in depth units, held within
// plus or minus 16 reaches.
double heldLayerZ(const World& film, const Layer& layer);
// Whether the layer's depth is held: it stands farther than a frame can show
// together with the rest of the set, so a shot of "all" leaves it out.
bool layerDepthHeld(const World& film, const Layer& layer);
// The ground line: meta.ground, or the built stage's bottom without it;
// one more than a stage height off the stage box is drawn along its bottom.
double heldGround(const World& film);
// The pop-up book's depth held within 16 reaches; a kit's book takes it from
// the held stage box.
double heldBookDepth(const World& film);
// The stage box and ground line that every pass of a frame measures with
// (the sizes of texture marks and stipple dots, the deduv's grain, a sign's
// posts, what counts as a backdrop): in stage mode the held ones, so a stage
// built one frame tall draws, and costs, as that stage does; a flat film's
// as written, but for a side less than one unit long, which is held one
// frame long (so its camera shows something).
StageBox drawnStageBox(const World& film);
double drawnGround(const World& film);
// The rectangle the film camera keeps within and a shot of the "set"
// frames: a flat film's drawn stage box, a stage film's as written (its
// stage pass holds its own).
StageBox cameraStageBox(const World& film);
// Degrees within one turn: a far angle keeps its place on the circle and
// never overflows to infinity on its way to radians.
double withinTurn(double degrees);

// One warning for each number of the film that the stage pass holds,
// naming the layer (or meta key, or shot) and the key; for a flat film, only
// a stage too thin for any view.
std::vector<std::string> stageHeldWarnings(const World& film);

}  // namespace sl
