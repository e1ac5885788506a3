// Finding a kit: the eleven built-in kits against their table, chalk lines
// that read on the chalkboard, the order of the places searched, the choice
// order, joinPath, and the role check.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "environment.h"
#include "film/document/kit_lookup.h"
#include "film/document/world.h"
#include "film/frames/text_painter.h"
#include "film/vector/path_data.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using filmtest::Environment;
using filmtest::TempFolder;

// These 32 names are checked one by one for the kits that call expectCommonRoles. The toon row
// also has a role count of 32, so its roles are exactly this list, which RoleCheck relies on when
// it builds the expected warning.
const char* const kCommonRoles[] = {"neutral", "water", "sea",   "sky",    "cloud",  "land",   "plant",  "earth",
                                    "rock",    "snow",  "sun",   "warm",   "hot",    "cold",   "metal",  "dark",
                                    "rust",    "zinc",  "energy", "good",  "house",  "roof",   "glass",  "stone",
                                    "marble",  "athens", "sparta", "persia", "bronze", "wood", "cloth", "skin"};
// Common roles that the three drawing kits must not have. 32 common names less these 7 leaves 25,
// and the 12 in kBoardAdds bring the shared set to 37.
const char* const kBoardLacks[] = {"rust", "zinc", "marble", "athens", "sparta", "persia", "bronze"};
const char* const kBoardAdds[] = {"deduv", "bad", "blush", "machine", "body", "hair",
                                  "fur",   "food", "fire", "ice",     "red",  "accent"};

// Reads a colour literal of the tests. It has to return a value, so a literal that does not parse
// is reported with EXPECT and the comparison goes on; an ASSERT would not compile here.
sl::RGBA hex(const char* text) {
  bool ok = false;
  const sl::RGBA c = sl::parseColor(text, &ok);
  EXPECT_TRUE(ok) << text;
  return c;
}

// The channels are compared exactly, alpha included, with no tolerance. One check covers all four,
// so a failure names the setting and the wanted colour but not the channel that differs.
void expectColour(const sl::RGBA& got, const char* want, const char* what) {
  const sl::RGBA w = hex(want);
  EXPECT_TRUE(got.r == w.r && got.g == w.g && got.b == w.b && got.a == w.a) << what << " is not " << want;
}

// A default and the two limits around it, in the order the table writes them: {0.4, 0.2, 0.6} is a
// default of 0.4 that may go from 0.2 to 0.6.
struct Range {
  double value, lowest, highest;
};

// One row of the built-in kit table.
struct KitRow {
  // Rows are filled by position, so the order of the fields is part of the table. Several
  // neighbours share a type, and two swapped numbers or two swapped colours would still compile
  // and check the wrong setting.
  const char* name;
  const char* top;
  const char* bottom;  // null: one colour
  const char* ink;
  const char* accent;
  // Null leaves the kit's colour unchecked, as for chalkboard and pencil-sketchbook; it does not
  // mean that the colour must be missing.
  const char* deduv;
  double lineWidth;
  // In this table it is true exactly where lineWidth is 0, and false in the rows that give a
  // width.
  bool fromShade;
  int fillMode;
  int font;            // lettering kind: 0 sans, 1 hand, 2 round
  bool upper;
  double label;
  bool backing;
  const char* appear;
  double seconds;
  double overshoot;
  double steps;
  double move;
  double drift;
  Range wash;
  const char* lookDeduv;
  bool papers;
  const char* texture;  // canonical
  Range deduvAmount;
  Range textureAmount;
  bool perspective;
  // The exact number of roles. The helpers mostly check that names are present, so it is this
  // count that catches a role added to a kit by mistake.
  std::size_t roles;
  // Checks for settings that have no column of their own. It runs last for its row, on the kit
  // already loaded from the built-in text.
  std::function<void(const sl::Kit&)> more;
};

// Three separate checks, so that a failure shows whether the default, the lower or the upper limit
// is off; all three carry the same label.
void expectRange(const char* what, double value, double lowest, double highest, const Range& want) {
  EXPECT_EQ(value, want.value) << what;
  EXPECT_EQ(lowest, want.lowest) << what;
  EXPECT_EQ(highest, want.highest) << what;
}

void expectMotives(const sl::Kit& k) {
  std::vector<std::string> names;
  for (const auto& [name, motive] : k.motives) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"connect", "establish", "focus", "follow", "payoff", "reveal"}));
  EXPECT_EQ(k.minDistance, 4.2);
  EXPECT_TRUE(k.arriveOnWord);
}

// Checks the roles of a drawing kit: the common ones less kBoardLacks, then kBoardAdds and the
// kit's own. The list is taken by value because the shared additions are appended to it. For
// chalkboard that is 25 + 12 + 4 = 41, the count in its row.
void expectBoardRoles(const sl::Kit& k, std::vector<std::string> own) {
  for (const char* r : kCommonRoles) {
    // The name is turned into a std::string so that find compares text. With two char pointers it
    // would compare addresses, and equal names could be missed.
    const bool lacked = std::find(std::begin(kBoardLacks), std::end(kBoardLacks), std::string(r)) != std::end(kBoardLacks);
    EXPECT_EQ(k.roles.count(r), lacked ? 0u : 1u) << r;
  }
  own.insert(own.end(), std::begin(kBoardAdds), std::end(kBoardAdds));
  for (const std::string& r : own) EXPECT_EQ(k.roles.count(r), 1u) << r;
  EXPECT_EQ(k.labelsInk, "ink");
  EXPECT_EQ(k.lineTone, 1);
  EXPECT_TRUE(k.drawing.on);
}

