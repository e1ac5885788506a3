#pragma once
// One frame's display list as the drawing engine reads it: draw operations in
// paint order, the background and the deduv texture. An op is a plain value;
// its path, clip and picture are shared constants.
#include <cstdint>
#include <memory>
#include <vector>

#include "film/vector/geometry.h"
#include "film/vector/image_rgba.h"
#include "film/vector/path.h"

namespace sl {

// What part of the frame an op belongs to (DrawOp::paintClass).
enum PaintClass : std::uint8_t {
  kPaintContent = 0,
  kPaintFrameOverlay = 4,
  kPaintSignLetters = 5,
  kPaintScreenFixed = 6,
  kPaintCallout = 7,
  kPaintHand = 8,
};

enum PaintKind : std::int32_t { kPaintSolid = 0, kPaintLinear = 1, kPaintPicture = 2, kPaintRadial = 3 };
enum BlendMode : std::int32_t { kBlendOver = 0, kBlendScreen = 1, kBlendMultiply = 2 };

struct DrawOp {
  std::shared_ptr<const Path> path;
  Affine xf;
  bool stroke = false;
  bool evenOdd = false;
  double width = 1.0;
  double dashOn = 0, dashOff = 0, dashPhase = 0;
  std::int32_t paint = kPaintSolid;
  RGBA color, color2;
  V2 gradFrom, gradTo;
  double opacity = 1.0;
  std::int32_t tag = -1;
  std::uint8_t paintClass = kPaintContent;
  double feather = 0;
  double texAmount = 0;
  double texScale = 0.05;
  std::int32_t texKind = 0;
  double texMatrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  double creaseAmount = 0, creaseScale = 0;
  std::int32_t creaseMode = 0;
  bool markBody = false;
  bool glyph = false;  // lettering: the finishing steps leave it as it is
  std::shared_ptr<const ImageRGBA> picture;
  bool pictureMatrixGiven = false;
  double pictureMatrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  std::int32_t blend = kBlendOver;
  std::int32_t stepIndex = -1;
  float edgeAmount = 0, edgeB = 0, edgeC = 0, edgeWidth = 0, edgeD = 0;
  float pen = 0, penB = 0, penC = 0;
  std::int32_t staticGroup = 0;
  bool texAnchored = false;
  Affine texXf;
  std::shared_ptr<const Path> clipPath;
  Affine clipXf;
  bool clipEvenOdd = false;
  // 0 plain; 1 pencil, 2 marker, 3 chalk.
  std::uint8_t strokeStyle = 0;
  // pressure, end pooling, skips, speckle, density, grit
  float styleParams[6] = {0, 0, 0, 0, 1.0f, 0};
  std::int32_t seed = 0;
  bool fromBake = false;
  // A bake op's atlas tile, the only one its pixels may read; -1: any.
  std::int32_t atlasTile = -1;
  bool aliased = false;
  // The person of a crowd the op belongs to (-1 none), and its row's depth
  // (0 front .. 1 back): the stage sets each person in depth by these.
  std::int32_t crowdIndex = -1;
  float crowdDepth = 0;
};

struct OpList {
  RGBA background{1, 1, 1, 1};
  // Two layers of deduvSize² RGBA texels: grain (neutral 170), then creases (neutral 128).
  std::shared_ptr<const std::vector<std::uint8_t>> deduv;
  std::int32_t deduvSize = 0;
  std::vector<DrawOp> ops;
};

}  // namespace sl
