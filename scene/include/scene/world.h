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
#include "scene/block_list.h"
#include "scene/depth_scene.h"
#include "scene/drawing.h"
#include "scene/path_piece.h"
#include "scene/side_record.h"
#include "scene/stage.h"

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

// What only an emoji animation or a frames clip has (Piece::clip()).
struct PieceClip {
  std::string emojiStem;
  std::string animationName;
  std::string framesFolder;
  int32_t play = 0;
  int32_t holdFrame = -1;
  int32_t tone = 0;
  int32_t frameCount = 0;
  double clipIn = 0;
  double clipOut = -1;     // -1: to the end
  double framesRate = 0;   // 0: not given
  double animationRate = 12.0;
};

// What only a part of a drawn object has (Piece::objectPart()): the
// object's place and size, the part's name and move, and how finely its
// shape is drawn.
struct ObjectPart {
  std::string partName;
  double objectX = 0, objectY = 0, objectHalfWidth = 0, objectHalfHeight = 0, objectRotation = 0, objectSize = 0,
         objectScale = 0;
  std::array<double, 3> objectColor{1.0, 250.0 / 255.0, 244.0 / 255.0};
  double partMoveX = 0, partMoveY = 0;
  int32_t rasterSize = 640;
};

// One thing on the sheet: a picture, a line of text, a frames clip, ...
// The flat item carries its deduv look and motion under the frame's names
// (entrance enter, entrance seconds enterFrames, entrance set foldIn and
// its hold foldInPace, exit set foldOut / foldOutPace, cut kind, fold
// foldMode, crinkle deduvTexture; the look overrides as in FlatFrame).
// enterFrames and exitFrames hold seconds here; the drawing side turns
// them into frames.
struct Piece {
  // What the reader's passes over every piece look at first: kept together
  // in the record's first cache lines, so a pass over tens of thousands of
  // pieces reads a few lines of each instead of all of it.
  // Line 1: what every pass asks first.
  std::string text;     // one line after reading
  double x = 0, y = 0;  // screens
  double appear = -1;     // -1: there from the start
  double disappear = -1;  // -1: never
  // Line 2: its place in the file and its size.
  int32_t index = 0;      // the item's index in "pieces"
  int32_t line = 0;
  int32_t lineCount = 1;
  int32_t longestLine = 0;
  int32_t captionStyle = 0;
  int32_t font = 0;  // 0 serif, 1 sans, 2 mono
  int32_t depthScene = -1;  // its number in depthScenes; -1 none
  // Travel between camera stops ("travel"): style 0 none, 1 hop, 2 walk,
  // 3 hop-walk; stops are places in World::stops, the path a footsteps
  // route in World::paths (-1 none); lands at landX, landY at travelEnd.
  int32_t travelStyle = 0;
  double size = 0.25;   // screen widths
  double textSize = 0.04;  // screen widths
  int32_t pictureWidth = 0, pictureHeight = 0;
  bool freeText = false;
  bool linked = false;
  bool letters = false;
  bool onCard = false;
  bool missing = false;  // drawn as a labelled card
  bool hasOutline = false;
  bool isSubject = false;   // the subject of a depth scene (it bobs)
  bool hasColor = false;
  // Line 3: its names.
  std::string picture;  // as written, or the label the kind sets
  std::string name;
  // Line 4: the rest of what owns memory, so freeing or copying a piece
  // touches lines 1 and 3 to 5 (the flat item's picture comes first) and
  // not the whole record.
  std::string pictureFile;
  PicturePtr madePicture;
  std::vector<std::vector<std::array<double, 2>>> outline;  // drawing units, y up

 private:
  SideRecord<PieceClip> clip_;
  SideRecord<ObjectPart> objectPart_;

 public:
  int32_t tape = 0, tapeAt = 0;
  int32_t captionOf = -1;
  int32_t part = -1, partCount = 0;
  int32_t figure = -1, figurePart = -1;
  int32_t animation = 0;  // 0 still, 1 emoji animation, 2 frames folder
  bool video = false;
  bool loop = true;
  bool roulette = false;
  double landX = 0, landY = 0;
  FlatItem flat;
  std::array<double, 3> color{0.08, 0.08, 0.08};
  double sizeVariation = 0.3, spacing = 0, wordSpacing = 0.6;
  int32_t lineUp = 0;  // 0 baseline, 1 centre, 2 jumble
  double mess = 0.5, jitter = 0.5, stagger = 3.0, bounce = 0.6, popStopMotion = 2.0;
  int32_t shuffle = 0;
  double rouletteSpeed = 7.0;
  double textScale = 1.0;
  std::array<double, 3> captionColor{1.0, 250.0 / 255.0, 244.0 / 255.0};
  int32_t travelFrom = -1, travelTo = -1, travelPath = -1;
  double travelStart = 0, travelEnd = 0;