// Presence only. Extra roles are allowed here, since red-papercut and soft-glow have some, and the
// row's role count is what limits them.
void expectCommonRoles(const sl::Kit& k) {
  for (const char* r : kCommonRoles) EXPECT_EQ(k.roles.count(r), 1u) << r;
}

// Built once, on the first call, and shared afterwards. The rows stand in the order of
// builtinKitTexts(), which the first test checks index by index, so a new kit needs its row at the
// same position. The choice order is a different one.
const std::vector<KitRow>& kitTable() {
  static const std::vector<KitRow> rows = {
      {"blueprint", "#103a6c", "#0b2d56", "#ffffff", "#ffd27a", "#103a6c", 2.6, false, 1, 1, true, 32, false, "draw",
       0.6, 0, 0, 1.5, 0, {0.4, 0.2, 0.6}, "white", false, "crease-8", {0, 0, 1}, {0, 0, 1}, false, 32,
       [](const sl::Kit& k) {
         expectCommonRoles(k);
         expectColour(k.lineColor, "#ffffff", "line colour");
         EXPECT_EQ(k.fillTint, 0.075);
         expectColour(k.fillColor, "#ffffff", "fill colour");
         EXPECT_EQ(k.motionMarks, "arrows");
         EXPECT_EQ(k.gridStep, 48);
         // The one eight-digit colour in the table. The comparison includes alpha, so a reader
         // that dropped the extra digits would fail here.
         expectColour(k.gridColor, "#ffffff12", "grid colour");
         EXPECT_EQ(k.border, 26);
         // Pale: every role's base is at least this light.
         for (const auto& [name, role] : k.roles) EXPECT_GE(role.base.r + role.base.g + role.base.b, 2.1f) << name;
       }},
      {"chalkboard", "#21332b", nullptr, "#ebebdb", "#f2e3a0", nullptr, 3.6, false, 0, 1, true, 36, false, "draw",
       0.7, 0, 0, 1.2, 0.015, {0, 0, 1}, "white", true, "none", {0, 0, 2}, {0, 0, 2}, false, 41,
       [](const sl::Kit& k) {
         expectBoardRoles(k, {"yellow", "blue", "green", "pink"});
         expectColour(k.text, "#ebebdb", "text");
         EXPECT_EQ(k.media, "chalk");
         EXPECT_EQ(k.pencilWobble, 1.0);
         EXPECT_EQ(k.pencilVary, 0.25);
         EXPECT_EQ(k.pencilGrain, 0.3);
         EXPECT_EQ(k.titleFont, 1);
         EXPECT_EQ(k.squash, 0.3);
         EXPECT_EQ(k.shadingAngle, 45);
         EXPECT_EQ(k.shadingLight, 225);
         EXPECT_EQ(k.ground, "soft");
         EXPECT_EQ(k.vignette, 0.6);
         EXPECT_EQ(k.finishGrain, 0.08);
         EXPECT_EQ(k.grainFps, 12);
         EXPECT_EQ(k.drawing.tool, "chalk");
         EXPECT_EQ(k.drawing.ink, "chalk");
         EXPECT_EQ(k.drawing.fill, "surface");
         EXPECT_EQ(k.drawing.surface, "chalkboard");
         EXPECT_EQ(k.drawing.hatchAngle, 40);
         EXPECT_EQ(k.drawing.sound, 1);
       }},
      {"flat-infographic", "#cfe8f6", "#eaf5fb", "#1d2735", "#ff7a2f", "#ffffff", 0, true, 0, 0, false, 34, true,
       "pop", 0.5, 0.1, 0, 1.2, 0.035, {0.4, 0, 1}, "white", false, "crease-8", {0, 0, 2}, {0, 0, 2}, false, 32,
       [](const sl::Kit& k) {
         expectCommonRoles(k);
         EXPECT_EQ(k.motionMarks, "dots");
         EXPECT_EQ(k.labelsLook, "callout");
       }},
      {"deduv-diorama", "#3b3340", "#5a4a4a", "#2b2430", "#e0702f", "#f7efe0", 0, true, 0, 0, false, 34, true, "rise",
       0.6, 0.05, 0, 1.6, 0.02, {0.5, 0, 1}, "canvas", true, "crease-9", {0, 0, 2}, {0, 0, 2}, true, 32,
       [](const sl::Kit& k) {
         expectCommonRoles(k);
         expectMotives(k);
         // at() throws when the name is missing, so expectMotives goes first and reports the whole
         // list of names before this line can end the test.
         EXPECT_EQ(k.motives.at("establish").pitch, 24);
         EXPECT_EQ(k.motives.at("establish").yaw, -14);
         EXPECT_EQ(k.paletteUnify, 0.5);
         EXPECT_EQ(k.fieldOfView, 22);
         EXPECT_EQ(k.cameraPitch, 12);
         EXPECT_EQ(k.minPitch, 3);
         EXPECT_EQ(k.maxPitch, 34);
         EXPECT_EQ(k.maxYaw, 35);
         EXPECT_EQ(k.depthUnit, 110);
         EXPECT_EQ(k.depthOfField, 1.6);
         EXPECT_EQ(k.peoplePitch, 6);
         EXPECT_EQ(k.maxFill, 0.72);
         EXPECT_EQ(k.materialKind, "deduv");
         EXPECT_TRUE(k.constructionDeduv);
         EXPECT_EQ(k.deduvThickness, 9);
         EXPECT_EQ(k.deduvCurl, 0.6);
         EXPECT_EQ(k.floor, "wood");
         EXPECT_EQ(k.shadows, 2);
         EXPECT_EQ(k.shadowSoftness, 16);
         EXPECT_EQ(k.shadowOpacity, 0.32);
         EXPECT_EQ(k.shadowOffset, 12);
         EXPECT_EQ(k.warmth, 0.5);
         EXPECT_EQ(k.setKind, "book");
         // ASSERT because the next lines index the list. It returns from this lambda alone: the
         // kit's remaining checks are skipped, but the loop over the table goes on with the next
         // kit.
         ASSERT_EQ(k.props.size(), 3u);
         EXPECT_EQ(k.props[0].kind, "inkpot");
         EXPECT_EQ(k.props[1].kind, "book");  // the still life's stack of books
         EXPECT_EQ(k.props[2].kind, "jar");
         EXPECT_EQ(k.vignette, 0.3);
         EXPECT_EQ(k.labelsLook, "sign");
         EXPECT_EQ(k.titleLook, "banner");
         EXPECT_EQ(k.labelShape, "plank");
         EXPECT_EQ(k.labelsScale, 1.5);
       }},
      {"pencil-sketchbook", "#efe6d1", nullptr, "#4a4a4f", "#b8352a", nullptr, 2.6, false, 0, 1, true, 34, false,
       "draw", 0.7, 0, 0, 1.3, 0.02, {0, 0, 1}, "canvas", true, "none", {0.25, 0, 2}, {0, 0, 2}, false, 39,
       [](const sl::Kit& k) {
         // 25 common roles, 12 shared additions and these two make the 39 of the row.
         expectBoardRoles(k, {"smudge", "light"});
         expectColour(k.text, "#4a4a4f", "text");
         EXPECT_EQ(k.media, "pencil");
         EXPECT_EQ(k.pencilWobble, 1.3);
         EXPECT_EQ(k.pencilVary, 0.4);
         EXPECT_EQ(k.pencilGrain, 0.5);
         EXPECT_EQ(k.lineBoil, 1);
         EXPECT_EQ(k.restate, 0.8);
         EXPECT_EQ(k.titleFont, 1);
         EXPECT_EQ(k.squash, 0.2);
         EXPECT_EQ(k.shadingAngle, 50);
         EXPECT_EQ(k.shadingLight, 225);
         EXPECT_EQ(k.groundAmount, 0.5);
         EXPECT_FALSE(k.shadeFigures);
         EXPECT_EQ(k.vignette, 0.22);
         EXPECT_EQ(k.finishGrain, 0.12);
         EXPECT_EQ(k.grainFps, 12);
         EXPECT_EQ(k.drawing.tool, "pencil");
         EXPECT_EQ(k.drawing.ink, "graphite");
         EXPECT_EQ(k.drawing.construction, 0.6);
         EXPECT_EQ(k.drawing.fill, "surface");
         EXPECT_EQ(k.drawing.surface, "sketchbook");
         EXPECT_EQ(k.drawing.hatchAngle, 50);
       }},
      {"red-papercut", "#f6ead6", "#efdcc0", "#6e1414", "#c7261f", "#fbefe0", 0, true, 0, 0, true, 34, true, "rise",
       0.5, 0.05, 12, 1.2, 0.01, {0.3, 0, 0.8}, "construction", true, "crease-9", {0, 0, 2}, {0, 0, 2}, true, 34,
       [](const sl::Kit& k) {
         expectCommonRoles(k);
         expectMotives(k);
         // These two on top of the 32 common names give the row's 34, so the kit's role names are
         // all accounted for.
         EXPECT_EQ(k.roles.count("clean"), 1u);
         EXPECT_EQ(k.roles.count("rustink"), 1u);
         // In reds: every role but the creams leans to red.
         for (const auto& [name, role] : k.roles) EXPECT_GE(role.base.r, role.base.b) << name;
         EXPECT_EQ(k.fieldOfView, 20);
         EXPECT_EQ(k.cameraPitch, 2);
         EXPECT_EQ(k.minPitch, 0);
         EXPECT_EQ(k.maxPitch, 7);
         EXPECT_EQ(k.maxYaw, 8);
         EXPECT_EQ(k.depthUnit, 70);
         EXPECT_EQ(k.depthOfField, 0);
         EXPECT_EQ(k.maxFill, 0.72);
         EXPECT_FALSE(k.constructionDeduv);
         EXPECT_EQ(k.deduvThickness, 3);
         EXPECT_EQ(k.materialInkWidth, 0);
         EXPECT_EQ(k.lightTime, "day");
         EXPECT_EQ(k.shadows, 1);
         EXPECT_EQ(k.shadowSoftness, 10);
         EXPECT_EQ(k.shadowOpacity, 0.28);
         EXPECT_EQ(k.shadowOffset, 6);
         EXPECT_EQ(k.figureHead, 1.08);
         EXPECT_EQ(k.figureView, "side");
         EXPECT_EQ(k.labelsLook, "sign");
         EXPECT_EQ(k.titleLook, "banner");
         EXPECT_EQ(k.board, "hot");
         EXPECT_EQ(k.labelsInk, "deduv");
         EXPECT_EQ(k.labelShape, "cut");
       }},
      {"soft-glow", "#2b1230", "#4b1c3c", "#3a1a34", "#ffd65a", "#fff6ea", 0, true, 2, 2, false, 36, true, "pop", 0.45,
       0.18, 0, 1.0, 0.03, {0.25, 0, 1}, "white", true, "crease-3", {0, 0, 1}, {0, 0, 1}, false, 51,
       [](const sl::Kit& k) {
         // The row counts 51 roles, 19 more than the common ones. Those are held by number here,
         // not by name, so renaming one would not fail this check.
         expectCommonRoles(k);
         expectColour(k.text, "#fff6ea", "text");
         EXPECT_EQ(k.fillSoft, 0.7);
         EXPECT_EQ(k.squash, 0.8);
         EXPECT_EQ(k.parallax, 0.07);
         EXPECT_EQ(k.figureHead, 1.15);
         EXPECT_EQ(k.characterShine, 0.42);
         EXPECT_EQ(k.post, "dusk");
         EXPECT_EQ(k.tagScale, 1.35);
         EXPECT_EQ(k.bloom, 0.6);
         EXPECT_EQ(k.vignette, 0.42);
         EXPECT_EQ(k.finishGrain, 0.35);
         EXPECT_EQ(k.grainFps, 12);
         EXPECT_EQ(k.blurFar, 3);
         EXPECT_EQ(k.blurNear, 4);
         EXPECT_EQ(k.glowRoles.size(), 6u);
         // A glow role refers to a role by name, so each must exist in the kit. The count of six
         // above keeps this loop from passing on an empty list.
         for (const std::string& r : k.glowRoles) EXPECT_EQ(k.roles.count(r), 1u) << r;
       }},
      {"sticker-popup", "#f7e6dc", "#fbf1e8", "#3d3548", "#e98a6f", "#fffaf3", 0, true, 0, 0, false, 34, true, "pop",
       0.5, 0.12, 0, 1.2, 0.02, {0.6, 0, 1}, "card-stock", true, "crease-9", {0, 0, 2}, {0, 0, 2}, true, 32,
       [](const sl::Kit& k) {
         expectCommonRoles(k);
         expectMotives(k);
         expectColour(k.lineColor, "#4a4155", "line colour");
         EXPECT_EQ(k.paletteUnify, 0.55);
         EXPECT_EQ(k.fieldOfView, 30);
         EXPECT_EQ(k.cameraPitch, 14);
         EXPECT_EQ(k.minPitch, 2);
         EXPECT_EQ(k.maxPitch, 30);
         EXPECT_EQ(k.maxYaw, 30);
         EXPECT_EQ(k.depthUnit, 90);
         EXPECT_EQ(k.depthOfField, 0.9);
         EXPECT_EQ(k.peoplePitch, 7);
         EXPECT_EQ(k.maxFill, 0.72);
         EXPECT_EQ(k.materialKind, "sticker");
         EXPECT_EQ(k.stickerEdge, 12);
         expectColour(k.stickerWhite, "#fffdf8", "sticker white");
         EXPECT_EQ(k.materialInkWidth, 1.6);
         EXPECT_FALSE(k.constructionDeduv);
         EXPECT_EQ(k.deduvThickness, 4);
         EXPECT_EQ(k.shadows, 1);
         EXPECT_EQ(k.setKind, "book");
         ASSERT_EQ(k.props.size(), 3u);
         EXPECT_EQ(k.props[0].kind, "cup");
         EXPECT_EQ(k.props[1].kind, "book");  // the still life's stack of books
         EXPECT_EQ(k.props[2].kind, "pencil");
         EXPECT_EQ(k.vignette, 0.12);
       }},
      {"toon", "#bfe0d6", "#f2e6c4", "#3a2a22", "#e2553d", "#fff8e6", 3.2, false, 0, 0, true, 34, true, "pop", 0.45,
       0.16, 12, 1.0, 0.015, {0.3, 0, 1}, "copy", true, "crease-9", {0, 0, 1}, {0, 0, 1}, false, 32,
       [](const sl::Kit& k) {
         expectCommonRoles(k);
         EXPECT_EQ(k.parallax, 0.06);
         EXPECT_EQ(k.figureHead, 1.22);
         EXPECT_EQ(k.figureBoil, 1.6);
         EXPECT_EQ(k.labelsLook, "sign");
         EXPECT_EQ(k.titleLook, "banner");
       }},
      {"toy-blocks", "#eef3f8", "#f7f9fb", "#1d2735", "#ff7a2f", "#ffffff", 0, true, 0, 0, false, 34, true, "drop",
       0.55, 0.15, 0, 1.2, 0.02, {0.5, 0, 1}, "white", false, "crease-9", {0, 0, 1}, {0, 0, 1}, true, 32,
       [](const sl::Kit& k) {
         expectCommonRoles(k);
         expectMotives(k);
         EXPECT_EQ(k.motives.at("follow").pitch, 26);
         EXPECT_EQ(k.motives.at("follow").yaw, 40);
         EXPECT_EQ(k.paletteUnify, 0.6);
         EXPECT_EQ(k.motionMarks, "boxes");
         EXPECT_EQ(k.fieldOfView, 14);
         EXPECT_EQ(k.cameraPitch, 30);
         EXPECT_EQ(k.minPitch, 18);
         EXPECT_EQ(k.maxPitch, 44);
         EXPECT_EQ(k.cameraYaw, 28);
         EXPECT_EQ(k.maxYaw, 20);
         EXPECT_EQ(k.depthUnit, 120);
         EXPECT_EQ(k.depthOfField, 0.35);
         EXPECT_EQ(k.minFieldOfView, 10);
         EXPECT_EQ(k.maxFill, 0.75);
         EXPECT_EQ(k.materialKind, "block");
         EXPECT_EQ(k.blockDepth, 70);
         EXPECT_EQ(k.blockBevel, 3);
         EXPECT_EQ(k.floor, "cloud");
         EXPECT_EQ(k.shadows, 2);
         EXPECT_EQ(k.shadowSoftness, 6);
         EXPECT_EQ(k.setKind, "floor");
         ASSERT_EQ(k.props.size(), 2u);
         for (const sl::KitProp& p : k.props) EXPECT_EQ(p.kind, "blocks");
         EXPECT_EQ(k.beyond, 0.3);
       }},
      {"whiteboard", "#fbfcfb", "#f1f4f4", "#141414", "#1c4ec4", "#f8f9f8", 4.2, false, 0, 1, true, 36, false, "draw",
       0.7, 0.04, 0, 1.1, 0.012, {0, 0, 1}, "white", true, "none", {0.1, 0, 2}, {0, 0, 2}, false, 39,
       [](const sl::Kit& k) {
         expectBoardRoles(k, {"blue", "green"});
         expectColour(k.text, "#141414", "text");
         EXPECT_EQ(k.media, "marker");
         EXPECT_EQ(k.pencilWobble, 1.2);
         EXPECT_EQ(k.pencilVary, 0.15);
         EXPECT_EQ(k.pencilGrain, 0.1);
         EXPECT_EQ(k.titleFont, 1);
         EXPECT_EQ(k.squash, 0.5);
         EXPECT_EQ(k.shadingAngle, 45);
         EXPECT_EQ(k.shadingLight, 225);
         EXPECT_EQ(k.vignette, 0.1);
         EXPECT_EQ(k.finishGrain, 0);
         EXPECT_EQ(k.drawing.tool, "marker");
         EXPECT_EQ(k.drawing.ink, "marker");
         EXPECT_EQ(k.drawing.fill, "surface");
         EXPECT_EQ(k.drawing.surface, "whiteboard");
         EXPECT_EQ(k.drawing.hatchAngle, 30);
       }},
  };
  return rows;
}

