#pragma once
// A kit: the named set of look settings many films share (page and role
// colours, line and fill, marks, shading, type, captions, labels, motion,
// camera, look ranges, the 3D set, materials, light, finish, the drawing
// look), and the reader of its JSON object.
#include <map>
#include <string>
#include <vector>

#include "film/document/drawing_look.h"
#include "film/document/json.h"
#include "film/vector/geometry.h"

namespace sl {

// A role's colours: base, a darker and a lighter one.
struct KitRole {
  RGBA base, darker, lighter;
};

// One prop of the 3D set.
struct KitProp {
  std::string kind;
  std::string where;
  RGBA color{1, 1, 1, 1};
  RGBA color2{0.8f, 0.8f, 0.8f, 1};
  double size = 1;
};

// The camera angles of one motive, in degrees.
struct KitMotive {
  double pitch = 0, yaw = 0;
};

// Plain value; the kit key that fills each field follows it.
struct Kit {
  std::string name;                       // kit
  std::string about;                      // about
  int backgroundGradient = 0;             // background: 0 one colour, 1 top and bottom
  RGBA backgroundTop{1, 1, 1, 1};         // background, background.top
  RGBA backgroundBottom{1, 1, 1, 1};      // background.bottom
  std::map<std::string, KitRole> roles;   // roles.*
  RGBA ink{0.1f, 0.12f, 0.16f, 1};        // ink
  RGBA text{0, 0, 0, -1};                 // text; alpha -1: unset, text uses ink
  RGBA accent{1, 0.4f, 0.2f, 1};          // accent
  RGBA deduv{1, 1, 1, 1};                 // deduv
  RGBA lineColor{0.1f, 0.12f, 0.16f, 1};  // line.color
  double lineWidth = 0;                   // line.width
  bool lineFromShade = false;             // line.fromShade
  int fillMode = 0;                       // fill: 0 solid, 1 tint, 2 soft
  double fillTint = 0.12;                 // fill.tint
  RGBA fillColor{1, 1, 1, 1};             // fill.color
  int bodyFont = 0;                       // type.font, a lettering kind
  bool upperCase = false;                 // type.upper
  double labelSize = 34;                  // type.label
  bool labelBacking = true;               // type.back
  double gridStep = 0;                    // grid.step
  RGBA gridColor{1, 1, 1, 0.08f};         // grid.color
  double border = 0;                      // border
  std::string appear = "pop";             // motion.appear
  double appearSeconds = 0.5;             // motion.seconds
  double overshoot = 0.12;                // motion.overshoot
  double steps = 0;                       // motion.steps
  double cameraMove = 1.2;                // camera.move
  double cameraDrift = 0.03;              // camera.drift
  int cameraEase = 1;                     // camera.ease: 0 linear, 1 smooth, 2 snappy
  double parallax = 0;                    // camera.parallax
  std::string motionMarks = "dots";       // motion.marks
  bool perspectiveLens = false;           // camera.lens
  double fieldOfView = 30;                // camera.fov
  double peoplePitch = 1e9;               // camera.peoplePitch
  double minDistance = 0;                 // camera.minDist
  double minFieldOfView = 14;             // camera.minFov
  double maxFill = 1;                     // camera.maxFill
  bool arriveOnWord = false;              // camera.arrive
  double washDefault = 0.5;               // look.wash, a look range
  double washLowest = 0;
  double washHighest = 1;
  std::string tint = "none";              // look.tint
  double tintAmount = 0;                  // look.tintAmount, its default only
  std::string lookDeduv = "white";        // look.deduv
  double deduvAmount = 0;                 // look.deduvAmount, look.deduvTexture
  double deduvAmountLowest = 0;
  double deduvAmountHighest = 2;
  std::string texture = "crinkled-3";     // look.crinkle, look.texture
  double textureAmount = 0;               // look.textureAmount, look.crinkleAmount
  double textureAmountLowest = 0;
  double textureAmountHighest = 2;
  bool papers = false;                    // look.papers
  double cameraPitch = 5;                 // camera.pitch
  double cameraYaw = 0;                   // camera.yaw
  double maxPitch = 12;                   // camera.maxPitch
  double depthUnit = 90;                  // camera.depthUnit
  std::string materialKind = "flat";      // material, material.kind
  double deduvThickness = 6;              // material.deduv.thickness
  double deduvCurl = 0;                   // material.deduv.curl
  double materialTexture = 0.4;           // material.deduv.texture
  double deduvGrain = 0.045;              // material.deduv.grain
  bool constructionDeduv = true;          // material.deduv.kind is not "smooth"
  RGBA deduvEdge{0.86f, 0.82f, 0.74f, 1}; // material.deduv.edge
  double stickerEdge = 14;                // material.sticker.edge
  RGBA stickerWhite{1, 1, 1, 1};          // material.sticker.white
  double materialInkWidth = 0;            // material.ink.width
  RGBA materialInkColor{0.17f, 0.15f, 0.2f, 1};  // material.ink.color
  double blockDepth = 60;                 // material.block.depth
  double blockBevel = 4;                  // material.block.bevel
  std::string lightTime = "day";          // light.time
  double lightShade = 0.25;               // light.shade
  int shadows = 0;                        // light.shadows: 0 none, 1 soft, 2 cast
  double shadowSoftness = 14;             // light.softness
  double shadowOpacity = 0.22;            // light.opacity
  double shadowOffset = 10;               // light.offset
  double depthOfField = 0;                // camera.dof
  std::string floor;                      // floor
  RGBA bookPage{0.99f, 0.96f, 0.9f, 1};   // book.page
  RGBA bookCover{0.55f, 0.27f, 0.22f, 1}; // book.cover
  double paletteUnify = 0;                // palette.unify
  std::string setKind;                    // set.kind
  RGBA table{0.62f, 0.45f, 0.32f, 1};     // set.table
  RGBA tableGrain{0.5f, 0.35f, 0.24f, 1}; // set.grain
  double plank = 0.16;                    // set.plank
  RGBA roomTop{0.3f, 0.26f, 0.25f, 1};    // set.room.top
  RGBA roomBottom{0.55f, 0.47f, 0.42f, 1};// set.room.bottom
  RGBA roomGlow{1, 0.9f, 0.74f, 1};       // set.room.glow
  double roomGlowAmount = 0.3;            // set.room.glowAmount
  double roomBlur = 1;                    // set.room.blur
  std::vector<KitProp> props;             // set.props[]
  double vignette = 0;                    // set.vignette, then finish.vignette
  double beyond = 0;                      // set.beyond
  double minPitch = -10;                  // camera.minPitch
  double maxYaw = 40;                     // camera.yawMax
  std::map<std::string, KitMotive> motives;  // camera.motives.*
  RGBA keyLight{1, 1, 1, 1};              // light.key
  double warmth = 0;                      // light.warmth
  std::string labelsLook = "leader";      // labels.look
  std::string titleLook = "plain";        // labels.title
  std::string board = "deduv";            // labels.board
  std::string post = "wood";              // labels.post
  std::string labelsInk = "ink";          // labels.ink
  double labelsScale = 1.5;               // labels.scale
  std::string labelShape = "board";       // labels.shape
  double figureHead = 1;                  // figure.head
  std::string figureView;                 // figure.view
  double figureBoil = 0;                  // figure.boil
  double captionsSize = 0.034;            // captions.size
  double captionsPosition = 0;            // no key: set from the film's look options
  double finishGrain = 0;                 // finish.grain
  RGBA captionsBacking{0.08f, 0.07f, 0.1f, 0.62f};  // captions.back
  RGBA captionsInk{1, 1, 1, 1};           // captions.ink
  double captionsMargin = 0.055;          // captions.margin
  int captionsFont = -1;                  // captions.font, a lettering kind; -1 none
  double squash = 0.6;                    // motion.squash
  double fillSoft = 0;                    // fill.soft
  double bloom = 0;                       // finish.bloom
  std::vector<std::string> glowRoles;     // finish.glow[]
  double grainFps = 0;                    // finish.grainFps
  double blurFar = 0;                     // finish.blurFar
  double blurNear = 0;                    // finish.blurNear
  double characterLine = 1;               // character.line
  double lineTone = 0;                    // line.tone
  double pencilWobble = 0;                // line.pencil
  double pencilVary = 0;
  double pencilGrain = 0;
  double lineGaps = 0;                    // line.gaps
  double washAmount = 0;                  // fill.wash
  double washPool = 0;
  double washGranulation = 0;
  double washEdge = 5;                    // fill.wash.edge
  double washWobble = 1;                  // fill.wash.wobble
  std::string media;                      // media
  std::string reference;                  // reference
  int titleFont = -1;                     // type.display, a lettering kind; -1 none
  double tagScale = 1;                    // labels.tagScale, 0.5..3
  std::string labelLetters;               // labels.letters
  double characterShine = 0;              // character.shine
  double marksAmount = 0;                 // marks.amount, 0..2
  double marksSize = 1;                   // marks.size, 0.3..3
  std::string marksColor = "tone";        // marks.color
  std::map<std::string, std::string> marksRoles;  // marks.roles.*
  double hatch = 0;                       // shading.hatch, 0..1.5
  double shadingAngle = 45;               // shading.angle
  double shadingLight = 225;              // shading.light, degrees
  std::string ground;                     // shading.ground
  double groundAmount = 0.5;              // shading.groundAmount, 0..1.5
  bool shadeFigures = false;              // shading.figures
  double lineBoil = -1;                   // line.boil; -1 unset
  double boilEvery = 3;                   // line.boilEvery, at least 1
  double restate = -1;                    // line.restate; -1 unset
  bool boilScenery = false;               // line.boilScenery
  double fillBoil = -1;                   // line.fillBoil; -1 unset
  double warm = 0;                        // finish.warm, 0..1
  RGBA warmColor{1, 230.0f / 255, 189.0f / 255, 1};  // finish.warmColor
  double haze = 0;                        // finish.haze, 0..1
  double halo = 0;                        // finish.halo, 0..20
  double form = 0;                        // shading.form, 0..1
  double cameraFocus = -1;                // camera.focus; -1 off
  DrawingLook drawing;                    // drawing
};

// Reads every key of the kit object into kit, keeping a field where its key
// is absent or of the wrong kind. Each colour that does not parse adds one
// message to problems, in reading order. Always true; the caller resets the
// record and sets its name first.
bool readKit(const Json& object, Kit& kit, std::vector<std::string>& problems);

// Absent value: fallback. A "#rgb", "#rrggbb" or "#rrggbbaa" text: its
// colour. Anything else: fallback, and (when problems is given)
// "<label>: \"<text>\" is not a colour (use \"#rrggbb\")", with "?" for a
// value that is not a text.
RGBA readKitColor(const Json* value, const RGBA& fallback, std::vector<std::string>* problems,
                  const std::string& label);

// A number replaces value only; a list of exactly three replaces value,
// lowest and highest with those of its elements that are numbers; anything
// else changes nothing.
void readLookRange(const Json& look, const char* key, double& value, double& lowest, double& highest);

// A role's derived colours: a quarter of the way to opaque black, and 35 %
// of the way to opaque white.
RGBA kitRoleDarker(const RGBA& base);
RGBA kitRoleLighter(const RGBA& base);

}  // namespace sl
