/*
 * Turns points and radii into closed SVG path strings, which the figure kit stores as its shapes.
 * Nodes can first be rotated and moved with turned; this has to happen before an outline is built,
 * since the result is plain text. Each outline built from at least one point starts with M and
 * ends with Z, so callers can join several with spaces into one path. No state is kept between
 * calls.
 */
#include "figure_paths.h"

#include <cmath>
#include <cstdio>

#include "kit_text.h"

namespace resgen::figpath {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kArc = 0.5523;  // a quarter circle as one cubic

std::string pt(double x, double y) { return num(x) + " " + num(y); }

}  // namespace


Node turned(Node p, double degrees, double cx, double cy, double dx, double dy) {
    const double a = degrees * kPi / 180, c = std::cos(a), s = std::sin(a);
    const double x = p.x - cx, y = p.y - cy;
    return {cx + c * x - s * y + dx, cy + s * x + c * y + dy, p.corner};
}

std::vector<Node> turned(const std::vector<Node>& pts, double degrees, double cx, double cy, double dx, double dy) {
    std::vector<Node> out;
    out.reserve(pts.size());
    for (const Node& p : pts) out.push_back(turned(p, degrees, cx, cy, dx, dy));
    return out;
}

// Fewer than three nodes go to polygon, so nodes[0] below always exists.
std::string smooth(const std::vector<Node>& nodes) {
    const size_t n = nodes.size();
    if (n < 3) return polygon(nodes);
    // Catmull-Rom tangents; a corner has none, so its curves leave it straight.
    std::vector<Node> tan(n);
    for (size_t i = 0; i < n; ++i) {
        if (nodes[i].corner) continue;
        // Adding n before subtracting keeps the unsigned index from wrapping below zero at i = 0.
        const Node& prev = nodes[(i + n - 1) % n];
        const Node& next = nodes[(i + 1) % n];
        tan[i] = {(next.x - prev.x) * 0.5, (next.y - prev.y) * 0.5};
    }
    std::string d = "M " + pt(nodes[0].x, nodes[0].y);
    for (size_t i = 0; i < n; ++i) {
        const size_t j = (i + 1) % n;
        const Node &a = nodes[i], &b = nodes[j];
        if (a.corner && b.corner) {
            // The straight edge back to the first node is left to the closing Z.
            if (j != 0) d += " L " + pt(b.x, b.y);
            continue;
        }
        // Control points sit a third of the tangent from each node: with neighbours at x 0 and 6
        // the tangent is 3 and the handle 1 long. A corner's zero tangent puts its control point
        // on the node itself.
        d += " C " + pt(a.x + tan[i].x / 3, a.y + tan[i].y / 3) + " " + pt(b.x - tan[j].x / 3, b.y - tan[j].y / 3) +
             " " + pt(b.x, b.y);
    }
    return d + " Z";
}

std::string polygon(const std::vector<Node>& nodes) {
    std::string d;
    for (size_t i = 0; i < nodes.size(); ++i) d += (i ? " L " : "M ") + pt(nodes[i].x, nodes[i].y);
    return d + " Z";
}

std::string ellipse(double cx, double cy, double rx, double ry) {
    const double kx = kArc * rx, ky = kArc * ry;
    return "M " + pt(cx, cy - ry) + " C " + pt(cx + kx, cy - ry) + " " + pt(cx + rx, cy - ky) + " " +
           pt(cx + rx, cy) + " C " + pt(cx + rx, cy + ky) + " " + pt(cx + kx, cy + ry) + " " + pt(cx, cy + ry) +
           " C " + pt(cx - kx, cy + ry) + " " + pt(cx - rx, cy + ky) + " " + pt(cx - rx, cy) + " C " +
           pt(cx - rx, cy - ky) + " " + pt(cx - kx, cy - ry) + " " + pt(cx, cy - ry) + " Z";
}

std::string circle(double cx, double cy, double r) { return ellipse(cx, cy, r, r); }

std::string capsule(Node a, double ra, Node b, double rb) {
    double dx = b.x - a.x, dy = b.y - a.y;
    const double len = std::hypot(dx, dy);
    // Coinciding centres give no direction, and dividing by len would fail.
    if (len < 1e-9) return circle(a.x, a.y, std::max(ra, rb));
    dx /= len, dy /= len;
    // The normal is the axis turned a quarter: (1, 0) gives (0, 1). The outline runs along that
    // side to b, round its end, back along the other side and round a.
    const double nx = -dy, ny = dx;
    // Half a circle about c from c + r·u to c - r·u through c + r·v.
    auto half = [](Node c, double r, double ux, double uy, double vx, double vy) {
        const double k = kArc * r;
        const Node s{c.x + r * ux, c.y + r * uy}, m{c.x + r * vx, c.y + r * vy}, e{c.x - r * ux, c.y - r * uy};
        return " C " + pt(s.x + k * vx, s.y + k * vy) + " " + pt(m.x + k * ux, m.y + k * uy) + " " + pt(m.x, m.y) +
               " C " + pt(m.x - k * ux, m.y - k * uy) + " " + pt(e.x + k * vx, e.y + k * vy) + " " + pt(e.x, e.y);
    };
    std::string d = "M " + pt(a.x + ra * nx, a.y + ra * ny) + " L " + pt(b.x + rb * nx, b.y + rb * ny);
    d += half(b, rb, nx, ny, dx, dy);
    d += " L " + pt(a.x - ra * nx, a.y - ra * ny);
    d += half(a, ra, -nx, -ny, -dx, -dy);
    return d + " Z";
}

std::string crescent(double x0, double x1, double y, double outer, double inner) {
    // A quadratic curve reaches only halfway to its control point, hence the doubled sag.
    const double mx = (x0 + x1) / 2;
    return "M " + pt(x0, y) + " Q " + pt(mx, y + 2 * outer) + " " + pt(x1, y) + " Q " + pt(mx, y + 2 * inner) + " " +
           pt(x0, y) + " Z";
}

}  // namespace resgen::figpath
