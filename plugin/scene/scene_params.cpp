/*
 * Defines the Scene effects' controls, fetches their handles and turns the values at one time into
 * a flat frame. The three steps meet only through script names: describeScenePieceParams defines
 * each row, readScenePieceParams fetches it by the same name, and buildScenePieces then works on
 * the fetched handles. A row renamed in one place must be renamed in the other, and withFiles must
 * agree between the two. Loaded pictures live in the caller's slots, so they outlast a call while
 * the flat frame is rebuilt from nothing each time.
 */
#include "scene/scene_params.h"

#include <algorithm>
#include <cstdio>

#include "deduv/text_picture.h"
#include "param_helpers.h"
#include "world/world_claim.h"

namespace {

// A choice row's value is an index into this list and goes unchanged into FlatItem's enter and
// exit, so the order is part of the contract with the code that plays the moves. Inserting a name
// in the middle would shift the later ones, along with the defaults below that are given as
// numbers.
const std::vector<std::string> kMoves = {"None", "Slide Left", "Slide Right", "Slide Top", "Slide Bottom", "Pop",
                                         "Drop"};

// One group's rows: each joins the group and the page.
struct GroupRows {
  // Held by reference: a GroupRows is for use while the effect is being described and must not
  // outlive the descriptor.
  OFX::ImageEffectDescriptor& desc;
  OFX::PageParamDescriptor* page;
  // Must not be null, because join dereferences it. The page, in contrast, may be null, and the
  // rows that add themselves to it check for that.
  OFX::GroupParamDescriptor* group;

  // A template so that a row of any parameter type comes back as its own type after it is given
  // its parent group.
  template <class D>
  D* join(D* p) const {
    p->setParent(*group);
    return p;
  }
  void number(const std::string& name, const std::string& label, double def, double min, double max,
              const std::string& hint = "") const {
    // The define helpers receive the page themselves, so here only the group is left to set. The
    // point, text and colour rows are built by hand and add themselves to the page as well.
    join(defineDoubleParam(desc, page, name, label, def, min, max, hint));
  }
  void choice(const std::string& name, const std::string& label, const std::vector<std::string>& options, int def,
              const std::string& hint = "") const {
    join(defineChoiceParam(desc, page, name, label, options, def, hint));
  }
  void boolean(const std::string& name, const std::string& label, bool def, const std::string& hint = "") const {
    join(defineBoolParam(desc, page, name, label, def, hint));
  }
  void point(const std::string& name, const std::string& label, double x, double y, const std::string& hint) const {
    auto* p = desc.defineDouble2DParam(name);
    setAllLabels(*p, label);
    p->setScriptName(name);
    p->setHint(hint);
    p->setDefault(x, y);
    // The hard range lets a point lie many screens away from the first one, which wide sheets and
    // camera moves need. The display range below only limits what the host's control offers at
    // first.
    p->setRange(-20, -20, 20, 20);
    p->setDisplayRange(-0.5, -0.5, 1.5, 1.5);
    // Plain keeps the host from reading the pair as project coordinates: 0.25 stays 0.25 whatever
    // the project's size.
    p->setDoubleType(OFX::eDoubleTypePlain);
    p->setDimensionLabels("X", "Y");
    if (page) page->addChild(*p);
    join(p);
  }
  void text(const std::string& name, const std::string& label, OFX::StringTypeEnum type, const std::string& def,
            const std::string& hint) const {
    auto* p = desc.defineStringParam(name);
    setAllLabels(*p, label);
    p->setScriptName(name);
    p->setHint(hint);
    p->setStringType(type);
    if (type == OFX::eStringTypeFilePath) p->setFilePathExists(true);
    p->setDefault(def);
    // Text rows hold one value for the whole clip, which is why the string version of at() takes
    // no time.
    p->setAnimates(false);
    if (page) page->addChild(*p);
    join(p);
  }
  void colour(const std::string& name, const std::string& label, double r, double g, double b) const {
    auto* p = desc.defineRGBParam(name);
    setAllLabels(*p, label);
    p->setScriptName(name);
    p->setDefault(r, g, b);
    if (page) page->addChild(*p);
    join(p);
  }
};

GroupRows group(OFX::ImageEffectDescriptor& desc, OFX::PageParamDescriptor* page, const std::string& name,
                const std::string& label) {
  return {desc, page, defineGroupParam(desc, page, name, label, std::nullopt, false)};
}

// Each overload reads one parameter type and gives the fallback for a null handle, so
// buildScenePieces can run on handles that were never fetched. The handle's type picks the
// overload.
double at(OFX::DoubleParam* p, double t, double fallback) { return p ? p->getValueAtTime(t) : fallback; }
int at(OFX::ChoiceParam* p, double t, int fallback) { return p ? p->getValueAtTime(t) : fallback; }
bool at(OFX::BooleanParam* p, double t, bool fallback) { return p ? p->getValueAtTime(t) : fallback; }
OfxPointD at(OFX::Double2DParam* p, double t, OfxPointD fallback) { return p ? p->getValueAtTime(t) : fallback; }
// A null handle reads as the empty string, which callers treat the same as an empty row.
std::string at(OFX::StringParam* p) {
  std::string v;
  if (p) p->getValue(v);
  return v;
}

}  // namespace

