#pragma once
// The four views of a drawn figure made from its one front drawing: parts
// slid sideways, morphed towards their turned outlines or squeezed towards
// the side the figure turns to, arms shifted to follow the shoulders, and
// left and right names swapped once the figure has turned.
#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "film/document/drawing.h"

namespace sl {

// What the drawn-figure reader hands the view builder.
struct DrawnTurnContext {
  std::vector<DPart> parts;                      // drawn parts, then the arm parts
  std::vector<double> slides;                    // one per part: sideways slide per unit of turn
  std::map<std::size_t, std::vector<V2>> turned; // part position -> its turned outline
  bool shape = false;                            // squeeze head and body while turning
  double headMinX = 1e300, headMaxX = -1e300, headMaxY = -1e300;
  double bodyMinX = 1e300, bodyMaxX = -1e300;
  double eyeY = -200;
  double shoulder = 0;                           // shoulder half-width; 0: arms never shift
  std::map<std::string, V2> joints;
};

// Fills view (reset first) with every part and joint of the figure turned by
// turn; turned views carry mirrored names.
void buildDrawnView(const DrawnTurnContext& context, DrawingView& view, double turn, bool turned);

// The sideways shift of an arm part or joint named name (after the name
// swap): 0 unless turned, shoulder > 0 and the name is an arm name.
double armTurnShift(double shoulder, const std::string& name, double turn, bool turned);

// A head or torso point squeezed towards +x at turn (the far side pressed,
// the near side stretched); any other point, or with the shape flag off,
// comes back as it was.
V2 turnShapeWarp(const DrawnTurnContext& context, V2 point, const std::string& bone, double turn);

// "head", or a name of three or more characters beginning with "ear".
bool isHeadOrEar(const std::string& name);

// SL_ARMS_TODAY: the stronger arm shift, read once per process.
bool armsTodaySwitch();

}  // namespace sl
