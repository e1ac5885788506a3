#pragma once
// The renderer-neutral description of one frame of a deduv scene: the sheet's
// look, the camera, scene-wide piece defaults, the pieces bottom first, a
// transition, a lamp, depth blur and a print look. Effects fill it; the scene
// frame bakes it.
//
// Units: positions are fractions of the frame (x from the left, y from the
// bottom), angles degrees, times host frame numbers, holds frames at 24 fps,
// colours sRGB 0..1.
#include <array>
#include <cstdint>
#include <limits>
#include <vector>

#include "deduv/element_settings.h"
#include "deduv/picture.h"

namespace deduv {

// The look of the deduv sheet.
struct SceneStyle {
  std::array<double, 3> deduvColor{1, 1, 1};
  double textureAmount = 0;
  int32_t crinkleLevel = 3;  // 1..9
  double mottle = 0;
  bool ruled = false;  // ruled lines when lineKind < 1
  double lineOpacity = 0.8;
  double vignette = 0;
  double vignetteSoftness = 0.5;
  double stopMotion = 5;
  double wiggle = 2;
  double wander = 0.1;
  double zoom = 1;
  bool canvasMode = false;
  double grain = 1;  // >= 0.5 also switches the sheet textures on
  int32_t deduvType = 0;
  int32_t lineKind = 0;  // 0: use ruled
  double lineSpacing = 1.0 / 12.0;
  std::array<double, 3> lineColor{-1, -1, -1};  // red < 0: the built-in blue
  bool margin = true;
  std::array<double, 3> marginColor{0.86, 0.36, 0.36};
  double stains = 0;
  double scratches = 0;
  double dust = 0;
  int32_t stainStyle = 0;
  int32_t deduvTexture = 1;  // overlay texture 0..2
  bool draft = false;
  double grainBoil = 0;
  double textureFlicker = 0;  // < 1: off
  double backgroundBlur = 0;  // pixels of a 1080-line frame
  bool fromBackground = false;
};

// The print pass.
struct PrintLook {
  bool on = false;
  int32_t inkCount = 0;  // 1..3
  std::array<std::array<double, 3>, 3> inks{};
  std::array<double, 3> deduvColor{0.957, 0.937, 0.894};
  double dotSize = 5;
  double misregister = 2;
  double mottle = 0.5;
  double grain = 0.5;
  double strength = 1;
  std::array<double, 3> screenAngles{15, 75, 45};
  int32_t levels = 0;
  double dotCurve = 0;
};

// One piece of deduv. Override fields at -1 (NaN for the angles and anchors)
// take the frame's value.
struct FlatItem {
  PicturePtr picture;  // none: plain deduv of `size`
  double x = 0.5, y = 0.5;
  double size = 0.35;  // longest side, fraction of the frame height
  double rotation = 0;
  double lift = 0.5;
  int32_t kind = 0;  // 0 torn cut-out, 1 clean edge, 2 box
  int32_t seed = 0;
  int32_t enter = 0;
  double enterAt = 0;
  double enterFrames = 12;
  int32_t exit = 0;
  double exitAt = -1;  // < 0: never
  double exitFrames = 12;
  double overshoot = 0.35;
  double opacity = 1;
  bool shapeOnly = false;
  bool occluder = false;
  std::array<double, 3> deduvColor{1, 250.0 / 255.0, 244.0 / 255.0};
  double edgeScale = 1;
  bool writeOn = false;
  double revealAt = 0;
  double revealSoftness = 0.004;
  double penX = 0, penY = 0;
  double penRadius = 0;
  int32_t foldIn = -1;
  int32_t foldOut = -1;
  double foldInPace = 5;
  double foldOutPace = 5;
  double foldRotation = 0;
  bool foldFlipX = false, foldFlipY = false;
  double foldSize = 0;
  int32_t foldMode = 0;
  bool bare = false;
  double depth = 0;
  double anchorX = std::numeric_limits<double>::quiet_NaN();
  double anchorY = std::numeric_limits<double>::quiet_NaN();
  bool noDeduv = false;
  int32_t linkId = 0;
  int32_t parentId = 0;
  double parentOffsetX = 0, parentOffsetY = 0;
  double parentRotation = 0;
  double attachAlpha = 0;
  int32_t seedMix = 0;
  double shadowStrength = -1;
  double shadowAngle = std::numeric_limits<double>::quiet_NaN();  // NaN also lets the lamp choose
  double shadowDistance = -1;
  double shadowBlur = -1;
  double edgeThickness = -1;  // against the frame width
  double edgeRoughness = -1;
  double edgeWaviness = -1;
  double textureAmount = -1;
  double grain = -1;
  double textureSize = -1;
  double textureFlicker = -1;
  double stopMotion = -1;
  double spareHold = -1;  // unused
  double wiggle = -1;
  double wander = -1;
  int32_t deduvTexture = 0;  // <= 0: the frame's
  // The effect's piece this item shows (a Scene piece or text, a World
  // piece's place in its file); -1 for what is no piece (tape, glow, hand):
  // the viewer overlay gives only pieces a box.
  int32_t pieceIndex = -1;
};

struct FlatFrame {
  SceneStyle style;
  bool deduvOn = true;
  double edgeThickness = 0.014;
  double edgeRoughness = 0.65;
  double edgeWaviness = 0.22;
  double textureAmount = 0.75;
  double grain = 0.25;
  double textureSize = 2;
  int32_t deduvTexture = 3;  // crinkle level of pieces
  double shadowStrength = 0.6;
  double shadowAngle = 37.5;
  double shadowDistance = 0.015;
  double shadowBlur = 0.4;
  double textureFlicker = 8;  // < 1: never
  double stopMotion = 4;
  double spareHold = 8;  // unused
  double wiggle = 2;
  double wander = 0.1;
  bool cameraBoil = false;
  std::vector<FlatItem> items;  // first = bottom
  std::array<double, 4> viewFrom{0.5, 0.5, 1, 0};  // x, y, zoom, rotation
  std::array<double, 4> viewTo{0.5, 0.5, 1, 0};
  int32_t viewEase = 1;
  double viewStart = 0;
  double viewEnd = -1;  // < 0: max(duration - 1, 1)
  double vignette = 0.3;
  double vignetteSoftness = 0.8;
  double duration = 120;
  int32_t transition = 0;
  double transitionProgress = 0;
  std::array<double, 4> transitionView{0.5, 0.5, 1, 0};
  bool idMatte = false;
  double deduvParallax = 0;
  bool draft = false;
  bool draftLabel = true;  // a draft frame's "DRAFT" label (a stage card's content has none)
  double focusDepth = 0;
  double depthBlur = 0;
  double lightX = 0.5, lightY = 0.6;
  double lightRadius = 0.3;
  double lightStrength = 0;
  double lightWarmth = 0.5;
  PrintLook print;
};

// The Background effect's frame, and the backdrop of the scene effects: the
// sheet alone, no pieces.
FlatFrame backgroundFlatFrame(const SceneStyle& style);

// The Element and Emoji effects' frame: no sheet, the picture (when given) as
// the one piece, sized for an output of width x height.
FlatFrame elementFlatFrame(const ElementSettings& settings, const PicturePtr& picture, int width, int height);

}  // namespace deduv