std::string scenePieceName(int k, const char* suffix) {
  char name[32];
  // k counts from 0 but the names count from 1: k = 1 with "inat" gives "p2inat". A name longer
  // than the buffer would be cut short, so keep suffixes brief.
  std::snprintf(name, sizeof name, "p%d%s", k + 1, suffix);
  return name;
}

void describeScenePieceParams(OFX::ImageEffectDescriptor& desc, bool withFiles) {
  OFX::PageParamDescriptor* page = desc.definePageParam("Controls");
  // Defaults by piece index. Piece 2, for example, starts at (0.52, 0.62) with size 0.35 and
  // rotation 4, and enters from frame 12 with move 5 of kMoves, "Pop".
  const double positions[3][2] = {{0.25, 0.56}, {0.52, 0.62}, {0.78, 0.5}};
  const double sizes[3] = {0.4, 0.35, 0.3}, rotations[3] = {-6, 4, 8}, inAts[3] = {0, 12, 24};
  const int ins[3] = {1, 5, 6};
  for (int k = 0; k < 3; ++k) {
    char name[16], label[16];
    std::snprintf(name, sizeof name, "piece%d", k + 1);
    std::snprintf(label, sizeof label, "Piece %d", k + 1);
    const GroupRows g = group(desc, page, name, label);
    // Scene Multi has no such row; asking for it in readScenePieceParams would fail, hence the
    // shared withFiles flag.
    if (withFiles)
      g.text(scenePieceName(k, "file"), "Picture", OFX::eStringTypeFilePath, "",
             "A PNG or JPEG on disk (type or paste the full path). Transparent PNGs get cut-out deduv.");
    g.point(scenePieceName(k, "pos"), "Position", positions[k][0], positions[k][1],
            "Where it sits on the sheet (0..1 = the first screen). Drag it in the viewer (Open FX Overlay).");
    g.number(scenePieceName(k, "size"), "Size", sizes[k], 0.02, 3, "The picture's longest side, in screen heights.");
    g.number(scenePieceName(k, "rot"), "Rotation", rotations[k], -180, 180, "Degrees.");
    g.number(scenePieceName(k, "lift"), "Lift", 0.5, 0, 1, "How high it floats: shadow distance and softness.");
    // The index is passed on as FlatItem::kind, so these three options must keep their order.
    g.choice(scenePieceName(k, "look"), "Look", {"Torn", "Clean", "Card"}, 0,
             "Torn / Clean: deduv cut to the picture's own shape. Card: a torn rectangle.");
    g.choice(scenePieceName(k, "in"), "In", kMoves, ins[k], "How it enters.");
    g.number(scenePieceName(k, "inat"), "In At", inAts[k], 0, 100000, "Frame (from the clip's start) it starts to enter.");
    g.choice(scenePieceName(k, "out"), "Out", kMoves, 0, "How it leaves.");
    g.number(scenePieceName(k, "outat"), "Out At", -1, -1, 100000, "Frame it starts to leave; -1 = stays.");
  }
  const GroupRows text = group(desc, page, "textgroup", "Text");
  text.text("text", "Text", OFX::eStringTypeSingleLine, "Vellora Scene PoC",
            "One line, drawn with the bundled font (STIX General Bold, OFL) on cut-out deduv.");
  text.number("textsize", "Text Size", 0.07, 0.01, 0.5, "Capital height, in screen heights.");
  text.point("textpos", "Text Position", 0.5, 0.18, "Drag it in the viewer.");
  text.number("textrot", "Text Rotation", -2, -180, 180, "Degrees.");
  // 4 is "Slide Bottom". The text has no exit rows, so once it has entered, nothing on this page
  // makes it leave.
  text.choice("textin", "Text In", kMoves, 4);
  // Continues the pieces' 0, 12, 24: with the default entrance length of 12 frames, each part
  // starts as the one before it finishes.
  text.number("textinat", "Text In At", 36, 0, 100000, "Frame.");

  const GroupRows bg = group(desc, page, "bggroup", "Background");
  bg.colour("bgcolor", "Dorud Color", 1, 1, 1);
  bg.number("bgtexture", "Texture", 0.35, 0, 3, "Crease photo on the sheet.");
  bg.number("bgmottle", "Mottle", 0.3, 0, 1);
  bg.boolean("bgcanvas", "Canvas Mode", false,
             "The sheet repeats once per screen (for Canvas Moves between scene clips).");

  const GroupRows look = group(desc, page, "lookgroup", "Dorud");
  look.number("edge", "Edge Thickness", 0.014, 0, 0.1, "White deduv border, screen heights.");
  look.number("roughness", "Edge Roughness", 0.65, 0, 1.5);
  look.number("piecetexture", "Texture Amount", 0.75, 0, 3, "Crease on the pieces.");
  look.number("shadow", "Shadow", 0.6, 0, 1);
  // Shared by the pieces' entrances and exits and by the text's entrance. The minimum of 1 keeps
  // the row from giving a move of zero frames.
  look.number("animlen", "Entrance Length", 12, 1, 240, "Frames each entrance or exit takes.");

  const GroupRows cam = group(desc, page, "camgroup", "Camera");
  cam.point("camstart", "Start Center", 0.5, 0.5,
            "Where the camera looks at the clip's start (drag the green frame in the viewer).");
  // The minimum stays above zero, since the width seen grows as the zoom falls: 0.05 shows twenty
  // screens.
  cam.number("camstartzoom", "Start Zoom", 1, 0.05, 8, "1 = one screen; 0.5 = two screens wide (zoomed out).");
  cam.point("camend", "End Center", 0.5, 0.5, "Where it looks at the end (orange frame).");
  cam.number("camendzoom", "End Zoom", 1, 0.05, 8);
  cam.boolean("camease", "Ease", true, "Ease in and out.");
  cam.number("camlen", "Move Length", 0, 0, 100000, "Frames for the start-to-end move; 0 = the whole clip.");
  cam.number("wiggle", "Wiggle", 2, 0, 10, "Stop-motion rocking.");
  cam.number("wander", "Wander", 0.1, 0, 2, "Stop-motion drifting.");
  cam.number("stopmotion", "Stop Motion", 4, 1, 30, "Frames (at 24 fps) each pose is held.");
  cam.boolean("boilframe", "Boil Whole Frame", false,
              "On: the whole frame boils (camera); off: each piece rocks on its own.");
  cam.number("vignette", "Vignette", 0.3, 0, 1);
}

