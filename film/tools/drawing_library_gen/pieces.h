#pragma once
// Pieces that several drawings share: a standing person, a leafy crown, a
// pine, a flower, a pot, a tuft of grass, a hand.
#include <string>
#include <vector>

#include "shapes.h"

namespace libgen {

// The name with a number after it: "jar" 2 is "jar2".
inline std::string numbered(const std::string& name, int i) { return std::string(name).append(std::to_string(i)); }

Drawing make(const std::string& name, const std::string& about, double w, double h, std::vector<std::string> tags,
             std::vector<Part> parts, std::vector<std::pair<std::string, Pt>> ports = {});

struct PersonLook {
  std::string cloth = "cloth";     // tunic or coat role
  std::string legs = "dark";
  std::string hair = "dark";
  std::string skin = "skin";
  bool dress = false;              // a long dress instead of legs
  bool helmet = false;             // a crested bronze helmet
  bool shield = false;             // a round shield on the left arm
  bool spear = false;              // a spear in the right hand
  std::string shieldRole = "bronze";
  bool cap = false;                // a soft cap
  bool armUp = false;              // right arm raised
};
// A plain standing person, feet at (cx, base), height h, seen from the front.
Part person(const std::string& name, double cx, double base, double h, const PersonLook& look);

// A round leafy crown of overlapping blobs.
Part leafyCrown(const std::string& name, double cx, double cy, double rx, double ry, std::uint32_t seed,
                const std::string& role = "plant");
// A layered pine (triangles stacked) with a trunk, ground at base.
std::vector<Part> pine(double cx, double base, double w, double h, int tiers, const std::string& role = "plant");
// A five-petal flower head.
Part flowerHead(const std::string& name, double cx, double cy, double r, int petals, const std::string& petalRole,
                const std::string& heartRole);
// Blades of grass from a base line.
Part tuft(const std::string& name, double cx, double base, double w, double h, int blades, std::uint32_t seed);
// A flat hand, palm towards us, wrist at the bottom.
std::vector<Part> handShape(double cx, double base, double s, bool cupped);

}  // namespace libgen
