#pragma once
// The figure kit's looks: heads, faces, beards and hats (drawn in a 32-unit
// head box centred on the head's origin, facing right) and props (drawn
// about the hand's grip, in body units).
#include <string>
#include <vector>

namespace resgen::figlooks {

struct Head {
    std::string name, skin, hair;  // hair empty: none
};

struct Piece {
    std::string shape, slot, color;  // color empty: the slot's colour
};

struct Named {
    std::string name, shape;
};

struct Group {
    std::string name;
    std::vector<Piece> pieces;
};

std::vector<Head> heads();
std::vector<Named> faces();
std::vector<Named> beards();
std::vector<Group> hats();
std::vector<Group> props();

}  // namespace resgen::figlooks
