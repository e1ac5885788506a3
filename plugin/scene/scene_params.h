#pragma once
// The Scene effects' page: three pictures, a line of text, the sheet, the
// deduv look and a camera move, and the flat frame they describe.
#include <array>
#include <string>

#include "deduv/flat_frame.h"
#include "ofxsImageEffect.h"

// The handles of one picture slot; file is null for Scene Multi.
struct ScenePieceHandles {
  OFX::StringParam* file = nullptr;
  OFX::Double2DParam* position = nullptr;
  OFX::DoubleParam *size = nullptr, *rotation = nullptr, *lift = nullptr, *inAt = nullptr, *outAt = nullptr;
  OFX::ChoiceParam *look = nullptr, *in = nullptr, *out = nullptr;
};

struct ScenePieceParams {
  std::array<ScenePieceHandles, 3> pieces;
  OFX::StringParam* text = nullptr;
  OFX::Double2DParam* textPosition = nullptr;
  OFX::DoubleParam *textSize = nullptr, *textRotation = nullptr, *textInAt = nullptr;
  OFX::ChoiceParam* textIn = nullptr;
  OFX::RGBParam* deduvColour = nullptr;
  OFX::DoubleParam *sheetTexture = nullptr, *mottle = nullptr;
  OFX::BooleanParam* canvasMode = nullptr;
  OFX::DoubleParam *edge = nullptr, *roughness = nullptr, *pieceTexture = nullptr, *shadow = nullptr,
                   *entranceLength = nullptr;
  OFX::Double2DParam *cameraStart = nullptr, *cameraEnd = nullptr;
  OFX::DoubleParam *startZoom = nullptr, *endZoom = nullptr, *moveLength = nullptr;
  OFX::BooleanParam* ease = nullptr;
  OFX::DoubleParam *wiggle = nullptr, *wander = nullptr, *stopMotion = nullptr, *vignette = nullptr;
  OFX::BooleanParam* boilWholeFrame = nullptr;
};

// Seeds of the flat items: piece k (0..2) has 7k, the text 29.
inline constexpr int32_t kSceneTextSeed = 29;
inline constexpr int32_t kSceneTextIndex = 3;

// withFiles: the Scene's picture-file rows (Scene Multi takes its pictures
// from clips).
void describeScenePieceParams(OFX::ImageEffectDescriptor& desc, bool withFiles);
void readScenePieceParams(ScenePieceParams& params, OFX::ImageEffect& effect, bool withFiles);

// Fills the flat frame at time (frames) for a frame height in pixels. An
// empty picture slot is filled from its file row when there is one; a slot
// still empty leaves its piece out. status (when given) collects why a
// picture or the text is missing.
void buildScenePieces(const ScenePieceParams& params, deduv::FlatFrame& flat, double time, int frameHeight,
                      std::array<deduv::PicturePtr, 3>& pictures, std::string* status);

// The "p%dpos"-style script name of piece k (0..2) with the suffix.
std::string scenePieceName(int k, const char* suffix);