// No kit files anywhere: only the built-in kits can be found.
class FilmKitLookup : public ::testing::Test {
 protected:
  // Points the kit folder into the test's own temporary folder, so kits installed on the machine
  // cannot change the results. The "kits" folder below it is not made here; a test that needs it
  // writes a file into it.
  void SetUp() override { env_.set("SL_KIT_LIBRARY", (library_.path() + "/kits").c_str()); }
  std::string filmFolder() const { return films_.path(); }
  const TempFolder& films() const { return films_; }
  const TempFolder& library() const { return library_; }

 private:
  Environment env_;
  // gtest makes a new fixture object for every test, so a test starts with its own film folder and
  // library and does not depend on the kit files another one wrote.
  TempFolder films_;
  TempFolder library_;
};

// The sizes are compared with ASSERT first, because the loop uses one index for both lists and
// would run past the end of the shorter one.
TEST_F(FilmKitLookup, EveryBuiltInKitReadsAsItsTableRow) {
  ASSERT_EQ(sl::builtinKitTexts().size(), kitTable().size());
  for (std::size_t i = 0; i < kitTable().size(); ++i) {
    const KitRow& row = kitTable()[i];
    // The helpers report their own line on failure, which is the same for all kits; the trace adds
    // the name of the kit being checked.
    SCOPED_TRACE(row.name);
    EXPECT_EQ(sl::builtinKitTexts()[i].name, row.name);  // the table's order
    sl::Json text;
    std::string error;
    // The raw text is parsed on its own first, so that its "kit" and "about" entries are checked
    // as written. loadKit fills in a name when a file gives none, so the loaded kit could not show
    // that "kit" was left out.
    ASSERT_TRUE(sl::parseJson(sl::builtinKitTexts()[i].text, text, error)) << error;
    EXPECT_EQ(sl::jsonString(text, "kit", ""), row.name);
    EXPECT_FALSE(sl::jsonString(text, "about", "").empty());

    // A new kit for each row, so a value left by the kit before cannot make a missing one look
    // right.
    sl::Kit k;
    // Unlike an ASSERT inside a row's lambda, this one ends the whole test, and the kits after it
    // go unchecked.
    ASSERT_TRUE(sl::loadKit(row.name, filmFolder(), k, error)) << error;
    EXPECT_EQ(k.name, row.name);
    EXPECT_EQ(k.backgroundGradient, row.bottom ? 1 : 0);
    expectColour(k.backgroundTop, row.top, "background top");
    // A kit of one colour must still have its bottom colour set, equal to the top: chalkboard has
    // #21332b in both.
    expectColour(k.backgroundBottom, row.bottom ? row.bottom : row.top, "background bottom");
    expectColour(k.ink, row.ink, "ink");
    expectColour(k.accent, row.accent, "accent");
    if (row.deduv) expectColour(k.deduv, row.deduv, "deduv");
    EXPECT_EQ(k.lineWidth, row.lineWidth);
    EXPECT_EQ(k.lineFromShade, row.fromShade);
    EXPECT_EQ(k.fillMode, row.fillMode);
    EXPECT_EQ(k.bodyFont, row.font);
    EXPECT_EQ(k.upperCase, row.upper);
    EXPECT_EQ(k.labelSize, row.label);
    EXPECT_EQ(k.labelBacking, row.backing);
    EXPECT_EQ(k.appear, row.appear);
    EXPECT_EQ(k.appearSeconds, row.seconds);
    EXPECT_EQ(k.overshoot, row.overshoot);
    EXPECT_EQ(k.steps, row.steps);
    EXPECT_EQ(k.cameraMove, row.move);
    EXPECT_EQ(k.cameraDrift, row.drift);
    // The same for all eleven kits, so it has no column in the table.
    EXPECT_EQ(k.cameraEase, 1);
    expectRange("wash", k.washDefault, k.washLowest, k.washHighest, row.wash);
    EXPECT_EQ(k.lookDeduv, row.lookDeduv);
    EXPECT_EQ(k.papers, row.papers);
    EXPECT_EQ(k.texture, row.texture);
    expectRange("deduv amount", k.deduvAmount, k.deduvAmountLowest, k.deduvAmountHighest, row.deduvAmount);
    expectRange("texture amount", k.textureAmount, k.textureAmountLowest, k.textureAmountHighest, row.textureAmount);
    EXPECT_EQ(k.perspectiveLens, row.perspective);
    EXPECT_EQ(k.roles.size(), row.roles);
    // Every kit has its own page colours for captions.
    EXPECT_NE(k.captionsBacking.a, 0.62f);
    row.more(k);
  }
}

