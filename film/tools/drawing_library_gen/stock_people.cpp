// The library's people, built by the stock person generator: each person is
// a figure object (age, build, proportions, clothes, colour roles) whose
// generated text gets a human face, ears, hair and headwear of its own in the
// stock figure's units, is read, turned and proportioned as every stock person
// is, then fitted to its box and written back as plain views.
#include "stock_people.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "film/document/drawing.h"
#include "film/document/drawing_read.h"
#include "film/document/json.h"
#include "film/document/stock_figure.h"
#include "film/document/stock_proportions.h"

namespace libgen {

namespace {

// The values index kViewNames, and stockPerson casts its loop counter 0 to 3 straight to Kind, so
// the two lists must keep the same order and length.
enum Kind { kFront = 0, kQuarter = 1, kSide = 2, kBack = 3 };
const char* const kViewNames[] = {"front", "three-quarter", "side", "back"};

// One person's recipe. Age, build, proportions, the stock garments and gloves go into the figure
// object through figureText; the hair, hat, shoes, dress, coat, sash, belt, beard, shield, glasses
// and blush are drawn here by extras. An empty role string switches that item off.
struct Person {
  std::string name, about, age = "adult";
  double boxW = 200, boxH = 404;
  bool tall = false;        // box [0, -40, 200, 444]: the headwear rises above the usual top
  bool allViews = true;     // false: front and side only
  std::string build = "plump";  // "slim" picks the slim torso
  // Written into the figure object with three decimals. person() replaces these three for children
  // and old people, and a recipe may replace them again afterwards.
  double headShare = 0.25, legs = 1.35, round = 1.0;
  // Stock garments (colour roles; empty: not worn).
  std::string shirt, vest, trousers, apron, scarf, backpack, cap, gloves;
  // The hair role also colours the brows, even when hairStyle is "none", so it matters for people
  // whose hair is hidden. A style that addHair does not test for by name gets the plain short cap.
  std::string hair = "dark", hairStyle = "short";  // short, long, bun, bald, curl, none
  // Drawn by addHat and compared by exact spelling: an unlisted word draws no hat. It is separate
  // from cap above, which is a garment of the stock figure.
  std::string hat;          // toque, helmet, tophat, straw, hardhat, felt, headscarf
  std::string hatRole, hatBand;
  std::string shoes = "dark";   // "" barefoot
  std::string dress;        // a skirt or robe over the legs
  // Given in unscaled stock units; legY applies the leg stretch. With legs 1.35, a hem of 322 is
  // drawn at 248 + 74 * 1.35 = 347.9.
  double hem = 326;         // where it ends, as a point on the stock leg (292 knee, 330 ankle)
  std::string coat;         // coat tails below the waist
  std::string sash, belt, beard;
  double sashWidth = 20;
  bool shield = false, glasses = false, blush = false;
};

// A y on the stock leg, moved where the torso warp puts a torso point so that
// after the proportion pass it lands where the legs' warp puts the leg point.
double legY(const Person& p, double y) { return 248 + (y - 248) * p.legs; }

// x of a point given for the front view's ".L" side, for a side suffix in a
// view: the three-quarter view swapped its sides.
double sided(double xL, bool right, Kind kind) {
  // Mirrors about x = 100 when exactly one of "right side" and "three-quarter view" holds. For xL
  // = 76 the front view gives 76 for .L and 124 for .R, and the three-quarter view gives 124 for
  // .L and 76 for .R.
  const bool mirror = right != (kind == kQuarter);
  return mirror ? 200 - xL : xL;
}

// Reflects a path about the figure's centre line x = 100, so x 97 becomes 103. The x values sit in
// the even slots of v and the y values in the odd ones, which stay as they are. The direction of
// travel round the outline is reversed by this.
Pd mirrored(const Pd& d) {
  Pd out = d;
  for (Pd::Cmd& c : out.cmds)
    for (int i = 0; i < 6; i += 2)
      if (c.op != 'Z') c.v[i] = 200 - c.v[i];
  return out;
}

// Ties a part to the head bone, so it follows the head when the figure is turned and proportioned.
// libraryPerson also looks at this bone to decide whether headScale applies to the part's line
// weight. The z values form one shared scale: hair 0.3, beard 0.45, eyes 0.6, glasses 0.65, hats
// from 0.8.
Part onHead(Part p, double z) { return p.bn("head").zz(z); }

// Lines are filled shapes, never outlines: an outline keeps its width in
// pixels however small the figure is drawn, a filled shape shrinks with it.
// A curved line from a to b bowing through c's side, thickest in the middle.
Part crescent(const std::string& name, Pt a, Pt c, Pt b, double thick, const std::string& role, const std::string& fill) {
  // The middle of a quadratic curve moves half as far as its control point, so lowering the
  // control by 2 * thick on the way back makes the shape exactly thick in the middle and pointed
  // at both ends. For the front mouth (ends at 110, control 117, thick 3.5) the two edges pass the
  // middle at y 113.5 and 117.
  return path(name, Pd().M(a.x, a.y).Q(c.x, c.y, b.x, b.y).Q(c.x, c.y + 2 * thick, a.x, a.y).Z(), role, fill).st("none");
}

// A straight line as a thin quadrilateral.
Part bar(const std::string& name, Pt a, Pt b, double width, const std::string& role, const std::string& fill) {
  // The floor on the length keeps the division below finite when both ends coincide; the bar then
  // collapses to a point.
  const double len = std::max(std::hypot(b.x - a.x, b.y - a.y), 1e-6);
  // Half the width along the line's normal, added on one side and subtracted on the other. A
  // vertical bar from y 4 to y -38 with width 3 gets nx = 1.5 and ny = 0.
  const double nx = -(b.y - a.y) / len * width / 2, ny = (b.x - a.x) / len * width / 2;
  return path(name, Pd::poly({{a.x + nx, a.y + ny}, {b.x + nx, b.y + ny}, {b.x - nx, b.y - ny}, {a.x - nx, a.y - ny}}), role, fill)
      .st("none");
}

// A ring, as two circles filled even-odd.
Pd ring(double cx, double cy, double r, double width) {
  // The width is taken inwards: radius 14 and width 3 cover 11 to 14. Both circles run the same
  // way round, so the hole exists only under even-odd filling, and a part using this path must
  // call eo().
  Pd d;
  d.arc(cx, cy, r, 0, 360, false).Z().arc(cx, cy, r - width, 0, 360, false).Z();
  return d;
}

// --- The face: eyes, brows, nose from the stock, mouth, ears ----------------

struct FacePlace {
  // Positions in stock head units for one view. The defaults serve the views that show the eyes at
  // full width; facePlace narrows them for the turned ones.
  double eyeL, eyeR, eyeY = 80, eyeRxL = 6, eyeRxR = 6, mouth, ear;  // ear < 0: none here
};

// Front and back share the last branch. The back view never uses the eye and mouth values, because
// addFace returns before reaching them.
FacePlace facePlace(Kind kind) {
  FacePlace f;
  if (kind == kQuarter) {
    // The face slides towards the right of the picture and is foreshortened: one eye lies 21 from
    // the mouth and the other 16, the farther one also drawn narrower.
    f.eyeL = 96, f.eyeR = 133, f.eyeRxR = 5, f.mouth = 117, f.ear = 54;
  } else if (kind == kSide) {
    // One eye is visible in profile, so both entries hold the same place and addFace draws just
    // eye.R.
    f.eyeL = f.eyeR = 142, f.eyeRxL = f.eyeRxR = 5, f.mouth = 147, f.ear = 94;
  } else {
    f.eyeL = 78, f.eyeR = 122, f.mouth = 100, f.ear = -1;
  }
  return f;
}

// Appends the ears, then the resting face, then the alternative mouths, and last the optional
// blush, beard and glasses. The back view gets ears alone.
void addFace(const Person& p, Kind kind, std::vector<Part>& out) {
  const FacePlace f = facePlace(kind);
  const bool side = kind == kSide;
  // Long hair and the three hats that wrap round the head hide the ears. The other hats sit above
  // ear level and leave them showing.
  const bool earsShow = p.hairStyle != "long" && p.hat != "helmet" && p.hat != "felt" && p.hat != "headscarf";
  if (earsShow) {
    if (kind == kFront || kind == kBack) {
      // Seen from front or back the ears get a z below the hair's 0.3; in the turned views the
      // single ear gets 0.35, just above it.
      out.push_back(onHead(ell("ear.L", 38, 90, 10, 15, "skin"), -0.5));
      out.push_back(onHead(ell("ear.R", 162, 90, 10, 15, "skin"), -0.5));
    } else {
      out.push_back(onHead(ell("ear", f.ear, 90, 10, 15, "skin"), 0.35));
      out.push_back(onHead(ell("ear-in", f.ear + 1, 90, 5, 9, "skin", "shade").st("none"), 0.36));
    }
  }
  // Leaving here also means the back view carries no face- parts, which fits libraryPerson writing
  // no faces for it.
  if (kind == kBack) return;
  out.push_back(onHead(ell("eye.R", f.eyeR, f.eyeY, f.eyeRxR, 8, "dark", "ink"), 0.6));
  if (!side) out.push_back(onHead(ell("eye.L", f.eyeL, f.eyeY, f.eyeRxL, 8, "dark", "ink"), 0.6));
  // White hair and bald heads get grey brows so that they stand out from the hair or skin;
  // everyone else's brows take the hair role. The || binds before the ?:, so both tests lead to
  // "stone".
  const std::string browRole = p.hairStyle == "bald" || p.hair == "cloud" ? "stone" : p.hair;
  auto brow = [&](const std::string& name, double x) {
    out.push_back(onHead(crescent(name, {x - 12, 65}, {x, 54}, {x + 12, 64}, 4.5, browRole, "shade"), 0.6));
  };
  // The helmet's front reaches down over the brow line, so brows are left out under it. The
  // resting eyes and mouth are still drawn.
  if (p.hat != "helmet") {
    brow("brow.R", f.eyeR + (side ? 1 : 0));
    if (!side) brow("brow.L", f.eyeL);
  }
  // The stock nose is skin on skin; a shade under it shows it without outlines.
  const double nose = side ? 161 : kind == kQuarter ? 114.6 : 100, noseY = side ? 100 : 98;
  // Its z of 0.65 is above the 0.6 of the eyes and mouth. The x follows the view, like the
  // mouth's, but comes from its own constants.
  out.push_back(onHead(crescent("nose-shade", {nose - 8, noseY}, {nose, noseY + 5}, {nose + 8, noseY}, 1.8, "skin", "shade"), 0.65));
  const double m = f.mouth;
  if (side)
    out.push_back(onHead(crescent("mouth", {m - 8, 113}, {m, 117}, {m + 6, 112}, 3.5, "dark", "ink"), 0.6));
  else
    out.push_back(onHead(crescent("mouth", {m - 12, 110}, {m, 117}, {m + 12, 110}, 3.5, "dark", "ink"), 0.6));
  // The face sets ride along as parts named face-<set> until the figure is
  // turned and proportioned; then they become the view's "faces".
  const double w = side ? 0.7 : 1.0;  // a mouth seen from the side is narrower
  // libraryPerson cuts "face-" off the name to get the set's name and renames the part "mouth", so
  // a new expression needs just another part with this prefix. In profile w is 0.7, and this smile
  // runs from 136.5 to 157.5 instead of spanning 30 units.
  out.push_back(onHead(crescent("face-smile", {m - 15 * w, 106}, {m, 125}, {m + 15 * w, 106}, 4.5, "dark", "ink"), 0.6));
  // A single curve closed by a straight top edge, which gives an open, filled mouth instead of a
  // line. With the control at 134 its lowest point is y 120.
  out.push_back(onHead(path("face-happy", Pd().M(m - 15 * w, 106).Q(m, 134, m + 15 * w, 106).Z(), "dark", "ink").st("none"), 0.6));
  // The control point lies above the ends (104 against 117), so the curve arches upwards.
  out.push_back(onHead(crescent("face-sad", {m - 12 * w, 117}, {m, 104}, {m + 12 * w, 117}, 3.5, "dark", "ink"), 0.6));
  out.push_back(onHead(ell("face-talk", m, 113, 8 * w, 7, "dark", "ink"), 0.6));
  out.push_back(onHead(ell("face-surprise", m, 115, 7 * w, 10, "dark", "ink"), 0.6));
  // Profile uses x1 alone, for the one visible cheek. The blush sits at z 0.55, under the eyes and
  // mouth at 0.6.
  if (p.blush) {
    const double x1 = side ? 128 : kind == kQuarter ? 84 : 66, x2 = kind == kQuarter ? 142 : 134;
    out.push_back(onHead(ell("cheek.R", x1, 102, 10, 7, "hot", "light").st("none").op(0.55), 0.55));
    if (!side) out.push_back(onHead(ell("cheek.L", x2, 102, 10, 7, "hot", "light").st("none").op(0.55), 0.55));
  }
  // The front outline is written as offsets from the mouth's x, so the same shape serves the
  // three-quarter view by following the mouth to 117. Profile has fixed coordinates of its own.
  if (!p.beard.empty()) {
    Pd b;
    if (side)
      b.M(98, 96).C(98, 136, 118, 154, 142, 152).C(158, 150, 166, 136, 166, 118).C(156, 124, 146, 122, 138, 114)
          .C(126, 118, 112, 112, 104, 96).Z();
    else
      b.M(f.mouth - 60, 92).C(f.mouth - 58, 136, f.mouth - 30, 156, f.mouth, 156).C(f.mouth + 30, 156, f.mouth + 58, 136, f.mouth + 60, 92)
          .C(f.mouth + 52, 104, f.mouth + 40, 112, f.mouth + 26, 114).C(f.mouth + 16, 104, f.mouth - 16, 104, f.mouth - 26, 114)
          .C(f.mouth - 40, 112, f.mouth - 52, 104, f.mouth - 60, 92).Z();
    // At z 0.45 the beard stays below the mouth's 0.6. Its upper edge rises to about y 106 in the
    // front shape, above the resting mouth, so a higher z would cover the lips.
    out.push_back(onHead(path("beard", b, p.beard), 0.45));
  }
  // Rings and bar are joined into one part, so whatever recolours "glasses" changes them together.
  // The bar is built as a Part but only its path data is taken; its role and fill are discarded.
  if (p.glasses) {
    Pd g = ring(f.eyeR, 80, 14, 3);
    const Part arm = side ? bar("", {129, 78}, {94, 84}, 3, "dark", "ink") : bar("", {f.eyeL + 13, 78}, {f.eyeR - 13, 78}, 3, "dark", "ink");
    if (!side) {
      const Pd left = ring(f.eyeL, 80, 14, 3);
      g.cmds.insert(g.cmds.end(), left.cmds.begin(), left.cmds.end());
    }
    g.cmds.insert(g.cmds.end(), arm.d.cmds.begin(), arm.d.cmds.end());
    // Even-odd filling is what leaves the lenses open, since ring() draws its inner circle in the
    // same direction as the outer one.
    out.push_back(onHead(path("glasses", g, "dark", "ink").st("none").eo(), 0.65));
  }
}

// --- Hair -------------------------------------------------------------------

void addHair(const Person& p, Kind kind, std::vector<Part>& out) {
  // The styles "none", "curl" and "bald" are settled first and return. The rest start from a cap
  // shape for the view and add a bun or long locks to it, so "short" is simply the cap with
  // nothing added.
  const std::string& role = p.hair;
  const std::string& style = p.hairStyle;
  if (style == "none") return;
  const bool side = kind == kSide, back = kind == kBack;
  // Used for the front and the three-quarter view alike; the lower edge dips and rises to form the
  // hairline above the brows.
  const Pd frontCap = Pd().M(34, 86).C(30, 40, 60, 14, 100, 14).C(140, 14, 170, 40, 166, 86).C(160, 70, 152, 58, 140, 50)
                          .C(120, 58, 84, 60, 62, 50).C(50, 60, 40, 72, 34, 86).Z();
  const Pd sideCap = Pd().M(44, 84).C(40, 40, 70, 12, 108, 14).C(136, 16, 156, 32, 160, 52).C(140, 46, 120, 48, 104, 56)
                         .C(96, 70, 86, 80, 76, 94).C(66, 104, 56, 110, 48, 112).C(44, 104, 44, 94, 44, 84).Z();
  const Pd backShort = Pd().M(34, 86).C(30, 40, 60, 14, 100, 14).C(140, 14, 170, 40, 166, 86).C(166, 114, 150, 134, 130, 138)
                           .C(110, 132, 90, 132, 70, 138).C(50, 134, 34, 114, 34, 86).Z();
  // A single lock on the crown with no cap under it. Front, three-quarter and back share one
  // shape, and profile has its own.
  if (style == "curl") {
    const Pd curl = side ? Pd().M(94, 24).C(96, 4, 118, 2, 118, 18).C(112, 12, 104, 14, 100, 26).Z()
                         : Pd().M(92, 24).C(94, 4, 116, 2, 114, 18).C(108, 12, 100, 14, 98, 26).Z();
    out.push_back(onHead(path("hair", curl, role), 0.3));
    return;
  }
  if (style == "bald") {
    if (side) {
      out.push_back(onHead(path("hair", Pd().M(50, 104).C(44, 84, 48, 62, 62, 52).C(64, 70, 70, 88, 78, 104).Z(), role), 0.3));
    } else if (back) {
      out.push_back(onHead(path("hair", Pd().M(36, 92).C(48, 112, 152, 112, 164, 92).C(164, 110, 142, 134, 100, 136)
                                           .C(58, 134, 36, 110, 36, 92).Z(), role), 0.3));
    } else {
      // Both side tufts go into one part named "hair": the left one is drawn and its mirror image
      // appended, so the crown between them stays bare.
      Pd tufts = Pd().M(36, 100).C(32, 76, 40, 58, 54, 52).C(50, 68, 50, 86, 54, 102).Z();
      const Pd other = mirrored(tufts);
      tufts.cmds.insert(tufts.cmds.end(), other.cmds.begin(), other.cmds.end());
      out.push_back(onHead(path("hair", tufts, role), 0.3));
    }
    return;
  }
  if (back) {
    if (style == "long")
      out.push_back(onHead(path("hair", Pd().M(30, 90).C(26, 34, 60, 10, 100, 10).C(140, 10, 174, 34, 170, 90).L(174, 186)
                                            .C(150, 198, 50, 198, 26, 186).Z(), role), 0.3));
    else
      out.push_back(onHead(path("hair", backShort, role), 0.3));
    // From behind the bun lies over the hair, so its z of 0.35 beats the hair's 0.3. In the other
    // views it takes 0.25 and shows only where it sticks out past the hair.
    if (style == "bun") out.push_back(onHead(circ("bun", 100, 52, 24, role, "shade"), 0.35));
    return;
  }
  if (side) {
    out.push_back(onHead(path("hair", sideCap, role), 0.3));
    if (style == "long")
      out.push_back(onHead(path("hair-back", Pd().M(46, 70).C(34, 110, 38, 152, 50, 184).L(92, 180).C(84, 146, 80, 114, 78, 94)
                                                 .C(66, 104, 56, 104, 46, 70).Z(), role), 0.3));
    if (style == "bun") out.push_back(onHead(circ("bun", 50, 44, 19, role, "shade"), 0.25));
    return;
  }
  if (style == "bun") out.push_back(onHead(circ("bun", 100, 18, 17, role, "shade"), 0.25));
  out.push_back(onHead(path("hair", frontCap, role), 0.3));
  if (style == "long") {
    // Both locks in one part, so whatever recolours "hair-back" finds them.
    const Pd lock = Pd().M(34, 80).C(26, 110, 28, 152, 40, 182).L(64, 178).C(54, 152, 50, 120, 52, 92).C(46, 88, 40, 84, 34, 80).Z();
    // The second lock is the first reflected about x = 100 and appended as a further closed run of
    // the same path.
    Pd locks = lock;
    const Pd other = mirrored(lock);
    locks.cmds.insert(locks.cmds.end(), other.cmds.begin(), other.cmds.end());
    out.push_back(onHead(path("hair-back", locks, role), 0.3));
  }
}

// --- Headwear (every part's name starts with "hat") --------------------------

void addHat(const Person& p, Kind kind, std::vector<Part>& out) {
  // The part names matter beyond labelling: libraryPerson leaves names starting with "hat" out of
  // the body's height, which is how a tall person's headwear can rise above the usual top. A piece
  // named otherwise would count as body and shrink the figure.
  const bool side = kind == kSide, back = kind == kBack;
  const std::string& role = p.hatRole;
  // Every piece of a hat goes through here, so it gets the head bone. The z values rise from 0.8
  // for the lowest layer to at most 0.9.
  auto put = [&](Part part, double z) { out.push_back(onHead(std::move(part), z)); };
  const double c = side ? 102 : 100;  // the skull's centre line
  if (p.hat == "toque") {
    // Coordinates are offsets from c, so the shape shifts as a whole for profile. The crown's
    // control points reach y -48, well above the stock head.
    put(path("hat", Pd().M(c - 56, 12).C(c - 76, 0, c - 74, -30, c - 48, -34).C(c - 40, -48, c + 40, -48, c + 48, -34)
                        .C(c + 74, -30, c + 76, 0, c + 56, 12).Z(), role), 0.8);
    put(bar("hat-pleat", {c - 24, 4}, {c - 28, -30}, 3, role, "shade"), 0.82);
    put(bar("hat-pleat", {c, 4}, {c, -38}, 3, role, "shade"), 0.82);
    put(bar("hat-pleat", {c + 24, 4}, {c + 28, -30}, 3, role, "shade"), 0.82);
    put(rect("hat-band", c - 58, 0, 116, 30, role, "shade", 6), 0.85);
  } else if (p.hat == "tophat") {
    put(path("hat", Pd().M(c - 44, 26).L(c - 40, -34).L(c + 40, -34).L(c + 44, 26).Z(), role), 0.8);
    // Without a hatBand the band takes the hat's own role and so merges with the crown.
    put(rect("hat-band", c - 43, 4, 86, 13, p.hatBand.empty() ? role : p.hatBand), 0.85);
    put(ell("hat-brim", c, 25, side ? 76 : 80, 10, role, "shade"), 0.9);
  } else if (p.hat == "helmet") {
    // The back is a closed shell down to the neck, profile cuts the front edge back to free the
    // face, and the remaining views have an opening between x 60 and 140 with a guard down the
    // middle.
    if (back) {
      put(path("hat", Pd().M(30, 100).C(26, 36, 56, 6, 100, 6).C(144, 6, 174, 36, 170, 100).L(170, 134).L(30, 134).Z(), role), 0.8);
    } else if (side) {
      put(path("hat", Pd().M(44, 100).C(40, 40, 66, 8, 104, 8).C(140, 8, 162, 34, 162, 66).L(132, 66).C(124, 80, 124, 98, 134, 114)
                          .L(134, 134).L(56, 134).C(48, 124, 44, 112, 44, 100).Z(), role), 0.8);
    } else {
      put(path("hat", Pd().M(30, 100).C(26, 36, 56, 6, 100, 6).C(144, 6, 174, 36, 170, 100).L(168, 132).L(140, 132).L(140, 98)
                          .C(140, 80, 128, 66, 100, 66).C(72, 66, 60, 80, 60, 98).L(60, 132).L(32, 132).Z(), role), 0.8);
      put(rect("hat-guard", 94, 62, 12, 42, role, "shade", 4), 0.85);
    }
    // Unlike the top hat's band, an unset hatBand here does not fall back to the hat's role but to
    // "sparta", so the crest contrasts with the metal.
    const std::string crest = p.hatBand.empty() ? "sparta" : p.hatBand;
    if (side)
      put(path("hat-crest", Pd().M(44, 46).C(38, -8, 84, -42, 152, -30).C(128, -16, 112, 2, 106, 16).C(86, 12, 62, 26, 56, 52).Z(), crest), 0.9);
    else
      put(path("hat-crest", Pd().M(86, 12).C(80, -20, 88, -44, 100, -50).C(112, -44, 120, -20, 114, 12).Z(), crest), 0.9);
  } else if (p.hat == "straw") {
    // In this hat the brim has the lowest z and the crown covers its middle; the top hat does the
    // reverse and lays its brim over the crown.
    put(ell("hat-brim", c, 32, side ? 92 : 96, 13, role, "shade"), 0.8);
    put(path("hat", Pd().M(c - 44, 34).C(c - 44, -6, c + 44, -6, c + 44, 34).Z(), role), 0.85);
    put(path("hat-band", Pd().M(c - 43, 20).L(c + 43, 20).L(c + 44, 32).L(c - 44, 32).Z(), p.hatBand.empty() ? "wood" : p.hatBand), 0.9);
  } else if (p.hat == "hardhat") {
    put(path("hat", Pd().M(c - 66, 62).C(c - 66, 14, c - 36, 2, c, 2).C(c + 36, 2, c + 66, 14, c + 66, 62).Z(), role), 0.8);
    put(rect("hat-ridge", c - 7, 4, 14, 56, role, "light", 4), 0.85);
    // Profile shifts the brim forward: it runs from 40 to 190, reaching 88 ahead of the centre
    // line but 62 behind it. From the other sides it is symmetric.
    if (side)
      put(rect("hat-brim", c - 62, 56, 150, 10, role, "shade", 4), 0.9);
    else
      put(rect("hat-brim", c - 74, 56, 148, 10, role, "shade", 4), 0.9);
  } else if (p.hat == "felt") {
    if (back)
      put(path("hat", Pd().M(30, 132).C(26, 40, 54, -8, 100, -12).C(146, -8, 174, 40, 170, 132).Z(), role), 0.8);
    else if (side)
      put(path("hat", Pd().M(42, 132).C(38, 50, 66, 0, 116, -8).C(140, 4, 156, 36, 160, 62).L(138, 58).C(124, 54, 104, 58, 98, 72)
                          .L(98, 136).C(80, 140, 58, 138, 42, 132).Z(), role), 0.8);
    else
      put(path("hat", Pd().M(30, 130).C(26, 40, 54, -8, 104, -12).C(140, -8, 166, 30, 170, 76).L(170, 130).C(160, 136, 150, 136, 142, 130)
                          .L(142, 84).C(140, 66, 124, 58, 100, 58).C(76, 58, 60, 66, 58, 84).L(58, 130).C(50, 136, 40, 136, 30, 130).Z(), role), 0.8);
    // The fold is pure shading. The back view uses the same one as the front.
    put(side ? crescent("hat-fold", {60, 30}, {86, 4}, {118, 10}, 3, role, "shade")
             : crescent("hat-fold", {56, 36}, {100, 6}, {150, 34}, 3, role, "shade"), 0.85);
  } else if (p.hat == "headscarf") {
    if (back)
      put(path("hat", Pd().M(28, 110).C(24, 30, 60, 4, 100, 4).C(140, 4, 176, 30, 172, 110).L(172, 150).L(120, 142).L(126, 180)
                          .L(100, 160).L(74, 180).L(80, 142).L(28, 150).Z(), role), 0.8);
    else if (side)
      put(path("hat", Pd().M(44, 112).C(40, 40, 70, 6, 108, 6).C(138, 6, 158, 28, 160, 56).C(140, 50, 118, 52, 106, 62)
                          .C(94, 78, 92, 104, 98, 136).C(72, 140, 50, 130, 44, 112).Z(), role), 0.8);
    else
      put(path("hat", Pd().M(28, 110).C(24, 30, 60, 4, 100, 4).C(140, 4, 176, 30, 172, 110).C(168, 126, 158, 136, 150, 140)
                          .L(148, 96).C(146, 70, 128, 54, 100, 54).C(72, 54, 54, 70, 52, 96).L(50, 140).C(42, 136, 32, 126, 28, 110).Z(), role), 0.8);
  }
}

// --- Clothes the stock body does not have, and things carried ---------------

void addBody(const Person& p, Kind kind, std::vector<Part>& out) {
  // Adds what hangs on the body bones. The pieces are placed in the unreshaped stock pose and rely
  // on their bone names to travel with the right limb when the figure is reshaped.
  const bool side = kind == kSide, back = kind == kBack;
  if (!p.shoes.empty()) {
    for (bool right : {false, true}) {
      const std::string s = right ? ".R" : ".L";
      // In profile the feet almost coincide, at 106 and 118. Elsewhere sided() puts them at 76 and
      // 124, swapped in the three-quarter view so that each shoe lands on the foot bone of its own
      // side.
      const double x = side ? (right ? 116 : 104) + 2 : sided(76, right, kind);
      out.push_back(ell("shoe" + s, x, 341, side ? 24 : 21, 11, p.shoes).bn("foot" + s).zz(0.1));
    }
  }
  if (!p.dress.empty()) {
    // The hem's height follows the leg stretch, but the flare is taken from the unstretched hem,
    // so long legs do not widen the skirt. A hem of 322 flares by 74 * 0.18 = 13.3 on either side
    // in front.
    const double hem = legY(p, p.hem), flare = (p.hem - 248) * 0.18;
    const Pd d = side ? Pd().M(76, 230).L(132, 230).L(140 + flare, hem).C(120, hem + 6, 86, hem + 6, 66 - flare * 0.5, hem).Z()
                      : Pd().M(60, 230).L(140, 230).L(148 + flare, hem).C(120, hem + 8, 80, hem + 8, 52 - flare, hem).Z();
    // Bound to the torso and not to the legs, which is why its lower edge has to go through legY
    // to meet the right point of the leg.
    out.push_back(path("dress", d, p.dress).bn("torso").zz(0.35));
  }
  if (!p.coat.empty()) {
    // The tails end at stock height 300, a little below the knee at 292. With legs 1.35 that is
    // drawn at 248 + 52 * 1.35 = 318.2.
    const double hem = legY(p, 300);
    if (side) {
      out.push_back(path("coat-tail", Pd().M(74, 228).L(138, 228).L(148, hem).L(66, hem).Z(), p.coat).bn("torso").zz(0.45));
    } else if (back) {
      out.push_back(path("coat-tail", Pd().M(52, 228).L(148, 228).L(156, hem).L(44, hem).Z(), p.coat).bn("torso").zz(0.45));
      out.push_back(bar("coat-vent", {100, 250}, {100, hem}, 3, p.coat, "shade").bn("torso").zz(0.46));
    } else {
      // The left tail stops at x 97 at the waist and 95 at the hem. Its mirror starts at 103 and
      // 105, so the coat hangs open with a gap that widens downwards.
      const Pd tail = Pd().M(52, 228).L(97, 228).L(95, hem).L(44, hem).Z();
      out.push_back(path("coat-tail-left", tail, p.coat).bn("torso").zz(0.45));
      out.push_back(path("coat-tail-right", mirrored(tail), p.coat).bn("torso").zz(0.45));
    }
  }
  if (!p.belt.empty()) {
    if (side)
      out.push_back(rect("belt", 68, 226, 74, 11, p.belt, "body", 3).bn("torso").zz(0.5));
    else
      out.push_back(rect("belt", 54, 226, 92, 11, p.belt, "body", 3).bn("torso").zz(0.5));
  }
  if (!p.sash.empty()) {
    // The width scales both ends of the diagonal band, so a broad value such as the citizen's 36
    // makes the sash read as a draped cloak.
    const double w = p.sashWidth;
    Pd d;
    if (side)
      d.M(92, 138).L(92 + w, 138).L(122 + w * 0.4, 244).L(104, 246).Z();
    else
      d.M(58, 156).L(58 + w * 0.7, 140).L(148, 234).L(148 - w * 0.3, 234 + w * 0.9).Z();
    // Seen from behind, the band must cross the other way to stay on the same shoulder; a front
    // corner at x 58 becomes 142.
    if (back) d = mirrored(d);
    out.push_back(path("sash", d, p.sash).bn("torso").zz(0.5));
  }
  if (p.shield) {
    // On the left arm: the far arm in the turned view, edge on from the side.
    if (side) {
      out.push_back(ell("shield", 142, 206, 14, 40, "bronze", "shade").bn("forearm.L").zz(1));
    } else {
      // The three-quarter view swaps the sides, so the left forearm is found at 142 there and at
      // 58 from front and back.
      const double x = kind == kQuarter ? 142 : 58;
      out.push_back(circ("shield", x, 206, 40, "bronze", back ? "shade" : "body").bn("forearm.L").zz(1));
      // From behind the inner face of the shield is seen, so the rim and the sign are left out and
      // the disc is shaded.
      if (!back) {
        out.push_back(path("shield-rim", ring(x, 206, 34, 4), "bronze", "shade").st("none").eo().bn("forearm.L").zz(1.1));
        out.push_back(path("shield-sign", Pd().M(x - 15, 224).L(x, 184).L(x + 15, 224).Z(), "sparta").bn("forearm.L").zz(1.2));
      }
    }
  }
}

// Collects this person's own parts for one view. Each of the four helpers decides for itself what
// the view and the recipe call for, and may add nothing.
std::vector<Part> extras(const Person& p, Kind kind) {
  std::vector<Part> out;
  addBody(p, kind, out);
  addHair(p, kind, out);
  addFace(p, kind, out);
  addHat(p, kind, out);
  return out;
}

// --- From the stock generator to a library drawing ---------------------------

std::string decimal(double x) {
  // Three decimals are needed because num() writes one: a head share of 0.29 would turn into 0.3
  // and change the figure's proportions.
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.3f", x);
  return buf;
}

// Builds the JSON figure object by joining strings with no escaping, so ages, builds and roles
// must be plain words without quotes or backslashes. The stock ears are turned off because addFace
// draws human ones, and the fur, paw and nose colours are mapped to skin.
std::string figureText(const Person& p) {
  std::string clothes;
  // An unworn garment is left out entirely instead of being written with an empty role. The comma
  // is put before an entry and only when one is already there, so the list stays valid with no
  // garments at all.
  auto garment = [&clothes](const char* key, const std::string& role) {
    if (role.empty()) return;
    clothes += std::string(clothes.empty() ? "" : ", ") + "\"" + key + "\": \"" + role + "\"";
  };
  garment("shirt", p.shirt);
  garment("vest", p.vest);
  garment("trousers", p.trousers);
  garment("apron", p.apron);
  garment("scarf", p.scarf);
  garment("backpack", p.backpack);
  // The stock figure's "hat" key is filled from cap. The hat field is not passed on, so the two
  // kinds of headwear do not replace each other.
  garment("hat", p.cap);
  std::string text = "{\"age\": \"" + p.age + "\", \"build\": \"" + p.build + "\", \"head\": \"round\", \"ears\": \"none\", " +
                     "\"snout\": \"round\", \"headShare\": " + decimal(p.headShare) + ", \"legs\": " + decimal(p.legs) +
                     ", \"round\": " + decimal(p.round) + ", " +
                     "\"roles\": {\"fur\": \"skin\", \"fur2\": \"skin\", \"dark\": \"dark\", \"paws\": \"skin\", \"nose\": \"skin\"}, " +
                     "\"clothes\": {" + clothes + "}";
  if (!p.gloves.empty()) text += ", \"gloves\": \"" + p.gloves + "\"";
  return text + "}";
}

// Ends the whole run with status 1, so callers can treat what they get back as valid and need no
// error path of their own.
[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "drawing_library_gen: %s\n", what.c_str());
  std::exit(1);
}

// The where text names the person and the piece being read, so a bad role or path can be traced to
// its recipe.
sl::Json parsed(const std::string& text, const std::string& where) {
  sl::Json value;
  std::string error;
  if (!sl::parseJson(text, value, error)) fail(where + ": " + error);
  return value;
}

// The stock text with this person's own parts added to each view, read and
// reshaped as the drawing reader reads a stock person.
sl::Drawing stockPerson(const Person& p, double& headScale) {
  // The same figure object is used three times: to work out the head's scale, to generate the
  // stock text, and to reshape the finished drawing. All three must see identical values or the
  // added parts would not match the body.
  const sl::Json figure = parsed(figureText(p), p.name + " figure");
  sl::FigureLook look;
  sl::animalLook(figure, look);
  // Handed back for libraryPerson, which needs it for line weights. A figure without proportions
  // of its own leaves it at 1.
  headScale = look.proportioned ? sl::figureProportions(look).headScale : 1.0;
  sl::Json value = parsed(sl::stockPersonJson(figure, p.about), p.name + " stock text");
  sl::Json* views = value.find("views");
  if (!views) fail(p.name + ": the stock text has no views");
  // All four views are filled even for a person who keeps two; libraryPerson picks the views
  // afterwards.
  for (int k = 0; k < 4; ++k) {
    sl::Json* view = views->find(kViewNames[k]);
    sl::Json* parts = view ? view->find("parts") : nullptr;
    if (!parts) fail(p.name + ": no " + kViewNames[k] + " parts");
    // The parts are written as drawing text and parsed again so that they join the stock parts in
    // the same JSON list. Their numbers are thereby rounded to one decimal.
    for (const Part& part : extras(p, Kind(k))) parts->items.push_back(parsed(partText(part), p.name + " part"));
  }
  sl::Drawing d;
  std::vector<std::string> problems;
  // A reported problem stops the run even when the reader returns success, so a drawing that was
  // only partly understood does not reach the library. The first problem is the one printed.
  if (!sl::readDrawingEntry(p.name, value, d, problems) || !problems.empty())
    fail(p.name + ": " + (problems.empty() ? std::string("unreadable") : problems.front()));
  // This must come after the extra parts are in, because it turns and proportions them together
  // with the stock body. That is also why the parts are drawn in stock units and why legY allows
  // for the torso's warp in advance.
  sl::reshapeStockFigure(d, figure);
  return d;
}

// The first box replaces the empty starting one instead of being merged with it; otherwise the
// default bounds would count as part of the figure.
void grow(sl::PathBounds& all, bool& any, const sl::PathBounds& b) {
  if (!any) {
    all = b;
    any = true;
    return;
  }
  all.minX = std::min(all.minX, b.minX), all.minY = std::min(all.minY, b.minY);
  all.maxX = std::max(all.maxX, b.maxX), all.maxY = std::max(all.maxY, b.maxY);
}

// rfind with position 0 can match at the start alone, so this is a prefix test: "hat-brim" passes,
// "what" does not.
bool isHeadwear(const std::string& name) { return name.rfind("hat", 0) == 0; }

// Converts a read path back to path data, moving each point through map. The map is a uniform
// scale plus a shift, so mapping the control points maps the curves exactly.
Pd pdOf(const sl::Path& path, const std::function<Pt(sl::V2)>& map) {
  Pd d;
  std::size_t i = 0;
  for (sl::PathVerb verb : path.verbs) {
    // i marks the first point of the current verb and k counts from there. After a Move, which
    // takes one point, a Cubic reads points 1 to 3 of the path.
    auto at = [&](std::size_t k) { return map(path.points[i + k]); };
    switch (verb) {
      case sl::PathVerb::Move: d.M(at(0).x, at(0).y); break;
      case sl::PathVerb::Line: d.L(at(0).x, at(0).y); break;
      case sl::PathVerb::Quad: d.Q(at(0).x, at(0).y, at(1).x, at(1).y); break;
      case sl::PathVerb::Cubic: d.C(at(0).x, at(0).y, at(1).x, at(1).y, at(2).x, at(2).y); break;
      case sl::PathVerb::Close: d.Z(); break;
    }
    // Must advance by exactly the number of points the case above used, or all later commands
    // would read shifted points.
    i += std::size_t(sl::pathVerbPoints(verb));
  }
  return d;
}

// weightScale: how much the part's lines shrank or grew on their way here.
Part partOf(const sl::DPart& dp, const std::function<Pt(sl::V2)>& map, const std::string& name, double weightScale) {
  // Only a plain shape can be copied: a part with children has no single path to map, so it stops
  // the run instead of losing its contents.
  if (!dp.path || !dp.children.empty()) fail("a stock part without a path: " + dp.name);
  Part p = path(name, pdOf(*dp.path, map), dp.role, dp.fill);
  // The values "line" and 1.0 are not copied, so the Part keeps its unset marks and the drawing
  // text leaves the choice to the reader. Other weights are multiplied by weightScale to keep
  // their proportion to the shape.
  if (dp.stroke != "line") p.stroke = dp.stroke;
  if (dp.weight != 1.0) p.weight = dp.weight * weightScale;
  if (dp.opacity != 1.0) p.opacity = dp.opacity;
  p.evenodd = dp.evenodd;
  p.bone = dp.bone;
  p.z = dp.z;
  return p;
}

// Measures the reshaped figure over the kept views, derives one scale and shift from that, and
// applies them to every kept view, so the person has the same size and ground line from each side.
Drawing libraryPerson(const Person& p) {
  double headScale = 1;
  const sl::Drawing stock = stockPerson(p, headScale);
  std::vector<std::string> kept;
  // The front view passes this test either way, which the port lookup at the end depends on.
  for (int k = 0; k < 4; ++k)
    if (p.allViews || k == kFront || k == kSide) kept.push_back(kViewNames[k]);
  // Bounds over the kept views: all of it, and the body without headwear.
  sl::PathBounds all, body;
  bool anyAll = false, anyBody = false;
  // The largest distance from the centre line x = 100 to either side. Using one value for both
  // sides lets the figure stay centred in its box.
  double reach = 0;
  for (const std::string& v : kept)
    for (const sl::DPart& part : stock.views.at(v).parts) {
      if (!part.path) continue;
      const sl::PathBounds b = part.path->bounds();
      grow(all, anyAll, b);
      // For someone wearing no headwear the two boxes come out the same.
      if (!isHeadwear(part.name)) grow(body, anyBody, b);
      reach = std::max({reach, 100 - b.minX, b.maxX - 100});
    }
  // Soles on the box's bottom; the body's top (or, without room above the
  // box, everything's top) just inside its top; no wider than the box.
  const double boxY = p.tall ? -40 : 0;
  // Two units above the lower edge. A usual box gives 0 + 404 - 2 = 402 and a tall one -40 + 444 -
  // 2 = 402, so hatted and bareheaded adults stand on the same line.
  const double soles = boxY + p.boxH - 2;
  // A tall person's body fills the height from y 2 down to the soles, 400 units for soles at 402,
  // and the headwear rises above that. Everyone else has headwear included in the same height, so
  // a hat makes the person smaller.
  double scale = p.tall ? (soles - 2) / (all.maxY - body.minY) : (soles - 2) / (all.maxY - all.minY);
  // Keeps a very high hat inside the box too: with soles at 402 and the top at -40, everything
  // together may take 440 units.
  if (p.tall) scale = std::min(scale, (soles - boxY - 2) / (all.maxY - all.minY));
  // The width can only reduce the scale further. A 200 wide box leaves 98 on each side of the
  // centre, so a figure reaching 112 from the centre line is held to 98 / 112 = 0.875.
  scale = std::min(scale, (p.boxW / 2 - 2) / reach);
  const double cx = p.boxW / 2, bottom = all.maxY;
  // Sends x = 100 to the middle of the box and the lowest point of the kept views to the soles; a
  // point 40 above that lands 40 * scale higher.
  const auto map = [=](sl::V2 q) { return Pt{cx + (q.x - 100) * scale, soles - (bottom - q.y) * scale}; };

  Drawing d;
  d.name = p.name;
  d.about = p.about;
  d.rig = "person";
  d.age = p.age;
  d.box[1] = boxY;
  d.box[2] = p.boxW;
  d.box[3] = p.boxH;
  d.tags = {"people", "character", "rig", "folk"};
  for (const std::string& v : kept) {
    const sl::DrawingView& sv = stock.views.at(v);
    View view;
    view.name = v;
    for (const auto& [joint, at] : sv.joints) view.joints.push_back({joint, map(at)});
    // A std::map keeps the sets sorted by name, so the faces come out in the same order in each
    // view whatever order addFace used.
    std::map<std::string, std::vector<Part>> faces;
    for (const sl::DPart& part : sv.parts) {
      // Parts on the head bone take the head's own scale on top of the fit to the box, so their
      // lines stay in proportion to the head.
      const double weights = scale * (part.bone == "head" ? headScale : 1.0);
      // Parts with the prefix leave the ordinary list, so the alternative mouths are not drawn on
      // top of the resting one. "face-smile" goes into the set "smile" as a part named "mouth".
      if (part.name.rfind("face-", 0) == 0)
        faces[part.name.substr(5)].push_back(partOf(part, map, "mouth", weights));
      else
        view.parts.push_back(partOf(part, map, part.name, weights));
    }
    if (v != "back")
      for (auto& [set, parts] : faces) view.faces.push_back({set, parts});
    d.views.push_back(std::move(view));
  }
  // Ports are taken from the front view alone and go through the same map as the shapes, so they
  // match the finished drawing.
  const auto& joints = stock.views.at("front").joints;
  const Pt hand = map(joints.at("hand.R"));
  // Uses the body's top without headwear, so for a person with a hat the port sits at the head and
  // not at the hat's tip.
  const Pt head = map({100, body.minY});
  if (p.age == "baby")
    d.ports = {{"grip", hand}, {"head", head}};
  else
    d.ports = {{"feet", {cx, soles}}, {"hand.R", hand}, {"head", head}};
  return d;
}

// Sets the proportions for the age before the recipe adds its own values, so anything a recipe
// assigns wins. Adults and babies keep the struct's defaults until then.
Person person(std::string name, std::string about, std::string age, double boxH) {
  Person p;
  p.name = std::move(name);
  p.about = std::move(about);
  p.age = std::move(age);
  p.boxH = boxH;
  if (p.age == "child") p.headShare = 0.29, p.legs = 1.0, p.round = 0.86;
  if (p.age == "old") p.headShare = 0.26, p.legs = 1.2, p.round = 1.08;
  return p;
}

}  // namespace

