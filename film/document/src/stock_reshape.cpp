// The turned body of a stock person: its three-quarter view starts as a copy
// of the front body with the sides swapped; here it is squeezed towards the
// near side, the face pieces come forward, the far arm and the far ear go
// back. Then the proportion pass.
#include <string_view>

#include "film/document/film_small.h"
#include "film/document/stock_figure.h"
#include "film/document/stock_proportions.h"

namespace sl {

namespace {


bool isFarEar(const std::string& name) { return name == "ear.R" || name == "ear-in.R" || name == "tuft.R"; }

bool isFacePiece(const std::string& name) {
  return name == "muzzle" || name == "nose" || name == "nose-shine" || name == "cheeks" || name == "stripe" ||
         name == "mask" || name == "snout" || name.starts_with("band");
}

bool isFarArmBone(const std::string& bone) { return bone == "upperarm.L" || bone == "forearm.L" || bone == "hand.L"; }

// The squeeze of one point: by scale about x = 100, then moved to shift.
V2 squeezed(V2 p, double scale, double shift, double dy = 0) { return {(p.x - 100) * scale + shift, p.y + dy}; }

void turnPart(DPart& part) {
  std::function<V2(V2)> warp;
  if (part.bone == "head" && isFacePiece(part.name))
    warp = [](V2 p) { return squeezed(p, 0.8, 118); };
  else if (part.bone == "head" && isFarEar(part.name))
    warp = [](V2 p) { return squeezed(p, 0.9, 96, 4); };
  else if (part.bone == "head")
    warp = [](V2 p) { return squeezed(p, 0.96, 104); };
  else if (isFarArmBone(part.bone))
    warp = [](V2 p) { return squeezed(p, 0.86, 90); };
  else
    warp = [](V2 p) { return squeezed(p, 0.86, 102); };
  warpPartPath(warp, part);
  if (isFarEar(part.name)) part.z -= 0.6;
}

bool isFarArmJoint(const std::string& name) {
  return name.find(".L") != std::string::npos && (name.starts_with("shoulder") || name.starts_with("elbow") ||
                                                  name.starts_with("wrist") || name.starts_with("hand"));
}

}  // namespace

void reshapeStockFigure(Drawing& drawing, const Json& figure) {
  const auto found = drawing.views.find("three-quarter");
  if (found != drawing.views.end()) {
    DrawingView& view = found->second;
    for (DPart& part : view.parts) turnPart(part);
    for (auto& [name, at] : view.joints) at = squeezed(at, 0.86, isFarArmJoint(name) ? 90 : 102);
    view.joints["neck"] = {104, 138};
    view.faceX = 116;
    view.faceY = 86;
    view.faceWidth = 72;
    view.faceScale = 0.86;
  }
  proportionStockFigure(drawing, figure);
}

}  // namespace sl
