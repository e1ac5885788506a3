#pragma once
// The proportion pass of a stock figure: the head scaled to its share of the
// height, torso, arms and legs stretched, body and legs widened, hands and
// feet enlarged, and joints, faces, ports and the box moved to match.
#include <functional>
#include <map>
#include <string>

#include "film/document/drawing.h"
#include "film/document/stock_figure.h"

namespace sl {

struct FigureProportions {
  double headScale = 1;  // limited to 0.7 .. 2.2
  double newNeckY = 138;
  double newHipY = 248;
  double legWidth = 1;
  double feetY = 350;
};

FigureProportions figureProportions(const FigureLook& look);

// The point warp for a part on this bone: head, arm, hand, leg, foot or
// body. joints are the view's joints before the pass moved them.
std::function<V2(V2)> stockBoneWarp(const std::string& bone, const std::map<std::string, V2>& joints,
                                    const FigureLook& look, const FigureProportions& p);

// Runs the pass on every view when the figure asks for proportions.
void proportionStockFigure(Drawing& drawing, const Json& figure);

}  // namespace sl
