#pragma once
// The generated arms of a drawn figure: for each side a tube bent at the
// elbow, a cuff and a hand in one of four styles, plus the arm joints.
#include <map>
#include <string>
#include <vector>

#include "film/document/drawing.h"
#include "film/document/json.h"

namespace sl {

// The extent of a drawn figure's points; empty until a point is added.
struct DrawnBounds {
  double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
  void add(V2 p);
  bool empty() const { return minX > maxX; }
};

// From the "arms" object: shoulder, elbow, wrist and hand joints of both
// sides where joints lacks them; the parts "arm", "cuff", "hand" (with the
// "hand~<pose>" copies of the "hand" style or the "fingers" lines of the
// "bumps" style), ".L" before ".R", each with slide 0; bounds grown by the
// arm outlines. Says nothing about bad values: they take their defaults.
void buildDrawnArms(const Json& arms, std::map<std::string, V2>& joints, std::vector<DPart>& parts,
                    std::vector<double>& slides, DrawnBounds& bounds);

// Appends to part the six points of an arm tube from shoulder s through
// elbow e to wrist w (widths a, b, c there), the two at the wrist corners,
// those at the wrist on lowerBone and the rest on upperBone; closes it.
void armOutline(DPart& part, V2 s, V2 e, V2 w, double a, double b, double c, const std::string& upperBone,
                const std::string& lowerBone);

// Half the distance between the shoulders that "arms" asks for: the absolute
// x of a valid "shoulder", else 50.
double drawnShoulderHalfWidth(const Json& arms);

}  // namespace sl
