// One frame of the text card (TextRig::render): expressions, key, body and
// ink on the CPU, the card image on the rig with textures, graph, tape,
// shadow and fade, then placement and labels.
#include "macro/text_render.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>

#include "assets/font_list.h"
#include "assets/fonts.h"
#include "deduv/worker_pool.h"
#include "macro/rig_graph.h"
#include "macro/text_card_layers.h"
#include "macro/text_card_rows.h"
#include "macro/text_compose.h"
#include "macro/text_ink.h"
#include "macro/text_textures.h"
#include "switch_value.h"
#include "text_common.h"

namespace macro {

namespace {

void overridePoint(LuaBridge& b, const char* tool, const char* input, double& x, double& y) {
  double px = x, py = y;
  if (exprPoint(b, tool, input, px, py)) {
    x = px;
    y = py;
  }
}

bool profileOn() {
  static const bool on = std::getenv("VTX8_PROF") != nullptr;
  return on;
}

void appendNumber(std::string& key, double v) {
  char bytes[sizeof v];
  std::memcpy(bytes, &v, sizeof v);
  key.append(bytes, sizeof v);
}

// Every number of the settings, widened to a double. A new setting must
// join this list (and the texts above): the size check is the reminder.
static_assert(sizeof(void*) != 8 || sizeof(TextSettings) == 536, "a new TextSettings field must join the frame key");
void appendSettingsNumbers(std::string& key, const TextSettings& s) {
  for (double v : {double(s.type), double(s.alignment), double(s.textStyle), double(s.inkMode), s.inkColor[0],
                   s.inkColor[1], s.inkColor[2], double(s.deduvType), double(s.deduvColor), s.customDeduvColor[0],
                   s.customDeduvColor[1], s.customDeduvColor[2], double(s.tape), double(s.tapeStyle),
                   double(s.tailSide), s.tailPosition, double(s.positionPreset), s.deduvSize, s.position[0],
                   s.position[1], s.rotation, double(s.buildIn), s.buildInLength, double(s.writeOn), s.writeSpeed,
                   s.writeDelay, double(s.buildOut), s.buildOutLength, double(s.moveIn), double(s.moveOut),
                   s.moveTime, double(s.moveStopMotion), double(s.deduvTexture), s.textureAmount, s.grain,
                   s.textureSize, double(s.textureFlicker), double(s.ownEdge), s.edge, double(s.edgeColor),
                   double(s.dropShadow), s.shadowStrength, s.shadowAngle, s.shadowDistance, s.shadowBlur,
                   double(s.boxSize), s.boxWidth, s.boxHeight, s.deduvPadding, s.wiggle, s.wander,
                   double(s.variation), double(s.deduvStopMotion), double(s.stopMotion), double(s.canvasMode),
                   s.padding, s.mess, s.textSize, double(s.draft), s.handJitter})
    appendNumber(key, v);
}

std::string frameKeyFor(const TextSettings& s, const CardLook& look, int32_t W, int32_t H, double sourceTime,
                        double endTime, double fps, bool onGpu) {
  char buf[256];
  std::snprintf(buf, sizeof buf, "%d|%d|%.9g|%.9g|%.9g|", W, H, sourceTime, endTime, fps);
  std::string key = buf;
  for (double v : {look.shadowAngle, look.shadowDistance, look.shadowStrength, look.shadowBlur, look.tapeOver,
                   look.maskHigh, look.tapeBlend, look.revealSwitch, look.reveal, look.cardSizeX, look.cardSizeY,
                   look.cardAngle, look.cardCenterX, look.cardCenterY, look.moveCenterX, look.moveCenterY,
                   look.movePivotX, look.movePivotY, look.moveSizeX, look.moveSizeY, look.moveAngle,
                   look.draftLabel}) {
    std::snprintf(buf, sizeof buf, "%.9g;", v);
    key += buf;
  }
  appendKeyText(key, s.line1);
  appendKeyText(key, s.line2);
  appendKeyText(key, s.fontOverride);
  appendKeyText(key, s.fontOverrideStyle);
  appendSettingsNumbers(key, s);
  // A card made on the GPU rig has no host pixels for the CPU composite,
  // nor the other way round: the rig belongs to the key.
  key += onGpu ? "|gpu" : "|cpu";
  return key;
}

// A font override whose face cannot draw most of the words falls back to
// Vellora Neat; the warning says so.
std::string checkFontOverride(TextSettings& s) {
  if (s.fontOverride.empty()) return {};
  const std::optional<assets::FontEntry> face = assets::findFont(s.fontOverride, s.fontOverrideStyle);
  if (!face) return {};
  const assets::FontPtr font = assets::loadFont(*face);
  int n = 0, ok = 0;
  if (font)
    for (uint32_t c : assets::decodeUtf8(s.line1 + s.line2)) {
      if (c <= 32) continue;
      ++n;
      ok += font->hasGlyph(c) ? 1 : 0;
    }
  if (font && !(n >= 1 && 2 * ok < n)) return {};
  s.fontOverride = "Vellora Neat";
  s.fontOverrideStyle = "Regular";
  return "font not supported: " + face->family + " " + face->style + " -- using Vellora Neat";
}

std::string noteOf(LuaBridge& b) {
  const std::string hub = exprText(b, "GeoHub", "Value");
  size_t start = 0;
  for (int field = 0; field < 3; ++field) {
    const size_t sep = hub.find('\x01', start);
    if (sep == std::string::npos) return {};
    start = sep + 1;
  }
  const size_t end = hub.find('\x01', start);
  return hub.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

deduv::RImgPtr blankImage(int32_t W, int32_t H, const CardBox& box) {
  auto img = std::make_shared<deduv::RImg>();
  img->fullWidth = W;
  img->fullHeight = H;
  img->x0 = box.x0;
  img->y0 = box.y0;
  img->width = box.width();
  img->height = box.height();
  img->empty = true;
  return img;
}

// The plane as a CPU rig image read where it lies: its buffer goes with the
// image (to the shelf with its last owner), the plane is left empty.
// A pixel-less rig image placed where the plane lies in a W × H frame.
std::shared_ptr<deduv::RImg> imageAtPlane(const RgbaPlane& plane, int32_t W, int32_t H) {
  auto img = std::make_shared<deduv::RImg>();
  img->fullWidth = W;
  img->fullHeight = H;
  img->x0 = plane.x0;
  img->y0 = plane.y0;
  img->width = plane.width;
  img->height = plane.height;
  return img;
}

deduv::RImgPtr planeImage(RgbaPlane& plane, int32_t W, int32_t H) {
  auto img = imageAtPlane(plane, W, H);
  std::shared_ptr<deduv::KeptFloats> kept(new deduv::KeptFloats(std::move(plane.rgba)), [](deduv::KeptFloats* v) {
    deduv::shelveFloats(std::move(*v));
    delete v;
  });
  img->pixels = kept->empty() ? nullptr : kept->data();
  img->owner = std::move(kept);
  plane.rgba = {};
  plane.width = plane.height = 0;
  return img;
}

// The plane as a CPU rig image that reads its pixels and owns nothing: it
// must not outlive the plane's buffer (see runMacroGraph).
deduv::RImgPtr planeView(const RgbaPlane& plane, int32_t W, int32_t H) {
  auto img = imageAtPlane(plane, W, H);
  img->pixels = plane.rgba.empty() ? nullptr : const_cast<float*>(plane.rgba.data());
  return img;
}

deduv::RImgPtr boxImage(deduv::RigBackend& rig, int32_t W, int32_t H, const CardBox& box) {
  return rig.makeImage(W, H, box.x0, box.y0, box.width(), box.height(), false);
}

std::string cardKeyFor(LuaBridge& b, const std::string& bodyKey, const std::string& inkKey) {
  double lcx = 0.5, lcy = 0.5, mcx = 0.5, mcy = 0.5;
  overridePoint(b, "LinesMerge", "Center", lcx, lcy);
  overridePoint(b, "MarginMerge", "Center", mcx, mcy);
  char buf[640];
  std::snprintf(buf, sizeof buf, "|%g %g %g %g %g %g %g %g %g %g %g %g %g %g %g %g %g|",
                exprNumber(b, "MarginSwitch", "Source", 0), exprNumber(b, "LinesSwitch", "Source", 0),
                exprNumber(b, "LinesInk", "GainRed", 1), exprNumber(b, "LinesInk", "GainGreen", 1),
                exprNumber(b, "LinesInk", "GainBlue", 1), exprNumber(b, "LinesMerge", "Blend", 1),
                exprNumber(b, "LinesMerge", "Size", 1), lcx, lcy, exprNumber(b, "LinesMerge", "Edges", 1), mcx, mcy,
                exprNumber(b, "MarginMerge", "Size", 1), exprNumber(b, "MarginMerge", "Blend", 1),
                exprNumber(b, "MarginInk", "GainRed", 1), exprNumber(b, "MarginInk", "GainGreen", 1),
                exprNumber(b, "MarginInk", "GainBlue", 1));
  return bodyKey + buf + inkKey;
}

std::string photoName(LuaBridge& b) {
  return truncSwitch(exprNumber(b, "PhotoSwitch", "Source", 0)) == 0 ? "deduv_photo.png" : "deduv_fibre.png";
}

// The texture layers in the order the macro lays them; key gets what they
// depend on beyond the card.
std::vector<TextureLayer> textureLayers(TextRigState& state, deduv::RigBackend& rig, int32_t W, int32_t H,
                                        std::string& key) {
  LuaBridge& b = state.bridge;
  std::vector<TextureLayer> layers;
  const auto add = [&](const char* tool, const std::string& name, double gainFactor, int32_t applyMode) {
    const CardTexturePtr tex = loadCardTexture(cardTexturePath(state.macroFolder, name));
    TextureLayer layer;
    if (!textureLayerBlock(b, W, H, tool, tex, gainFactor, applyMode, layer.u)) return;
    layer.bake = bakeTexture(rig, tex);
    layer.fg = deduv::rigView(layer.bake);
    layers.push_back(std::move(layer));
    key += name;
    key += '|';
    key.append(reinterpret_cast<const char*>(&layers.back().u), sizeof(pk::RMergeU));
  };
  const std::string photo = photoName(b);
  add("Texture", photo, 1, pk::kApplySoftLight);
  add("TextureS", photo, 1, pk::kApplyScreen);
  static const char* const kCrinkles[9] = {"crinkle1_photo6.png", "crinkle2_photo5.png", "crinkle3_photo4.png",
                                           "crinkle4_photo3.png", "crinkle5_photo2.png", "crinkle6_photo1.png",
                                           "crinkle7_old1.png",   "crinkle8_old2.png",   "crinkle9_old3.png"};
  const int32_t crinkle = truncSwitch(exprNumber(b, "CrinkleSw", "Source", 9));
  if (crinkle >= 0 && crinkle <= 8)
    add("TextureC", std::string("crinkles_light/") + kCrinkles[crinkle], exprNumber(b, "CrinkleGain", "GainRed", 2),
        pk::kApplyMultiply);
  if (truncSwitch(exprNumber(b, "GrainSwitch", "Source", 0)) == 0)
    add("Texture2", "grain/grain.png", exprNumber(b, "GrainGain", "GainRed", 2), pk::kApplyMultiply);
  return layers;
}

// The layers as the rig's merges over the card image.
void layTextures(const std::vector<TextureLayer>& layers, int32_t W, int32_t H, const CardBox& box,
                 deduv::RigBackend& rig, deduv::RImgPtr& card) {
  for (const TextureLayer& layer : layers) {
    deduv::RImgPtr out = boxImage(rig, W, H, box);
    rig.merge(layer.u, deduv::rigView(card), layer.fg, deduv::rigView(nullptr), *out);
    card = std::move(out);
  }
}

// The macro's own graph up to its fade; its image replaces the card when it
// is blank or covers exactly the card box.
void runMacroGraph(TextRigState& state, int32_t W, int32_t H, const CardBox& box, deduv::RigBackend& rig,
                   const deduv::RImgPtr& plainCard, deduv::RImgPtr& card) {
  RigGraph graph(state.toolLiterals, state.bridge, W, H, box.x0, box.y0, box.width(), box.height(), rig);
  graph.presets["Texture2"] = card;
  graph.presets["MarginSwitch"] = plainCard;
  graph.presets["Blank"] = graph.blank();
  graph.presets["PhotoSwitch"] =
      bakeTexture(rig, loadCardTexture(cardTexturePath(state.macroFolder, photoName(state.bridge))));
  graph.presets["AnimSheet"] = bakeTexture(rig, loadAnimSheet(cardTexturePath(state.macroFolder, "anim_sheet.png")));
  const deduv::RImgPtr root = evalRigNode(graph, "BAFade");
  if (root && (root->empty || (root->pixels && root->x0 == box.x0 && root->y0 == box.y0 &&
                               root->width == box.width() && root->height == box.height())))
    card = root;
  // The plain card may view pixels it does not own: the card keeps a copy.
  if (card && card == plainCard && !card->owner)
    card = rig.upload(card->pixels, W, H, card->x0, card->y0, card->width, card->height);
}

// The tapes where the macro puts them at time 0 (its expressions run there):
// what the tape layer is made from.
struct TapePlan {
  bool style1 = false;
  CardTexturePtr tex;
  std::vector<pk::RMergeU> merges;
};

TapePlan planTapes(TextRigState& state, int32_t W, int32_t H, double fps, double endTime, int32_t& errorCount) {
  LuaBridge& b = state.bridge;
  setExpressionPrefs(b, W, H, fps, 0, endTime);
  errorCount += runExpressions(b);
  const bool style1 = truncSwitch(exprNumber(b, "TapeStyleSw", "Source", 0)) == 1;
  const CardTexturePtr tex =
      loadCardTexture(cardTexturePath(state.macroFolder, style1 ? "tape_proc_1.png" : "tape_proc_0.png"));
  std::vector<const char*> tapes;
  if (tex->width > 0) {
    tapes.push_back("TapeA");
    if (truncSwitch(exprNumber(b, "TapeLayer", "Source", 1)) == 1) tapes.push_back("TapeB");
  }
  // The layer holds no card: the same tapes over the same box give it back.
  std::vector<pk::RMergeU> merges;
  for (const char* tape : tapes) {
    const double blend = exprNumber(b, tape, "Blend", 1);
    if (!(blend > 0)) continue;
    double cx = 0.5, cy = 0.5;
    overridePoint(b, tape, "Center", cx, cy);
    const double angle = exprNumber(b, tape, "Angle", 0) * kPi / 180.0;
    const double size = std::max(exprNumber(b, tape, "Size", 0.3), 1e-9);
    pk::RMergeU u{};
    u.centreX = float(W * cx);
    u.centreY = float(H * cy);
    u.size = float(size);
    u.cosA = float(std::cos(angle));
    u.sinA = float(std::sin(angle));
    u.fgWidth = float(tex->width);
    u.fgHeight = float(tex->height);
    u.blend = float(blend);
    u.gain = 1.0f;
    u.flipX = exprNumber(b, tape, "FlipHoriz", 0) > 0.5 ? 1 : 0;
    u.flipY = exprNumber(b, tape, "FlipVert", 0) > 0.5 ? 1 : 0;
    merges.push_back(u);
  }
  return TapePlan{style1, tex, std::move(merges)};
}

// The tape layer over the card box from the plan; the layer holds no card,
// so the same tapes over the same reach give the held one back.
deduv::RImgPtr tapeLayerOf(TextRigState& state, const TapePlan& plan, int32_t W, int32_t H, const CardBox& box,
                           deduv::RigBackend& rig) {
  const bool style1 = plan.style1;
  const CardTexturePtr& tex = plan.tex;
  const std::vector<pk::RMergeU>& merges = plan.merges;
  // A tape's pixel depends on its place in the frame alone, and beyond the
  // tapes' reach the layer is clear: over that reach (in the frame) the
  // layer serves every card box, so new words keep it.
  const deduv::RImgPtr picture = bakeTexture(rig, tex);
  CardBox window{W, H, 0, 0};
  bool bounded = true;
  for (const pk::RMergeU& u : merges) {
    int32_t x0, y0, x1, y1;
    if (!deduv::rigMergeReach(u, deduv::rigView(picture), x0, y0, x1, y1)) {
      bounded = false;
      break;
    }
    window = {std::min(window.x0, std::clamp(x0, 0, W)), std::min(window.y0, std::clamp(y0, 0, H)),
              std::max(window.x1, std::clamp(x1, 0, W)), std::max(window.y1, std::clamp(y1, 0, H))};
  }
  if (!bounded) window = box;
  if (window.empty()) window = {box.x0, box.y0, box.x0, box.y0};
  char buf[128];
  std::snprintf(buf, sizeof buf, "%d %d %d %d %d %d %d|", W, H, window.x0, window.y0, window.width(),
                window.height(), style1 ? 1 : 0);
  std::string key = buf + state.macroFolder + "|";
  for (const pk::RMergeU& u : merges) key.append(reinterpret_cast<const char*>(&u), sizeof u);
  if (state.heldTape && state.heldTapeRig == &rig && state.heldTapeKey == key) return state.heldTape;
  deduv::RImgPtr layer = blankImage(W, H, window);
  for (const pk::RMergeU& u : merges) {
    const deduv::RImgPtr out = boxImage(rig, W, H, window);
    rig.merge(u, deduv::rigView(layer), deduv::rigView(picture), deduv::rigView(nullptr), *out);
    layer = out;
  }
  state.heldTape = layer;
  state.heldTapeRig = &rig;
  state.heldTapeKey = std::move(key);
  return layer;
}

// The reveal's gain over the finished card; false when the reveal is off.
bool revealGain(const CardLook& look, pk::RGainU& u) {
  if (!(look.revealSwitch >= 0.5)) return false;
  const float r = float(std::clamp(std::isfinite(look.reveal) ? look.reveal : 1.0, 0.0, 1.0));
  u = pk::RGainU{};
  u.red = u.green = u.blue = u.alpha = r;
  u.blend = 1.0f;
  return true;
}

// The drop shadow and the tape over the card, then the reveal's gain: one
// pass over the box where the rig fuses the two. side (may be empty) runs
// while the shadow's source is made; tapes then gives the tape layer.
void dropShadow(const CardLook& look, int32_t W, int32_t H, const CardBox& box, deduv::RigBackend& rig,
                const std::function<void()>& side, const std::function<deduv::RImgPtr()>& tapes,
                deduv::RImgPtr& card) {
  const ShadowShape sh = shadowShape(look, H, box.width(), box.height());
  deduv::RImgPtr shadow;
  if (sh.strength > 0 && !card->empty) {
    shadow = rig.makeImage(sh.width, sh.height, 0, 0, sh.width, sh.height, false);
    pk::RShSrcU src{};
    src.shiftX = float(sh.dx);
    src.shiftY = float(sh.dy);
    src.factor = sh.factor;
    src.startX = box.x0;
    src.startY = box.y0;
    rig.shadowSourceAlongside(src, deduv::rigView(card), *shadow, side);
    const deduv::BlurRadii r = deduv::boxBlurRadii(sh.blur / sh.factor);
    rig.blur(r.r[0], r.r[1], r.r[2], *shadow);
  } else if (side) {
    side();
  }
  const deduv::RImgPtr tapeLayer = tapes();
  pk::RShCompU u{};
  u.shadowOpacity = float(sh.strength);
  u.fade = float(look.maskHigh);
  u.fgOpacity = float(look.tapeBlend);
  u.factor = sh.factor;
  u.shadowWidth = sh.width;
  u.shadowHeight = sh.height;
  u.shadowX0 = box.x0;
  u.shadowY0 = box.y0;
  u.hasForeground = look.tapeOver >= 0.5 ? 1 : 0;
  u.hasShadow = shadow ? 1 : 0;
  const deduv::RImgPtr out = boxImage(rig, W, H, box);
  const float* shadowPixels = shadow ? shadow->pixels : nullptr;
  pk::RGainU fade;
  if (revealGain(look, fade))
    rig.shadowCompositeGain(u, deduv::rigView(card), shadowPixels, deduv::rigView(tapeLayer), fade, *out);
  else
    rig.shadowComposite(u, deduv::rigView(card), shadowPixels, deduv::rigView(tapeLayer), *out);
  card = out;
}

// The part of the plane's frame rows [lo, hi) whose pixels have a bit set
// (empty when none has).
CardBox liveRows(const RgbaPlane& p, int32_t lo, int32_t hi) {
  CardBox live{p.x0 + p.width, hi, p.x0, lo};
  for (int32_t y = lo; y < hi; ++y) {
    const float* row = p.rgba.data() + size_t(y - p.y0) * size_t(p.width) * 4;
    int32_t first = -1, last = -1;
    for (int32_t i = 0; i < p.width; ++i) {
      uint32_t bits[4];
      std::memcpy(bits, row + size_t(i) * 4, sizeof bits);
      if ((bits[0] | bits[1] | bits[2] | bits[3]) == 0) continue;
      if (first < 0) first = i;
      last = i;
    }
    if (first < 0) continue;
    live = {std::min(live.x0, p.x0 + first), std::min(live.y0, y), std::max(live.x1, p.x0 + last + 1),
            std::max(live.y1, y + 1)};
  }
  return live;
}

// The card image (CPU rig: the textured body laid from the body's pixels
// through the texture layers, then the card from it with the words' ink)
// made a band of rows at a time in the ink's pass when the ink is drawn
// anew, else in a pass of its own.
struct CardMaker {
  CardMaker(TextRigState& state, deduv::RigBackend& rig, const std::vector<TextureLayer>& layers,
            const RgbaPlane& plain, RgbaPlane& body, int32_t W, int32_t H, const CardBox& box, bool newTextured,
            bool onCpu, const std::string& bodyKey, const std::string& texturesKey)
      : state(state), rig(rig), layers(layers), plain(plain), body(body), W(W), H(H), box(box),
        newTextured(newTextured), onCpu(onCpu), bodyKey(bodyKey), texturesKey(texturesKey) {}

  TextRigState& state;
  deduv::RigBackend& rig;
  const std::vector<TextureLayer>& layers;
  const RgbaPlane& plain;  // the body without ink
  RgbaPlane& body;         // the body (GPU rig: with the ink laid)
  int32_t W, H;
  CardBox box;
  bool newTextured, onCpu;
  const std::string& bodyKey;
  const std::string& texturesKey;

  std::string cardKey;
  deduv::RImgPtr card;
  bool newCard = false;
  CardBox inkReach = box;  // where the card's pixels may differ from the textured body's
  bool fromInk = false;    // the card was laid from the held ink
  std::mutex liveLock;
  CardBox texturedLive{box.x1, box.y1, box.x0, box.y0};  // the new textured body's pixels with a bit set

  // The card's key and image for the ink's key: the held card when it has
  // them, else a new image (uploaded from the body on the GPU rig).
  void start(const std::string& inkKey, const CardBox& reach) {
    cardKey = onCpu ? texturesKey + "|textured|" + inkKey : cardKeyFor(state.bridge, bodyKey, inkKey);
    const bool keptCard = state.heldBody && state.heldBodyRig == &rig && state.heldBodyKey == cardKey &&
                          state.heldBody->x0 == box.x0 && state.heldBody->y0 == box.y0 &&
                          state.heldBody->width == box.width() && state.heldBody->height == box.height();
    if (keptCard) card = state.heldBody;
    else if (onCpu) card = boxImage(rig, W, H, box);
    else card = rig.upload(body.rgba.data(), W, H, box.x0, box.y0, box.width(), box.height());
    newCard = onCpu && !keptCard && card->pixels;
    inkReach = reach;
  }

  // Frame rows [lo, hi) of the new textured body and the new card; inkPlane
  // (may be null) the held ink over the box.
  void rows(int32_t lo, int32_t hi, const float* inkPlane) {
    float* held = state.texturedBody.rgba.data();
    if (newTextured) {
      layTextureRows(layers, W, H, plain, nullptr, nullptr, held, lo, hi);
      const CardBox part = liveRows(state.texturedBody, lo, hi);
      if (!part.empty()) {
        std::lock_guard<std::mutex> guard(liveLock);
        texturedLive = unite(texturedLive, part);
      }
    }
    if (!newCard) return;
    // Rows the ink leaves clear are the textured body's, as the pixels the
    // ink leaves clear are.
    const size_t row = size_t(box.width()) * 4;
    const int32_t a = inkPlane ? std::clamp(inkReach.y0, lo, hi) : lo;
    const int32_t z = inkPlane ? std::clamp(inkReach.y1, a, hi) : hi;
    const auto copyRows = [&](int32_t r0, int32_t r1) {
      if (r0 < r1)
        std::memcpy(card->pixels + size_t(r0 - box.y0) * row, held + size_t(r0 - box.y0) * row,
                    size_t(r1 - r0) * row * sizeof(float));
    };
    copyRows(lo, a);
    if (a < z) layTextureRows(layers, W, H, plain, inkPlane, held, card->pixels, a, z, /*inkOverSrc=*/true);
    copyRows(z, hi);
  }

  // After the ink: the rows when its pass did not take them, then where the
  // new card's pixels can be set (the textured body's live part and the
  // ink's reach), so the rig need not scan it.
  void finish(const InkResult& ink, deduv::WorkerPool& pool) {
    fromInk = ink.rowsDone;
    if (!ink.rowsDone) {
      start(ink.key, ink.laid ? state.heldInkReach : box);
      if (newTextured || newCard) {
        const float* inkPlane = ink.laid ? state.heldInk.data() : nullptr;
        pool.parallelFor(box.y0, box.y1, [&](int32_t lo, int32_t hi) { rows(lo, hi, inkPlane); });
        fromInk = inkPlane != nullptr;
      }
    }
    if (newTextured) state.texturedLive = texturedLive;
    if (!newCard || !fromInk) return;
    const CardBox live = unite(state.texturedLive, inkReach);
    if (live.empty()) rig.wroteOutside(*card, box.x0, box.y0, box.x0, box.y0);
    else rig.wroteOutside(*card, live.x0, live.y0, live.x1, live.y1);
  }

  static CardBox unite(const CardBox& a, const CardBox& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
  }
};

void drawLabels(TextFrame& f, int32_t W, int32_t H, bool draft, const std::string& warning) {
  f.layerCount = 0;
  if (draft) drawLabelLayer(W, H, "DRAFT", {W * 0.02292, 0.925, 0.93, 1.0f, 0.12f, 0.1f, false}, f.layers[f.layerCount++]);
  if (!warning.empty())
    drawLabelLayer(W, H, warning, {W * 0.0094, 0.02, 0.04, 1.0f, 0.12f, 0.1f, true}, f.layers[f.layerCount++]);
  f.layersStamp = nextTextSerial();
}

TextFrame emptyFrame(int32_t W, int32_t H) {
  TextFrame f;
  f.frameWidth = W;
  f.frameHeight = H;
  return f;
}

}  // namespace

CardLook readCardLook(LuaBridge& b) {
  CardLook l;
  l.shadowAngle = exprNumber(b, "DropShadowP", "shadowAngle", l.shadowAngle);
  l.shadowDistance = exprNumber(b, "DropShadowP", "ShadowDistance", l.shadowDistance);
  l.shadowStrength = exprNumber(b, "DropShadowP", "shadowStrength", l.shadowStrength);
  l.shadowBlur = exprNumber(b, "DropShadowP", "shadowBlur", l.shadowBlur);
  l.tapeOver = exprNumber(b, "TapeOver", "Source", l.tapeOver);
  l.maskHigh = exprNumber(b, "DropShadowT", "MaskHigh", l.maskHigh);
  l.tapeBlend = exprNumber(b, "TapeOn", "Blend", l.tapeBlend);
  l.revealSwitch = exprNumber(b, "RevealSwitch", "Source", l.revealSwitch);
  l.reveal = exprNumber(b, "Reveal", "Blend", l.reveal);
  l.cardSizeX = exprNumber(b, "Xf", "XSize", l.cardSizeX);
  l.cardSizeY = exprNumber(b, "Xf", "YSize", l.cardSizeY);
  l.cardAngle = exprNumber(b, "Xf", "Angle", l.cardAngle);
  overridePoint(b, "Xf", "Center", l.cardCenterX, l.cardCenterY);
  overridePoint(b, "Move", "Center", l.moveCenterX, l.moveCenterY);
  overridePoint(b, "Move", "Pivot", l.movePivotX, l.movePivotY);
  l.moveSizeX = exprNumber(b, "Move", "XSize", l.moveSizeX);
  l.moveSizeY = exprNumber(b, "Move", "YSize", l.moveSizeY);
  l.moveAngle = exprNumber(b, "Move", "Angle", l.moveAngle);
  l.draftLabel = exprNumber(b, "DraftLabel", "Blend", l.draftLabel);
  return l;
}

CardBox textCardBox(int32_t W, int32_t H, const CardGeometry& g) {
  const double aJ = H * (g.brtY - g.blbY), aK = 0.5 * W * (g.brtX - g.blbX);
  const double margin = 0.11 * H + 0.03 * W + 0.35 * std::min(aJ, aK);
  auto clampInt = [](double v, int32_t lo, int32_t hi) {
    if (!std::isfinite(v)) return v > 0 ? hi : lo;  // NaN gives lo
    return int32_t(std::clamp(v, double(lo), double(hi)));
  };
  CardBox box;
  box.x0 = clampInt(std::floor(W * g.blbX - margin), 0, W);
  box.x1 = clampInt(std::ceil(W * g.brtX + margin), 0, W);
  box.y0 = clampInt(std::floor(H * g.blbY - margin), 0, H);
  box.y1 = clampInt(std::ceil(H * g.brtY + margin), 0, H);
  return box;
}

ShadowShape shadowShape(const CardLook& look, int32_t H, int32_t bw, int32_t bh) {
  ShadowShape s;
  const double strength = std::isfinite(look.shadowStrength) ? look.shadowStrength : 0.0;
  s.strength = std::clamp(strength, 0.0, 1.0) * 0.78;
  const double angle = look.shadowAngle * kPi / 180.0;
  const double distance = look.shadowDistance * 1.25 * H;
  s.dx = distance * std::cos(angle);
  s.dy = -distance * std::sin(angle);
  if (!std::isfinite(s.dx) || !std::isfinite(s.dy)) s.dx = s.dy = 0;
  const double blur = look.shadowBlur * 25.0 * H / 1080.0;
  // A huge or broken blur still gives a bounded box blur.
  s.blur = std::isfinite(blur) ? std::clamp(blur, 0.5, 4096.0) : 0.5;
  s.factor = s.blur >= 3 ? 2 : 1;
  s.width = (std::max(bw, 0) - 1 + s.factor) / s.factor;
  s.height = (std::max(bh, 0) - 1 + s.factor) / s.factor;
  return s;
}

void profilePhase(RenderClock& clock, const char* name) {
  if (!profileOn()) return;
  std::fprintf(stderr, "  %-10s %7.2f ms\n", name, msSince(clock.mark));
  clock.mark = std::chrono::steady_clock::now();
}

const TextFrame& renderTextRig(TextRigState& state, const TextSettings& settings, double localTime, double endTime,
                               double fps, int32_t W, int32_t H, TextRenderInfo* info, deduv::WorkerPool& pool) {
  // 1. The settings' own copy, with a font override the face can draw.
  TextSettings s = settings;
  const std::string overrideWarning = checkFontOverride(s);
  // 2. No macro: an empty card and the load error.
  if (!state.loaded) {
    state.frame = emptyFrame(W, H);
    state.frameKey.clear();
    if (info) info->warning = "Vellora Text: " + state.lastLoadError;
    return state.frame;
  }
  // 3. Expressions at the local time.
  RenderClock clock;
  LuaBridge& b = state.bridge;
  applyTextControls(b, s);
  setExpressionPrefs(b, W, H, fps, localTime, endTime);
  int32_t errorCount = runExpressions(b);
  // 4, 5. The held source time and the look, both at the local time.
  const double sourceTime = exprNumber(b, "EndHold", "SourceTime", localTime);
  const CardLook look = readCardLook(b);
  deduv::RigBackend& rig = state.backend ? *state.backend : deduv::cpuRigFor(pool);
  // 6. An unchanged frame comes back as it is.
  std::string key = frameKeyFor(s, look, W, H, sourceTime, endTime, fps, rig.isGpu());
  if (key == state.frameKey && state.frame.frameWidth == W && state.frame.frameHeight == H) {
    if (info) {
      *info = state.lastInfo;
      info->reused = true;
      info->elapsedMs = msSince(clock.start);
    }
    return state.frame;
  }
  // 7. The card's content follows the source time.
  if (std::fabs(sourceTime - localTime) > 1e-9) {
    setExpressionPrefs(b, W, H, fps, sourceTime, endTime);
    errorCount += runExpressions(b);
  }
  // 8 - 10. Geometry, note and the card box.
  const CardGeometry geometry = readCardGeometry(b);
  const std::string note = noteOf(b);
  const CardBox box = textCardBox(W, H, geometry);
  if (box.empty()) {
    state.frame = emptyFrame(W, H);
    state.frameKey.clear();  // never reuse the empty frame for the same inputs
    return state.frame;
  }
  profilePhase(clock, "lua");
  // 11 - 13. Body, lines and words on the CPU.
  const bool onCpu = !rig.isGpu();
  // On the CPU rig the body is only read (the words are laid as the card
  // reads it): without lines it is the state's kept body, not a copy.
  RgbaPlane body;
  const std::string bodyKey = drawCardBody(
      state, W, H, box, geometry, pool, body, [&clock](const char* name) { profilePhase(clock, name); }, onCpu);
  const bool bodyShared = onCpu && body.rgba.empty();
  const RgbaPlane& plain = bodyShared ? state.bodyPlane : body;
  const bool graphOn = exprNumber(b, "PubGB", "Value", 0) > 0.5 || exprNumber(b, "PubGA", "Value", 0) > 1e-6;
  // The card before its words, for the graph: on the CPU rig the body
  // itself (the words are laid as the card reads it, the body stays plain),
  // on the GPU rig a copy uploaded later.
  RgbaPlane plainCard;
  deduv::RImgPtr plainImage;
  if (graphOn && !onCpu) copyPlane(body, plainCard, pool);
  std::string texturesKey = cardKeyFor(b, bodyKey, "");
  const std::vector<TextureLayer> layers = textureLayers(state, rig, W, H, texturesKey);
  // On the CPU the textures are laid a pixel at a time: the body's textured
  // pixels are kept while the body and the layers stay, for the next words.
  const bool newTextured = onCpu && !(state.texturedBodyKey == texturesKey &&
                                      state.texturedBody.sameBox(box.x0, box.y0, box.width(), box.height()));
  if (newTextured) {
    // Every pixel written below: a buffer of another size goes back to the
    // shelf for one of this size, neither copied nor zero-filled.
    RgbaPlane& held = state.texturedBody;
    if (held.rgba.size() == size_t(box.width()) * size_t(box.height()) * 4) {
      held.x0 = box.x0;
      held.y0 = box.y0;
      held.width = box.width();
      held.height = box.height();
    } else {
      takePlane(held, box.x0, box.y0, box.width(), box.height());
    }
    state.texturedBodyKey = texturesKey;
  }
  // 14 - 16. The card image on the rig, textured; made again only when it
  // changed. On the CPU rig, as the words' rows are made.
  CardMaker maker{state, rig, layers, plain, body, W, H, box, newTextured, onCpu, bodyKey, texturesKey};
  const InkRowsAfter after{[&](const std::string& inkKey, const CardBox& reach) { maker.start(inkKey, reach); },
                           [&](int32_t lo, int32_t hi, const float* inkPlane) { maker.rows(lo, hi, inkPlane); }};
  const InkResult ink = drawTextInk(state, s, W, H, box, geometry, sourceTime, overrideWarning, pool, body,
                                    /*layOver=*/!onCpu, onCpu ? &after : nullptr);
  profilePhase(clock, "ink");
  maker.finish(ink, pool);
  const std::string& cardKey = maker.cardKey;
  deduv::RImgPtr card = maker.card;
  if (card != state.heldBody) {
    state.heldBody = card;
    state.heldBodyRig = &rig;
    state.heldBodyKey = cardKey;
  }
  if (!onCpu) layTextures(layers, W, H, box, rig, card);
  profilePhase(clock, "textures");
  // 17. The macro's own graph.
  if (graphOn) {
    if (bodyShared)
      plainImage = planeView(state.bodyPlane, W, H);
    else if (onCpu)
      plainImage = planeImage(body, W, H);
    else
      plainImage = rig.upload(plainCard.rgba.data(), W, H, plainCard.x0, plainCard.y0, plainCard.width,
                              plainCard.height);
    runMacroGraph(state, W, H, box, rig, plainImage, card);
    plainImage.reset();
  }
  shelvePlane(plainCard);
  // 18. Tape, placed at time 0: the expressions run there while the
  // shadow's source is made (nothing reads them meanwhile), then the layer.
  // 19, 20. Drop shadow and fade.
  const bool tapeOn = look.tapeOver >= 0.5;
  TapePlan tapePlan;
  const auto tapeExpressions = [&] {
    tapePlan = planTapes(state, W, H, fps, endTime, errorCount);
    setExpressionPrefs(b, W, H, fps, sourceTime, endTime);
  };
  const auto tapes = [&] {
    deduv::RImgPtr layer;
    if (tapeOn) {
      layer = tapeLayerOf(state, tapePlan, W, H, box, rig);
      profilePhase(clock, "tape");
    }
    return layer;
  };
  dropShadow(look, W, H, box, rig, tapeOn ? std::function<void()>(tapeExpressions) : std::function<void()>(),
             tapes, card);
  profilePhase(clock, "shadow");
  // 21, 22. Placement: the card's transform, then the move's.
  const Placement place = composePlacement(
      placementMatrix(W, H, look.moveCenterX, look.moveCenterY, look.movePivotX, look.movePivotY, look.moveSizeX,
                      look.moveSizeY, look.moveAngle),
      placementMatrix(W, H, look.cardCenterX, look.cardCenterY, 0.5, 0.5, look.cardSizeX, look.cardSizeY,
                      look.cardAngle));
  TextFrame f = emptyFrame(W, H);
  f.x0 = box.x0;
  f.y0 = box.y0;
  f.width = box.width();
  f.height = box.height();
  f.rigImage = card;
  f.rigImageOnGpu = rig.isGpu();
  if (f.rigImageOnGpu) rig.finish();
  f.imageStamp = nextTextSerial();
  f.m00 = place[0];
  f.m01 = place[1];
  f.m10 = place[2];
  f.m11 = place[3];
  f.tx = place[4];
  f.ty = place[5];
  f.empty = false;
  profilePhase(clock, "xform");
  // 23. Labels.
  drawLabels(f, W, H, look.draftLabel > 0.5, ink.warning);
  state.frame = std::move(f);
  shelvePlane(body);
  // 24. The report.
  state.lastInfo = TextRenderInfo{ink.fontFamily, ink.fontStyle, note, ink.warning, 0.0, errorCount, false};
  state.frameKey = std::move(key);
  if (info) {
    info->fontFamily = ink.fontFamily;
    info->fontStyle = ink.fontStyle;
    info->note = note;
    info->warning = ink.warning;
    info->errorCount = errorCount;
    info->elapsedMs = msSince(clock.start);
  }
  return state.frame;
}

const TextFrame* TextRig::render(const TextSettings& settings, double localTime, double endTime, double fps,
                                 int32_t width, int32_t height, TextRenderInfo* info, deduv::WorkerPool* pool) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return &renderTextRig(*state_, settings, localTime, endTime, fps, width, height, info,
                        pool ? *pool : deduv::workerPool());
}

}  // namespace macro