// Run it on an effect whose page was described with the same withFiles: fetching a name that was
// not defined, or as another type, throws. The handles belong to the effect, so p must not be used
// after it is gone.
void readScenePieceParams(ScenePieceParams& p, OFX::ImageEffect& e, bool withFiles) {
  for (int k = 0; k < 3; ++k) {
    ScenePieceHandles& h = p.pieces[size_t(k)];
    // A null file handle tells buildScenePieces that this slot is filled by the caller, and it
    // then makes no attempt to load.
    h.file = withFiles ? e.fetchStringParam(scenePieceName(k, "file")) : nullptr;
    h.position = e.fetchDouble2DParam(scenePieceName(k, "pos"));
    h.size = e.fetchDoubleParam(scenePieceName(k, "size"));
    h.rotation = e.fetchDoubleParam(scenePieceName(k, "rot"));
    h.lift = e.fetchDoubleParam(scenePieceName(k, "lift"));
    h.inAt = e.fetchDoubleParam(scenePieceName(k, "inat"));
    h.outAt = e.fetchDoubleParam(scenePieceName(k, "outat"));
    h.look = e.fetchChoiceParam(scenePieceName(k, "look"));
    h.in = e.fetchChoiceParam(scenePieceName(k, "in"));
    h.out = e.fetchChoiceParam(scenePieceName(k, "out"));
  }
  p.text = e.fetchStringParam("text");
  p.textPosition = e.fetchDouble2DParam("textpos");
  p.textSize = e.fetchDoubleParam("textsize");
  p.textRotation = e.fetchDoubleParam("textrot");
  p.textInAt = e.fetchDoubleParam("textinat");
  p.textIn = e.fetchChoiceParam("textin");
  p.deduvColour = e.fetchRGBParam("bgcolor");
  p.sheetTexture = e.fetchDoubleParam("bgtexture");
  p.mottle = e.fetchDoubleParam("bgmottle");
  p.canvasMode = e.fetchBooleanParam("bgcanvas");
  p.edge = e.fetchDoubleParam("edge");
  p.roughness = e.fetchDoubleParam("roughness");
  p.pieceTexture = e.fetchDoubleParam("piecetexture");
  p.shadow = e.fetchDoubleParam("shadow");
  p.entranceLength = e.fetchDoubleParam("animlen");
  p.cameraStart = e.fetchDouble2DParam("camstart");
  p.cameraEnd = e.fetchDouble2DParam("camend");
  p.startZoom = e.fetchDoubleParam("camstartzoom");
  p.endZoom = e.fetchDoubleParam("camendzoom");
  p.moveLength = e.fetchDoubleParam("camlen");
  p.ease = e.fetchBooleanParam("camease");
  p.wiggle = e.fetchDoubleParam("wiggle");
  p.wander = e.fetchDoubleParam("wander");
  p.stopMotion = e.fetchDoubleParam("stopmotion");
  p.vignette = e.fetchDoubleParam("vignette");
  p.boilWholeFrame = e.fetchBooleanParam("boilframe");
}