  // An emoji animation's or a frames clip's fields (PieceClip): read with
  // clip(), written through editClip().
  const PieceClip& clip() const { return clip_.get(); }
  PieceClip& editClip() { return clip_.edit(); }
  bool hasClip() const { return clip_.has(); }
  // A drawn object's part's fields (ObjectPart), likewise.
  const ObjectPart& objectPart() const { return objectPart_.get(); }
  ObjectPart& editObjectPart() { return objectPart_.edit(); }
  bool hasObjectPart() const { return objectPart_.has(); }

  // The box the piece covers on the sheet, estimated from its settings (not
  // its picture): centre and half extents of the box around it after its
  // rotation, in screens. Returns cy. (scene/src/footprint.cpp)
  double footprint(double& cx, double& cy, double& halfWidth, double& halfHeight) const;
};

// A large scene's pieces run to tens of MB, read afresh on each edit: see
// block_list.h.
using PieceList = std::vector<Piece, BlockListAllocator<Piece>>;

// PathPiece and PathMark: scene/path_piece.h.

// One bone of a figure: its pivot in drawing units (y up).
struct FigureBone {
  std::string name;
  int32_t parent = -1;  // index in Figure::bones, -1 for a root
  double pivotX = 0, pivotY = 0;
};

// One person of a crowd (a lone figure is a crowd of one).
struct CrowdMember {
  double scale = 1.0;
  double timeOffset = 0;  // seconds its actions start late
  double phase = 0;       // seconds added to its action phases
  bool facesLeft = false;
  int32_t firstBone = 0;  // index of its first bone in Figure::bones
};

// One timed action of a figure. "do" is a C++ keyword, so the action's
// name is `verb`.
struct FigureAction {
  std::string verb;  // lower case, aliases resolved
  double at = 0;
  double until = -1;    // -1: not given
  double seconds = -1;  // ramp; -1: not given
  double toX = 0, toY = 0;
  bool hasTo = false;
  std::string side = "near";
  double speed = -1;  // figure heights a second; -1: not given
  bool hasUntil = false;
  std::string toName;         // a "turn" towards someone by name
  int32_t turnDirection = 0;  // -1 left, 1 right, 0 its own facing

  // When the action lets go: `until` when set; -1 (held to the end) for
  // sit, kneel, carry, hold and turn; else at + max(seconds, 0.35) + 1.6.
  double endTime() const;
};

// Where one part of a figure is at a time.
struct FigurePartPose {
  double x = 0, y = 0;  // screens, the part's anchor
  double angle = 0;     // degrees
  bool hidden = false;  // a prop handed over, or not taken yet
  double turnScale = 1.0;  // horizontal scale about turnAxisX; -1 mirrored
  double turnAxisX = 0;
};

// The limb angles of one crowd member at one time, in degrees, by the limb
// names the kit's bones carry; a limb never written stays at 0.
struct LimbAngles {
  static constexpr int kCount = 10;
  // "legNear", "legFar", "shinNear", "shinFar", "armNear", "armFar",
  // "foreNear", "foreFar", "torso", "head"
  static const char* const kNames[kCount];
  static int indexOf(const std::string& name);  // -1 for any other name
  std::array<double, kCount> value{};
  std::array<bool, kCount> written{};
  void set(int limb, double degrees) {
    value[std::size_t(limb)] = degrees;
    written[std::size_t(limb)] = true;
  }
};

