// The stage's "cards": what each card shows (a block, pieces of the sheet
// or a drawing), how big that is on the sheet, where it stands and how.
// Five faults drop a card; every other is reported and the card stays.
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "scene/card_pose.h"
#include "scene/fields.h"
#include "scene/stage_light.h"
#include "scene/times.h"
#include "stage_card_steps.h"
#include "stage_read_steps.h"

namespace deduv {
namespace {

// Turns the stage's "cards" list into StageCard records, reporting faults into the World as it
// goes. Each entry fills a local card in a fixed order: first its content (a block, pieces or a
// drawing), which sets the bounds, then its placement, then its look, and last the figure steps
// and lie events. The order matters because placement divides by the bounds' height, and the look
// step leaves a figure's "deduv" alone once the figure is known. The stage's surfaces and
// backlight flag are read here, so they must be filled in beforehand. An entry whose content can't
// be read is skipped before anything is appended.
bool finiteNumber(const JsonValue& v) { return v.kind == JsonNumber && std::isfinite(v.number); }

// A block's box on the sheet, from the size it is drawn at.
void setBlockBounds(StageCard& c) {
  // The wider of across and back counts as the width, so the box covers both sides. Centre and
  // half height get the same value, which puts the bottom edge at 0: a block drawn at [0.4, 0.3,
  // 0.25] has half width 0.2 and spans 0 to 0.25. Only a house adds its roof to the height.
  c.boundsCentreX = 0;
  c.boundsHalfWidth = std::max(c.blockDrawn[0], c.blockDrawn[1]) / 2;
  c.boundsCentreY = c.boundsHalfHeight = (c.blockDrawn[2] + (c.blockShape == "house" ? c.roof : 0)) / 2;
}

// How large a block the stage draws: no side longer than the stage's widest
// surface (the floor's 40 units when there is none), between 1 and the
// stage's reach. A block past that would swallow the set and take the
// camera to infinity with it; held at the set's size, a camera inside it
// sees past its faces.
double blockReach(const StageDef& s) {
  double reach = s.surfaces.empty() ? 40.0 : 1.0;
  // The absolute value lets a surface with a negative width or depth still count by its length.
  // With a 6 by 4 floor and an 8 by 3 wall the reach is 8, provided kStageReach is no smaller.
  for (const StageSurface& f : s.surfaces) reach = std::max({reach, std::fabs(f.width), std::fabs(f.depth)});
  return std::min(reach, kStageReach);
}

// A place as written stays on the card; it is drawn and framed within the
// stage's reach, where the camera that follows it still has the set.
void warnFarPlace(World& w, const std::string& where, const std::vector<double>& written,
                  const std::vector<double>& drawn) {
  // The comparison is exact, so a place that came back unchanged from holding gives no message.
  if (written == drawn) return;
  const auto list = [](const std::vector<double>& v) {
    std::string out = "[";
    for (std::size_t k = 0; k < v.size(); ++k) out += (k ? ", " : "") + numberText(v[k]);
    return out + "]";
  };
  addWarning(w, where,
             list(written) + " lies farther than the stage reaches: drawn and framed at " + list(drawn) + " (at most " +
                 numberText(kStageReach) + " units each way)");
}

// The size as written stays on the card; what is drawn and framed is held.
void holdBlockSize(World& w, const StageDef& s, const std::string& path, StageCard& c) {
  if (!c.block) return;
  const double reach = blockReach(s);
  // Within reach, blockDrawn and the bounds stay as readBlock left them.
  if (std::max({c.blockSize[0], c.blockSize[1], c.blockSize[2]}) <= reach) return;
  // Each side is held by itself, not in proportion: with a reach of 40, [60, 2, 1] is drawn as
  // [40, 2, 1]. The bounds are then worked out again, since they come from the drawn size.
  for (std::size_t k = 0; k < 3; ++k) c.blockDrawn[k] = std::min(c.blockSize[k], reach);
  setBlockBounds(c);
  addWarning(w, path + ".block.size",
             "[" + numberText(c.blockSize[0]) + ", " + numberText(c.blockSize[1]) + ", " + numberText(c.blockSize[2]) +
                 "] is larger than the stage: drawn and framed at most " + numberText(reach) + " units a side");
}

// "block": a folded deduv solid. False when the card is dropped.
bool readBlock(World& w, const JsonValue& e, const JsonValue& b, const std::string& path, StageCard& c) {
  const std::string at = path + ".block";
  if (b.kind != JsonObject) {
    addError(w, at, "should be { \"shape\": \"box\", \"size\": [0.4, 0.3, 0.25], \"color\": \"#e08a5a\" }");
    return false;
  }
  warnUnknownKeys(w, b, at, keys::kBlock);
  c.block = true;
  // A missing "shape" makes readStageChoice return false, so the card's default shape is not
  // checked. An unknown shape is reported but stays on the card.
  if (readStageChoice(w, b, "shape", c.blockShape, at) && c.blockShape != "box" && c.blockShape != "cylinder" &&
      c.blockShape != "roof" && c.blockShape != "house" && c.blockShape != "extrude")
    addError(w, at + ".shape",
             "should be \"box\", \"cylinder\", \"roof\", \"house\" or \"extrude\" (an outline pushed up)");
  // A single number stands for all three sides, so 0.5 gives [0.5, 0.5, 0.5]. Zero and negative
  // sides are raised to 0.002, which keeps the block from having no thickness.
  if (const JsonValue* size = b.find("size")) {
    if (size->kind == JsonList && size->items.size() == 3 && finiteNumber(size->items[0]) &&
        finiteNumber(size->items[1]) && finiteNumber(size->items[2])) {
      for (std::size_t k = 0; k < 3; ++k) c.blockSize[k] = std::max(size->items[k].number, 0.002);
    } else if (finiteNumber(*size)) {
      c.blockSize.fill(std::max(size->number, 0.002));
    } else {
      addError(w, at + ".size", "should be [across, back, up] in units, like [0.4, 0.3, 0.25]");
    }
  }
  readNumber(w, b, "roof", c.roof, at, 0, 100, " (units: a house's roof above its walls)");
  readColour(w, b, "color", c.blockColour, at);
  if (const JsonValue* colours = b.find("colors")) {
    const std::string cp = at + ".colors";
    if (colours->kind == JsonObject) {
      warnUnknownKeys(w, *colours, cp, keys::kBlockColors);
      // Faces left out of "colors" are shaded from the block's own colour, which is why "color" is
      // read first. A channel of 0.5 gives 0.5 on top, 0.39 on the left and 0.29 on the right; the
      // faces that are named then replace these.
      for (std::size_t k = 0; k < 3; ++k) {
        c.topColour[k] = c.blockColour[k];
        c.leftColour[k] = c.blockColour[k] * 0.78;
        c.rightColour[k] = c.blockColour[k] * 0.58;
      }
      readColour(w, *colours, "top", c.topColour, cp);
      readColour(w, *colours, "left", c.leftColour, cp);
      readColour(w, *colours, "right", c.rightColour, cp);
      c.blockColoursGiven = true;
    } else {
      addError(w, cp, "should be { \"top\": \"#..\", \"left\": \"#..\", \"right\": \"#..\" }");
    }
  }
  std::string shade;
  if (readStageChoice(w, b, "shade", shade, at)) {
    if (shade == "lit")
      c.lit = true;
    else if (shade != "flat")
      addError(w, at + ".shade", "should be \"flat\" (fixed tones) or \"lit\" (by the stage's lamp)");
  }
  // One scratch number serves both keys, and the cast drops any fraction: 6.8 sides become 6.
  double n = 0;
  if (readNumber(w, b, "tones", n, at, 2, 3)) c.tones = int32_t(n);
  if (readNumber(w, b, "sides", n, at, 3, 96)) c.sides = int32_t(n);
  if (const JsonValue* outline = b.find("outline")) {
    // One bad point rejects the whole outline. It is then left empty, and an extruded shape falls
    // back to the rectangle below.
    bool good = outline->kind == JsonList && outline->items.size() > 2;
    if (good)
      for (const JsonValue& p : outline->items)
        good =
            good && p.kind == JsonList && p.items.size() == 2 && finiteNumber(p.items[0]) && finiteNumber(p.items[1]);
    c.outline.clear();
    if (good) {
      for (const JsonValue& p : outline->items) c.outline.push_back({p.items[0].number, p.items[1].number});
    } else {
      addError(w, at + ".outline", "should be 3 or more [across, back] points round the shape (units)");
    }
  }
  // An extruded block's across and back come from its outline, replacing those in "size"; only the
  // up side is kept. Points (-0.1, 0), (0.3, 0) and (0.3, 0.2) give 0.4 across and 0.2 back.
  // Without an outline, a size of 0.4 by 0.3 becomes a rectangle with corners at ±0.2 and ±0.15.
  if (c.blockShape == "extrude") {
    if (c.outline.empty()) {
      const double a = c.blockSize[0] / 2, k = c.blockSize[1] / 2;
      c.outline = {{-a, -k}, {a, -k}, {a, k}, {-a, k}};
    }
    double minA = 1e300, maxA = -1e300, minB = 1e300, maxB = -1e300;
    for (const StagePair& p : c.outline) {
      minA = std::min(minA, p[0]), maxA = std::max(maxA, p[0]);
      minB = std::min(minB, p[1]), maxB = std::max(maxB, p[1]);
    }
    c.blockSize[0] = std::max(maxA - minA, 0.002);
    c.blockSize[1] = std::max(maxB - minB, 0.002);
  }
  // This copy has to follow the outline step, which may change blockSize, and come before
  // setBlockBounds, which reads blockDrawn. holdBlockSize may shrink the drawn copy later.
  c.blockDrawn = c.blockSize;
  setBlockBounds(c);
  c.deduv = "flat";
  // A block has no piece to borrow a name from, unlike the cards of readPieceContent. The check
  // comes last, so the block's other faults are reported even when the card is dropped.
  if (c.name.empty()) {
    addError(w, path, "a block needs a \"name\"");
    return false;
  }
  c.piece.clear();
  (void)e;
  return true;
}

// Bounds, foot and part boxes of a card that shows pieces of the sheet.
void measurePieces(const World& target, StageCard& c) {
  struct Box {
    double cx, cy, hw, hh;
  };
  // Kept in the same order as the card's pieces, because the part loop below finds each piece's
  // box by index. The card must have at least one piece, since the first one decides how the
  // bounds are taken.
  std::vector<Box> boxes;
  boxes.reserve(c.pieces.size());
  // The limits start inside out, so the first box sets all four.
  double minX = 1e300, maxX = -1e300, minY = 1e300, maxY = -1e300;
  for (const int32_t k : c.pieces) {
    Box b{};
    target.pieces[std::size_t(k)].footprint(b.cx, b.cy, b.hw, b.hh);
    boxes.push_back(b);
    minX = std::min(minX, b.cx - b.hw), maxX = std::max(maxX, b.cx + b.hw);
    minY = std::min(minY, b.cy - b.hh), maxY = std::max(maxY, b.cy + b.hh);
  }
  const Piece& first = target.pieces[std::size_t(c.pieces.front())];
  // When the first piece is a part of an object, the object's own box is used instead of the union
  // of the pieces' boxes.
  if (first.part >= 0) {
    const ObjectPart& of = first.objectPart();
    c.boundsCentreX = of.objectX;
    c.boundsCentreY = of.objectY;
    c.boundsHalfWidth = std::max(of.objectHalfWidth, 0.001);
    // The floor of 0.001 keeps the half height above zero; readPlacement divides by it to turn
    // "height" into a scale.
    c.boundsHalfHeight = std::max(of.objectHalfHeight, 0.001);
  } else {
    c.boundsCentreX = (minX + maxX) / 2;
    c.boundsCentreY = (minY + maxY) / 2;
    c.boundsHalfWidth = std::max((maxX - minX) / 2, 0.001);
    c.boundsHalfHeight = std::max((maxY - minY) / 2, 0.001);
  }
  // The foot is spanned by the pieces whose lower edge lies in the bottom tenth of the height (0.2
  // of the half height). With centre 0.5 and half height 0.5 the limit is 0.1: legs reaching it at
  // 0.2 to 0.3 and 0.6 to 0.7 give a foot from 0.2 to 0.7. If the centre across is also 0.5, the
  // offset is -0.05 and the half width 0.25.
  const double bottom = c.boundsCentreY - c.boundsHalfHeight;
  double footMin = 1e300, footMax = -1e300;
  for (const Box& b : boxes)
    if (b.cy - b.hh <= bottom + 0.2 * c.boundsHalfHeight) {
      footMin = std::min(footMin, b.cx - b.hw);
      footMax = std::max(footMax, b.cx + b.hw);
    }
  // When no piece reaches down that far the difference is hugely negative, and the foot fields
  // keep their defaults.
  if (footMax - footMin > 0) {
    c.footOffset = (footMin + footMax) / 2 - c.boundsCentreX;
    c.footHalfWidth = std::min((footMax - footMin) / 2, c.boundsHalfWidth);
  }
  // Maps a part name to its index in partBoxes; an index stays good while that vector grows, where
  // a pointer might not. Pieces sharing a part name widen one box, boxes stand in order of first
  // appearance, and their edges are measured from the centre of the bounds.
  std::unordered_map<std::string, std::size_t> byName;
  for (std::size_t i = 0; i < c.pieces.size(); ++i) {
    const Piece& p = target.pieces[std::size_t(c.pieces[i])];
    const std::string& partName = p.objectPart().partName;
    if (partName.empty()) continue;
    auto [it, added] = byName.try_emplace(partName, c.partBoxes.size());
    if (added) c.partBoxes.push_back(CardPartBox{partName});
    CardPartBox& box = c.partBoxes[it->second];
    const Box& b = boxes[i];
    box.minX = std::min(box.minX, b.cx - b.hw - c.boundsCentreX);
    box.maxX = std::max(box.maxX, b.cx + b.hw - c.boundsCentreX);
    box.minY = std::min(box.minY, b.cy - b.hh - c.boundsCentreY);
    box.maxY = std::max(box.maxY, b.cy + b.hh - c.boundsCentreY);
  }
}

// The World's pieces and drawings by name, looked up once per card.
struct ContentNames {
  std::unordered_map<std::string, std::vector<int32_t>> pieces;  // in World order
  std::unordered_map<std::string, int32_t> drawings;             // the last of a name that belongs to a piece
  explicit ContentNames(const World& target) {
    for (std::size_t k = 0; k < target.pieces.size(); ++k) pieces[target.pieces[k].name].push_back(int32_t(k));
    for (std::size_t k = 0; k < target.drawings.size(); ++k)
      if (target.drawings[k].pieceIndex >= 0) drawings[target.drawings[k].name] = int32_t(k);
  }
};

// A card that shows pieces (or else a drawing) by name. False when the
// card is dropped.
bool readPieceContent(World& w, const World& target, const ContentNames& names, const JsonValue& e,
                      const std::string& path, StageCard& c) {
  // Name and piece fill in for each other: a card with only "name" shows the piece of that name,
  // and a card with only "piece" is named after it.
  c.piece = c.name;
  readText(w, e, "piece", c.piece, path);
  if (c.name.empty()) c.name = c.piece;
  if (c.piece.empty()) {
    addError(w, path, "needs \"piece\" (the name of a piece in \"pieces\": a drawing, picture, text or emoji)");
    return false;
  }
  // Pieces win over a drawing of the same name, and every piece with the name goes on the card.
  if (const auto it = names.pieces.find(c.piece); it != names.pieces.end()) {
    c.pieces = it->second;
    measurePieces(target, c);
    return true;
  }
  if (const auto it = names.drawings.find(c.piece); it != names.drawings.end()) {
    readDrawingContent(target, it->second, e, c);
    return true;
  }
  addError(w, keyPath(path, "piece"), "there's no piece called " + stageQuoted(c.piece));
  return false;
}

void readPlacement(World& w, const StageDef& s, const JsonValue& e, const std::string& path, StageCard& c) {
  std::string on;
  if (readText(w, e, "on", on, path)) {
    c.on = on;
    // Surface names are matched exactly and the first match wins. "screen" is tried, in any case,
    // only when no surface matched, so a surface with that name takes precedence.
    for (std::size_t k = 0; k < s.surfaces.size(); ++k)
      if (s.surfaces[k].name == on) {
        c.surface = int32_t(k);
        break;
      }
    if (c.surface < 0) {
      if (lowerCase(on) == "screen") {
        // A screen card starts unlit and pinned; the "pose" and "unlit" keys are read later and
        // can still change that.
        c.screen = true;
        c.unlit = true;
        c.pose = "pin";
      } else {
        addError(w, keyPath(path, "on"),
                 "there's no surface called " + stageQuoted(on) + " (or \"screen\": a flat layer over the 3D picture)");
      }
    }
  }
  // Must run before "height" is read below, so that the scale is worked out from the bounds of the
  // block as drawn.
  holdBlockSize(w, s, path, c);
  if (readNumberPair(w, e, "at", c.at[0], c.at[1], path,
                     "[across, back] (units from the surface's centre; on a wall or board: [across, up])")) {
    const StagePair held = heldCardSpot(c.at);
    warnFarPlace(w, keyPath(path, "at"), {c.at[0], c.at[1]}, {held[0], held[1]});
  }
  // With a surface found, "pos" is stored but only reported as ignored, so no distance warning is
  // given for it.
  std::array<double, 3> pos{};
  if (readStagePoint(w, e, "pos", pos, path)) {
    c.pos = {pos[0], pos[1], pos[2]};
    if (c.surface >= 0) {
      addWarning(w, path, "has both \"on\" and \"pos\": \"pos\" is ignored");
    } else {
      const V3 held = heldCardPoint(c.pos);
      warnFarPlace(w, keyPath(path, "pos"), {pos[0], pos[1], pos[2]}, {held.x, held.y, held.z});
    }
  }
  // An upright surface pins the card only when "pose" is not given; a written pose stands even on
  // a wall.
  if (readStageChoice(w, e, "pose", c.pose, path)) {
    if (c.pose != "stand" && c.pose != "lie" && c.pose != "pin")
      addError(w, keyPath(path, "pose"), "should be \"stand\", \"lie\" or \"pin\"");
  } else if (c.surface >= 0 && StageSurface::isUpright(s.surfaces[std::size_t(c.surface)])) {
    c.pose = "pin";
  }
  readNumber(w, e, "scale", c.scale, path, 0.001, 1000);
  // "height" is read after "scale" and replaces it. A card with half height 0.25 is 0.5 tall, so a
  // height of 1 gives a scale of 2.
  double height = 0;
  if (readNumber(w, e, "height", height, path, 0.001, 1000, " (units)")) c.scale = height / (2 * c.boundsHalfHeight);
  readNumber(w, e, "lift", c.lift, path, -100, 100, " (units above the surface)");
  readNumber(w, e, "turn", c.turn, path, -360, 360);
  readNumber(w, e, "roll", c.roll, path, -360, 360);
  readNumber(w, e, "tilt", c.tilt, path, -90, 90);
}

void readLook(World& w, const World& target, const StageDef& s, const JsonValue& e, const std::string& path,
              StageCard& c) {
  // The text is checked for every card but applied only to those without a figure; readStageCards
  // has already settled it for figures.
  std::string deduv;
  if (readStageChoice(w, e, "deduv", deduv, path)) {
    if (deduv != "collage" && deduv != "sticker" && deduv != "flat" && deduv != "printed")
      addError(w, keyPath(path, "deduv"),
               "should be \"collage\", \"sticker\", \"printed\" (a sticker with an ink line and a white border) or "
               "\"flat\"");
    if (c.figure < 0) c.deduv = deduv;
  }
  readNumber(w, e, "layerGap", c.layerGap, path, 0, 0.1, " (units between a collage's parts)");
  readTime(w, e, "appear", c.appear, path);
  readTime(w, e, "disappear", c.disappear, path);
  // Times the card doesn't mention come from its first piece. The test is whether the key is
  // present, so even an unreadable "appear" stops the piece's own time from being used.
  if (!c.pieces.empty()) {
    const Piece& first = target.pieces[std::size_t(c.pieces.front())];
    if (!e.find("appear")) {
      if (first.appear >= 0) c.appear = first.appear;
      // The piece's entrance is taken only along with its appear time: a card that gives its own
      // "appear" does not inherit the entrance, even when it has no "entrance" key.
      if (!e.find("entrance") && first.flat.enter != 0) c.entrance = first.flat.enter == 6 ? 2 : 3;
    }
    if (!e.find("disappear") && first.disappear >= 0) c.disappear = first.disappear;
  }
  readCardMotions(w, target, e, path, c);
  readCardEntrance(w, e, path, c);
  readNumber(w, e, "sway", c.sway, path, 0, 90, " (degrees)");
  readNumber(w, e, "bob", c.bob, path, 0, 10, " (units)");
  readNumber(w, e, "spin", c.spin, path, -10, 10, " (turns a second)");
  readNumber(w, e, "phase", c.phase, path, -1000, 1000);
  // Accepts true, false or "camera" in any case; any other value turns facing off without a
  // message.
  if (const JsonValue* face = e.find("face")) {
    if (face->kind == JsonBool)
      c.facesCamera = face->boolean;
    else
      c.facesCamera = face->kind == JsonText && lowerCase(face->text) == "camera";
  }
  readBool(w, e, "unlit", c.unlit, path);
  readBool(w, e, "shadow", c.shadow, path);
  readNumber(w, e, "opacity", c.opacity, path, 0, 1);
  readNumber(w, e, "bright", c.bright, path, 0, 4);
  if (readStageChoice(w, e, "material", c.material, path)) {
    // A negative transmission marks an unknown material, which is reported and lets no light
    // through. "through" is read afterwards, so a written number wins over the material's value.
    const double t = materialTransmission(c.material);
    if (t < 0) {
      addError(w, keyPath(path, "material"),
               stageQuoted(c.material) + " isn't a material; use opaque, card, deduv, thin, tissue or tracing");
      c.through = 0;
    } else {
      c.through = t;
    }
  }
  readNumber(w, e, "through", c.through, path, 0, 1, " (the light from behind it lets through)");
  readCardGlow(w, target, e, path, c);
  readNumber(w, e, "rim", c.rim, path, 0, 4);
  // Tested on the final values, so a material that lets light through brings the warning too, even
  // if "through" was never written.
  if ((c.through > 0 || c.rim != 1) && !s.backlightOn)
    addWarning(w, path, "\"through\" and \"rim\" need the stage's \"backlight\" (the light behind the set)");
  readCardRevealMarchSink(w, e, path, c);
}

}  // namespace

std::string stageQuoted(const std::string& text) {
  std::string out(1, '"');
  out.append(printableText(text)).push_back('"');
  return out;
}

// Returns false and leaves `out` alone when there is no text to read, so callers keep their
// defaults. The value is put in lower case but not checked against any list; that is left to the
// caller.
bool readStageChoice(World& w, const JsonValue& o, const std::string& key, std::string& out, const std::string& path) {
  std::string text;
  if (!readText(w, o, key, text, path)) return false;
  out = lowerCase(text);
  return true;
}

void readStageCards(World& w, World& target, const JsonValue& stage, StageDef& s, std::size_t firstBookEntry) {
  const JsonValue* list = stage.find("cards");
  if (!list) return;
  if (list->kind != JsonList) {
    addError(w, "stage.cards", "should be a list");
    return;
  }
  // A name used again is one error on each later card, so a long list of
  // one name cannot fill the messages with the square of its length.
  std::unordered_map<std::string, int> names;
  // Built once before the loop, so each card is a lookup by name and not a search through all
  // pieces.
  const ContentNames content(target);
  for (std::size_t i = 0; i < list->items.size(); ++i) {
    const JsonValue& e = list->items[i];
    // The number is the entry's place in the written list. After a dropped card it no longer
    // matches the card's index in the stage.
    const std::string path = "stage.cards[" + std::to_string(i) + "]";
    if (e.kind != JsonObject) {
      addError(w, path, "should be { \"name\", \"on\", \"at\", ... }");
      continue;
    }
    warnUnknownKeys(w, e, path, keys::kCard);
    StageCard c;
    readText(w, e, "name", c.name, path);
    // A "block" key settles the content: "piece" is then not read, and a faulty block drops the
    // card without trying a piece.
    if (const JsonValue* block = e.find("block")) {
      if (!readBlock(w, e, *block, path, c)) continue;
    } else if (!readPieceContent(w, target, content, e, path, c)) {
      continue;
    }
    if (!c.pieces.empty()) {
      const Piece& first = target.pieces[std::size_t(c.pieces.front())];
      // This has to come before readLook, which tests the figure before applying "deduv" and may
      // replace the layer gap set here. Text other than collage, sticker or printed, "flat"
      // included, leaves the figure as collage with a warning.
      if (first.figure >= 0) {
        c.figure = first.figure;
        c.layerGap = 0.0015;
        c.deduv = "collage";
        std::string deduv;
        if (const JsonValue* d = e.find("deduv"); d && d->kind == JsonText) {
          deduv = lowerCase(d->text);
          if (deduv == "printed" || deduv == "sticker")
            c.deduv = deduv;
          else if (deduv != "collage")
            addWarning(w, keyPath(path, "deduv"),
                       "a figure's parts move on their pins only on collage, sticker or printed deduv: drawn as "
                       "collage");
        }
      }
    }
    readPlacement(w, s, e, path, c);
    readLook(w, target, s, e, path, c);
    if (c.figure >= 0) readFigureCardSteps(w, target, *list, path, c);
    readCardLieEvents(w, e, path, c);
    // Dropped cards never get this far, so they don't use up a name. Three cards called "tree"
    // give two errors, on the second and third, and all three are kept.
    if (names[c.name]++ > 0)
      addError(w, path + ".name", "two cards are called " + stageQuoted(c.name) + " (give one a \"name\")");
    // Compares the place in the written list, not the number of cards kept, so dropped entries
    // don't shift the boundary.
    c.madeByBook = i >= firstBookEntry;
    s.cards.push_back(std::move(c));
  }
}

}  // namespace deduv
