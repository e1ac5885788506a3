// The card content world and the plain card frame.
#include "scene/card_content.h"

#include "scene/card_layers.h"

namespace deduv {

// Builds a separate world holding copies of the chosen pieces and a single camera stop, so callers
// can pose or restyle the pieces without touching the source. Pieces keep the order of the list,
// but indices out of range are dropped, which moves later pieces forward. An empty list is allowed
// and gives a world with only the camera.
std::shared_ptr<World> cardContentWorld(const World& world, const std::vector<int32_t>& pieceIndices, double centreX,
                                        double centreY, double zoom) {
  auto content = std::make_shared<World>();
  World& w = *content;
  w.path = world.path;
  w.folder = world.folder;
  w.look = world.look;
  w.frame = world.frame;
  // The frame's settings are wanted, but not the items copied along with them.
  w.frame.items.clear();
  // Scene-wide switches that decide how a piece itself is drawn.
  w.lettering = world.lettering;
  w.wiggleOn = world.wiggleOn;
  w.textureFlickerOn = world.textureFlickerOn;
  w.draft = world.draft;
  w.fold = world.fold;
  w.fps = world.fps;
  w.generation = world.generation;
  w.duration = kMaxSceneSeconds;
  w.cardContent = true;  // cut-out letters show settled

  w.pieces.reserve(pieceIndices.size());
  for (const int32_t k : pieceIndices) {
    if (k < 0 || std::size_t(k) >= world.pieces.size()) continue;
    Piece p = world.pieces[std::size_t(k)];
    // Shown at every time, on the sheet, where its own place puts it.
    p.appear = p.disappear = -1;
    p.flat.enter = p.flat.exit = 0;
    p.flat.foldIn = p.flat.foldOut = -1;
    p.flat.exitAt = -1;
    p.flat.depth = 0;
    p.travelStyle = 0;
    p.captionOf = -1;
    // Links to captions, depth scenes and cards are cut because they refer to the source world,
    // not this one.
    p.depthScene = -1;
    p.onCard = false;
    w.pieces.push_back(std::move(p));
  }

  // With one stop, cameraPlaceAt returns its hold at any time, so the camera stays on the given
  // centre and zoom.
  CameraStop stop;
  stop.name = "card";
  stop.x = centreX;
  stop.y = centreY;
  stop.zoom = zoom;
  stop.arrive = 0;
  stop.leave = kMaxSceneSeconds;
  stop.smooth = true;
  stop.transition = 3;  // a cut
  stop.chapter = -1;    // the content world has no chapters
  stop.stageIndex = -1;
  w.stops.push_back(std::move(stop));
  return content;
}

// Changes content in place, so it should be a world made for this card and not one still needed
// with its textures. The roughness, grain and movement are zeroed both scene-wide and on each
// piece before the frame is built from them.
FlatFrame plainCardFlatFrame(const World& source, World& content, double frameTime, int width, int height,
                             bool clearLifts) {
  content.frame.edgeRoughness = 0;
  content.frame.textureAmount = 0;
  content.frame.grain = 0;
  content.frame.wiggle = 0;
  content.frame.wander = 0;
  for (Piece& p : content.pieces) {
    FlatItem& look = p.flat;
    look.edgeThickness = look.edgeRoughness = look.textureAmount = look.grain = look.wiggle = look.wander = 0;
    look.kind = 1;
    // Optional, so a caller can keep the pieces' own lifts.
    if (clearLifts) look.lift = 0;
  }
  FlatFrame flat = cardFlatFrame(content, frameTime, source.fps, width, height, false);
  stripSheetLook(flat);
  return flat;
}

// The frame rate comes from the source scene, and the size should match the one the flat frame was
// built for.
std::shared_ptr<SceneFrame> bakeCardFrame(const World& source, const FlatFrame& flat, double frameTime, int width,
                                          int height) {
  auto baked = std::make_shared<SceneFrame>();
  baked->bake(flat, frameTime, source.fps, width, height);
  return baked;
}

}  // namespace deduv