// Each block fills one recipe and the loop at the end turns them into drawings, so the library
// receives them in the order written here.
void addStockPeople(Library& lib) {
  std::vector<Person> people;
  {
    Person p = person("baby", "a baby in a blue romper, a curl on top, arms out", "baby", 124);
    // A baby has no preset in person(), so its proportions are all given here. The box is narrower
    // as well, which limits the reach to 58 on each side.
    p.boxW = 120, p.allViews = false, p.headShare = 0.42, p.legs = 0.6, p.round = 1.2;
    p.shirt = "sky", p.trousers = "sky", p.shoes = "", p.hair = "earth", p.hairStyle = "curl", p.blush = true;
    people.push_back(p);
  }
  {
    Person p = person("baker-rig", "a baker in a tall white toque and a white apron over a warm shirt", "adult", 444);
    // tall goes with a box height of 444. Setting it on a 404 high box would lift the soles to y
    // 362.
    p.tall = true, p.build = "plump", p.round = 1.22, p.legs = 1.25;
    p.shirt = "warm", p.apron = "cloud", p.trousers = "dark", p.gloves = "skin", p.hair = "earth";
    p.hat = "toque", p.hatRole = "cloud";
    people.push_back(p);
  }
  {
    Person p = person("citizen-rig", "a bearded citizen of ancient Athens in a white chiton and a blue cloak", "adult", 404);
    p.build = "slim", p.shirt = "marble", p.gloves = "skin", p.dress = "marble", p.hem = 322, p.shoes = "earth";
    p.sash = "athens", p.sashWidth = 36, p.hair = "earth", p.beard = "earth";
    people.push_back(p);
  }
  {
    Person p = person("doctor-rig", "a doctor with glasses in a white coat over a blue shirt", "adult", 404);
    // The vest and the coat tails share one role, so the stock garment and the added tails read as
    // a single long coat.
    p.build = "slim", p.shirt = "cold", p.vest = "cloud", p.coat = "cloud", p.trousers = "dark", p.hair = "dark";
    p.glasses = true;
    people.push_back(p);
  }
  {
    Person p = person("farmer-rig", "a farmer in a straw hat, a green shirt with rolled sleeves and brown trousers", "adult", 404);
    p.round = 1.12, p.shirt = "good", p.gloves = "skin", p.trousers = "earth", p.belt = "wood", p.shoes = "earth";
    p.hair = "rust", p.hat = "straw", p.hatRole = "sun";
    people.push_back(p);
  }
  {
    Person p = person("fisherman-rig", "an old fisherman with a white beard, a red knitted cap and a blue jumper", "old", 388);
    // The red cap is the stock garment, so hat stays empty and the ears and brows are drawn as on
    // a bare head. The "cloud" hair turns the brows to stone.
    p.shirt = "sea", p.trousers = "earth", p.cap = "hot", p.hair = "cloud", p.beard = "cloud", p.shoes = "dark";
    people.push_back(p);
  }
  {
    Person p = person("greek-woman-rig", "a woman of ancient Greece in a long blue peplos, hair in a bun", "adult", 404);
    p.build = "slim", p.round = 0.9, p.shirt = "sea", p.gloves = "skin", p.dress = "sea", p.hem = 332;
    p.belt = "bronze", p.shoes = "earth", p.hair = "dark", p.hairStyle = "bun";
    people.push_back(p);
  }
  {
    Person p = person("helot-rig", "a helot farm labourer in a rough brown tunic tied with a cord, barefoot", "adult", 404);
    // With legs 1.35 the hem of 284 is drawn at 248 + 36 * 1.35 = 296.6, which still ends above
    // the knee after the stretch.
    p.round = 1.05, p.shirt = "earth", p.gloves = "skin", p.dress = "earth", p.hem = 284, p.belt = "wood";
    p.shoes = "", p.hair = "dark";
    people.push_back(p);
  }
  {
    Person p = person("hoplite-rig", "a Spartan hoplite in a crested bronze helmet and red tunic, with a round shield", "adult", 444);
    p.tall = true, p.round = 1.1, p.shirt = "sparta", p.gloves = "skin", p.dress = "sparta", p.hem = 280, p.belt = "bronze";
    // hatBand is left unset, so the crest takes its "sparta" fallback. The helmet also suppresses
    // the ears and brows.
    p.shoes = "earth", p.hairStyle = "none", p.hat = "helmet", p.hatRole = "bronze", p.shield = true;
    people.push_back(p);
  }
  {
    Person p = person("kid-a", "a child in a yellow T-shirt and blue jeans", "child", 334);
    p.shirt = "sun", p.gloves = "skin", p.trousers = "cloth", p.shoes = "hot", p.hair = "earth", p.blush = true;
    people.push_back(p);
  }
  {
    Person p = person("kid-b", "a child in a pink dress with long hair", "child", 334);
    p.build = "slim", p.shirt = "hot", p.gloves = "skin", p.dress = "hot", p.hem = 290, p.shoes = "dark";
    p.hair = "sun", p.hairStyle = "long", p.blush = true;
    people.push_back(p);
  }
  {
    Person p = person("mayor-rig", "a portly mayor in a black top hat and dark suit with a gold sash", "adult", 444);
    p.tall = true, p.round = 1.3, p.legs = 1.22, p.shirt = "dark", p.vest = "dark", p.trousers = "dark";
    p.sash = "sun", p.hair = "stone", p.hat = "tophat", p.hatRole = "dark", p.hatBand = "hot";
    people.push_back(p);
  }
  {
    Person p = person("old-man", "an old man with glasses, bald on top, in a brown cardigan and grey trousers", "old", 388);
    p.shirt = "cloud", p.vest = "earth", p.trousers = "stone", p.hair = "cloud", p.hairStyle = "bald", p.glasses = true;
    people.push_back(p);
  }
  {
    Person p = person("parent-rig", "a parent in a green jumper and jeans, with a scarf", "adult", 404);
    p.shirt = "good", p.trousers = "cloth", p.scarf = "warm", p.hair = "rust", p.shoes = "earth";
    people.push_back(p);
  }
  {
    Person p = person("persian-rig", "a bearded Persian soldier in a purple tunic, yellow trousers and a soft felt hat", "adult", 404);
    p.build = "slim", p.shirt = "persia", p.dress = "persia", p.hem = 272, p.trousers = "sun", p.belt = "bronze";
    // No hair is drawn under the felt hat, but the brows still use the default hair role "dark",
    // matching the beard.
    p.hairStyle = "none", p.beard = "dark", p.hat = "felt", p.hatRole = "persia", p.shoes = "earth";
    people.push_back(p);
  }
  {
    Person p = person("pupil-a", "a pupil in a school jumper with a backpack", "child", 334);
    p.shirt = "athens", p.trousers = "dark", p.backpack = "warm", p.hair = "dark";
    people.push_back(p);
  }
  {
    Person p = person("pupil-b", "a pupil in a school dress with a red headscarf", "child", 334);
    // Children have legs 1.0, so legY changes nothing here and the hem stays at 288.
    p.build = "slim", p.shirt = "sky", p.dress = "sky", p.hem = 288, p.hairStyle = "none";
    p.hat = "headscarf", p.hatRole = "hot", p.blush = true;
    people.push_back(p);
  }
  {
    Person p = person("spartan-boy", "a Spartan boy in a short red tunic, barefoot", "child", 334);
    p.shirt = "sparta", p.gloves = "skin", p.dress = "sparta", p.hem = 278, p.belt = "earth", p.shoes = "";
    p.hair = "earth";
    people.push_back(p);
  }
  {
    Person p = person("teacher-rig", "a teacher with glasses in a purple cardigan and a long skirt, hair in a bun", "adult", 404);
    p.build = "slim", p.shirt = "cloud", p.vest = "persia", p.dress = "dark", p.hem = 318, p.hair = "earth";
    p.hairStyle = "bun", p.glasses = true;
    people.push_back(p);
  }
  {
    Person p = person("townsman", "a townsman in a blue shirt and grey trousers", "adult", 404);
    p.build = "plump", p.round = 1.0, p.shirt = "cloth", p.trousers = "stone", p.belt = "dark", p.hair = "dark";
    people.push_back(p);
  }
  {
    Person p = person("townswoman", "a townswoman in an orange dress with long hair", "adult", 404);
    p.build = "slim", p.round = 0.92, p.shirt = "warm", p.gloves = "skin", p.dress = "warm", p.hem = 312;
    p.hair = "earth", p.hairStyle = "long";
    people.push_back(p);
  }
  {
    Person p = person("worker-rig", "a worker in a yellow hard hat, a blue shirt and orange overalls", "adult", 404);
    // The overalls are the stock apron and trousers given the same role.
    p.round = 1.1, p.shirt = "cloth", p.apron = "warm", p.trousers = "warm", p.hair = "dark";
    p.hat = "hardhat", p.hatRole = "sun";
    people.push_back(p);
  }
  // Every recipe runs through the whole chain of generating, reading, reshaping and fitting; a
  // failure in one ends the program before the later ones are tried.
  for (const Person& p : people) lib.push_back(libraryPerson(p));
}

}  // namespace libgen
