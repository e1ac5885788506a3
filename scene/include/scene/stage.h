#pragma once
// The 3D stage of a scene after loading: surfaces, cards standing or lying
// on them, one lamp with fill, backlight and sky, light changes over time
// and the camera's shots. Plain values; every default constructor gives the
// defaults a new entry of the file starts from. The stage reader fills a
// stage once, the planner adds the derived fields at load, and from then on
// render threads only read it.
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "scene/drawing.h"
#include "scene/light_state.h"
#include "scene/stage_vec.h"

namespace deduv {

using StagePair = std::array<double, 2>;  // [across, back] (or [across, up])

struct StageSurface {
  std::string name = "floor";  // the kind unless "name" says otherwise
  std::string kind = "floor";  // floor, table, wall, board or map (lower-cased)
  double x = 0, z = 0;         // centre; a wall sits at z -0.66, a board at -0.6
  double height = 0;           // stage y (a board 0.3)
  double width = 4.0;          // "size"[0]
  double depth = 2.0;          // "size"[1]: the height of a wall or board
  double turn = 0;             // degrees
  std::string look;            // a piece of the World that gives its look
  StageColour colour{0.55, 0.42, 0.3};
  double crinkle = 0.25;
  bool shown = true;
  double through = 0;  // light from behind it lets through
  double glow = 0;

  static bool isUpright(const StageSurface& surface) { return surface.kind == "wall" || surface.kind == "board"; }
};

struct CardMotion {
  std::string part;  // empty: the whole card
  std::string kind = "sway";
  double speed = -1;   // -1: the kind's own
  double amount = -1;  // -1: the kind's own
  double squash = 1.0;
  double phase = 0;
  std::string pivot;
  int32_t partIndex = -1;
  double at = -1;
  double until = -1;
  double seconds = -1;
  std::string hinge = "left";
  std::string disc;
  int32_t discIndex = -1;
  double waves = 1.3;
};

struct CardLieEvent {
  double time = 0;
  double seconds = 0.6;  // the length of the fold
  bool lies = true;      // false stands the card up again
};

struct CardPartBox {
  std::string name;
  double minX = 1e30, maxX = -1e30, minY = 1e30, maxY = -1e30;  // empty until the first point
};

// A drawing part with an outline, as a card shows it, with a copy of the
// drawing's own part record.
struct CardPart {
  std::string name;  // without a trailing " marks"
  std::vector<std::array<double, 2>> outline;
  DrawingPart part;
};

struct PartGlow {
  std::string part;
  double glow = 0;
};

// How far a stage reaches, in units: no card is drawn or framed farther
// than this from its surface's centre (or, on no surface, from the stage's
// middle), and no block is larger. Past a few thousand units the stage's
// pictures lose a card's detail to their single-precision arithmetic, and a
// camera that follows a card farther leaves the set behind; the card keeps
// its place as written.
inline constexpr double kStageReach = 1000;

struct StageCard {
  bool madeByBook = false;
  bool showsDrawingWithParts = false;
  std::string name;
  std::string piece;
  std::vector<int32_t> pieces;  // World pieces named `piece`, in World order
  std::string on;               // a surface name or "screen"
  int32_t surface = -1;
  StagePair at{0, 0};
  V3 pos{};
  std::string pose = "stand";  // stand, lie or pin
  double scale = 1.0;
  double lift = 0;
  double turn = 0, roll = 0, tilt = 0;
  std::string deduv = "collage";  // collage, sticker, printed or flat
  double layerGap = 0.003;
  double appear = -1, disappear = -1;
  bool screen = false;
  int32_t entrance = 0;  // 0 none, 1 popup, 2 drop, 3 pop, 4 fly, 5 thump
  double entranceSeconds = 0.45;
  double sway = 0, bob = 0, spin = 0, phase = 0;
  std::vector<CardMotion> motions;
  std::vector<CardLieEvent> lieEvents;  // by time
  bool facesCamera = false;
  bool unlit = false;
  bool shadow = true;
  double opacity = 1.0;
  double bright = 1.0;
  bool revealOn = false;
  double revealFrom = 0, revealTo = 1.0, revealStart = 0, revealEnd = 1.0;
  std::vector<StagePair> marchPath;
  double marchStart = 0, marchEnd = 1.0;
  std::vector<double> marchTimes;
  bool sinkOn = false;
  double sinkStart = 0, sinkEnd = 1.0, sinkBy = 1.0;
  double boundsCentreX = 0, boundsCentreY = 0;
  double boundsHalfWidth = 0.1, boundsHalfHeight = 0.1;
  double footOffset = 0;
  double footHalfWidth = -1;  // -1: not measured
  std::vector<CardPartBox> partBoxes;
  std::vector<CardPart> drawingParts;
  double through = 0;
  double glow = 0;
  double rim = 1.0;
  std::string material;
  std::vector<PartGlow> partGlows;
  std::vector<double> glowPerPiece;
  int32_t figure = -1;
  int32_t drawing = -1;
  bool block = false;
  std::string blockShape = "box";
  StageColour blockSize{0.3, 0.3, 0.3};  // [across, back, up], units, as written
  StageColour blockDrawn{0.3, 0.3, 0.3};  // blockSize held to the stage's reach: what is drawn and framed
  double roof = 0.12;
  StageColour blockColour{0.86, 0.55, 0.36};
  bool blockColoursGiven = false;
  StageColour topColour{}, leftColour{}, rightColour{};
  bool lit = false;
  int32_t tones = 3;
  int32_t sides = 24;
  std::vector<StagePair> outline;

