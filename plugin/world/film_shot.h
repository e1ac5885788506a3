#pragma once
// The current shot of a film frame as the viewer shows it: where its subject
// sits, the shot panel's layout in the viewer, item boxes in viewer units,
// and the rules for the values a drag writes.
#include <string>

#include "world/film_frames.h"

namespace world {

// Fractions of the frame, x from the left, y from the top.
struct ShotFraming {
  int shotIndex = -1;
  int shotFileIndex = -1;
  double centreX = 0.5, centreY = 0.5;
  double halfW = 0.2, halfH = 0.2;
  double atX = 0.5, atY = 0.5;
  double fill = 0.6;
  double captionFraction = 0;
};

struct PanelRect {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool contains(double x, double y, double grow = 0) const {
    return x >= x0 - grow && x <= x1 + grow && y >= y0 - grow && y <= y1 + grow;
  }
};

// Viewer units: origin bottom left, y up.
struct ShotPanel {
  bool valid = false;
  bool left = false;
  bool staged = false;
  PanelRect panel;
  double titleY = 0;
  double orbitX = 0, orbitY = 0, orbitR = 0;
  double trackX0 = 0, trackX1 = 0, rowY = 0;
  PanelRect pullOut, pushIn;
  double captionY = 0;
  PanelRect mini;
  ShotFraming framing;
  std::string title;
};

ShotFraming currentShotFraming(const FilmOverlayFrame& frame);
// "Show the place", "Reveal", ... "Shot" for any other motive.
std::string shotMotiveTitle(const std::string& motive);
// side: -1 chosen by the subject's place, 1 left, anything else right.
ShotPanel shotPanelLayout(const FilmOverlayFrame& frame, double W, double H, double Q, int side);
// The item's box in viewer units; false when it has none in this frame.
bool filmOverlayItemBox(const FilmOverlayFrame& frame, int index, double W, double H, double& left, double& bottom,
                        double& right, double& top);
// The shot's camera angles as its camera resolves them, clamped to the film's limits.
void shotAngles(const sl::World& film, int shotIndex, double& yaw, double& pitch);
// 1/3, 1/2 or 2/3 when v is strictly within 0.03 of it, else v.
double snapToThirds(double v);
// 1 + the list place of the last shot with that file index; 0 when none.
int shotNumberOf(const sl::World& film, int shotFileIndex);
// Halves away from zero.
inline long roundAway(double v) { return v < 0 ? -long(-v + 0.5) : long(v + 0.5); }

}  // namespace world
