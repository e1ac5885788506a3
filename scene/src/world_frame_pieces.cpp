// The pieces pass of the flat world frame: one item per piece at the frame's
// time (a shape, a stamp, a picture or its labelled placeholder, a captioned
// card with its tapes, cut-out letters or a text), placed, timed and put into
// the frame's items, the on-top list or its depth scene's list.
#include <algorithm>
#include <cmath>

#include "deduv/background.h"
#include "deduv/cutout_letters.h"
#include "deduv/piece_bake.h"
#include "deduv/sheets.h"
#include "deduv/scene_pictures.h"
#include "deduv/text_card.h"
#include "deduv/text_picture.h"
#include "deduv/tiles.h"
#include "deduv/worker_pool.h"
#include "scene/animated_picture.h"
#include "scene/camera_view.h"
#include "world_frame_steps.h"
#include "shared_helpers.h"

namespace deduv {
namespace {

struct Placed {
  FlatItem item;
  double px = 0, py = 0;
  double scale = 1;
  bool flipped = false;     // hangs on a mirrored limb
  bool travelling = false;  // on its route at this time
  bool made = false;        // step 5 gave it a picture
};

double longestSide(const Picture& p) { return double(std::max(p.width, p.height)); }

// The largest zoom any stop reaches, which bounds an animation's pixel size.
double largestStopZoom(const WorldFrameBuild& b) {
  double z = 1;
  for (const CameraStop& stop : b.world.stops) z = std::max(z, stopView(stop, b.aspect, 1).zoom);
  return z;
}

// The card's picture: every line of the piece's text on one card.
PicturePtr cardPicture(const WorldFrameBuild& b, const Piece& piece) {
  std::vector<std::string> lines;
  for (const Piece& other : b.world.pieces)
    if (other.index == piece.index) lines.push_back(other.text);
  const TextCardColour card{piece.captionColor[0], piece.captionColor[1], piece.captionColor[2]};
  return makeTextCardPicture(lines, std::max(b.width * piece.textSize, 4.0), piece.color[0], piece.color[1],
                             piece.color[2], piece.captionStyle, card, piece.font, piece.textScale);
}

// The offset of line k of n along the text's own rotation; spacing in the
// piece's text sizes.
void offsetLine(const Piece& piece, double spacing, double rotation, double& px, double& py) {
  if (piece.lineCount <= 1) return;
  const double d = ((piece.lineCount - 1) * 0.5 - piece.line) * spacing * piece.textSize;
  const double r = rotation * kPi / 180;
  px -= std::sin(r) * d;
  py += std::cos(r) * d;
}

// Step 3: a piece on a figure part takes the posed part's place and turn;
// a mirrored limb mirrors about its member's axis. False: the part is
// hidden (a prop handed over or not yet taken).
bool hangOnFigure(const WorldFrameBuild& b, const Piece& piece, Placed& pl) {
  if (piece.figure < 0 || std::size_t(piece.figure) >= b.figurePoses.size()) return true;
  const auto& poses = b.figurePoses[std::size_t(piece.figure)];
  if (piece.figurePart < 0 || std::size_t(piece.figurePart) >= poses.size()) return true;
  const FigurePartPose& p = poses[std::size_t(piece.figurePart)];
  if (p.hidden) return false;
  pl.px = p.x;
  pl.py = p.y;
  pl.item.rotation += p.angle;
  if (p.turnScale != 1) {
    pl.px = (pl.px - p.turnAxisX) * p.turnScale + p.turnAxisX;
    if (p.turnScale < 0) {
      pl.item.rotation = -pl.item.rotation;
      pl.flipped = true;
    }
  }
  return true;
}

// Step 5: the item's picture by the piece's kind. False: no item. Runs on
// the worker pool, one piece a task: reads the build, writes only pl.
bool makePicture(const WorldFrameBuild& b, const Piece& piece, Placed& pl) {
  FlatItem& item = pl.item;
  const double aspect = b.aspect, width = b.width, height = b.height;
  if (piece.hasOutline) {  // a shape: the picture is a mask drawn in the text colour
    const double mirror = pl.flipped ? -1 : 1;
    std::vector<ShapePolygon> polygons;
    for (const auto& line : piece.outline) {
      ShapePolygon poly;
      for (const auto& pt : line) poly.push_back({mirror * pt[0], pt[1]});
      polygons.push_back(std::move(poly));
    }
    item.picture = makeShapePicture(polygons, piece.objectPart().rasterSize, pl.flipped || piece.figure >= 0);
    if (!item.picture) return false;
    item.shapeOnly = true;
    item.edgeScale = 0;
    item.deduvColor = piece.color;
    item.size = aspect * piece.size;
    return true;
  }
  if (piece.madePicture) {  // a stamp
    item.picture = piece.madePicture;
    item.size = aspect * piece.size;
    item.kind = 1;
    item.edgeScale = 0;
    item.wiggle = item.wander = 0;  // steady
    item.lift = std::min(0.05, item.lift);
    return true;
  }
  if (!piece.picture.empty()) {
    if (piece.missing) {
    } else if (piece.animation != 0) {
      const AnimatedPicture anim = animatedPiecePicture(b.world, piece, b.frames, b.fps, b.width, b.largestStopZoom);
      if (anim.gone) return false;
      item.picture = anim.picture;
    } else {
      item.picture = loadPicture(piece.pictureFile);
    }
    if (item.picture && piece.animation != 0 && item.picture->outline && !item.picture->outline->valid) return false;
    item.size = aspect * piece.size;
    if (!item.picture) {
      const std::string text =
          (piece.video ? "not turned into frames yet: " : "missing: ") + piece.picture;
      item.picture = makeTextPicture(text, std::max(width * 0.03, 4.0), 0.55, 0.1, 0.1, 0);
      if (item.picture) item.size = longestSide(*item.picture) / height;
      item.kind = 2;
    }
    return bool(item.picture);
  }
  if (piece.captionStyle != 0) {
    if (piece.line > 0) return false;  // the first line makes the whole card
    item.picture = cardPicture(b, piece);
    if (item.picture) item.size = longestSide(*item.picture) / height;
    item.kind = 2;
    if (piece.captionStyle == 7 || piece.captionStyle == 8) {  // speech bubbles
      item.kind = 1;
      item.edgeScale = 0;
    }
    item.deduvColor = piece.captionColor;
    item.lift = std::max(0.35, item.lift);
    return bool(item.picture);
  }
  if (piece.letters && b.world.look == "deduv") {
    const double px = std::max(width * piece.textSize, 4.0);
    const double tl = b.world.cardContent ? b.t + 30 : piece.appear >= 0 ? b.t - piece.appear : b.t;
    item.picture = makeCutoutLettersPicture(piece.text, px, piece.index * 17 + 3 + piece.line * 5, tl, b.fps,
                                            letterStyle(piece));
    if (!item.picture) return false;
    if (!item.picture->outline || !item.picture->outline->valid) return false;  // no letter shows yet
    const double L = std::max(px / 0.62, 4.0) / 1.043 * 1.2;
    const double o = item.picture->width - L;
    const double fit = o > 0.9 * width ? 0.9 * width / o : 1;
    item.size = longestSide(*item.picture) / height * fit;
    item.kind = 1;
    item.edgeScale = 0;
    offsetLine(piece, 1.35 / 0.62, item.rotation, pl.px, pl.py);
    return true;
  }
  item.picture = makeTextPicture(piece.text, std::max(width * piece.textSize, 4.0), piece.color[0], piece.color[1],
                                 piece.color[2], piece.font);
  if (!item.picture) return false;
  item.size = longestSide(*item.picture) / height;
  offsetLine(piece, 1.35, item.rotation, pl.px, pl.py);
  return true;
}

// Step 6: text that a stop cuts, and cut-out letters giving way to a title.
bool fadeText(const WorldFrameBuild& b, const Piece& piece, FlatItem& item) {
  if (piece.text.empty()) return true;
  if (auto it = b.cutVisibility.find(piece.index); it != b.cutVisibility.end()) {
    if (it->second <= 0) return false;
    item.opacity = it->second;
  }
  if (piece.letters) {
    const double w = b.titleWeight;
    if (w >= 0.99) return false;
    if (w > 0) item.opacity *= 1 - w;
  }
  return true;
}

// Step 8: a piece of a depth scene. Its subject bobs (on twos when the
// scene is), tilting about the subject's place; a depth becomes lift.
void depthScenePiece(const WorldFrameBuild& b, const Piece& piece, Placed& pl) {
  if (piece.depthScene < 0 || piece.depthScene >= int32_t(b.world.depthScenes.size())) return;
  const DepthScene& S = b.world.depthScenes[std::size_t(piece.depthScene)];
  FlatItem& item = pl.item;
  if (piece.isSubject && S.bobHeight > 0) {
    const double f = S.twos ? 2 * std::floor(b.frames * 0.5 + 1e-9) : b.frames;
    const double phase = (f / std::max(b.fps, 1e-6) - S.startTime) * 2 * kPi / std::max(S.bobSeconds, 1e-6);
    const double tilt = std::cos(phase) * S.direction * S.bobTilt;
    const double a = tilt * kPi / 180;
    const double dx = pl.px - S.subjectX, dy = pl.py - S.subjectY;
    pl.px = std::cos(a) * dx + S.subjectX - std::sin(a) * dy;
    pl.py = std::sin(phase) * S.bobHeight + std::sin(a) * dx + S.subjectY + std::cos(a) * dy;
    item.rotation += tilt;
  }
  if (item.depth != 0) {
    const double d = item.depth * 0.1;
    if (d > 0) item.lift = std::max(item.lift, 0.0) + 4 * d;
    item.depth = 0;
  }
}

// Step 11: the reader keeps seconds; the frame counts frames.
void timeInFrames(const WorldFrameBuild& b, const Piece& piece, FlatItem& item) {
  if (piece.appear >= 0) {
    item.enterAt = b.fps * piece.appear;
  } else {
    item.enterAt = 0;
    item.enter = 0;
    item.foldIn = -1;
  }
  item.enterFrames *= b.fps;
  item.exitAt = piece.disappear >= 0 ? b.fps * piece.disappear : -1;
  item.exitFrames *= b.fps;
}

bool dropRunning(const FlatItem& item, double frames) {
  const bool in = item.enter == 6 && item.foldIn < 0 && item.enterAt <= frames &&
                  frames < item.enterAt + item.enterFrames;
  const bool out = item.exit == 6 && item.foldOut < 0 && item.exitAt >= 0 && item.exitAt <= frames &&
                   frames < item.exitAt + item.exitFrames;
  return in || out;
}

// Step 14: strips of tape holding a card, each resting on it.
std::vector<FlatItem> tapes(const WorldFrameBuild& b, const Piece& piece, const FlatItem& card, double scale) {
  std::vector<FlatItem> out;
  const double aspect = b.aspect;
  const double cw = card.picture->width / double(b.width) * scale;
  const double ch = card.picture->height / double(b.width) * scale;
  const double T =
      std::min(0.09 / aspect, std::max(0.42 * std::min(0.6 * cw / scale, ch / scale), 0.035 / aspect)) * scale;
  const int count = piece.tapeAt == 0 ? 1 : 2;
  for (int j = 0; j < count; ++j) {
    FlatItem tape = card;
    tape.picture = tapePicture(piece.tape - 1);
    if (!tape.picture) break;
    tape.wiggle = tape.wander = 0;  // steady
    tape.kind = 1;
    tape.edgeScale = 0;
    tape.lift = 0.25;
    tape.shadowStrength = 0;
    tape.size = T * 3 * 1200 / 1080 * aspect;
    tape.foldIn = tape.foldOut = -1;
    tape.linkId = 0;
    tape.parentId = card.linkId;
    tape.depth = 0;
    const double side = j == 0 ? -1 : 1;
    if (piece.tapeAt == 0) {
      tape.parentOffsetX = 0;
      tape.parentOffsetY = ch / 2;
      tape.parentRotation = -3;
    } else if (piece.tapeAt == 1) {
      tape.parentOffsetX = side * (cw / 2 - 0.2121 * T);
      tape.parentOffsetY = ch / 2 - 0.2121 * T;
      tape.parentRotation = j == 0 ? 45 : 135;
    } else {
      tape.parentOffsetX = side * cw / 2;
      tape.parentOffsetY = 0;
      tape.parentRotation = j == 0 ? 84 : 96;
    }
    tape.seed = card.seed + 501 + j;
    tape.pieceIndex = -1;  // held by a piece, not one itself
    tape.attachAlpha = piece.tape == 2 ? 0.765 : 0.27;
    out.push_back(std::move(tape));
  }
  return out;
}

// Steps 1-4: where the piece goes at this time. False: not shown.
bool placePiece(const WorldFrameBuild& b, const Piece& piece, Placed& pl) {
  // 1-2.
  if (piece.onCard) return false;
  pl.item = piece.flat;
  pl.px = piece.x;
  pl.py = piece.y;
  FlatItem& item = pl.item;
  item.pieceIndex = piece.index;  // every line and part of it moves the file's piece
  // 3. A piece on a figure's limb goes where the pose puts that part.
  if (!hangOnFigure(b, piece, pl)) return false;
  // 4. A travelling piece follows its route, lifted, scaled and turned.
  pl.travelling = piece.travelStyle != 0 && piece.travelStart < b.t && b.t < piece.travelEnd;
  if (piece.travelStyle != 0) {
    // Moved by the travel rather than put at its place, so a part of a
    // figure keeps the pose its limb gives it while the figure travels.
    const World::TravelPose pose = b.world.travelAt(piece, b.t);
    pl.px += pose.x - piece.x;
    pl.py += pose.y - piece.y;
    pl.scale = pose.scale;
    item.lift = std::min(item.lift + pose.lift, 3.0);
    item.rotation += pose.turn;
  }
  return true;
}

// Steps 6-14 for a piece with its picture, in piece order.
void addPlaced(WorldFrameBuild& b, const Piece& piece, Placed& pl, FlatFrame& frame) {
  FlatItem& item = pl.item;
  if (!fadeText(b, piece, item)) return;
  item.size *= pl.scale;

  // 8-10. No piece is given a parallax anchor: its depth stays on the sheet.
  depthScenePiece(b, piece, pl);
  item.x = pl.px + 0.5;
  item.y = pl.py * b.aspect + 0.5;

  // 11-12.
  timeInFrames(b, piece, item);
  const bool taped = piece.captionStyle != 0 && piece.tape != 0;
  if (taped) item.linkId = piece.index + 1;

  // 13-14.
  std::vector<FlatItem> held;
  if (taped) held = tapes(b, piece, item, pl.scale);
  if (pl.travelling || dropRunning(item, b.frames)) {
    b.onTop.push_back(std::move(item));
    for (FlatItem& t : held) b.onTop.push_back(std::move(t));
    return;
  }
  const auto active = std::find(b.activeDepthScenes.begin(), b.activeDepthScenes.end(), piece.depthScene);
  if (piece.depthScene >= 0 && active != b.activeDepthScenes.end()) {
    auto& list = b.depthLists[std::size_t(active - b.activeDepthScenes.begin())];
    const double key = piece.flat.depth;
    const int32_t id = piece.index + 1000000;
    list.push_back({key, id, std::move(item)});
    for (FlatItem& t : held) list.push_back({key, id, std::move(t)});
    return;
  }
  frame.items.push_back(std::move(item));
  for (FlatItem& t : held) frame.items.push_back(std::move(t));
}

}  // namespace

void addPieces(WorldFrameBuild& b, FlatFrame& frame) {
  const PieceList& pieces = b.world.pieces;
  std::vector<Placed> placed(pieces.size());
  std::vector<int32_t> shown;
  bool animated = false;
  for (std::size_t n = 0; n < pieces.size(); ++n) {
    if (!placePiece(b, pieces[n], placed[n])) continue;
    shown.push_back(int32_t(n));
    animated = animated || (pieces[n].animation != 0 && !pieces[n].missing);
  }
  if (animated && b.largestStopZoom < 0) b.largestStopZoom = largestStopZoom(b);
  // 5. The pictures (file decodes, drawn texts, traced outlines: most of a
  // first frame) side by side on the pool; each piece's own, so the same as
  // one after another. A frame drawn next loads its sheets and tiles
  // meanwhile, the longest loads first.
  BackgroundLoads loads;
  if (b.loadForDraw) {
    loads = backgroundLoads(frame, b.width, b.height);
    for (const FlatItem& item : frame.items) loads.tileMask |= itemTileMask(item, frame);
    for (const int32_t n : shown) loads.tileMask |= itemTileMask(placed[std::size_t(n)].item, frame);
  }
  const int32_t sheets = int32_t(loads.sheets.size()), tiles = loads.tileMask ? 1 : 0;
  workerPool().forEach(sheets + tiles + int32_t(shown.size()), [&](int32_t i) {
    if (i < sheets) {
      loadSheet(loads.sheets[std::size_t(i)]);
      return;
    }
    if (i < sheets + tiles) {
      tileLibraryWith(loads.tileMask);
      return;
    }
    const std::size_t n = std::size_t(shown[std::size_t(i - sheets - tiles)]);
    placed[n].made = makePicture(b, pieces[n], placed[n]);
  });
  for (const int32_t n : shown)
    if (placed[std::size_t(n)].made) addPlaced(b, pieces[std::size_t(n)], placed[std::size_t(n)], frame);
}

CutoutLettersStyle letterStyle(const Piece& p) {
  CutoutLettersStyle s;
  s.sizeVariation = p.sizeVariation;
  s.spacing = p.spacing;
  s.wordSpacing = p.wordSpacing;
  s.lineUp = p.lineUp;
  s.mess = p.mess;
  s.jitter = p.jitter;
  s.stagger = p.stagger;
  s.bounce = p.bounce;
  s.popStopMotion = p.popStopMotion;
  s.shuffle = p.shuffle;
  s.roulette = p.roulette;
  s.rouletteSpeed = p.rouletteSpeed;
  return s;
}

}  // namespace deduv