  // How far the card lies at t seconds: 0 standing, 1 flat. Each event at
  // or before t eases it (smoothstep over the event's seconds, at least
  // 1 ms) towards lying or standing; later events wait. (stage_switches.cpp)
  double lieAt(double t) const;
};

struct ShotKey {
  double t = 0;
  V3 pos{};
  V3 look{};
  double lens = 32.0;  // the stage's lens before reading
  double focusDistance = -1;
  std::string focusName;
  double aperture = -1;
};

struct StageShot {
  std::string name;
  int32_t kind = 0;  // a ShotKind, wide by default
  std::string subject;
  std::string from, to;
  double arrive = 0;
  double blend = 0.8;
  bool cut = false;
  double lens = -1;
  double distance = -1;
  double height = -1;
  double aperture = -1;
  double turn = 1e9;  // 1e9: not given
  double rise = 1e9;
  double move = 1e9;
  double rackSeconds = 0.7;
  std::string side = "right";
  std::string focus;
  std::vector<ShotKey> keys;
  double end = 0;  // derived
  double start = -1;
  double seconds = -1;
  double hold = -1;
  std::string fast;
  bool continuous = false;
  bool key = false;
  std::string why;
  std::string motive;
  bool secondsFixed = false;
  bool blendGiven = false;
  double moveStart = 0;  // derived
  double moveEnd = 0;    // derived
  std::string depth = "auto";
  double depthOfField = -1;  // derived
  int32_t lieOrStand = 0;    // 1 "lieDown", -1 "standUp"
  int32_t square = -1;
  std::string mixed;
  V3 carriedDirection{};  // derived
  bool carriedDirectionSet = false;
  double wait = 0;
  double round = 0;
  StagePair aim{0, 0};
  double openDistance = -1;
  double openHeight = -1e9;  // -1e9: not given
  double openRound = 1e9;    // 1e9: not given
  StagePair openAim{0, 0};
  bool openAimGiven = false;
  bool aimGiven = false;
  std::vector<std::string> okay;
  double cutTime = 0;  // derived
};

struct StageLightChange {
  double at = 0;
  double seconds = 1.5;
  std::string to = "morning";
  StageColour colour{1, 1, 1};
  bool colourGiven = false;
  double intensity = -1;  // -1: keep
  double lamp = -1;       // -1: keep; times the set's lamp
};

struct StageDef {
  std::vector<StageSurface> surfaces;
  std::vector<StageCard> cards;
  std::vector<StageShot> shots;
  int32_t lampKind = 1;  // 0 none, 1 lamp, 2 sun
  V3 lampPos{-0.85, 1.55, 0.75};
  V3 lampTarget{-0.05, 0.05, -0.15};
  double lampAngle = 80.0;
  double lampSoftness = 0.7;
  double lampIntensity = 1.0;
  double lampWarmth = 0.6;
  double lampArea = 8.0;
  double lampShadowSoftness = 1.0;
  StageColour lampColour{1.0, 0.85, 0.63};
  double fillStrength = 0.75;
  StageColour fillSky{0.66, 0.74, 0.84};
  StageColour fillGround{0.23, 0.16, 0.13};
  StageColour background{0.114, 0.078, 0.059};
  double fogNear = 3.2, fogFar = 7.5;  // both 0: no fog
  double exposure = 1.05;
  double vignette = 0.4;
  double grain = 0.02;
  double handheld = 0.004;
  bool boil = false;
  bool holdsOnKeyWordsOnly = false;
  std::string spike;
  double lens = 32.0;  // degrees top to bottom; 1 when isometric
  bool isometric = false;
  double contactShadows = 0.5;
  std::string timeOfDay;
  bool backlightOn = false;
  StageColour backlightColour{1.0, 0.8, 0.52};
  double backlightIntensity = 1.6;
  double backlightRim = 0.5;
  double backlightBackground = 1.0;
  bool rimOnTopEdgesOnly = true;
  double bloomAmount = 0;
  double bloomThreshold = 0.85;
  double bloomRadius = 0.03;
  std::vector<StageLightChange> lightChanges;  // by time
  std::vector<LightState> lightStates;         // one per change, its target
  bool skyOn = false;
  bool skyFollowsTimeOfDay = true;
  StageColour skyTop{0.91, 0.71, 0.55};
  StageColour skyHorizon{1.0, 0.94, 0.85};
  double skyBrightness = 1.0;
  std::vector<std::string> bookSpreads;
  double readable = -1;  // -1: chosen from the light

  // Moves the lamp and fill for a named time of day ("", "morning", "noon",
  // "evening", "night"; exact names). False, and nothing changed, for any
  // other name. (stage_light.cpp)
  bool applyTimeOfDay(const std::string& name);
};

}  // namespace deduv
