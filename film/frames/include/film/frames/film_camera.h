#pragma once
// The flat film camera: which window of the stage a frame shows at a film
// time, from the film's shots (framing, moves, cuts, drift, follow, travel),
// kept inside the stage. Pure functions of the film and the time.
#include "film/frames/draw_list.h"
#include "film/vector/geometry.h"

namespace sl {

struct Shot;
struct World;

// The camera of the film at t; the whole stage when the film has no shots.
Camera cameraAt(const World& film, double t);

// The camera that frames the shot's subject at t (before moves, drift and
// rides); the whole stage when the subject is not found.
Camera cameraForShot(const World& film, const Shot& shot, double t);

// The camera held inside the stage: no taller than the stage (or its width
// over the aspect), its window within the stage rectangle, which a
// whiteboard or chalkboard surface widens by 60 units on every side. Roll is
// kept. clampCamera is the same clamp under its shorter name.
Camera clampCameraToStage(const World& film, const Camera& camera);
Camera clampCamera(const World& film, const Camera& camera);

// Seconds the camera takes to move into the shot, for a shot lasting span
// seconds: at least 0.2 (0.15 for a push or whip), at most 0.9 x span, and
// ending on a voice word when one starts within 0.34 s of the plain end.
double cameraMoveLength(const World& film, const Shot& shot, double span);
double cameraMoveAmount(const World& film, const Shot& shot, double span);

// The film-space box of the shot's subject at t: its area, else the union of
// what its subjects name (the stage, every layer not behind it, a link's
// ends and route, a layer's box or named parts). False when nothing was
// found. bookCameraAt is the same under the stage pass's name.
bool subjectBounds(const World& film, const Shot& shot, double t, double& minX, double& minY, double& maxX,
                   double& maxY);
bool bookCameraAt(const World& film, const Shot& shot, double t, double& minX, double& minY, double& maxX,
                  double& maxY);

// Where the shot puts its subject in the frame, as shares from the left and
// from the top.
void sceneRegionPoint(const Shot& shot, double& ax, double& ay);

// Share of the frame height kept free at the bottom for burned captions;
// 0 with captions off, never above 0.5 whatever the kit's caption size.
double captionBandHeight(const World& film);

// Stage units to output pixels for a width x height frame.
Affine viewAffine(const Camera& camera, int width, int height);

}  // namespace sl