// Relative luminance of an sRGB colour, for contrast ratios.
double luminance(const sl::RGBA& c) {
  // Undoes the sRGB curve for a channel from 0 to 1: a short straight part near black, then a
  // power curve. A channel of 0.5 becomes (0.555 / 1.055)^2.4, about 0.21.
  const auto linear = [](double x) { return x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4); };
  // The weights add up to 1, so white gives 1 and black gives 0. Alpha is ignored.
  return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
}

// Chalk lines take their role's shade (line tone 1 on a drawing look), so on
// the dark board every role's shade must stand out as a line does: a
// contrast of 3 to 1 at least. The "deduv" role is the board itself.
TEST_F(FilmKitLookup, ChalkLinesStandOutFromTheBoard) {
  sl::Kit k;
  std::string error;
  ASSERT_TRUE(sl::loadKit("chalkboard", filmFolder(), k, error)) << error;
  const double board = luminance(k.backgroundTop);
  for (const auto& [name, role] : k.roles) {
    if (name == "deduv") continue;
    const double line = luminance(role.darker);
    // The larger value goes on top, so the ratio does not depend on which colour is lighter. The
    // board #21332b has a luminance of about 0.029, so a line needs at least 3 * 0.079 - 0.05,
    // about 0.19. Even pure black would reach only 0.079 / 0.05, about 1.6, so a shade darker than
    // the board cannot pass.
    EXPECT_GE((std::max(line, board) + 0.05) / (std::min(line, board) + 0.05), 3.0) << name;
  }
}

