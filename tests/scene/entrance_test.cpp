// Entrance and exit styles in both looks, fold and crumple sets, cuts and a
// piece's own "deduv" look.
#include <gtest/gtest.h>

#include <cmath>

#include "scene/fields.h"
#include "scene/json.h"
#include "scene/looks.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using namespace deduv;

// Reads entrance styles, cuts and a piece's deduv object, and checks both the stored values and
// the exact messages. Most checks turn a JSON literal into a value with parse, give it to a reader
// together with a World, and compare the text that problems builds from that World. The look has
// to be set on the World before the reader runs, because the same JSON can store different values
// in the two looks. Output variables are given starting values first, so a refused value shows up
// as a start value left in place.
JsonValue parse(const std::string& text) {
  JsonReader reader(text);
  JsonValue v;
  EXPECT_TRUE(reader.readValue(v, 0)) << reader.error();
  return v;
}

// Errors come out before warnings whatever order they were filed in, while the order inside each
// list is kept. An empty result means that nothing was filed, so comparing the whole string also
// catches an extra message.
std::string problems(const World& w) {
  std::string s;
  for (const auto& e : w.errors) s += "error: " + e + "\n";
  for (const auto& e : w.warnings) s += "warning: " + e + "\n";
  return s;
}

// Case does not matter in a style name, and space, underscore and hyphen count as the same
// separator. Leaving the separator out is not accepted: "slidefromleft" gives -1, the answer for
// an unknown name.
TEST(Entrance, StyleNamesInBothLooks) {
  struct Row {
    const char* name;
    // The ids 1000 to 1002 are not what ends up stored in a piece. The next test shows
    // readEntrance turning unfold, crumple and fly-in into style 7 plus a set number.
    int32_t deduv, whiteboard;
  };
  // The "from" and "to" forms of a side share one id, so an entrance and an exit can use the same
  // table. The whiteboard column collapses the known names to 0, 5 or 7.
  const Row rows[] = {
      {"none", 0, 0}, {"Cut", 0, 0}, {"pop", 5, 5}, {"FADE", 7, 7}, {"thump", 8, 5}, {"stamp", 8, 5},
      {"drop", 6, 7}, {"Slide From_Left", 1, 7}, {"slide-to-left", 1, 7}, {"slide_left", 1, 7}, {"left", 1, 7},
      {"slide-from-right", 2, 7}, {"slide to right", 2, 7}, {"slide-right", 2, 7}, {"right", 2, 7},
      {"slide-from-top", 3, 7}, {"slide-to-top", 3, 7}, {"slide-top", 3, 7}, {"top", 3, 7},
      {"slide-from-bottom", 4, 7}, {"slide-to-bottom", 4, 7}, {"slide-bottom", 4, 7}, {"bottom", 4, 7},
      {"draw", 5, 7}, {"draw on", 5, 7}, {"wipe", 1, 7}, {"unfold", 1000, 7}, {"fold", 1000, 7},
      {"uncrumple", 1001, 7}, {"crumple", 1001, 7}, {"fly-in", 1002, 7}, {"fly_out", 1002, 7},
      {"airplane", 1002, 7}, {"deduv-airplane", 1002, 7}, {"spin", -1, -1}, {"", -1, -1}, {"slidefromleft", -1, -1},
      {"slide-from-bottom-of-the-sheet", -1, -1}, {"x", -1, -1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(entranceStyleId(r.name, "deduv"), r.deduv);
    EXPECT_EQ(entranceStyleId(r.name, "whiteboard"), r.whiteboard);
    EXPECT_EQ(entranceStyleId(r.name, "Whiteboard"), r.deduv) << "only \"whiteboard\" exactly is that look";
  }
}

TEST(Entrance, ValuesAndSets) {
  // Default lengths when the entrance gives no duration: about 0.833, 1.167 and 1 second. They
  // depend on the chosen set, so they replace the caller's 0.5.
  const double fold1 = 5 * 5 / 30.0, fold3 = 7 * 5 / 30.0, crumple1 = 6 * 5 / 30.0;
  struct Case {
    const char* look;
    const char* json;  // the "entrance" value
    int32_t style;
    double seconds;
    // Counted from 0 across folds and crumples together, with -1 for no set. Unfold set 3 is
    // stored as 2. Crumple set 2.4 rounds to 2 and is stored as 4, while 2.5 rounds to 3 and is
    // stored as 5.
    int32_t set;
    // Stays at the caller's 5 unless a fold is given its own duration. Unfold set 1 lasts 5 * 5 /
    // 30 seconds by default, so asking for 2.5 seconds raises the hold to 15, as 5 * 15 / 30 =
    // 2.5.
    double hold;
    const char* problems;
  };
  // One bad key does not undo the others: a drop with duration 61 still stores style 6 and keeps
  // the old 0.5 seconds. Duration 0 is in range and is stored. When the style itself is missing or
  // refused, all four outputs keep their start values.
  const Case cases[] = {
      {"deduv", R"("Slide From_Left")", 1, 0.5, -1, 5, ""},
      {"whiteboard", R"("Slide From_Left")", 7, 0.5, -1, 5, ""},
      {"deduv", R"("unfold")", 7, fold1, 0, 5, ""},
      {"deduv", R"({"style": "unfold", "set": 3})", 7, fold3, 2, 5, ""},
      {"deduv", R"({"style": "unfold", "duration": 2.5, "set": 1})", 7, 2.5, 0, 15, ""},
      {"deduv", R"({"style": "crumple", "set": 2.4})", 7, 7 * 5 / 30.0, 4, 5, ""},
      {"deduv", R"({"style": "crumple", "set": 2.5})", 7, 7 * 5 / 30.0, 5, 5, ""},
      {"deduv", R"({"style": "fly-in", "set": 3})", 7, crumple1, 3, 5,
       "warning: pieces[0].entrance: the deduv plane (\"fly-in\") is off for now; it uses the crumple instead\n"},
      // In the whiteboard look the fold names are plain fades.
      {"whiteboard", R"({"style": "unfold", "set": 3})", 7, 0.5, -1, 5,
       "warning: pieces[0].entrance: \"set\" is only for unfold / uncrumple / fly-in (and their exits)\n"},
      {"deduv", R"({"style": "pop", "set": 2})", 5, 0.5, -1, 5,
       "warning: pieces[0].entrance: \"set\" is only for unfold / uncrumple / fly-in (and their exits)\n"},
      {"deduv", R"({"style": "drop", "duration": 0})", 6, 0, -1, 5, ""},
      {"deduv", R"({"style": "drop", "duration": 61})", 6, 0.5, -1, 5,
       "error: pieces[0].entrance.duration: 61 is out of range (0 to 60)\n"},
      {"deduv", R"({"duration": 1})", 0, 0.5, -1, 5, "error: pieces[0].entrance: needs \"style\"\n"},
      {"deduv", R"({"style": 4})", 0, 0.5, -1, 5, "error: pieces[0].entrance.style: should be text in quotes, not a number\n"},
      {"deduv", "3", 0, 0.5, -1, 5, "error: pieces[0].entrance: should be a style name like \"pop\", not a number\n"},
      {"deduv", "[\"pop\"]", 0, 0.5, -1, 5, "error: pieces[0].entrance: should be a style name like \"pop\", not a list\n"},
      {"deduv", R"("Spin")", 0, 0.5, -1, 5,
       "error: pieces[0].entrance: \"Spin\" isn't a style; use one of: cut, pop, fade, drop, slide-from-left, "
       "slide-from-right, slide-from-top, slide-from-bottom, draw, wipe, unfold, fold, uncrumple, crumple, fly-in, "
       "fly-out\n"},
      {"deduv", R"({"style": "pop", "speed": 2})", 5, 0.5, -1, 5,
       "warning: pieces[0].entrance: unknown key \"speed\" (ignored) - did you mean \"set\"?\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.look) + " " + c.json);
    World w;
    w.look = c.look;
    const JsonValue item = parse(std::string("{\"entrance\": ") + c.json + "}");
    // These start values are the ones the refused rows expect back, so changing them here means
    // changing those rows too.
    int32_t style = 0, set = -1;
    double seconds = 0.5, hold = 5;
    readEntrance(w, item, "entrance", style, seconds, "pieces[0]", set, hold);
    EXPECT_EQ(style, c.style);
    EXPECT_NEAR(seconds, c.seconds, 1e-12);
    EXPECT_EQ(set, c.set);
    EXPECT_NEAR(hold, c.hold, 1e-12);
    EXPECT_EQ(problems(w), c.problems);
  }
}

TEST(PieceLook, CutsAndDeduvObject) {
  EXPECT_EQ(readCut("Torn"), 0);
  EXPECT_EQ(readCut("clean"), 1);
  EXPECT_EQ(readCut("CARD"), 2);
  EXPECT_EQ(readCut("box"), -1);

  // Both looks must give the same messages and the same fields, apart from kind and lift.
  for (const char* look : {"deduv", "whiteboard"}) {
    SCOPED_TRACE(look);
    World w;
    w.look = look;
    FlatItem flat;
    flat.kind = 7;  // the caller's look default
    flat.lift = 0.25;
    // Mixes good values, four out-of-range ones and an unknown key, to show that a refused key
    // does not stop the keys after it from being read.
    const JsonValue item = parse(R"({"deduv": {
      "edge": 0.05, "roughness": 3, "waviness": 1, "pieceTexture": 2, "grain": 1.5, "textureSize": 0.4,
      "crinkle": 4.7, "textureFlicker": 12, "stopMotion": 0, "clipStopMotion": 6, "wiggle": 5, "wander": 0.5,
      "shadow": 0.8, "shadowAngle": -200, "shadowDistance": 0.1, "shadowBlur": 1, "fold": "clean",
      "cut": "card", "lift": 0.9, "overshoot": 1, "foldFit": true, "shine": 1}})");
    readPieceDeduv(w, item, "pieces[1]", flat);
    EXPECT_DOUBLE_EQ(flat.edgeThickness, 0.05);
    // A refused 3 is not clamped to the upper limit of 2; the field reads -1.
    EXPECT_DOUBLE_EQ(flat.edgeRoughness, -1);
    EXPECT_DOUBLE_EQ(flat.edgeWaviness, 1);
    EXPECT_DOUBLE_EQ(flat.textureAmount, 2);
    EXPECT_DOUBLE_EQ(flat.grain, 1.5);
    EXPECT_DOUBLE_EQ(flat.textureSize, -1);
    EXPECT_EQ(flat.deduvTexture, 4);
    EXPECT_DOUBLE_EQ(flat.textureFlicker, 12);
    EXPECT_DOUBLE_EQ(flat.stopMotion, -1);
    EXPECT_DOUBLE_EQ(flat.spareHold, 6);
    EXPECT_DOUBLE_EQ(flat.wiggle, 5);
    EXPECT_DOUBLE_EQ(flat.wander, 0.5);
    EXPECT_DOUBLE_EQ(flat.shadowStrength, 0.8);
    // NaN stands for no angle here, since -1 lies within -180 to 180 and could be a real setting.
    EXPECT_TRUE(std::isnan(flat.shadowAngle));
    EXPECT_DOUBLE_EQ(flat.shadowDistance, 0.1);
    EXPECT_DOUBLE_EQ(flat.shadowBlur, 1);
    EXPECT_EQ(flat.foldMode, 1);
    EXPECT_DOUBLE_EQ(flat.overshoot, 1);
    // In the whiteboard look "cut" and "lift" are accepted without a message, but the caller's 7
    // and 0.25 stay. In the deduv look the card cut sets kind to 2, the id readCut gives it.
    const bool whiteboard = std::string(look) == "whiteboard";
    EXPECT_EQ(flat.kind, whiteboard ? 7 : 2);
    EXPECT_DOUBLE_EQ(flat.lift, whiteboard ? 0.25 : 0.9);
    EXPECT_EQ(problems(w),
              "error: pieces[1].deduv.roughness: 3 is out of range (0 to 2)\n"
              "error: pieces[1].deduv.textureSize: 0.4 is out of range (0.5 to 4)\n"
              "error: pieces[1].deduv.stopMotion: 0 is out of range (1 to 24)\n"
              "error: pieces[1].deduv.shadowAngle: -200 is out of range (-180 to 180)\n"
              "warning: pieces[1].deduv: unknown key \"shine\" (ignored)\n");
  }

  struct Bad {
    const char* json;
    const char* problems;
  };
  const Bad bad[] = {
      {R"({"deduv": 2})", "error: pieces[0].deduv: should be an object { ... }\n"},
      {R"({"deduv": {"cut": "box"}})",
       "error: pieces[0].deduv.cut: \"box\" isn't a cut; use \"torn\", \"clean\" or \"card\"\n"},
      {R"({"deduv": {"lift": 2}})", "error: pieces[0].deduv.lift: 2 is out of range (0 to 1)\n"},
      {R"({"deduv": {"fold": "wavy"}})",
       "error: pieces[0].deduv.fold: \"wavy\" isn't a fold style; use \"crinkle\" or \"clean\"\n"},
  };
  // Cut and lift are still checked in the whiteboard look, where good values of them would not be
  // applied, so each row expects the same message in both looks.
  for (const char* look : {"deduv", "whiteboard"})
    for (const Bad& b : bad) {
      SCOPED_TRACE(std::string(look) + " " + b.json);
      World w;
      w.look = look;
      FlatItem flat;
      // The copy holds the defaults of FlatItem, so the checks below keep working if those
      // defaults change.
      const FlatItem before = flat;
      readPieceDeduv(w, parse(b.json), "pieces[0]", flat);
      EXPECT_EQ(problems(w), b.problems);
      EXPECT_EQ(flat.kind, before.kind);
      EXPECT_EQ(flat.lift, before.lift);
      EXPECT_EQ(flat.foldMode, before.foldMode);
    }
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
