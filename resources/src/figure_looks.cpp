// Heads, faces, beards, hats and props of the figure kit. Heads face right
// in three-quarter view: the features sit towards +x and the nose is a
// small bump on the right. Faces are dark lines on top of the hair, so they
// stay below the hairlines.
#include <cmath>

#include "figure_looks.h"
#include "figure_paths.h"

namespace resgen::figlooks {
namespace {

using figpath::Node;
using figpath::capsule;
using figpath::circle;
using figpath::crescent;
using figpath::ellipse;
using figpath::smooth;

constexpr double kPi = 3.14159265358979323846;

// No node is a corner, so smooth rounds the whole outline, clockwise from the crown. The nose is
// the node furthest right, (15.3, 1.2), and the chin reaches y 13.8. Hair, beards and faces hold
// fixed coordinates that fit these numbers, so moving the jaw or temple means checking them too.
std::string headSkin() {
    return smooth({{0, -14.6},
                   {8.2, -12.6},
                   {12.4, -7},
                   {13.6, -2.4},
                   {15.3, 1.2},
                   {13.7, 3.6},
                   {13.3, 6.6},
                   {11.4, 10.6},
                   {6.4, 13.8},
                   {-1.5, 13.6},
                   {-8.5, 10},
                   {-13.4, 2},
                   {-12.2, -8}});
}

// The inner edge of most hair: from behind the ear, over the temple, to the
// forehead.
const std::vector<Node> kHairline = {{-10.2, 5.5}, {-8.6, -1.5}, {-5, -6}, {2, -8.2}, {8, -9.6}};

// Appends to its own copy of a and only reads b, so the shared kHairline stays unchanged. The last
// node of a runs on into the first of b, and smooth closes the outline from the end of b back to
// the start of a.
std::vector<Node> joined(std::vector<Node> a, const std::vector<Node>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::string curlyHair() {
    std::vector<Node> pts;
    const double r = 15.6, a0 = 20, a1 = 215;
    const int n = 16;
    for (int k = 0; k <= n; ++k) {
        const double a = (a0 + (a1 - a0) * k / n) * kPi / 180, rr = k % 2 ? r + 1.9 : r;
        // The sine is subtracted because y points down. Only the two ends are corners, at about
        // (14.7, -6.3) and (-12.8, 7.9), where the curls meet the inner edge.
        pts.push_back({rr * std::cos(a), -1 - rr * std::sin(a), k == 0 || k == n});
    }
    return smooth(joined(pts, {{-10, 4}, {-8.4, -1.5}, {-4.5, -6.2}, {2.5, -8.4}, {9, -9.2}}));
}

}  // namespace

// The heads share one skin outline and differ only in hair. Where kHairline is used, the outer
// edge must start at the forehead and end behind the ear, because the hairline runs back from ear
// to forehead; in the other order the outline would cross itself.
std::vector<Head> heads() {
    const std::string skin = headSkin();
    // long1 has its own inner edge, since its hair falls to y 20.5, past the chin at 13.8, and has
    // to come back up beside the face. bald keeps only a band round the back of the head.
    return {
        {"short1", skin,
         smooth(joined({{12.9, -6.4, true},
                        {12.4, -11},
                        {7.5, -15.6},
                        {0, -16.8},
                        {-8, -15.2},
                        {-13.6, -9.5},
                        {-15.2, -1},
                        {-13.8, 6.8, true}},
                       kHairline))},
        {"short2", skin,
         smooth(joined({{12.9, -6.8, true},
                        {14.4, -12},
                        {11.5, -17.8},
                        {4, -19.2},
                        {-4, -17.2},
                        {-11, -14},
                        {-14.8, -7},
                        {-15, 0},
                        {-13.6, 6.5, true}},
                       kHairline))},
        {"long1", skin,
         smooth({{13, -6.2, true},
                 {12.6, -11.5},
                 {7.5, -16},
                 {0, -17.2},
                 {-8.5, -15.6},
                 {-14.8, -9},
                 {-17, 1},
                 {-17.4, 11},
                 {-16, 18},
                 {-11, 20.5},
                 {-5.5, 19, true},
                 {-6.6, 12},
                 {-7.6, 4},
                 {-5, -4},
                 {1, -8},
                 {8, -10}})},
        {"bun", skin,
         smooth(joined({{12.9, -6.4, true},
                        {12.2, -11.2},
                        {7, -15.4},
                        {0, -16.4},
                        {-5.5, -16.4},
                        {-8, -19.6},
                        {-12.4, -22.4},
                        {-17.2, -20.2},
                        {-17.8, -15.2},
                        {-14.8, -11.2},
                        {-15.2, -3},
                        {-13.6, 5.6, true}},
                       kHairline))},
        {"ponytail", skin,
         smooth(joined({{12.9, -6.4, true},
                        {12.4, -11},
                        {7.5, -15.6},
                        {0, -16.8},
                        {-8, -15.4},
                        {-13.6, -10.5},
                        {-18, -9},
                        {-21, -2},
                        {-20.8, 8},
                        {-18.4, 17},
                        {-15.6, 20, true},
                        {-15.8, 11},
                        {-13.8, 6.6, true}},
                       kHairline))},
        {"curly", skin, curlyHair()},
        {"bald", skin,
         smooth({{-4.5, -5.5, true},
                 {-11, -7.6},
                 {-14.6, -2},
                 {-14.4, 4},
                 {-12.5, 8.2, true},
                 {-10, 4.5},
                 {-9.4, 0},
                 {-7.8, -3.6}})},
    };
}

// Each face is one path string of several closed outlines joined by spaces. The last two arguments
// of crescent set how far its middle sags: the smile has its tips at y 5.8 and its middle between
// 6.9 and 8.4, while the negative values of sad bow the mouth upwards.
std::vector<Named> faces() {
    // The pair is centred on x 7.6, not 0, to match the turned head. happy, surprised and wink
    // draw their own eyes, so a change here does not reach them.
    const std::string eyes = ellipse(4.6, -1.2, 1.25, 1.7) + " " + ellipse(10.6, -1.2, 1.25, 1.7);
    return {
        {"smile", eyes + " " + crescent(6.2, 12, 5.8, 2.6, 1.1)},
        {"happy", crescent(3, 6.2, -0.4, -1.9, -0.9) + " " + crescent(9, 12.2, -0.4, -1.9, -0.9) + " " +
                      crescent(5.8, 12.4, 4.8, 3.8, 0.2)},
        {"surprised", circle(4.6, -1.2, 1.6) + " " + circle(10.6, -1.2, 1.6) + " " +
                          crescent(3, 6.4, -5, -1.2, -0.5) + " " + crescent(9, 12.4, -5, -1.2, -0.5) + " " +
                          ellipse(9.2, 7.2, 1.9, 2.5)},
        {"neutral", eyes + " " + capsule({6.8, 6.4}, 0.65, {11.6, 6.2}, 0.65)},
        {"sad", eyes + " " + crescent(6.4, 11.8, 8, -2, -0.8)},
        {"wink", ellipse(4.6, -1.2, 1.25, 1.7) + " " + crescent(9, 12.2, -1.2, 1.6, 0.6) + " " +
                     crescent(6.2, 12, 5.8, 2.6, 1.1)},
        {"talk", eyes + " " + ellipse(9.2, 6.8, 2.3, 1.7)},
    };
}

// The lower edge of full runs about one unit outside the jaw of headSkin, y 15.2 against 13.8 at
// the chin, so the beard covers the edge of the skin.
std::vector<Named> beards() {
    return {
        {"full", smooth({{-4.5, -1.5, true},
                         {-1.5, 1.5},
                         {2, 4.6},
                         {8, 4.2},
                         {13.6, 3.8, true},
                         {13.9, 7.4},
                         {12.2, 11.8},
                         {6.8, 15.2},
                         {-0.5, 14.8},
                         {-6, 11},
                         {-7.2, 4}})},
        {"moustache",
         smooth({{7.8, 5.4, true}, {9.8, 3.7}, {12.2, 3.6}, {14, 4.4}, {14.4, 6, true}, {12.4, 5.3}, {10, 5.6}})},
        {"goatee", smooth({{7.6, 10.4}, {11.8, 9.8}, {12.8, 12.6}, {10, 16}, {6.8, 14.6}})},
    };
}

// The empty colours leave each piece to its slot, and every body in figures_kit.cpp gives hat,
// band and gold a colour; a new slot name needs one there too. groupJson keeps the list order, and
// pieces overlap: the top hat's brim comes last, across the foot of the crown.
std::vector<Group> hats() {
    return {
        {"cap",
         {{smooth({{-15.2, -5.6, true},
                   {-14.2, -12.5},
                   {-6, -18.8},
                   {4, -18.6},
                   {11.5, -14},
                   {13.8, -8.6, true},
                   {21, -8.2},
                   {23.2, -6.6},
                   {21.6, -5.2, true},
                   {-15.2, -5, true}}),
           "hat", ""},
          {circle(-1, -19, 1.6), "band", ""}}},
        {"top",
         {{smooth({{-11, -13, true}, {-11.8, -38, true}, {12.8, -38, true}, {12, -13, true}}), "hat", ""},
          {smooth({{-11.2, -19, true}, {12.2, -19, true}, {12.1, -14.5, true}, {-11.1, -14.5, true}}), "band", ""},
          {smooth({{-19, -14.5}, {-10, -15.8}, {10, -15.8}, {20, -14.5}, {20.5, -12.2}, {10, -11.5}, {-10, -11.5},
                   {-19.5, -12.2}}),
           "hat", ""}}},
        {"beanie",
         {{smooth({{-15, -7, true}, {-14, -14}, {-7, -20}, {3, -20.2}, {11, -16}, {14.4, -7.5, true}}), "hat", ""},
          {capsule({-14, -6.4}, 2.8, {13.4, -7}, 2.8), "hat", ""},
          {circle(-2, -21.6, 3.4), "band", ""}}},
        {"party",
         {{smooth({{-10, -13, true}, {3, -40, true}, {12.5, -13.5, true}, {1, -11.5}}), "hat", ""},
          {circle(3, -41, 3), "band", ""}}},
        {"hardhat",
         {{smooth({{-14.5, -8, true}, {-13, -15}, {-5, -21}, {5, -21}, {12.5, -15.5}, {14, -8, true}}), "hat", ""},
          {capsule({-16.5, -7.4}, 2, {20, -7.4}, 2), "hat", ""},
          {capsule({-4, -20.4}, 1.5, {6, -20.4}, 1.5), "band", ""}}},
        {"crown",
         {{smooth({{-12, -12, true},
                   {-13, -27, true},
                   {-7, -19.5, true},
                   {-0.5, -30, true},
                   {5.5, -19.5, true},
                   {12, -28, true},
                   {12.5, -12, true}}),
           "gold", ""}}},
        {"bowler",
         {{smooth({{-12.5, -12, true}, {-12, -20}, {-4, -25.5}, {5, -25.5}, {12, -20}, {13, -12, true}}), "hat", ""},
          {smooth({{-12.3, -16, true}, {12.8, -16, true}, {12.9, -12.5, true}, {-12.4, -12.5, true}}), "band", ""},
          {capsule({-16.5, -12}, 2.2, {17, -12}, 2.2), "hat", ""}}},
    };
}

namespace {

// Props are drawn upright about the grip at (0, 0), as they look with the
// forearm raised `upright` degrees from hanging; the kit keeps them as they
// sit in a hanging hand, turned back by that angle.
Piece held(const std::vector<Node>& pts, double upright, bool round, const char* color) {
    // This clockwise turn undoes the anticlockwise swing of the forearm. The flag's pole top (0,
    // -80), turned by 125, is stored at about (65.5, 45.9), ahead of and below the grip; raising
    // the forearm 125 degrees brings it back to (0, -80).
    const auto t = figpath::turned(pts, upright);
    // polygon ignores the corner flags, so they matter only when round is true. No body gives the
    // prop slot a colour, so each piece must bring its own.
    return {round ? smooth(t) : figpath::polygon(t), "prop", color};
}

std::vector<Node> rect(double x0, double y0, double x1, double y1) {
    return {{x0, y0, true}, {x1, y0, true}, {x1, y1, true}, {x0, y1, true}};
}

// A capsule as nodes, so it can be turned with the rest of a prop.
Piece stick(Node a, Node b, double r, double upright, const char* color) {
    // Turning the two end centres is enough, because the ends are round and share one radius.
    const Node ta = figpath::turned(a, upright), tb = figpath::turned(b, upright);
    return {capsule(ta, r, tb, r), "prop", color};
}

Piece ring(double cx, double cy, double rx, double ry, double width, double upright, const char* color) {
    // Both ellipses run the same way round, so the inner one is a hole under the even-odd fill
    // rule but not under nonzero. width must stay below rx and ry: the cup's 4.6 and 1.8 leave a
    // hole of radius 2.8.
    const Node c = figpath::turned({cx, cy}, upright);
    // Upright rings are round enough that turning their centre suffices.
    return {ellipse(c.x, c.y, rx, ry) + " " + ellipse(c.x, c.y, rx - width, ry - width), "prop", color};
}

}  // namespace

// The pieces of one prop need the same angle, or they would not line up in any pose of the arm.
std::vector<Group> props() {
    // Forearm angles from hanging: "hold" 115, "carry" 120, "raise" 175. A
    // pole stands upright at 125, so it leans back a little when raised or
    // waved and dips forwards in a hanging hand; cups and books are level in
    // a held hand, a box on carrying forearms; a balloon floats over a
    // hanging or swinging hand.
    const double pole = 125, level = 115, carried = 120, hanging = 10;
    // The flag's stripe repeats the x positions and the wave of the cloth, 9 units below its top
    // edge and 10 above its bottom edge, so it follows the folds.
    return {
        {"flag",
         {stick({0, 14}, {0, -80}, 1.8, pole, "#8a5a33"),
          held({{1, -80, true}, {14, -84}, {27, -77}, {41, -80, true}, {41, -54, true}, {27, -51}, {14, -58},
                {1, -54, true}},
               pole, true, "#d8443c"),
          held({{1, -71, true}, {14, -75}, {27, -68}, {41, -71, true}, {41, -64, true}, {27, -61}, {14, -68},
                {1, -64, true}},
               pole, true, "#f4efe2")}},
        {"sign",
         {stick({0, 14}, {0, -62}, 2.2, pole, "#8a5a33"),
          held(rect(-30, -97, 30, -59), pole, false, "#c8453a"),
          held(rect(-26, -93, 26, -63), pole, false, "#f6f0dc")}},
        {"book",
         {held(rect(-4, -15, 18, 15), level, false, "#3a6ea5"),
          held(rect(18, -13.5, 20.5, 13.5), level, false, "#f3ecd9"),
          held(rect(3, -8, 13, -3), level, false, "#f3d27a")}},
        {"box",
         {held(rect(-22, -30, 14, 0), carried, false, "#c89a62"),
          held(rect(-6.5, -30, -1.5, 0), carried, false, "#e6c98f")}},
        {"cup",
         {ring(-7, -6, 4.6, 4.6, 1.8, level, "#f2efe6"),
          held({{-6, -13, true}, {6, -13, true}, {6, -1}, {4, 3}, {-4, 3}, {-6, -1}}, level, true, "#f2efe6"),
          held({{-5.2, -13.5}, {0, -14.6}, {5.2, -13.5}, {0, -12.4}}, level, true, "#6b4226")}},
        {"balloon",
         {stick({0, 2}, {0, -70}, 0.5, hanging, "#5a5a5a"),
          held({{0, -66, true}, {-3, -70}, {-14, -84}, {-13, -102}, {0, -110}, {13, -102}, {14, -84}, {3, -70}},
               hanging, true, "#e0484f")}},
    };
}

}  // namespace resgen::figlooks
