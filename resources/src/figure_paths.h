#pragma once
// Closed outlines as SVG path data for the figure kit: smooth curves through
// points (with corners where asked), limbs with round ends, circles.
// Coordinates are kit units, y down.
#include <string>
#include <vector>

namespace resgen::figpath {

struct Node {
    double x = 0, y = 0;
    bool corner = false;  // the outline turns sharply here
};

// A point turned by `degrees` (clockwise on screen, y down) about (cx, cy),
// then moved by (dx, dy).
Node turned(Node p, double degrees, double cx = 0, double cy = 0, double dx = 0, double dy = 0);
std::vector<Node> turned(const std::vector<Node>& pts, double degrees, double cx = 0, double cy = 0, double dx = 0,
                         double dy = 0);

// One closed curve through every node in order (M ... C ... Z): smooth
// through plain nodes, a corner at corner nodes.
std::string smooth(const std::vector<Node>& nodes);
// A closed polygon (M ... L ... Z).
std::string polygon(const std::vector<Node>& nodes);
std::string ellipse(double cx, double cy, double rx, double ry);
std::string circle(double cx, double cy, double r);
// A limb from a (end radius ra) to b (end radius rb) with round ends
// centred on a and b, so it turns about either end without a gap.
std::string capsule(Node a, double ra, Node b, double rb);
// A crescent between two arcs from (x0, y) to (x1, y): the lower arc sags
// by `outer`, the upper by `inner` (a smile when outer > inner; negative
// values bow upwards).
std::string crescent(double x0, double x1, double y, double outer, double inner);

}  // namespace resgen::figpath