// Words and lines a component draws straight on the page (a chart's title,
// labels and baseline, a gauge's label, a diagram's labels) read in every
// built-in flat kit: the kit's ink where it stands out, else its text colour
// (the plum ink of soft-glow is lost on its plum page).
TEST_F(FilmKitLookup, ComponentWordsReadOnEveryKitsPage) {
  for (const std::string& name : sl::builtinKitNames()) {
    sl::Kit k;
    std::string error;
    ASSERT_TRUE(sl::loadKit(name, filmFolder(), k, error)) << error;
    if (k.perspectiveLens) continue;  // a stage kit's words stand on the set's sheets, not on its backdrop
    const sl::RGBA& a = k.backgroundTop;
    // Without a gradient the top colour is used twice, and the average below is then that colour
    // itself.
    const sl::RGBA& b = k.backgroundGradient == 1 ? k.backgroundBottom : k.backgroundTop;
    // A gradient page is judged by the middle of its two colours, averaged channel by channel. For
    // soft-glow, #2b1230 and #4b1c3c give 59, 23, 54 out of 255. Words near one end of a strong
    // gradient may therefore have less contrast than the ratio checked here.
    const double page = sl::relativeLuminance({(a.r + b.r) / 2, (a.g + b.g) / 2, (a.b + b.b) / 2, 1});
    const sl::RGBA ink = sl::pageInk(k);
    const double words = sl::relativeLuminance(ink);
    EXPECT_GE((std::max(words, page) + 0.05) / (std::min(words, page) + 0.05), 3.0) << name;
    const bool ownInk = ink.r == k.ink.r && ink.g == k.ink.g && ink.b == k.ink.b;
    // Checks both directions: a kit whose ink reads must keep it, and soft-glow must change. A new
    // flat kit whose ink is replaced has to be named here too.
    EXPECT_EQ(ownInk, name != "soft-glow") << name << ": only a kit whose ink is lost on its page changes it";
  }
}

