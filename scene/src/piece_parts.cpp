// Drawn objects: a piece's "parts" read into PiecePart records, and the
// finished object turned into one piece per part.
#include <algorithm>
#include <cmath>

#include "scene/fields.h"
#include "scene/kits.h"
#include "scene/looks.h"
#include "scene/piece_parts.h"
#include "scene/svg.h"
#include "shared_helpers.h"

namespace deduv {

// Reads a drawn object's parts, then replaces the object with one piece per part. readPartsStep
// checks each part, brings its outline into the drawing's shared units and gathers the bounds of
// them all. expandParts needs those bounds and the object's final size, position and rotation, so
// it runs once the rest of the piece is read; it scales and turns each part about the object's
// centre and adds the pieces only if the budget takes them all. Outlines and moves are held with y
// up, though the scene's author writes y down.
std::vector<std::vector<std::array<double, 2>>> outlineOf(const std::vector<SvgPolyline>& lines);  // piece_kinds.cpp

namespace {

// Reads part k into `part`; false when the object is dropped.
bool readPart(World& w, const JsonValue& object, const std::string& Q, std::size_t k, PiecePart& part) {
  warnUnknownKeys(w, object, Q, keys::kPiecePart);
  // The fallback name counts from 1, while the path Q in messages counts from 0.
  part.name = "part " + std::to_string(k + 1);
  readText(w, object, "name", part.name, Q);
  std::string shape;
  if (!readText(w, object, "shape", shape, Q) || shape.empty()) {
    addError(w, Q + ".shape", "each part needs a \"shape\": an outline (\"M ... Z\") or a kit shape's name");
    return false;
  }
  std::vector<SvgPolyline> lines;
  std::string message;
  if (const KitShape* kit = findKitShape(shape)) {
    if (!parseSvgPath(kit->outline, lines, message)) {
      addError(w, Q + ".shape", message);
      return false;
    }
    part.fromKit = true;
    part.kitColour = kit->colour;
    const JsonValue* place = object.find("place");
    // The size is tested last because it needs three finite numbers to be there first. Failing
    // here drops the whole object, not just the part.
    if (!place || place->kind != JsonList || place->items.size() != 3 ||
        !std::all_of(place->items.begin(), place->items.end(),
                     [](const JsonValue& v) { return v.kind == JsonNumber && std::isfinite(v.number); }) ||
        !(place->items[2].number > 0)) {
      addError(w, Q + ".place",
               "a kit shape in a drawing needs \"place\": [x, y, size] (its centre and longest side, in the "
               "drawing's units, y down)");
      return false;
    }
    part.outline = outlineOf(lines);
    const Bounds b = boundsOf(part.outline);
    const double cx = (b.minX + b.maxX) / 2, cy = (b.minY + b.maxY) / 2;
    const double x = place->items[0].number, y = place->items[1].number;
    // Scales the longest side to the asked size; the tiny third value prevents a division by zero
    // for a shape without extent.
    const double s = place->items[2].number / std::max({b.width(), b.height(), 0.000000001});
    for (auto& line : part.outline)
      for (auto& p : line) p = {(p[0] - cx) * s + x, (p[1] - cy) * s - y};
  } else if (startsOutline(shape)) {
    if (!parseSvgPath(shape, lines, message)) {
      addError(w, Q + ".shape", "the outline: " + (message.empty() ? std::string("has no points") : message));
      return false;
    }
    part.outline = outlineOf(lines);
    if (object.find("place"))
      addWarning(w, Q + ".place", "is only for a kit shape; an outline is already in the drawing's units");
  } else {
    addError(w, Q + ".shape",
             quoted(shape) +
                 " isn't in the shapes kit; give an outline as SVG path data (\"M ... Z\") in the drawing's units");
    return false;
  }
  // Measured after placing, so kit shapes and outlines pass the same test. expandParts divides by
  // these extents and counts on their being above zero.
  const Bounds b = boundsOf(part.outline);
  if (!(b.width() > 0) || !(b.height() > 0)) {
    addError(w, Q + ".shape", "the outline has no area");
    return false;
  }
  part.hasColour = readColour(w, object, "color", part.colour, Q);
  readNumber(w, object, "shade", part.shade, Q, -1, 1, " (-1 black .. 0 the colour .. 1 white)");
  readNumber(w, object, "delay", part.delay, Q, 0, 60, " (seconds after the object appears)");
  readNumber(w, object, "lift", part.lift, Q, 0, 1, " (0 flat on what is under it .. 1 high)");
  std::string cut;
  if (readText(w, object, "cut", cut, Q)) {
    part.cut = readCut(cut);
    // A negative cut is kept after the error, and expandParts then leaves the object's own cut in
    // force.
    if (part.cut < 0)
      addError(w, Q + ".cut", quoted(cut) + " isn't a cut; use \"torn\", \"clean\" or \"card\"");
  }
  if (object.find("entrance")) {
    // Set by the key's presence alone; expandParts then replaces the object's four entrance
    // settings as a group.
    part.hasEntrance = true;
    readEntrance(w, object, "entrance", part.entrance, part.entranceSeconds, Q, part.entranceSet,
                 part.entranceSetHold);
  }
  if (const JsonValue* move = object.find("move")) {
    if (move->kind == JsonList && move->items.size() == 2 && move->items[0].kind == JsonNumber &&
        move->items[1].kind == JsonNumber && std::isfinite(move->items[0].number) &&
        std::isfinite(move->items[1].number)) {
      part.moveX = move->items[0].number;
      part.moveY = -move->items[1].number;
    } else {
      addError(w, Q + ".move", "should be [dx, dy] in the drawing's units (y down)");
    }
  }
  return true;
}

}  // namespace

// Call only for an item that has "parts". On false, object may already hold the parts read before
// the bad one; its bounds are filled and empty is cleared only when every part has passed.
bool readPartsStep(World& w, const JsonValue& item, const std::string& P, Piece& piece, DrawnObject& object) {
  if (!piece.picture.empty() || !piece.text.empty() || piece.hasOutline) {
    addError(w, P,
             "has \"parts\" and a \"picture\", \"emoji\", \"text\" or \"shape\"; a drawn object is only its parts");
    return false;
  }
  const JsonValue* parts = item.find("parts");
  if (parts->kind != JsonList || parts->items.empty()) {
    addError(w, P + ".parts", "should be a list of parts [ { \"shape\": \"M ... Z\" }, ... ]");
    return false;
  }
  Bounds all;
  for (std::size_t k = 0; k < parts->items.size(); ++k) {
    const std::string Q = P + ".parts[" + std::to_string(k) + "]";
    const JsonValue& one = parts->items[k];
    if (one.kind != JsonObject) {
      addError(w, Q, "should be an object { \"shape\": ... }");
      return false;
    }
    PiecePart part;
    if (!readPart(w, one, Q, k, part)) return false;
    const Bounds b = boundsOf(part.outline);
    // Two opposite corners are enough to widen the box. A part's move isn't counted, so moving a
    // part doesn't rescale the object.
    all.add(b.minX, b.minY);
    all.add(b.maxX, b.maxY);
    object.parts.push_back(std::move(part));
  }
  object.minX = all.minX, object.minY = all.minY, object.maxX = all.maxX, object.maxY = all.maxY;
  object.empty = false;
  piece.picture = "drawing";
  piece.hasOutline = true;
  const double W = all.width(), H = all.height(), m = std::max(W, H);
  piece.pictureWidth = pictureSide(W, m);
  piece.pictureHeight = pictureSide(H, m);
  return true;
}

bool expandParts(World& w, const JsonValue& item, const std::string& P, const Piece& O, const DrawnObject& object,
                 PieceBudget& budget, bool figure) {
  const std::size_t N = object.parts.size();
  const double W = object.maxX - object.minX, H = object.maxY - object.minY;
  const double cx = (object.minX + object.maxX) / 2, cy = (object.minY + object.maxY) / 2;
  // Scene units per drawing unit: a 200 by 100 drawing at size 0.5 gives 0.0025, so its half
  // extents below are 0.25 and 0.125.
  const double k = O.size / std::max(W, H);
  const double a = O.flat.rotation * 3.14159265358979323846 / 180.0;
  const bool itemColour = item.find("color") != nullptr;
  const bool deduvLook = w.look != "whiteboard";

  // The pieces are collected here first, so a refusal by the budget leaves w.pieces untouched.
  std::vector<Piece> out;
  out.reserve(N);
  std::uint64_t bytes = 0;
  for (std::size_t j = 0; j < N; ++j) {
    const PiecePart& part = object.parts[j];
    Piece copy = O;
    copy.part = int32_t(j);
    copy.partCount = int32_t(N);
    ObjectPart& of = copy.editObjectPart();
    of.partName = part.name;
    copy.picture = "drawing part " + part.name;
    of.objectX = O.x;
    of.objectY = O.y;
    of.objectHalfWidth = W * 0.5 * k;
    of.objectHalfHeight = H * 0.5 * k;
    of.objectRotation = O.flat.rotation;
    of.objectSize = O.size;
    of.objectScale = k;
    if (itemColour) of.objectColor = O.color;
    of.partMoveX = part.moveX;
    // Turns the move back to y down, undoing the sign change made in readPart.
    of.partMoveY = -part.moveY;

    copy.outline = part.outline;
    const Bounds b = boundsOf(part.outline);
    const double pw = b.width(), ph = b.height(), m = std::max(pw, ph);
    copy.pictureWidth = pictureSide(pw, m);
    copy.pictureHeight = pictureSide(ph, m);
    copy.size = k * m;
    // Grows with the part's size on screen within fixed limits: size 0.5 gives 1440, while 0.1
    // would give 288 and is raised to 640.
    of.rasterSize = int32_t(std::clamp(std::lround(k * m * 1920 * 1.5), 640L, 4096L));

    // The moved part's centre as an offset from the object's centre, before rotation; the next
    // lines turn it by the object's angle. At 90 degrees an offset of (0.1, 0) becomes (0, 0.1).
    const double u = ((b.minX + b.maxX) / 2 + part.moveX - cx) * k;
    const double v = ((b.minY + b.maxY) / 2 + part.moveY - cy) * k;
    copy.x = O.x + u * std::cos(a) - v * std::sin(a);
    copy.y = O.y + u * std::sin(a) + v * std::cos(a);

    // The nearest setting wins: the part's colour, then the item's, then the kit's, then an
    // off-white.
    std::array<double, 3> c = part.hasColour ? part.colour
                              : itemColour   ? O.color
                              : part.fromKit ? part.kitColour
                                             : std::array<double, 3>{1.0, 250.0 / 255.0, 244.0 / 255.0};
    const double s = part.shade;
    // Negative shades scale toward black and positive ones close the gap to white: 0.8 becomes 0.4
    // at -0.5 and 0.9 at 0.5.
    for (double& ch : c) ch = s < 0 ? ch * (1 + s) : ch + s * (1 - ch);
    copy.color = c;

    // Gives each part its own seed, repeatable from the object's; part 0 keeps the object's seed.
    copy.flat.seed = O.flat.seed + 101 * int32_t(j);
    if (deduvLook) {
      if (part.cut >= 0) copy.flat.kind = part.cut;
      if (part.lift >= 0) copy.flat.lift = part.lift;
    }
    if (part.hasEntrance) {
      copy.flat.enter = part.entrance;
      copy.flat.enterFrames = part.entranceSeconds;
      copy.flat.foldIn = part.entranceSet;
      copy.flat.foldInPace = part.entranceSetHold;
    }
    if (part.delay > 0) {
      // A negative appear means no time was set, so there is nothing to delay. An object at 2 s
      // with a delay of 0.5 shows this part at 2.5 s.
      if (copy.appear >= 0) copy.appear += part.delay;
      else
        addWarning(w, P + ".parts[" + std::to_string(j) + "].delay",
                   "counts only when the object has an \"appear\" time");
    }
    if (figure) {
      // The index the next entry in w.figures will get; this method doesn't add that entry.
      copy.figure = int32_t(w.figures.size());
      copy.figurePart = int32_t(j);
      // Comes after the part's own lift is applied, so that is held down too: 0.6 becomes 0.15,
      // while 0.2 stays.
      if (copy.flat.lift > 0.2) copy.flat.lift = 0.15;
    }
    // Counted last, when the copy has its outline and names, since their sizes are part of the
    // sum.
    bytes += pieceBytes(copy);
    out.push_back(std::move(copy));
  }
  if (!budget.take(w, P, N, bytes, "one per part of the drawn object")) return false;
  for (Piece& p : out) w.pieces.push_back(std::move(p));
  return true;
}

}  // namespace deduv
