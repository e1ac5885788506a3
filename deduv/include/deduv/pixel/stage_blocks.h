#pragma once
// The plain records of a stage frame that the stage pixel code reads: one
// draw item (a lit, textured parallelogram in stage space) and the frame's
// camera, light, fog, blur, bloom and finish settings. Plain structs of
// 32-bit fields, no C++ library use, so kernels can read them as they are.
// Stage space: x right, y up, z towards the audience. Colours in these
// blocks are linear light except an item's own colour (sRGB).
#include <stdint.h>

namespace deduv {

struct StageF3 {
  float x, y, z;
};

// What an item's flags switch on.
inline constexpr int32_t kStageUnlit = 1;        // colour x brightness only
inline constexpr int32_t kStageNoShadow = 2;     // casts no shadow
inline constexpr int32_t kStagePlain = 4;        // plain surface, optionally tiled
inline constexpr int32_t kStagePieces = 8;       // shows the plan's own pieces
inline constexpr int32_t kStageSharp = 16;       // no fog, no depth-of-field blur
inline constexpr int32_t kStageSpot = 32;        // soft spot
inline constexpr int32_t kStageWiggle = 64;      // wiggle warp
inline constexpr int32_t kStageGlobe = 128;      // globe mapping
inline constexpr int32_t kStageTriangle = 256;   // only u + v <= 1
inline constexpr int32_t kStageDisc = 512;       // only the inscribed disc
inline constexpr int32_t kStageEdgeAa = 1024;    // fades out at the edges
inline constexpr int32_t kStageNoUFade = 2048;   // ... but not at the u edges
inline constexpr int32_t kStageThinLine = 4096;  // samples a blurrier level
inline constexpr int32_t kStageTop = 8192;       // a flat surface: shades what lies beyond it, never itself

// One draw item: corners origin, origin + edgeU, origin + edgeU + edgeV,
// origin + edgeV; (p - origin) . dualU = u and . dualV = v on its plane.
struct StageQuad {
  StageF3 origin{};
  StageF3 edgeU{}, edgeV{};
  StageF3 normal{0, 0, 1};
  StageF3 dualU{}, dualV{};
  float opacity = 1, uMin = 0, uMax = 1;
  float brightness = 1;
  int32_t flags = 0;
  int32_t slot = -1;  // card texture slot, -1 none
  int32_t texWidth = 0, texHeight = 0, texLevels = 1;
  int32_t tileIndex = 0;  // deduv tile of a plain surface
  int32_t pieceStart = 0, pieceEnd = 0;
  // sRGB colour and tile or spot strength; a globe's texture window
  // (lowest u, lowest v, highest u, highest v).
  float r = 0, g = 0, b = 0, strength = 0;
  float tileScale = 0;
  float sizeU = 0, sizeV = 0;  // edge lengths; flag 8: the content window's size
  union {
    float amount = 0;  // wiggle
    float turn;        // globe, radians
  };
  union {
    float frequency = 0;  // wiggle
    float windowX;        // flag 8
  };
  union {
    float hinge = 0;  // wiggle, 0 or 1
    float windowY;    // flag 8
  };
  float windowSide = 0;  // flag 8: the content window's larger side
  float phase = 0;       // wiggle
  float transmission = 0;  // light let through from behind
  float glow = 0;          // own light
  float rimWeight = 0;
};

static_assert(sizeof(StageQuad) == 45 * 4, "StageQuad is a plain block of 32-bit fields");

// The frame's settings. Lengths in stage units, sizes and radii in pixels.
struct StageParams {
  float width = 0, height = 0;
  StageF3 camPos{};
  StageF3 camRight{};  // right axis x tan(lens / 2) x width / height
  StageF3 camUp{};     // up axis x tan(lens / 2)
  StageF3 camForward{};
  StageF3 background{};  // also the fog colour
  float fogNear = 0, fogFar = 0;  // view depth; both 0: no fog
  float exposure = 0;
  float nearClip = 0;
  int32_t lampKind = 0;  // 0 none, 1 lamp, 2 sun
  int32_t itemCount = 0;
  int32_t tileSize = 0;
  int32_t tileCols = 0, tileRows = 0;
  int32_t shadows = 0;
  int32_t shadowSize = 0;
  int32_t perspective = 0;  // 1: lamp shadow map, 0: sun
  StageF3 lightPos{};
  StageF3 lightDir{};
  float cosOuter = 0, cosInner = 0;
  StageF3 lampColor{};
  float lightFalloff = 0;
  float lightRef = 0;
  StageF3 fillSky{}, fillGround{};
  StageF3 lightRight{}, lightUp{};
  float shadowScale = 0;  // lamp: tangent of the map's half angle; sun: half extent
  float shadowBias = 0;
  float shadowSoftRadius = 0;  // texels
  float shadowTiles = 0;
  float focus = 0;
  float aperture = 0;  // blur radius per unit of relative defocus
  float maxBlur = 0;
  float vignette = 0, grain = 0;
  int32_t seed = 0;
  int32_t blurTile = 0;
  int32_t backlightOn = 0;
  int32_t bloom = 0;
  int32_t bloomCell = 0;
  int32_t bloomCols = 0;
  StageF3 backlight{};
  float rim = 0;
  float backlightBackground = 0;
  float bloomAmount = 0, bloomThreshold = 0;
  float bloomRadius = 0;  // sigma in grid cells
  int32_t bloomRows = 0;
  StageF3 skyTop{};
  float skyOn = 0;
  StageF3 skyHorizon{};
  float rimTop = 0;
  StageF3 readableColour{};
  float readableOn = 0;
};

static_assert(sizeof(StageParams) % 4 == 0, "StageParams is a plain block of 32-bit fields");

}  // namespace deduv