void buildScenePieces(const ScenePieceParams& p, deduv::FlatFrame& flat, double t, int frameHeight,
                      std::array<deduv::PicturePtr, 3>& pictures, std::string* status) {
  // Starts from a fresh frame, which drops old items and supplies the defaults used as fallbacks
  // below. Whatever a caller wants to override must therefore be set after this call.
  flat = deduv::FlatFrame{};
  if (p.deduvColour) {
    const OfxRGBColourD c = p.deduvColour->getValueAtTime(t);
    flat.style.deduvColor = {c.r, c.g, c.b};
  }
  flat.style.textureAmount = at(p.sheetTexture, t, flat.style.textureAmount);
  flat.style.mottle = at(p.mottle, t, flat.style.mottle);
  flat.style.canvasMode = at(p.canvasMode, t, false);
  flat.edgeThickness = at(p.edge, t, flat.edgeThickness);
  flat.edgeRoughness = at(p.roughness, t, flat.edgeRoughness);
  flat.textureAmount = at(p.pieceTexture, t, flat.textureAmount);
  flat.shadowStrength = at(p.shadow, t, flat.shadowStrength);
  flat.wiggle = at(p.wiggle, t, flat.wiggle);
  flat.wander = at(p.wander, t, flat.wander);
  flat.stopMotion = at(p.stopMotion, t, flat.stopMotion);
  flat.cameraBoil = at(p.boilWholeFrame, t, false);

  const OfxPointD from = at(p.cameraStart, t, OfxPointD{0.5, 0.5});
  const OfxPointD to = at(p.cameraEnd, t, OfxPointD{0.5, 0.5});
  flat.viewFrom = {from.x, from.y, at(p.startZoom, t, 1.0), 0};
  flat.viewTo = {to.x, to.y, at(p.endZoom, t, 1.0), 0};
  flat.viewEase = at(p.ease, t, true) ? 1 : 0;
  const double moveLength = at(p.moveLength, t, 0.0);
  // The row's 0, meaning the whole clip, becomes -1 here; a length of 48 goes through as 48.
  flat.viewEnd = moveLength > 0 ? moveLength : -1;
  flat.vignette = at(p.vignette, t, flat.vignette);

  const double entrance = at(p.entranceLength, t, 12.0);
  for (int k = 0; k < 3; ++k) {
    const ScenePieceHandles& h = p.pieces[size_t(k)];
    deduv::PicturePtr& picture = pictures[size_t(k)];
    // Only an empty slot is loaded, so a picture is not read from disk for every frame. It also
    // means a changed path has no effect until the caller empties the slot. A failed load leaves
    // the slot empty and is tried again at the next call.
    if (!picture && h.file) {
      const std::string path = world::trimScenePath(at(h.file));
      // A blank row is a normal state, not an error: the piece is left out and nothing is added to
      // status.
      if (path.empty()) continue;
      std::string error;
      picture = deduv::loadPicture(path, &error);
      // Messages are appended, never cleared, so several missing pictures can be reported
      // together; the caller starts with an empty string if it wants only this call's.
      if (!picture && status)
        *status += "Piece " + std::to_string(k + 1) + ": " + error + " (" + path + "); ";
    }
    if (!picture) continue;
    deduv::FlatItem item;
    item.picture = picture;
    const OfxPointD pos = at(h.position, t, OfxPointD{0.5, 0.5});
    item.x = pos.x;
    item.y = pos.y;
    item.size = at(h.size, t, item.size);
    item.rotation = at(h.rotation, t, 0.0);
    item.lift = at(h.lift, t, item.lift);
    item.kind = at(h.look, t, 0);
    item.seed = 7 * k;
    // Left-out pieces make items shorter, so a position in the list does not identify a piece.
    // With only the third picture present, items[0] has pieceIndex 2 and seed 14.
    item.pieceIndex = k;
    item.enter = at(h.in, t, 0);
    item.enterAt = at(h.inAt, t, 0.0);
    item.enterFrames = entrance;
    item.exit = at(h.out, t, 0);
    item.exitAt = at(h.outAt, t, -1.0);
    item.exitFrames = entrance;
    flat.items.push_back(std::move(item));
  }

  const std::string text = at(p.text);
  if (text.empty()) return;
  const double textSize = at(p.textSize, t, 0.07);
  // The capital height in pixels, at least 4 so that tiny frames still get a drawable text: 1080
  // rows at 0.07 give 75.6, while 40 rows give 2.8, raised to 4. The size below divides by this
  // same E, so the floor changes the picture's resolution and not the text's size on the sheet. A
  // picture 756 pixels wide at E = 75.6 gets size 756 * 0.07 / 75.6 = 0.7.
  const double E = std::max(frameHeight * textSize, 4.0);
  deduv::PicturePtr picture = deduv::makeTextPicture(text, E, 0.08, 0.08, 0.08, 0);
  if (!picture) {
    if (status) *status += "Text: font not found; ";
    return;
  }
  deduv::FlatItem item;
  item.picture = picture;
  const OfxPointD pos = at(p.textPosition, t, OfxPointD{0.5, 0.18});
  item.x = pos.x;
  item.y = pos.y;
  // Sized from the cap height: the picture's pixels at E stand for textSize.
  item.size = std::max(picture->width, picture->height) * textSize / E;
  item.rotation = at(p.textRotation, t, 0.0);
  // Fixed, as the page has no lift row for the text.
  item.lift = 0.25;
  item.enter = at(p.textIn, t, 0);
  item.enterAt = at(p.textInAt, t, 0.0);
  item.enterFrames = entrance;
  item.seed = kSceneTextSeed;
  item.pieceIndex = kSceneTextIndex;
  flat.items.push_back(std::move(item));
}
