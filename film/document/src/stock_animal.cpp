// Animal pieces of a stock figure: skulls, ears, snouts, muzzles, marks,
// hats and tails, in the stock figure's units (head around (100, 82)).

#include "film/document/stock_pieces.h"
#include "stock_helpers.h"

namespace sl {

namespace {

using stock_helpers::orElse;
bool hasMark(const FigureLook& look, const char* mark) { return look.marks.count(mark) != 0; }

const std::string kHead = "head";

// The kE paths are drawn for the left ear only; sidedPath mirrors them for the right one, so an
// edit here changes both sides. kE1 and kE2 are the outer and inner shape of pointed and tufted
// ears.
constexpr const char* kE1 = "M38 66 C36 40 42 14 52 2 C64 12 80 26 88 40 Z";
constexpr const char* kE2 = "M48 54 C47 38 50 22 54 14 C62 22 70 30 76 40 Z";
// Long ears reach y = -52, above the figure's zero line, so art can't be assumed to start at y =
// 0.
constexpr const char* kE3 = "M64 44 C54 10 56 -40 72 -52 C88 -40 92 6 86 40 Z";
constexpr const char* kE4 = "M68 36 C62 8 64 -30 72 -40 C80 -30 82 4 80 32 Z";
constexpr const char* kE5 = "M52 2 L48 -14 M52 2 L58 -12 M52 2 L53 -18";
constexpr const char* kF1 = "M150 70 C158 96 146 126 112 138 C138 128 156 104 150 70 Z";
constexpr const char* kF2 = "M40 92 C44 126 74 142 100 142 C126 142 156 126 160 92 C138 112 62 112 40 92 Z";
constexpr const char* kF3 = "M86 24 C92 20 108 20 114 24 L112 94 C106 100 94 100 88 94 Z";
constexpr const char* kF4 =
    "M50 44 C56 30 70 28 78 36 C88 48 94 70 92 92 C90 104 82 108 76 104 C68 98 64 86 60 76 C54 66 48 56 50 44 Z";
// kF4 is used when roleHead is set and kF5 when it is empty; each is the left band, and frontHead
// mirrors it for the right.
constexpr const char* kF5 = "M50 46 C56 30 74 30 82 42 C90 58 94 84 90 102 C84 110 72 108 68 98 C60 80 50 64 50 46 Z";
constexpr const char* kF6 =
    "M58 72 C70 62 88 66 100 74 C112 66 130 62 142 72 C146 86 134 98 118 96 C110 94 104 90 100 88 C96 90 90 94 82 96 "
    "C66 98 54 86 58 72 Z";
// The front and back views share this hat, while the band kF8 is written by the front view only.
constexpr const char* kF7 = "M52 46 C56 18 82 8 100 8 C118 8 144 18 148 46 C150 52 140 54 100 54 C60 54 50 52 52 46 Z";
constexpr const char* kF8 = "M54 42 C80 46 120 46 146 42 L148 50 C120 54 80 54 52 50 Z";
constexpr const char* kF9 =
    "M100 22 C140 22 164 52 162 84 C160 116 132 142 100 144 C68 142 40 116 38 84 C36 52 60 22 100 22 Z";
constexpr const char* kQ1 = "M120 92 C140 86 166 92 172 104 C176 116 160 124 140 122 C126 120 118 112 120 92 Z";
// The kS paths belong to sideHead, which draws a head facing towards larger x and mirrors none of
// them.
constexpr const char* kS1 = "M62 58 C62 34 70 10 80 0 C92 12 104 28 108 44 Z";
constexpr const char* kS2 = "M76 44 C62 10 62 -40 76 -54 C92 -42 96 4 92 40 Z";
constexpr const char* kS3 = "M80 0 L76 -16 M80 0 L86 -14 M80 0 L81 -20";
constexpr const char* kS4 =
    "M100 26 C136 24 158 50 158 82 C158 116 132 140 100 140 C68 140 48 114 48 82 C48 50 68 28 100 26 Z";
constexpr const char* kS5 = "M118 74 C146 72 178 84 190 98 C196 108 188 118 172 120 C150 122 128 118 116 110 Z";
constexpr const char* kS6 = "M128 86 C142 80 160 84 166 96 C170 108 160 120 146 120 C136 120 128 114 126 106 Z";
constexpr const char* kS7 = "M124 82 C142 76 166 82 176 94 C182 104 174 118 156 120 C140 122 126 116 122 106 Z";
constexpr const char* kS8 = "M56 56 C72 28 112 22 140 52 L150 74 C136 70 122 52 100 46 C82 42 68 50 60 64 Z";
constexpr const char* kS9 =
    "M58 46 C70 30 98 34 118 54 C132 68 142 82 138 94 C130 102 116 100 106 92 C88 78 70 64 58 46 Z";
constexpr const char* kS10 = "M62 40 C78 30 108 44 128 64 L144 86 C134 96 120 96 112 88 C96 72 78 58 62 40 Z";
constexpr const char* kS11 = "M104 68 C118 62 136 66 146 78 C146 90 132 96 120 92 C110 88 104 80 104 68 Z";
constexpr const char* kS12 = "M50 48 C52 20 78 8 102 8 C128 8 150 22 152 48 C154 54 142 56 102 56 C62 56 48 54 50 48 Z";
constexpr const char* kB1 = "M84 26 C92 20 108 20 116 26 L114 120 C106 128 94 128 86 120 Z";
// The tail paths come in pairs: odd numbers for the side view, the following even number for front
// and back. kT3, kT4, kT9 and kT10 are overlays that must stay within the tail they decorate.
constexpr const char* kT1 =
    "M80 250 C40 262 6 226 8 170 C10 116 48 82 84 98 C110 110 104 146 80 144 C64 142 62 124 74 118 C56 116 46 140 52 "
    "166 C60 200 72 226 92 236 Z";
constexpr const char* kT2 =
    "M124 256 C176 262 206 214 200 158 C194 102 150 78 122 100 C104 116 116 146 138 140 C152 136 152 118 140 114 C160 "
    "126 166 162 156 192 C148 216 134 232 112 240 Z";
constexpr const char* kT3 =
    "M64 236 C30 230 22 180 34 146 C40 128 54 116 70 114 C52 130 44 170 54 200 C60 218 68 230 82 236 Z";
constexpr const char* kT4 =
    "M136 244 C170 236 186 196 182 160 C180 136 168 116 150 112 C166 132 172 170 160 200 C154 216 144 230 128 240 Z";
constexpr const char* kT5 =
    "M76 248 C40 256 20 236 22 206 C24 186 36 176 30 160 C40 172 34 188 34 206 C34 228 50 242 78 240 Z";
constexpr const char* kT6 =
    "M120 260 C150 268 176 250 178 222 C180 202 170 190 176 172 C164 184 168 200 166 220 C164 242 146 254 120 252 Z";
constexpr const char* kT7 =
    "M80 250 C44 258 20 230 22 196 C24 166 44 150 60 156 C48 170 46 196 52 214 C58 230 70 240 86 240 Z";
constexpr const char* kT8 =
    "M124 258 C164 262 190 234 188 200 C186 172 170 154 154 158 C166 172 170 196 164 214 C158 232 142 244 120 248 Z";
constexpr const char* kT9 = "M30 200 L52 204 L50 214 L28 210 Z M40 172 L58 180 L54 190 L36 184 Z";
constexpr const char* kT10 = "M168 214 L186 206 L188 216 L170 224 Z M162 182 L180 176 L184 186 L166 192 Z";

// The head and the ears can each have a colour role of their own, with the fur as the fallback.
std::string headRole(const FigureLook& look) { return orElse(look.roleHead, look.fur); }
std::string earRole(const FigureLook& look) { return orElse(look.roleEars, look.fur); }

// A path fragment, mirrored for the ".R" side.
std::string sidedPath(const char* data, bool right) {
  // Mirroring works on the raw path data, so it has to come before writePathPart turns that data
  // into a part fragment.
  return writePathPart(right ? mirrorPathData(data) : std::string(data));
}

}  // namespace

// Shared by the front and back views so that their silhouettes agree. Any head value other than
// "long" and "wide" gives the plain ellipse.
std::string headOutline(const FigureLook& look) {
  if (look.head == "long") return writePathPart(kF9);
  if (look.head == "wide") return writeEllipsePart(100, 84, 70, 56);
  return writeEllipsePart(100, 82, 64, 58);
}

// Writes one ear; side must be ".L" or ".R", because it also becomes the end of the part names. An
// ears value that isn't listed writes nothing at all.
void earArt(PartWriter& w, const FigureLook& look, bool back, const std::string& side) {
  const bool right = side == ".R";
  std::string outer, inner;
  if (look.ears == "round") {
    // Ellipses are mirrored by hand around x = 100: a centre at 52 becomes 148, and the inner one
    // at 53 becomes 147. Move both sides together.
    outer = writeEllipsePart(right ? 148 : 52, 36, 21, 20);
    inner = writeEllipsePart(right ? 147 : 53, 38, 11, 10);
  } else if (look.ears == "small") {
    outer = writeEllipsePart(right ? 144 : 56, 38, 14, 13);
    inner = writeEllipsePart(right ? 143 : 57, 39, 7, 6);
  } else if (look.ears == "pointed" || look.ears == "tufted") {
    outer = sidedPath(kE1, right);
    inner = sidedPath(kE2, right);
  } else if (look.ears == "long") {
    outer = sidedPath(kE3, right);
    inner = sidedPath(kE4, right);
  } else {
    return;
  }
  // The value -1.0 puts the ear below the skull, which is written at 0; the inner ear and the tuft
  // step up from there but also stay negative.
  w.writePartJson("ear" + side, outer, "body", earRole(look), kHead, -1.0, "");
  // The back view hides the inside of the ear, and a look without a second fur role has no colour
  // for it.
  if (!back && !look.fur2.empty()) w.writePartJson("ear-in" + side, inner, "shade", look.fur2, kHead, -0.9, "none");
  if (look.ears == "tufted") w.writePartJson("tuft" + side, sidedPath(kE5, right), "none", look.dark, kHead, -0.8, "body");
}

void earPair(PartWriter& w, const FigureLook& look, bool back) {
  earArt(w, look, back, ".L");
  earArt(w, look, back, ".R");
}

// Marks are independent of each other, so several can be combined. The z values rise from the
// skull at 0 through marks, muzzle and nose to the hat, and a new piece has to be given a value
// that fits between its neighbours.
void frontHead(PartWriter& w, const FigureLook& look) {
  earPair(w, look, false);
  w.writePartJson("skull", headOutline(look), "body", headRole(look), kHead, 0, "");
  w.writePartJson("skull-shade", writePathPart(kF1), "shade", headRole(look), kHead, 0.1, "none");
  if (hasMark(look, "cheeks")) w.writePartJson("cheeks", writePathPart(kF2), "body", look.fur2, kHead, 0.2, "none");
  if (hasMark(look, "stripe")) w.writePartJson("stripe", writePathPart(kF3), "body", look.fur2, kHead, 0.3, "none");
  if (hasMark(look, "bands")) {
    // The band's shape depends on whether the head has its own role, and both sides use the same
    // choice.
    const char* band = look.roleHead.empty() ? kF5 : kF4;
    w.writePartJson("band.L", writePathPart(band), "body", look.dark, kHead, 0.4, "");
    w.writePartJson("band.R", writePathPart(mirrorPathData(band)), "body", look.dark, kHead, 0.4, "");
  }
  if (hasMark(look, "mask")) w.writePartJson("mask", writePathPart(kF6), "body", look.dark, kHead, 0.4, "");
  const bool longSnout = look.snout == "long";
  // A long snout brings the muzzle ellipse with it, even without the mark.
  if (hasMark(look, "muzzle") || longSnout) {
    // The width follows look.muzzle fully but the height only by half, so a small muzzle gets
    // rounder. At 1 the usual radii are 30 by 21; at 0.5 they are 15 by 15.75.
    const double rx = (longSnout ? 26 : 30) * look.muzzle;
    const double ry = (longSnout ? 24 : 21) * (0.5 + 0.5 * look.muzzle);
    w.writePartJson("muzzle", writeEllipsePart(100, 104, rx, ry), "body", look.fur2, kHead, 0.5, "");
  }
  w.writePartJson("nose", writeEllipsePart(100, 93, 9, 6.5), "body", look.nose, kHead, 0.6, "");
  w.writePartJson("nose-shine", writeEllipsePart(97, 91, 3, 1.8), "light", look.nose, kHead, 0.7, "none");
  if (!look.hat.empty()) {
    w.writePartJson("hat", writePathPart(kF7), "body", look.hat, kHead, 0.8, "");
    w.writePartJson("hat-band", writePathPart(kF8), "shade", look.hat, kHead, 0.9, "none");
  }
}

// Reuses the complete front head and adds the turned snout at 0.55, between the muzzle at 0.5 and
// the nose at 0.6. Changes to frontHead therefore show up here too.
void threeQuarterHead(PartWriter& w, const FigureLook& look) {
  frontHead(w, look);
  if (look.snout == "long") w.writePartJson("snout", writePathPart(kQ1), "body", look.fur2, kHead, 0.55, "");
}

// A profile shows a single ear, so its parts are called "ear" and "tuft" without a side suffix.
// Code that looks parts up by name must allow for this difference from the other views.
void sideHead(PartWriter& w, const FigureLook& look) {
  // Stays empty for an unlisted ears value, and then no ear part is written.
  std::string ear;
  if (look.ears == "round")
    ear = writeEllipsePart(80, 36, 20, 20);
  else if (look.ears == "pointed" || look.ears == "tufted")
    ear = writePathPart(kS1);
  else if (look.ears == "long")
    ear = writePathPart(kS2);
  else if (look.ears == "small")
    ear = writeEllipsePart(82, 38, 14, 13);
  if (!ear.empty()) w.writePartJson("ear", ear, "body", earRole(look), kHead, -1.0, "");
  if (look.ears == "round")
    w.writePartJson("ear-in", writeEllipsePart(82, 38, 10, 10), "shade", look.fur2, kHead, -0.9, "none");
  if (look.ears == "tufted") w.writePartJson("tuft", writePathPart(kS3), "none", look.dark, kHead, -0.8, "body");
  // Only the long head has its own profile; "wide" shares the default ellipse here, unlike in
  // headOutline.
  w.writePartJson("skull", look.head == "long" ? writePathPart(kS4) : writeEllipsePart(102, 82, 57, 56), "body",
                  headRole(look), kHead, 0, "");
  const bool longSnout = look.snout == "long", roundSnout = look.snout == "round";
  // Cheeks also lighten the snout, because the profile has no cheek part of its own to show that
  // mark.
  const bool lightSnout = hasMark(look, "muzzle") || hasMark(look, "cheeks") || longSnout;
  // The snout is written for every look, while the front view has a muzzle only for the mark or a
  // long snout.
  w.writePartJson("snout", writePathPart(longSnout ? kS5 : roundSnout ? kS6 : kS7), "body",
                  lightSnout ? look.fur2 : look.fur, kHead, 0.5, "");
  // This comes after the snout in the text but has the lower z value, 0.3 against 0.5; the number,
  // not the place in this function, states the intended layer.
  if (hasMark(look, "stripe")) w.writePartJson("stripe", writePathPart(kS8), "body", look.fur2, kHead, 0.3, "none");
  if (hasMark(look, "bands"))
    w.writePartJson("band", writePathPart(look.roleHead.empty() ? kS10 : kS9), "body", look.dark, kHead, 0.4, "");
  if (hasMark(look, "mask")) w.writePartJson("mask", writePathPart(kS11), "body", look.dark, kHead, 0.4, "");
  // The nose is placed to suit the chosen snout, with its centre at x = 189, 163 or 176. A change
  // to kS5, kS6 or kS7 needs a matching change here.
  const std::string nose = longSnout    ? writeEllipsePart(189, 100, 8, 6.5)
                           : roundSnout ? writeEllipsePart(163, 95, 7.5, 6)
                                        : writeEllipsePart(176, 96, 8, 6.5);
  w.writePartJson("nose", nose, "body", look.nose, kHead, 0.6, "");
  if (!look.hat.empty()) w.writePartJson("hat", writePathPart(kS12), "body", look.hat, kHead, 0.8, "");
}

// Leaves out the face and the inner ears. The skull still uses headOutline, so the outline matches
// the front.
void backHead(PartWriter& w, const FigureLook& look) {
  earPair(w, look, true);
  w.writePartJson("skull", headOutline(look), "body", headRole(look), kHead, 0, "");
  // One shape stands for both marks. If a look has both, the bands win and the dark role is used
  // instead of the second fur.
  if (hasMark(look, "stripe") || hasMark(look, "bands"))
    w.writePartJson("stripe-back", writePathPart(kB1), "body", hasMark(look, "bands") ? look.dark : look.fur2, kHead, 0.3,
                    "");
  if (!look.hat.empty()) w.writePartJson("hat", writePathPart(kF7), "body", look.hat, kHead, 0.8, "");
}

// Called by the body functions with "front", "back" or "side"; any view other than the last two is
// drawn like the front. An unlisted tail value writes nothing.
void PartWriter::tailArt(const FigureLook& look, const std::string& view) {
  // Seen from behind the tail belongs in front of the body, so it gets a large positive value; in
  // the other views it goes far below.
  const double z0 = view == "back" ? 300 : -350;
  const bool side = view == "side";
  const std::string torso = "torso";
  const std::string& t = look.tail;
  if (t == "bush") {
    writePartJson("tail", writePathPart(side ? kT1 : kT2), "body", look.fur, torso, z0, "");
    // The overlay sits one step above its tail, so it keeps its place on either side of the body.
    writePartJson("tail-light", writePathPart(side ? kT3 : kT4), "light", look.fur, torso, z0 + 1, "none");
  } else if (t == "short") {
    writePartJson("tail", side ? writeEllipsePart(66, 246, 16, 12) : writeEllipsePart(138, 262, 14, 11), "body",
                  look.fur, torso, z0, "");
  } else if (t == "puff") {
    // A puff is the one tail coloured with the second fur role, and it is centred on x = 100 in
    // the front and back views.
    writePartJson("tail", side ? writeEllipsePart(66, 246, 16, 15) : writeEllipsePart(100, 252, 18, 17), "body",
                  look.fur2, torso, z0, "");
  } else if (t == "long") {
    writePartJson("tail", writePathPart(side ? kT5 : kT6), "body", look.fur, torso, z0, "");
  } else if (t == "striped") {
    writePartJson("tail", writePathPart(side ? kT7 : kT8), "body", look.fur, torso, z0, "");
    writePartJson("tail-rings", writePathPart(side ? kT9 : kT10), "body", look.dark, torso, z0 + 1, "none");
  }
}

}  // namespace sl