TEST_F(FilmKitLookup, ChoiceOrder) {
  // The order in which kits are offered: the eight others first, then the three drawing kits. It
  // differs from the table's order, so the two lists are checked separately.
  EXPECT_EQ(sl::builtinKitNames(),
            (std::vector<std::string>{"blueprint", "flat-infographic", "deduv-diorama", "red-papercut", "soft-glow",
                                      "sticker-popup", "toon", "toy-blocks", "chalkboard", "pencil-sketchbook",
                                      "whiteboard"}));
}

TEST_F(FilmKitLookup, WhereKitsAreFound) {
  sl::Kit kit;
  std::string error = "untouched";
  ASSERT_TRUE(sl::loadKit("toon", filmFolder(), kit, error));
  // A load that succeeds leaves the error string alone, so callers must go by the return value and
  // not by whether the string is empty.
  EXPECT_EQ(error, "untouched");
  expectColour(kit.ink, "#3a2a22", "built-in toon ink");

  // A kit file beside the film hides the built-in kit of that name.
  films().write("toon.kit.json", R"({"kit": "toon", "about": "mine", "ink": "#ff0000"})");
  // The same kit object is loaded again on purpose: it still holds the built-in toon, and the
  // checks below show that loading clears it first.
  ASSERT_TRUE(sl::loadKit("toon", filmFolder(), kit, error)) << error;
  EXPECT_EQ(kit.about, "mine");
  expectColour(kit.ink, "#ff0000", "own toon ink");
  EXPECT_TRUE(kit.roles.empty());  // nothing of the built-in kit is left

  // Names match exactly.
  EXPECT_FALSE(sl::loadKit("Toon", filmFolder(), kit, error));
  // The list follows the table's order, not the choice order. The film's toon.kit.json is still
  // there, so a file system that ignores letter case could open it for "Toon"; the lookup must
  // refuse that name all the same.
  EXPECT_EQ(error,
            "there's no kit called \"Toon\" (kits: blueprint, chalkboard, flat-infographic, deduv-diorama, "
            "pencil-sketchbook, red-papercut, soft-glow, sticker-popup, toon, toy-blocks, whiteboard)");
  // A failed load still resets the kit: it takes the requested name, and the "mine" from the load
  // before is gone.
  EXPECT_EQ(kit.name, "Toon");
  EXPECT_EQ(kit.about, "");

  // The kit folder holds one folder per kit.
  library().write("kits/mine/kit.json", R"({"about": "from the library"})");
  ASSERT_TRUE(sl::loadKit("mine", filmFolder(), kit, error)) << error;
  EXPECT_EQ(kit.about, "from the library");
  // This file has no "kit" entry, so the kit takes the name it was asked for.
  EXPECT_EQ(kit.name, "mine");

  // A name that is no kit name never reaches the kit folder; the file beside
  // the film still counts.
  library().write("kits/.hidden/kit.json", R"({"about": "never read"})");
  EXPECT_FALSE(sl::loadKit(".hidden", filmFolder(), kit, error));
  // rfind with position 0 can match only at the start, so this is a "starts with" test. The list
  // of kits that follows was checked in full above.
  EXPECT_EQ(error.rfind("there's no kit called \".hidden\"", 0), 0u) << error;
  films().write(".hidden.kit.json", R"({"about": "beside the film"})");
  // The same name failed a moment ago with only the library file in place, so this success comes
  // from the file beside the film.
  ASSERT_TRUE(sl::loadKit(".hidden", filmFolder(), kit, error)) << error;
  EXPECT_EQ(kit.about, "beside the film");

  // A kit file may sit in a folder below the film's (never outside it).
  films().write("looks/dusk.kit.json", R"({"about": "in a folder"})");
  // The name may hold a slash; ".kit.json" is added to the whole of it, giving looks/dusk.kit.json
  // below the film folder.
  ASSERT_TRUE(sl::loadKit("looks/dusk", filmFolder(), kit, error)) << error;
  EXPECT_EQ(kit.about, "in a folder");
}

TEST_F(FilmKitLookup, KitsThatDoNotRead) {
  sl::Kit kit;
  std::string error;
  // A file that exists and does not read: its message, and no falling back
  // to the built-in kit.
  const std::string path = films().write("toon.kit.json", "{\"ink\": ");
  EXPECT_FALSE(sl::loadKit("toon", filmFolder(), kit, error));
  // Only the file's path and the line number are fixed here; the parser's own wording after them
  // may change.
  EXPECT_EQ(error.rfind(path + ": line 1", 0), 0u) << error;
  // The built-in toon has 32 roles, so an empty list shows that it was not used in place of the
  // broken file.
  EXPECT_TRUE(kit.roles.empty());

  // A bad colour: the whole kit is read, the first colour message is the error.
  films().write("blue.kit.json", R"({"ink": "blue", "accent": "#00ff00", "deduv": 3, "roles": {"sea": "#0000ff"}})");
  // A false return does not mean an empty kit: here the usable settings are filled in, as the
  // checks on accent and "sea" show.
  EXPECT_FALSE(sl::loadKit("blue", filmFolder(), kit, error));
  // The file also gives a number for "deduv", after the ink. Whatever comes of that, the message
  // about the ink must be the one that stays.
  EXPECT_EQ(error, "kit ink: \"blue\" is not a colour (use \"#rrggbb\")");
  expectColour(kit.accent, "#00ff00", "accent read after the bad ink");
  EXPECT_EQ(kit.roles.count("sea"), 1u);

  // A folder where the file should be is not a kit.
  std::filesystem::create_directories(filmFolder() + "/odd.kit.json");
  // The path exists but cannot be read as a file, so the message must say so instead of claiming
  // that there is no such kit.
  EXPECT_FALSE(sl::loadKit("odd", filmFolder(), kit, error));
  EXPECT_EQ(error, "can't open " + filmFolder() + "/odd.kit.json: it is a folder, not a regular file");
}

// An absolute path replaces the folder, and an empty folder adds no slash. An empty path stays
// empty and does not become the folder. "c" and "ab:c" sit at the edge of the drive letter rule:
// one has no colon, the other has it one place too late.
TEST(FilmKitPaths, JoinPath) {
  const struct {
    const char* folder;
    const char* path;
    const char* joined;
  } cases[] = {
      {"D:/films", "kits/a.kit.json", "D:/films/kits/a.kit.json"},
      {"D:/films", "E:/a.kit.json", "E:/a.kit.json"},
      {"", "a", "a"},
      {"/films", "/abs/a.json", "/abs/a.json"},
      {"/films", "", ""},
      {"/films", "\\server\\a.json", "/films/\\server\\a.json"},  // only "/" and a drive letter are absolute
      {"/films", "c", "/films/c"},
      {"/films", "ab:c", "/films/ab:c"},
  };
  for (const auto& c : cases) EXPECT_EQ(sl::joinPath(c.folder, c.path), c.joined) << c.folder << " + " << c.path;
}

TEST_F(FilmKitLookup, RoleCheck) {
  sl::World film;
  film.kitName = "toon";
  std::string error;
  ASSERT_TRUE(sl::loadKit("toon", filmFolder(), film.kit, error)) << error;
  std::vector<std::string> warnings;
  // An empty role asks for nothing and gives no warning. "ink", "accent" and "deduv" are not among
  // toon's 32 roles, yet they are accepted as colours that the kit itself has.
  for (const char* fine : {"", "sun", "skin", "ink", "accent", "deduv"}) sl::checkKitRole(film, warnings, fine, "x");
  EXPECT_TRUE(warnings.empty());
  sl::checkKitRole(film, warnings, "lava", "layer \"sun\"");
  // Role names match by exact case: "sun" passed above, "Sun" does not. The last argument is the
  // place, and it opens the warning.
  sl::checkKitRole(film, warnings, "Sun", "link \"a\"");
  std::vector<std::string> sorted(std::begin(kCommonRoles), std::end(kCommonRoles));
  // The warning lists roles alphabetically, while kCommonRoles is in an order of its own, so the
  // expected text is sorted first.
  std::sort(sorted.begin(), sorted.end());
  std::string list;
  // The separator goes before each name but the first, so the list neither starts nor ends with a
  // comma.
  for (const std::string& r : sorted) list += (list.empty() ? "" : ", ") + r;
  // Both calls must have added to the same list, and the lines below index it, so a wrong count
  // stops the test here.
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_EQ(warnings[0], "layer \"sun\": the kit \"toon\" has no role \"lava\" (roles: " + list + ")");
  // The start of the list is written out by hand, so the order is also checked without the sorting
  // and joining done above.
  EXPECT_EQ(warnings[0].rfind("layer \"sun\": the kit \"toon\" has no role \"lava\" (roles: athens, bronze, ", 0), 0u);
  EXPECT_EQ(warnings[1].rfind("link \"a\": the kit \"toon\" has no role \"Sun\"", 0), 0u);

  // The film's requested name is quoted, whatever the kit file calls itself;
  // a kit without roles lists none.
  films().write("plain.kit.json", R"({"kit": "something else"})");
  // Set apart from the kit, which will call itself "something else"; the warning must quote this
  // name, since it is the one the film asked for.
  film.kitName = "plain";
  ASSERT_TRUE(sl::loadKit("plain", filmFolder(), film.kit, error)) << error;
  EXPECT_EQ(film.kit.name, "something else");
  // Warnings are added to the list and never cleared by the check, so the two from above have to
  // go before counting again.
  warnings.clear();
  sl::checkKitRole(film, warnings, "sea", "layer \"a\"");
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0], "layer \"a\": the kit \"plain\" has no role \"sea\" (roles: )");
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
