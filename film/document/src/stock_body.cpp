// The stock body: legs, torso, garments and arms of the front, back and side
// views, 200 by 360 units with the centre line at x = 100.
#include "film/document/stock_pieces.h"
#include "stock_helpers.h"

namespace sl {

namespace {

using stock_helpers::orElse;

// Any one of the three marks is enough, so a look with light cheeks or a light muzzle gets a light
// belly without asking for it.
bool hasBellyMark(const FigureLook& look) {
  return look.marks.count("belly") || look.marks.count("cheeks") || look.marks.count("muzzle");
}

// "rect": [x, 318, 30, 12], "r": 5 (only x is computed).
std::string cuffRect(double x) { return std::string("\"rect\": [").append(fixed1(x)).append(", 318, 30, 12], \"r\": 5"); }

// Front and back use this shade unmirrored, so it lies on the same side of the picture in both.
constexpr const char* kBodyShade = "M138 158 C150 190 156 236 146 256 C140 266 128 270 118 270 C134 250 140 200 128 150 Z";
constexpr const char* kTrousers = "M50 230 L150 230 C156 246 148 266 136 272 L64 272 C52 266 44 246 50 230 Z";
constexpr const char* kBelt = "M50 228 L150 228 L151 238 L49 238 Z";
constexpr const char* kApron = "M70 176 L130 176 L138 286 C120 292 80 292 62 286 Z";
constexpr const char* kVestBack =
    "M62 156 C60 142 78 136 100 136 C122 136 140 142 138 156 C146 186 150 214 148 236 L52 236 C50 214 54 186 62 156 Z";
// This is the left half only; the right one is made with mirrorPathData, so an edit here keeps the
// opening symmetric.
constexpr const char* kVestHalf =
    "M64 158 C60 146 76 138 90 136 L98 196 L96 240 C80 244 62 242 52 234 C50 206 54 180 64 158 Z";
constexpr const char* kVestShade = "M136 158 C144 182 148 210 148 234 C140 240 128 242 118 242 C132 220 136 188 130 156 Z";
constexpr const char* kPocket = "M66 214 L86 212 L86 220 L66 222 Z";
constexpr const char* kPack =
    "M66 156 C66 148 72 144 80 144 L120 144 C128 144 134 148 134 156 L136 236 C136 244 130 248 122 248 L78 248 "
    "C70 248 64 244 64 236 Z";
constexpr const char* kPackFlap =
    "M66 156 C66 148 72 144 80 144 L120 144 C128 144 134 148 134 156 L134 186 C120 196 80 196 66 186 Z";
constexpr const char* kPackPocket = "M80 206 L120 206 L120 234 C120 238 116 240 112 240 L88 240 C84 240 80 238 80 234 Z";
constexpr const char* kPackBehind = "M58 160 L142 160 L146 236 L54 236 Z";
// Like the vest half, one strap serves both sides through mirroring.
constexpr const char* kStrap = "M74 140 L84 140 L80 226 L70 224 Z";
constexpr const char* kScarf = "M64 140 C76 130 124 130 136 140 C138 150 128 156 100 156 C72 156 62 150 64 140 Z";

constexpr const char* kTorsoSlim =
    "M66 158 C62 140 80 132 100 132 C120 132 138 140 134 158 C142 190 146 236 138 256 C130 270 70 270 62 256 "
    "C54 236 58 190 66 158 Z";
constexpr const char* kTorso =
    "M62 158 C58 140 78 132 100 132 C122 132 142 140 138 158 C150 190 156 236 146 256 C136 272 64 272 54 256 "
    "C44 236 50 190 62 158 Z";

// Each build has its own side outline, while shade, trousers and garments are shared. A changed
// outline has to be tried with both.
constexpr const char* kSideTorsoSlim =
    "M80 160 C72 140 90 132 104 132 C122 132 134 146 132 162 C142 196 146 236 134 258 C124 272 80 272 74 256 "
    "C66 232 70 192 80 160 Z";
constexpr const char* kSideTorso =
    "M78 160 C70 140 88 132 104 132 C124 132 136 146 134 162 C146 196 150 236 138 258 C128 272 76 272 70 256 "
    "C62 232 68 192 78 160 Z";
constexpr const char* kSideBodyShade =
    "M78 160 C70 190 66 232 74 256 C80 266 92 270 100 270 C84 246 80 200 88 150 Z";
constexpr const char* kSideTrousers = "M66 230 L146 230 C150 248 140 268 128 272 L76 272 C66 266 62 248 66 230 Z";
constexpr const char* kSideApron = "M118 176 L138 180 C146 220 150 260 148 288 L124 290 C128 250 124 210 118 176 Z";
constexpr const char* kSideVest = "M84 140 C98 134 120 136 130 150 C140 176 146 208 142 238 L84 240 C76 220 76 176 84 140 Z";
constexpr const char* kSideVestEdge = "M128 150 C138 176 144 208 142 238 L134 238 C136 210 132 180 122 154 Z";
constexpr const char* kSidePack =
    "M46 156 C44 146 52 140 62 140 L82 140 C90 140 92 146 92 154 L92 226 C92 234 88 238 80 238 L58 238 C50 238 44 232 "
    "44 224 Z";
constexpr const char* kSidePackFlap =
    "M46 156 C44 146 52 140 62 140 L82 140 C90 140 92 146 92 154 L92 176 C78 182 58 182 46 176 Z";
constexpr const char* kSidePackPocket = "M48 196 L62 196 L62 226 L50 226 C48 226 46 224 46 222 Z";
constexpr const char* kSideStrap = "M88 146 C104 140 120 146 126 156 L120 162 C112 154 100 152 90 156 Z";
constexpr const char* kSideScarf = "M80 140 C92 130 120 130 132 140 C134 150 124 156 104 156 C86 156 78 150 80 140 Z";

// Pairs a name suffix with the sign that mirrors horizontal offsets, so one formula can serve both
// limbs.
struct Side {
  const char* suffix;
  // Offsets are subtracted after multiplying by sigma, so a positive offset moves a limb outwards:
  // to smaller x on the left, to larger x on the right.
  double sigma;
};
constexpr Side kSides[] = {{".L", 1}, {".R", -1}};

}  // namespace

// Used for the front and the back, which therefore have the same silhouette. Any build other than
// "slim" gets the standard torso.
std::string torsoArt(const FigureLook& look) { return writePathPart(look.build == "slim" ? kTorsoSlim : kTorso); }

// Writes the front, or the back when back is true, with the same limb names in both. Clothing that
// is empty in the look is left out, and trousers and shirt also recolour the limbs they cover.
void stockBodyParts(PartWriter& w, const FigureLook& look, bool back) {
  const bool front = !back;
  const std::string& legRole = orElse(look.trousers, look.fur);
  const std::string& topRole = orElse(look.shirt, look.fur);
  for (const Side& side : kSides) {
    const std::string s = side.suffix;
    const double sg = side.sigma;
    // Traced for the left leg: hip 82, knee 80, ankle 79, foot 76. The right leg mirrors it around
    // x = 100: 118, 120, 121, 124.
    const double hx = s == ".L" ? 82 : 118;
    w.writePartJson("thigh" + s, writeLimbPart(hx, 246, hx - 2 * sg, 292, 32, 28), "body", legRole, "thigh" + s, 0, "");
    // The shin starts at the exact point and width where the thigh ends, 292 and 28. Change both
    // calls together or a step appears at the knee.
    w.writePartJson("shin" + s, writeLimbPart(hx - 2 * sg, 292, hx - 3 * sg, 330, 28, 25), "body", legRole, "shin" + s,
                    0, "");
    if (!look.trousers.empty())
      w.writePartJson("cuff" + s, cuffRect(hx - 3 * sg - 15), "shade", look.trousers, "shin" + s, 0.2, "");
    w.writePartJson("foot" + s, writeEllipsePart(hx - 6 * sg, 340, 20, 10.5), "body", look.paws, "foot" + s, 0, "");
  }
  w.writePartJson("body", torsoArt(look), "body", topRole, "torso", 0, "");
  // A shirt would cover the belly patch, and the back doesn't show it.
  if (front && look.shirt.empty() && hasBellyMark(look))
    w.writePartJson("belly", writeEllipsePart(100, 218, 32, 36), "body", look.fur2, "torso", 0.1, "none");
  w.writePartJson("body-shade", writePathPart(kBodyShade), "shade", topRole, "torso", 0.15, "none");
  // From here the garments stack by their z values: trousers 0.2, apron 0.3, vest 0.4, scarf 0.7.
  // A new garment needs a value between those it should lie between.
  if (!look.trousers.empty()) {
    w.writePartJson("trousers", writePathPart(kTrousers), "body", look.trousers, "torso", 0.2, "");
    if (front) w.writePartJson("belt", writePathPart(kBelt), "shade", look.trousers, "torso", 0.25, "none");
  }
  if (!look.apron.empty() && front)
    w.writePartJson("apron", writePathPart(kApron), "body", look.apron, "torso", 0.3, "");
  if (!look.vest.empty()) {
    // From behind the vest is one closed shape; from the front it is two halves with buttons,
    // pocket and shade, which are deliberately not mirrored.
    if (back) {
      w.writePartJson("vest", writePathPart(kVestBack), "body", look.vest, "torso", 0.4, "");
    } else {
      w.writePartJson("vest.L", writePathPart(kVestHalf), "body", look.vest, "torso", 0.4, "");
      w.writePartJson("vest.R", writePathPart(mirrorPathData(kVestHalf)), "body", look.vest, "torso", 0.4, "");
      w.writePartJson("vest-shade", writePathPart(kVestShade), "shade", look.vest, "torso", 0.45, "none");
      w.writePartJson("button1", writeEllipsePart(108, 186, 3.4, 3.4), "shade", look.vest, "torso", 0.5, "none");
      w.writePartJson("button2", writeEllipsePart(108, 208, 3.4, 3.4), "shade", look.vest, "torso", 0.5, "none");
      w.writePartJson("pocket", writePathPart(kPocket), "shade", look.vest, "torso", 0.5, "none");
    }
  }
  if (!look.backpack.empty()) {
    // From behind the pack lies over everything worn, starting at 2. From the front only its edge
    // shows, at -0.5 below the torso, and the straps at 0.6 pass over the vest but under the
    // scarf.
    if (back) {
      w.writePartJson("pack", writePathPart(kPack), "body", look.backpack, "torso", 2, "");
      w.writePartJson("pack-flap", writePathPart(kPackFlap), "shade", look.backpack, "torso", 2.1, "");
      w.writePartJson("pack-pocket", writePathPart(kPackPocket), "light", look.backpack, "torso", 2.2, "");
    } else {
      w.writePartJson("pack-behind", writePathPart(kPackBehind), "shade", look.backpack, "torso", -0.5, "");
      w.writePartJson("strap.L", writePathPart(kStrap), "body", look.backpack, "torso", 0.6, "");
      w.writePartJson("strap.R", writePathPart(mirrorPathData(kStrap)), "body", look.backpack, "torso", 0.6, "");
    }
  }
  if (!look.scarf.empty()) w.writePartJson("scarf", writePathPart(kScarf), "body", look.scarf, "torso", 0.7, "");
  // The tail hangs on the torso and picks its own z value from the view name, so the view passed
  // here must match the body being drawn.
  w.tailArt(look, back ? "back" : "front");
  // Gloves reach up to the elbow: they recolour the forearm as well as the hand, and otherwise the
  // forearm follows the sleeve.
  const std::string& forearmRole = look.gloves.empty() ? topRole : look.gloves;
  for (const Side& side : kSides) {
    const std::string s = side.suffix;
    const double sg = side.sigma;
    // Traced for the left arm: shoulder 62, elbow 52, wrist 48, hand 47. The right arm gives 138,
    // 148, 152, 153.
    const double ax = s == ".L" ? 62 : 138;
    w.writePartJson("upperarm" + s, writeLimbPart(ax, 160, ax - 10 * sg, 204, 26, 23), "body", topRole,
                    "upperarm" + s, 0, "");
    // As at the knee, elbow position and width repeat the end of the upper arm and must change
    // with it.
    w.writePartJson("forearm" + s, writeLimbPart(ax - 10 * sg, 204, ax - 14 * sg, 242, 23, 20), "body", forearmRole,
                    "forearm" + s, 0, "");
    if (!look.shirt.empty()) {
      // With gloves the sleeve ends at the elbow, so the cuff sits at y = 205 and belongs to the
      // upper arm. Without them it sits near the wrist at y = 240 and belongs to the forearm, so
      // that it follows the right joint.
      if (!look.gloves.empty())
        w.writePartJson("cuff-arm" + s, writeEllipsePart(ax - 10 * sg, 205, 14, 7), "shade", look.shirt,
                        "upperarm" + s, 0.2, "none");
      else
        w.writePartJson("cuff-arm" + s, writeEllipsePart(ax - 14 * sg, 240, 12, 6), "shade", look.shirt,
                        "forearm" + s, 0.2, "none");
    }
    w.writePartJson("hand" + s, writeEllipsePart(ax - 15 * sg, 253, 13, 13), "body", orElse(look.gloves, look.paws),
                    "hand" + s, 0, "");
  }
}

// Draws the profile facing towards larger x. Both limbs of a pair point the same way, so the
// offsets carry no mirroring sign, and the two sides differ only by a small shift in x.
void stockSideBodyParts(PartWriter& w, const FigureLook& look) {
  const std::string& legRole = orElse(look.trousers, look.fur);
  const std::string& topRole = orElse(look.shirt, look.fur);
  for (const char* suffix : {".L", ".R"}) {
    const std::string s = suffix;
    // Traced for the left leg: hip 94, knee 96, ankle 95. The cuff starts at 80 and is 30 wide, so
    // it is centred on the ankle, and the foot is pushed forward to 104.
    const double hx = s == ".L" ? 94 : 106;
    w.writePartJson("thigh" + s, writeLimbPart(hx, 246, hx + 2, 292, 32, 28), "body", legRole, "thigh" + s, 0, "");
    w.writePartJson("shin" + s, writeLimbPart(hx + 2, 292, hx + 1, 330, 28, 25), "body", legRole, "shin" + s, 0, "");
    if (!look.trousers.empty())
      w.writePartJson("cuff" + s, cuffRect(hx - 14), "shade", look.trousers, "shin" + s, 0.2, "");
    w.writePartJson("foot" + s, writeEllipsePart(hx + 10, 340, 22, 10.5), "body", look.paws, "foot" + s, 0, "");
  }
  w.writePartJson("body", writePathPart(look.build == "slim" ? kSideTorsoSlim : kSideTorso), "body", topRole, "torso", 0,
                  "");
  // The patch is centred at x = 122, towards the front of the body, instead of on the centre line.
  if (look.shirt.empty() && hasBellyMark(look))
    w.writePartJson("belly", writeEllipsePart(122, 220, 20, 32), "body", look.fur2, "torso", 0.1, "none");
  w.writePartJson("body-shade", writePathPart(kSideBodyShade), "shade", topRole, "torso", 0.15, "none");
  // The profile has trousers but no belt part, so code that expects "belt" can't rely on it in
  // this view.
  if (!look.trousers.empty())
    w.writePartJson("trousers", writePathPart(kSideTrousers), "body", look.trousers, "torso", 0.2, "");
  if (!look.apron.empty()) w.writePartJson("apron", writePathPart(kSideApron), "body", look.apron, "torso", 0.3, "");
  // One path covers the visible side, so the part is "vest" as in the back view, not "vest.L" and
  // "vest.R".
  if (!look.vest.empty()) {
    w.writePartJson("vest", writePathPart(kSideVest), "body", look.vest, "torso", 0.4, "");
    w.writePartJson("vest-edge", writePathPart(kSideVestEdge), "shade", look.vest, "torso", 0.45, "none");
    w.writePartJson("button1", writeEllipsePart(132, 190, 3.2, 3.2), "shade", look.vest, "torso", 0.5, "none");
    w.writePartJson("button2", writeEllipsePart(136, 212, 3.2, 3.2), "shade", look.vest, "torso", 0.5, "none");
  }
  if (!look.backpack.empty()) {
    // The pack sits at the back, between x = 44 and 92. Its values start at 1, so pack and strap
    // lie above the vest and the scarf at 0.7.
    w.writePartJson("pack", writePathPart(kSidePack), "body", look.backpack, "torso", 1, "");
    w.writePartJson("pack-flap", writePathPart(kSidePackFlap), "shade", look.backpack, "torso", 1.1, "");
    w.writePartJson("pack-pocket", writePathPart(kSidePackPocket), "light", look.backpack, "torso", 1.2, "");
    w.writePartJson("strap", writePathPart(kSideStrap), "body", look.backpack, "torso", 1.3, "");
  }
  if (!look.scarf.empty()) w.writePartJson("scarf", writePathPart(kSideScarf), "body", look.scarf, "torso", 0.7, "");
  w.tailArt(look, "side");
  const std::string& forearmRole = look.gloves.empty() ? topRole : look.gloves;
  for (const char* suffix : {".L", ".R"}) {
    const std::string s = suffix;
    // The shoulders are only 6 units apart, and each arm leans slightly forward: 98, 100, 102 and
    // the hand at 103 on the left.
    const double ax = s == ".L" ? 98 : 104;
    w.writePartJson("upperarm" + s, writeLimbPart(ax, 160, ax + 2, 204, 26, 23), "body", topRole, "upperarm" + s, 0,
                    "");
    w.writePartJson("forearm" + s, writeLimbPart(ax + 2, 204, ax + 4, 242, 23, 20), "body", forearmRole,
                    "forearm" + s, 0, "");
    // The same sleeve rule as in stockBodyParts; keep the two in step so that a figure doesn't
    // change clothes when it turns.
    if (!look.shirt.empty()) {
      if (!look.gloves.empty())
        w.writePartJson("cuff-arm" + s, writeEllipsePart(ax + 2, 205, 14, 7), "shade", look.shirt, "upperarm" + s, 0.2,
                        "none");
      else
        w.writePartJson("cuff-arm" + s, writeEllipsePart(ax + 4, 240, 12, 6), "shade", look.shirt, "forearm" + s, 0.2,
                        "none");
    }
    w.writePartJson("hand" + s, writeEllipsePart(ax + 5, 253, 13, 13), "body", orElse(look.gloves, look.paws),
                    "hand" + s, 0, "");
  }
}

// Swaps left and right in the text already written, so it must run after the parts it should
// affect. Only names change, not the geometry: "hand.L" becomes "hand.R" while the hand stays
// where it was. A second call restores the first state.
void mirrorPartNames(PartWriter& writer) {
  std::string& t = writer.text;
  // The closing quote is required, so a ".L" in the middle of a name is left alone. Writing i + 2
  // < t.size() keeps short or empty text in range, where subtracting from the unsigned size would
  // wrap around.
  for (std::size_t i = 0; i + 2 < t.size(); ++i)
    if (t[i] == '.' && (t[i + 1] == 'L' || t[i + 1] == 'R') && t[i + 2] == '"') t[i + 1] = t[i + 1] == 'L' ? 'R' : 'L';
}

}  // namespace sl
