#pragma once
// The loaded velloraworld/0 scene: everything the file says, resolved into
// plain records with their defaults, plus the problems found while reading.
// Filled once by parseWorld, then read-only and shared (the cache, every
// effect instance and every render thread hold the same one).
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "deduv/flat_frame.h"

namespace deduv {

// The longest time a scene may name, in seconds (about eleven days). Every
// time a scene gives is bounded by it, so no loop driven by a scene's times
// can run away.
inline constexpr double kMaxSceneSeconds = 1000000.0;

// One spoken word of the voiceover.
struct WordTime {
  std::string word;  // as written
  std::string key;   // normaliseWord(word), never empty
  double start = 0;  // seconds, 0..kMaxSceneSeconds
  double end = 0;    // == start when the timings give no end
};

struct CameraStop {
  std::string name;
  double x = 0, y = 0;  // screens
  double zoom = 1.0;
  double rotation = 0;  // degrees
  double arrive = 0;
  double leave = 0;  // -1: never
  bool smooth = true;
  bool overview = false;
  double boxWidth = 0, boxHeight = 0;
  double push = 0;
  double driftX = 0, driftY = 0;
  double focus = std::nan("");
  double rackTo = std::nan("");
  double rackAt = 0;
  double rackSeconds = 0.8;
  int32_t chapter = -1;
  int32_t transition = 0;  // 0 move, 1 curtain, 2 edge-wipe, 3 cut, 4 wipe, 5 center-punch, 6 edge-roll, 7 fly-through
  int32_t spare = -1;
  int32_t stageIndex = -1;
};

struct ChapterInfo {
  std::string name, title;
  int32_t firstStop = 0;
  int32_t overviewStop = -1;
  int32_t transition = 0;
  double transitionSeconds = 0;
};

struct ChapterTitle {
  std::string text;
  double x = 0, y = 0;
  double size = 0.04;
  double appear = 0;
  double disappear = -1;
  int32_t chapter = 0;
};

// The print pass of a scene ("print").
struct PrintSettings {
  bool on = false;
  int32_t inkCount = 0;  // 0..3
  std::array<std::array<double, 3>, 3> inks{};
  std::array<double, 3> deduv{0.957, 0.937, 0.894};
  double dots = 5;    // px across a halftone cell at 1080 lines; 0 = flat ink
  double offset = 2;  // px off register at 1080 lines
  double grain = 0.5;
  double deduvGrain = 0.5;
  double amount = 1;
  std::array<double, 3> angles{15, 75, 45};
  int32_t levels = 0;  // 0..16
  double solid = 0;    // 0 = plates off
};

// Records of the later reading steps; each is filled out by the step that
// reads it (pieces, path pieces, drawings, figures, depth scenes, stages).
struct Piece {};
struct PathPiece {};
struct Drawing {};
struct Figure {};
struct DepthSceneRecord {
  int32_t stop = -1;
  double start = 0;
};
struct StageDef {};

// The scene's look header lives in `frame`, a deduv::FlatFrame. The scene's
// names for its fields:
//   sheetColor style.deduvColor      sheetTexture style.textureAmount
//   mottle style.mottle              canvasAmount style.grain
//   lineOpacity style.lineOpacity    deduvType style.deduvType
//   lines style.lineKind             lineSpacing, lineColor, margin, marginColor,
//   stains, scratches, dust, stainStyle, deduvTexture: style.<same name>
//   edge edgeThickness               roughness edgeRoughness
//   waviness edgeWaviness            pieceTexture textureAmount
//   grain, textureSize, shadowAngle, shadowDistance, shadowBlur,
//   textureFlicker, stopMotion, wiggle, wander, vignette, vignetteSoftness: same name
//   crinkle deduvTexture             shadow shadowStrength
//   clipStopMotion spareHold         boil cameraBoil
//   sheetDepth deduvParallax         aperture depthBlur
//   lampRadius lightRadius           lampStrength lightStrength
//   lampWarmth lightWarmth
struct World {
  World();

  std::string path;
  std::string folder;
  std::string lettering;  // "heavy" or empty (the kit lettering)
  std::string problemText;
  std::vector<std::string> errors;
  std::vector<std::string> warnings;
  std::string format;
  std::string look = "deduv";
  std::string voiceover;
  std::string voiceoverPath;
  std::string wordsPath;
  std::vector<WordTime> words;
  FlatFrame frame;
  std::vector<Piece> pieces;
  std::vector<PathPiece> paths;
  std::map<std::string, double> data;
  std::vector<Drawing> drawings;
  std::vector<Figure> figures;
  std::vector<DepthSceneRecord> depthScenes;
  bool endsOnWholeWorld = false;
  bool letterTitles = false;
  bool draft = false;
  bool wiggleOn = true;
  bool textureFlickerOn = true;
  PrintSettings print;
  bool multiplane = false;
  double lampX = 0, lampY = 0;
  double wholeWorldShare = 0;
  int32_t fold = 0;
  std::string hand = "right";
  double drawSpeed = 0.6;
  double markerWidth = 0.006;
  std::array<double, 3> markerColor{0.1, 0.1, 0.11};
  std::vector<CameraStop> stops;
  std::vector<ChapterInfo> chapters;
  std::vector<ChapterTitle> chapterTitles;
  std::vector<std::pair<std::string, double>> styleValues;
  std::string stylePreset;
  double duration = 0;
  double fps = 24;
  uint64_t generation = 0;
  std::vector<std::string> files;
  std::shared_ptr<StageDef> stage;
  std::vector<std::shared_ptr<World>> subWorlds;
  std::vector<std::string> stageNames;
  bool cardContent = false;
};

using WorldPtr = std::shared_ptr<const World>;

}  // namespace deduv
