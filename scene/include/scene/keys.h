/*
 * Keeps the accepted key names as constant arrays whose lengths come from their initialisers, so a
 * name can be added without changing a count. Each array converts to a KeyList, a pointer and a
 * length with no copy, so one function can check lists of different sizes. Which list applies
 * depends on where an object sits, not only on its key: a drawing's flow (kFlow) takes "points"
 * and "markSize", a link's flow (kLinkFlow) "carries" and "size". KeyTable ties a list to its
 * documentation, and sceneKeyTables() hands out these rows, so a new list needs a row there as
 * well as its array.
 */
#pragma once
// The keys a scene file may give, one list per kind of object. The reader
// warns about any other key with these lists (warnUnknownKeys), and the
// user's guide (docs/scenes.md) documents every name in them under the
// section named in sceneKeyTables(), which a test holds it to. A list keeps
// the order the reader had: the first of two equally close names is the one
// a "did you mean" suggests.
#include <span>
#include <string_view>

namespace deduv {

using KeyList = std::span<const std::string_view>;

namespace keys {

// the file
inline constexpr std::string_view kTop[] = {
    "format",     "title",      "look",  "deduv",    "whiteboard",   "voiceover",  "words", "duration",
    "pieces",     "camera",     "style", "chapters", "captionStyle", "titleStyle", "fps",   "draft",
    "sheetDepth", "multiplane", "lamp",  "stage",    "stages",       "print",      "data",  "lettering"};

// print
inline constexpr std::string_view kPrint[] = {"on",         "inks",   "deduv",  "dots",   "offset", "grain",
                                              "deduvGrain", "amount", "angles", "levels", "plates", "solid"};

// lamp
inline constexpr std::string_view kLamp[] = {"x", "y", "radius", "strength", "warmth"};

// deduv
inline constexpr std::string_view kDeduvLook[] = {"sheetColor",       "deduvType",      "lines",
                                                  "lineSpacing",      "lineColor",      "lineOpacity",
                                                  "margin",           "marginColor",    "stains",
                                                  "stainStyle",       "scratches",      "dust",
                                                  "sheetTexture",     "deduvTexture",   "vignetteSoftness",
                                                  "mottle",           "edge",           "roughness",
                                                  "pieceTexture",     "grain",          "waviness",
                                                  "textureSize",      "wiggle",         "wander",
                                                  "stopMotion",       "clipStopMotion", "boil",
                                                  "vignette",         "crinkle",        "shadow",
                                                  "textureFlicker",   "shadowAngle",    "shadowDistance",
                                                  "shadowBlur",       "fold",           "wiggleOn",
                                                  "textureFlickerOn", "foldFit"};

// whiteboard
inline constexpr std::string_view kWhiteboard[] = {"hand", "marker", "drawSpeed", "width"};

// style
inline constexpr std::string_view kStyle[] = {"preset",     "energy",  "pace",           "folds",     "paths",
                                              "pathWiggle", "walkers", "pictureSize",    "captions",  "mess",
                                              "camera",     "beats",   "cameraActivity", "cameraTilt"};

// word time
inline constexpr std::string_view kWordTime[] = {"word", "nth", "offset", "edge"};

// captionStyle
inline constexpr std::string_view kCaptionStyle[] = {"style", "deduv", "tape", "tapeAt", "color", "tail"};

// entrance
inline constexpr std::string_view kEntrance[] = {"style", "duration", "set"};

// pieces[].deduv
inline constexpr std::string_view kPieceDeduv[] = {
    "cut",       "lift",           "overshoot",      "foldFit",        "fold",
    "shadow",    "shadowAngle",    "shadowDistance", "shadowBlur",     "edge",
    "roughness", "waviness",       "pieceTexture",   "grain",          "textureSize",
    "crinkle",   "textureFlicker", "stopMotion",     "clipStopMotion", "wiggle",
    "wander"};

// stamp
inline constexpr std::string_view kStamp[] = {"text", "shape", "color"};

// parts[]
inline constexpr std::string_view kPiecePart[] = {"name", "shape", "place", "color",    "shade",
                                                  "cut",  "lift",  "delay", "entrance", "move"};

// letters
inline constexpr std::string_view kLetters[] = {"sizeVariation", "spacing", "wordSpacing", "lineUp",
                                                "mess",          "jitter",  "stagger",     "bounce",
                                                "popStopMotion", "shuffle", "roulette",    "rouletteSpeed"};

// pieces[]
inline constexpr std::string_view kPiece[] = {
    "name",     "picture",      "text",     "textSize",   "color",   "x",       "y",          "size",
    "rotation", "appear",       "entrance", "disappear",  "exit",    "deduv",   "whiteboard", "travel",
    "caption",  "captionStyle", "letters",  "emoji",      "animate", "play",    "holdFrame",  "tone",
    "frames",   "in",           "out",      "loop",       "step",    "font",    "textScale",  "depth",
    "shape",    "parts",        "figure",   "head",       "face",    "beard",   "hat",        "prop",
    "propFar",  "colors",       "facing",   "silhouette", "simple",  "actions", "crowd",      "stamp"};

// path piece
inline constexpr std::string_view kPath[] = {"name",   "from",   "to",        "shape", "amount",
                                             "seed",   "style",  "arrow",     "color", "size",
                                             "appear", "finish", "disappear", "deduv", "whiteboard"};

// pieces[].travel
inline constexpr std::string_view kTravel[] = {"style", "to", "land"};

// actions[]
inline constexpr std::string_view kFigureAction[] = {"do", "at", "until", "seconds", "to", "side", "speed", "note"};

// crowd
inline constexpr std::string_view kCrowd[] = {"count", "rows",  "spacing", "height", "timing",
                                              "seed",  "heads", "hats",    "colors", "note"};

// camera.stops[].rack
inline constexpr std::string_view kRack[] = {"to", "at", "duration"};

// camera.stops[]
inline constexpr std::string_view kStop[] = {"name",       "x",      "y",    "zoom",  "rotation", "arrive",
                                             "hold",       "travel", "ease", "push",  "drift",    "scene",
                                             "depthScene", "focus",  "rack", "stage", "subject",  "fill"};

// camera
inline constexpr std::string_view kCamera[] = {"stops", "overview", "aperture"};

// camera.overview
inline constexpr std::string_view kOverview[] = {"arrive", "hold", "travel", "margin", "ease", "chapters"};

// chapters[].overview
inline constexpr std::string_view kChapterOverview[] = {"arrive", "hold", "travel", "margin"};

// chapters[].transition
inline constexpr std::string_view kChapterTransition[] = {"style", "duration"};

// chapters[]
inline constexpr std::string_view kChapter[] = {"name", "title", "start", "overview", "transition"};

// depthScene.layers[].items[]
inline constexpr std::string_view kDepthItem[] = {"item", "removed", "dx", "dy"};

// depthScene.layers[]
inline constexpr std::string_view kDepthLayer[] = {
    "note",     "shapes", "color", "depth", "y",    "size", "sizeJitter", "spacing", "spacingJitter", "yJitter",
    "rotation", "lift",   "front", "seed",  "sits", "fill", "on",         "items",   "speed"};

// camera.stops[].depthScene
inline constexpr std::string_view kDepthScene[] = {"kind",    "speed",  "direction", "sky", "bob",
                                                   "subject", "pieces", "layers",    "twos"};

// depthScene.bob
inline constexpr std::string_view kDepthBob[] = {"height", "seconds", "tilt"};

// changes[]
inline constexpr std::string_view kDrawingChange[] = {"at",  "seconds", "color", "size",  "level",
                                                      "dim", "show",    "speed", "leave", "text"};

// dim
inline constexpr std::string_view kDrawingDim[] = {"at", "to", "note"};

// recolor
inline constexpr std::string_view kRecolor[] = {"to", "at", "note"};

// chart
inline constexpr std::string_view kChart[] = {"kind",   "values", "labels",      "at",       "seconds", "place",
                                              "size",   "max",    "unit",        "decimals", "colors",  "highlight",
                                              "accent", "axis",   "valueLabels", "textSize", "width",   "note"};

// counter
inline constexpr std::string_view kCounter[] = {"from",  "to",    "at",    "seconds", "decimals", "textSize",
                                                "place", "width", "color", "unit",    "prefix",   "note"};

// flow[]
inline constexpr std::string_view kFlow[] = {"name",        "points",  "at",    "seconds",   "color",     "width",
                                             "pipe",        "arrow",   "marks", "markColor", "markSize",  "speed",
                                             "spacing",     "tail",    "runAt", "stopAt",    "reverseAt", "follow",
                                             "_followSegs", "recolor", "leave", "dim",       "changes",   "note"};

// myth
inline constexpr std::string_view kMyth[] = {"wrong",   "right",  "place",      "textSize", "at",    "strike",
                                             "replace", "accent", "rightColor", "swap",     "width", "note"};

// arrow[]
inline constexpr std::string_view kArrow[] = {"points", "head", "width", "at", "seconds", "both", "note"};

// dimension[]
inline constexpr std::string_view kDimension[] = {"from", "to",    "offset", "label",   "textSize",
                                                  "head", "width", "at",     "seconds", "note"};

// callout[]
inline constexpr std::string_view kCallout[] = {"from", "to", "number", "radius", "width", "at", "seconds", "note"};

// titleBlock
inline constexpr std::string_view kTitleBlock[] = {"title", "by",    "date", "scale",   "sheet",
                                                   "place", "width", "at",   "seconds", "note"};

// strokes[]
inline constexpr std::string_view kStroke[] = {"points", "width", "at", "seconds", "note", "dash"};

// hatch[]
inline constexpr std::string_view kHatch[] = {"outline", "svg", "spacing", "angle", "width", "at", "seconds", "note"};

// build[].open
inline constexpr std::string_view kPartOpen[] = {"by", "at", "seconds", "note"};

// build[].glow
inline constexpr std::string_view kPartGlow[] = {"at", "until", "color", "note"};

// build[]
inline constexpr std::string_view kPart[] = {"name",      "color",   "width",    "at",    "seconds", "fill",
                                             "lines",     "box",     "circle",   "arrow", "shapes",  "label",
                                             "labelSide", "labelAt", "textSize", "open",  "recolor", "leave",
                                             "dim",       "changes", "glow",     "_box",  "note"};

// build[].shapes[]
inline constexpr std::string_view kPartShape[] = {"name", "points", "rings", "color", "shade", "edge", "note"};

// labels[]
inline constexpr std::string_view kLabel[] = {"text",  "to",   "place", "at",  "seconds", "color", "textSize",
                                              "width", "note", "leave", "dim", "changes", "follow"};

// drawing entrance
inline constexpr std::string_view kDrawingEntrance[] = {"style", "duration"};

// drawing piece
inline constexpr std::string_view kDrawing[] = {
    "name",     "strokes",   "svg",        "x",         "y",       "size",  "width",   "color",     "appear",
    "entrance", "disappear", "whiteboard", "deduv",     "note",    "hand",  "tip",     "tipColor",  "write",
    "textSize", "align",     "arrow",      "dimension", "callout", "hatch", "dash",    "lettering", "titleBlock",
    "build",    "labels",    "chart",      "counter",   "flow",    "myth",  "drawing", "edge",      "system"};

// links[].flow
inline constexpr std::string_view kLinkFlow[] = {"marks", "carries", "color",     "speed",   "spacing", "size",
                                                 "at",    "stopAt",  "reverseAt", "changes", "tail",    "note"};

// links[]
inline constexpr std::string_view kLink[] = {"name",  "from",    "to",    "kind",  "via",   "bend",
                                             "at",    "seconds", "color", "width", "flow",  "carries",
                                             "label", "changes", "leave", "dim",   "arrow", "note"};

// flows[]
inline constexpr std::string_view kCircuit[] = {"name", "round", "marks",  "carries",   "color",   "speed", "spacing",
                                                "size", "at",    "stopAt", "reverseAt", "changes", "note"};

// parts[].label
inline constexpr std::string_view kSystemLabel[] = {"text",    "side",  "textSize", "color",
                                                    "changes", "leave", "dim",      "note"};

// parts[]
inline constexpr std::string_view kSystemPart[] = {"name",  "piece",   "place",  "height",    "at",       "seconds",
                                                   "color", "build",   "shapes", "box",       "circle",   "lines",
                                                   "fill",  "width",   "label",  "labelSide", "textSize", "ports",
                                                   "glow",  "changes", "leave",  "dim",       "move",     "note"};

// system
inline constexpr std::string_view kSystem[] = {"name", "shape", "parts", "links", "flows", "color", "width", "note"};

// cards[].motion
inline constexpr std::string_view kCardMotion[] = {"part",    "kind",  "speed", "amount", "squash",
                                                   "phase",   "pivot", "note",  "at",     "until",
                                                   "seconds", "hinge", "disc",  "with",   "waves"};

// cards[].entrance
inline constexpr std::string_view kCardEntrance[] = {"style", "duration"};

// cards[].reveal
inline constexpr std::string_view kCardReveal[] = {"from", "to", "start", "end"};

// cards[].march
inline constexpr std::string_view kCardMarch[] = {"path", "start", "end"};

// cards[].sink
inline constexpr std::string_view kCardSink[] = {"start", "end", "by"};

// cards[].lieDown
inline constexpr std::string_view kCardLie[] = {"at", "seconds"};

// cards[].block
inline constexpr std::string_view kBlock[] = {"shape", "size",  "roof",  "color",   "colors",
                                              "shade", "tones", "sides", "outline", "note"};

// cards[].block.colors
inline constexpr std::string_view kBlockColors[] = {"top", "left", "right", "note"};

// cards[]
inline constexpr std::string_view kCard[] = {
    "name",    "piece",   "on",     "at",       "pos",    "pose",     "scale",    "height", "lift",      "turn",
    "roll",    "tilt",    "deduv",  "layerGap", "appear", "entrance", "sway",     "bob",    "spin",      "phase",
    "face",    "unlit",   "shadow", "opacity",  "bright", "reveal",   "march",    "sink",   "disappear", "motion",
    "lieDown", "standUp", "byHand", "through",  "glow",   "rim",      "material", "note",   "page",      "block"};

// stage.fill
inline constexpr std::string_view kStageFill[] = {"strength", "sky", "ground"};

// stage.lamp
inline constexpr std::string_view kStageLamp[] = {"kind",      "pos",    "target", "angle", "softness",
                                                  "intensity", "warmth", "color",  "area",  "shadowSoftness"};

// stage.backlight
inline constexpr std::string_view kBacklight[] = {"color", "intensity", "rim", "background", "on", "note", "rimEdges"};

// stage.sky
inline constexpr std::string_view kSky[] = {"top", "horizon", "follow", "brightness", "on", "note"};

// stage.bloom
inline constexpr std::string_view kBloom[] = {"amount", "threshold", "radius", "note"};

// surfaces[]
inline constexpr std::string_view kSurface[] = {"name", "kind",  "x",       "z",     "height",  "size", "turn",
                                                "look", "color", "crinkle", "shown", "through", "glow"};

// stage
inline constexpr std::string_view kStage[] = {
    "surfaces",  "cards",    "lamp",         "fill", "background", "fog",   "exposure",       "vignette",
    "grain",     "handheld", "boil",         "lens", "shots",      "spike", "contactShadows", "timeOfDay",
    "backlight", "bloom",    "lightChanges", "sky",  "readable",   "book",  "holds"};

// shots[].keys[]
inline constexpr std::string_view kShotKey[] = {"t", "pos", "look", "lens", "focus", "aperture"};

// shots[]
inline constexpr std::string_view kShot[] = {
    "name",    "kind",     "subject", "from",       "to",   "arrive", "blend",  "cut",         "lens",    "distance",
    "height",  "aperture", "turn",    "rise",       "move", "side",   "focus",  "rackSeconds", "keys",    "start",
    "seconds", "hold",     "fast",    "continuous", "key",  "why",    "depth",  "lieDown",     "standUp", "mixed",
    "square",  "wait",     "round",   "aim",        "open", "okay",   "byHand", "motive",      "ride"};

// shots[].open
inline constexpr std::string_view kShotOpen[] = {"distance", "height", "round", "aim"};

// lightChanges[]
inline constexpr std::string_view kLightChange[] = {"at", "to", "seconds", "color", "intensity", "lamp", "note"};

// book
inline constexpr std::string_view kBook[] = {"name",  "on",          "at",    "size",    "cover",
                                             "deduv", "turnSeconds", "opens", "spreads", "pullTabs"};

// book.spreads[]
inline constexpr std::string_view kBookSpread[] = {"name", "at", "left", "right"};

// book.pullTabs[]
inline constexpr std::string_view kPullTab[] = {"spread", "at", "side", "by", "across"};

}  // namespace keys

// One list with the guide section that documents it and where in a file the
// object sits.
struct KeyTable {
  // Ties the row to a part of docs/scenes.md, so a section renamed there has to be renamed here
  // too, or the test would look under a name the guide no longer has. Views compare byte for byte,
  // so capitals and spaces count. The view does not own its text: give it a literal, or other text
  // that lives as long as the row, never a temporary string.
  std::string_view section;
  // The comments over the lists write such places as paths, with [] for one entry of a list:
  // camera.stops[].rack is the rack object inside a single stop, and shots[].keys[] one entry of
  // the keys list inside one shot. A path of this kind need not be unique, as parts[] stands over
  // both kPiecePart and kSystemPart, whose keys differ ("delay" is only in the first, "ports" only
  // in the second). So don't use the path alone to look a list up.
  std::string_view object;
  // A view of one of the arrays above, not a copy: for kLamp it holds the array's address and the
  // count 5, and a sixth name added there makes it 6 at the next build with no change to the row.
  // Copying a KeyTable copies just this address and count. The array must outlive the row, which
  // the inline constexpr arrays do because they last for the whole program. The names come in the
  // array's own order, which matters for suggestions, so sort a copy if another order is needed.
  KeyList keys;
};

// Every list above, in the order of the guide's reference.
std::span<const KeyTable> sceneKeyTables();

}  // namespace deduv