// A jointed person or a crowd of them, cut from the figure kit: what the
// pose needs at render time. Its parts are pieces firstPartPiece ..
// firstPartPiece + partCount - 1 of World::pieces. (scene/src/figure_*.cpp)
struct Figure {
  std::string name;
  std::string body;  // lower case
  int32_t pieceIndex = -1;
  int32_t firstPartPiece = -1;
  int32_t partCount = 0;
  std::vector<FigureBone> bones;  // member after member
  std::vector<int32_t> partBone;
  std::vector<int32_t> partMember;
  std::vector<bool> partHideable;  // the near-hand prop's parts
  std::vector<double> partAnchorX, partAnchorY;  // bounds centres, drawing units
  std::vector<CrowdMember> members;
  std::vector<FigureAction> actions;  // sorted by at, stable
  double height = 200;
  double thigh = 47;
  double scale = 1.0;  // screens per drawing unit
  double originX = 0, originY = 0;
  double x = 0, y = 0;
  double rotation = 0;  // degrees
  bool startsWithProps = true;

  // Every part's pose at scene time t (seconds) into out, resized to
  // partCount. noTravel leaves out walking to "to" points. Pure: any
  // number of threads may pose one figure at once.
  void poseAt(double t, bool noTravel, std::vector<FigurePartPose>& out) const;
  // The limb angles of one action at its local phase x (seconds); a and b
  // are the member's thigh and height. drop and bob start at 0.
  static void rig(const FigureAction& action, double x, LimbAngles& angles, double& drop, double& bob, double a,
                  double b);
};

// An arm and forearm angle on the action's side ("near", "far" or "both").
void setArmAngles(const FigureAction& action, double arm, double forearm, LimbAngles& angles);

// StageDef and the records of a stage: scene/stage.h.

// The camera stops around a time: holding at stop a (a == b, p == 0), or
// travelling from a to b = a + 1 with progress p in 0..1 (eased when stop b
// eases).
struct StopsAround {
  int32_t a = 0, b = 0;
  double p = 0;
};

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
  // Nothing could be read (no such file, not JSON, not one object): every
  // other field is the default, and errors says why.
  bool unread = false;
  std::vector<std::string> errors;
  std::vector<std::string> warnings;
  std::string format;
  std::string look = "deduv";
  std::string voiceover;
  std::string voiceoverPath;
  std::string wordsPath;
  std::vector<WordTime> words;
  FlatFrame frame;
  PieceList pieces;
  std::vector<PathPiece> paths;
  std::map<std::string, double> data;
  std::vector<Drawing> drawings;
  uint64_t drawingPoints = 0;  // points of all drawings, bounded while reading
  std::vector<Figure> figures;
  std::vector<DepthScene> depthScenes;  // in the order read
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
  // A chapter title shows at stop k (an overview stop of its chapter, or
  // the closing overview of the whole world).
  bool stopShowsTitle(int32_t stop) const;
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

  // Whether the text of piece number pieceIndex (all its lines) fits in the
  // stop's plain view; true when that piece has no text. Pure.
  // (scene/src/camera_view.cpp)
  bool stopShowsItsPieces(int32_t pieceIndex, const CameraStop& stop, double aspect) const;
  // The World to draw as a stage at time t: this World when it has its own
  // stage, else the named stage of the stop the camera holds at, else none.
  // Borrowed: it lives as long as this World. Pure.
  const World* stageAt(double t) const;
  // Draft switches reach the named stages: with "wiggleOn" off the wiggle
  // and wander go, with "textureFlickerOn" off the flicker, with both off a
  // stage's boil; each sub-world takes the switches and the print and does
  // the same. (scene/src/stage_steps.cpp)
  void applyDraftToSubWorlds();
  // Where a travelling piece is at scene time t: its place, the lift it
  // gains, its scale and turn (degrees). A piece that doesn't move now
  // gets its own place, 0, 1 and 0. Pure. (scene/src/travel.cpp)
  struct TravelPose {
    double x = 0, y = 0;
    double lift = 0;
    double scale = 1;
    double turn = 0;
  };
  TravelPose travelAt(const Piece& piece, double t) const;
  // The stops around scene time t (seconds). (scene/src/world_frame.cpp)
  StopsAround stopsAround(double t) const;
  // Puts the pictures of the sub-worlds the camera travels between at the
  // front of frame.items. (scene/src/world_frame.cpp)
  void addSubWorldPictures(FlatFrame& frame, double t, double fps, int width, int height) const;
  // The drawing's draw-on schedule from its strokes' own times and
  // durations; may set its appear and drawSeconds. firstSeconds: the
  // entrance's duration, or -1. (scene/src/draw_on.cpp)
  void planDrawOn(Drawing& drawing, double firstSeconds) const;
};

using WorldPtr = std::shared_ptr<const World>;

}  // namespace deduv
