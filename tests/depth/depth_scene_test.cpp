// The reader of a stop's "depthScene" over the bundle's shapes kit.
#include <gtest/gtest.h>

#include <algorithm>

#include "deduv/asset_root.h"
#include "scene/scene.h"
#include "scene/world.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using namespace deduv;

// Path that opens the messages about the tested scene: stop index 1, then the stop's name in
// quotes. Cases append only the rest, so ".kind: ..." becomes the full text after depthScene. It
// has to match the stop that read() builds, or the message checks in this suite fail.
const std::string P = "camera.stops[1] (\"b\").depthScene";

// Fixture for reading one depth scene at a time. read() wraps a JSON fragment in a small two-stop
// world, and the tests then look at the parsed scene and at the exact error and warning texts, so
// rewording a message means changing it here too.
class DepthReading : public testing::Test {
 protected:
  // googletest runs this once, before the suite's first test. The asset root has to be set before
  // a scene is parsed, because names such as "hill-1" are looked up in the shapes kit.
  static void SetUpTestSuite() { setAssetRoot(std::string(VELLORA_RESOURCES) + "/tiles"); }

  // A scene whose second stop carries the depth scene given.
  static std::shared_ptr<World> read(const std::string& depthScene, const std::string& stopExtra = "",
                                     const std::string& pieces = "[]") {
    // The fragments are pasted in as raw text, unescaped. depthScene can therefore be a wrong type
    // such as [1], stopExtra must bring its own leading comma, and pieces must be a whole JSON
    // list. Stop "a" comes first so that the scene's stop has one before it, whose leave time sets
    // the start.
    const std::string text = R"({"format": "velloraworld/0", "pieces": )" + pieces +
                             R"(, "camera": {"stops": [{"name": "a", "hold": 2}, {"name": "b", "x": 2, "hold": 3)" +
                             stopExtra + R"(, "depthScene": )" + depthScene + "}]}}";
    return parseWorld(text, "/tmp/depth.json");
  }

  // Matches a whole message, not a part of it, and ignores other entries. Tests that must rule out
  // extra messages compare the full list instead.
  static bool has(const std::vector<std::string>& list, const std::string& line) {
    return std::find(list.begin(), list.end(), line) != list.end();
  }

  // Joins errors and warnings into one text, streamed into failed checks so that the log shows
  // what the reader really said.
  static std::string all(const World& w) {
    std::string s;
    for (const auto& e : w.errors) s += "error: " + e + "\n";
    for (const auto& e : w.warnings) s += "warning: " + e + "\n";
    return s;
  }
};

TEST_F(DepthReading, OneHillLayerGivesTheDefaults) {
  const auto w = read(R"({"layers": [{"shapes": "hill-1"}]})");
  ASSERT_TRUE(w->errors.empty()) << all(*w);
  ASSERT_EQ(w->depthScenes.size(), 1u);
  const DepthScene& d = w->depthScenes[0];
  EXPECT_EQ(d.kind, "travel");
  EXPECT_EQ(d.stop, 1);
  EXPECT_EQ(d.speed, 0.25);
  EXPECT_EQ(d.direction, 1);
  EXPECT_FALSE(d.hasSky);
  // The sky colour is filled in even though hasSky is false, so only hasSky tells whether the
  // scene asked for a sky.
  EXPECT_EQ(d.sky, (DepthColour{0.66, 0.83, 0.93}));
  EXPECT_EQ(d.bobHeight, 0.012);
  EXPECT_EQ(d.bobSeconds, 1.6);
  EXPECT_EQ(d.bobTilt, 4);
  EXPECT_TRUE(d.twos);
  EXPECT_EQ(d.startTime, w->stops[0].leave);  // the stop before leaves
  ASSERT_EQ(d.layers.size(), 1u);
  const DepthLayer& l = d.layers[0];
  EXPECT_EQ(l.shapeNames, std::vector<std::string>{"hill-1"});
  EXPECT_EQ(l.depth, 0);
  EXPECT_EQ(l.sits, 1);  // the kit's hill is ground
  EXPECT_EQ(l.seed, 7);
  EXPECT_DOUBLE_EQ(l.spacing, 0.33);
  EXPECT_EQ(l.on, -1);
  EXPECT_FALSE(l.front);
  ASSERT_EQ(l.fits.size(), 1u);
  EXPECT_EQ(l.fits[0].topEdge.size(), 33u);
  ASSERT_EQ(l.shapeColours.size(), 1u);
  // Colour channels are stored as fractions of 255: 0x6f is 111, so red is about 0.435. The
  // tolerance absorbs rounding in the conversion.
  EXPECT_NEAR(l.shapeColours[0][0], 0x6f / 255.0, 1e-12);
}

TEST_F(DepthReading, SceneKeysAndTheirFaults) {
  const struct {
    const char* scene;
    const char* message;  // empty: none
  } cases[] = {
      {R"({"bob": false, "layers": [{"shapes": "hill-1"}]})", ""},
      {R"({"kind": "fly-in", "layers": [{"shapes": "hill-1"}]})",
       ".kind: \"fly-in\" isn't a depth scene yet; only \"travel\" (the fly-through and the fly-in come later)"},
      {R"({"direction": "up", "layers": [{"shapes": "hill-1"}]})",
       ".direction: should be \"right\" (the subject goes right, the scenery slides left) or \"left\""},
      {R"({"bob": 3, "layers": [{"shapes": "hill-1"}]})",
       ".bob: should be true / false, or { \"height\": 0.012, \"seconds\": 1.6, \"tilt\": 4 }"},
      {R"({"subject": 4, "layers": [{"shapes": "hill-1"}]})", ".subject: should be a piece's name, or a list of names"},
      {R"({"pieces": ["ghost"], "layers": [{"shapes": "hill-1"}]})", ".pieces: no piece is called \"ghost\""},
      {R"({"layers": []})",
       ".layers: should be a list of layers [ { \"shapes\": [ ... ], \"depth\": -4, \"y\": -0.1, ... } ]"},
      {R"([1])", ": should be an object { \"kind\": \"travel\", \"layers\": [ ... ], \"subject\": ... }"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scene);
    const auto w = read(c.scene);
    // An empty message means the case must give no error. Otherwise the expected line has to be
    // among the errors, and others beside it would not fail the case.
    if (*c.message) EXPECT_TRUE(has(w->errors, P + c.message)) << all(*w);
    else EXPECT_TRUE(w->errors.empty()) << all(*w);
  }
  // The world is kept in a variable because the next line takes a reference into it. The one-line
  // checks further down can use the temporary directly, since it lives until the end of the full
  // expression.
  const auto offWorld = read(R"({"bob": false, "layers": [{"shapes": "hill-1"}]})");
  const DepthScene& off = offWorld->depthScenes.at(0);
  // "bob": false sets only the height to zero; seconds and tilt keep their defaults.
  EXPECT_EQ(off.bobHeight, 0);
  EXPECT_EQ(off.bobSeconds, 1.6);
  EXPECT_EQ(off.bobTilt, 4);
  const auto kind = read(R"({"kind": "fly-in", "layers": [{"shapes": "hill-1"}]})");
  EXPECT_EQ(kind->depthScenes.at(0).kind, "fly-in");  // kept, with its error
  // An unknown direction is reported but falls back to 1, the same as "right"; "left" gives -1.
  EXPECT_EQ(read(R"({"direction": "up", "layers": [{"shapes": "hill-1"}]})")->depthScenes.at(0).direction, 1);
  EXPECT_EQ(read(R"({"direction": "left", "layers": [{"shapes": "hill-1"}]})")->depthScenes.at(0).direction, -1);
  // No layers, or not an object: no scene at all.
  EXPECT_TRUE(read(R"({"layers": []})")->depthScenes.empty());
  EXPECT_TRUE(read("[1]")->depthScenes.empty());
}

TEST_F(DepthReading, SpacingFollowsSizeAndSeedsFollowTheirPlace) {
  const auto w = read(R"({"layers": [{"shapes": "hill-1", "size": 0.5}, {"shapes": "hill-1"},
      {"shapes": "hill-1", "spacing": 2}, {"shapes": "hill-1", "seed": 2}]})");
  ASSERT_TRUE(w->errors.empty()) << all(*w);
  const auto& layers = w->depthScenes.at(0).layers;
  ASSERT_EQ(layers.size(), 4u);
  // Without a "spacing" of its own a layer gets one from its size: 0.55 is 1.1 times 0.5. An
  // explicit spacing, as in layer 2, is taken as it stands.
  EXPECT_DOUBLE_EQ(layers[0].spacing, 0.55);
  EXPECT_EQ(layers[2].spacing, 2);
  // A given seed is mixed with the layer's index, here 3, so equal seeds on two layers still
  // differ. Without a seed the index alone decides: index 2 gives 69, and index 0 gives the 7 seen
  // in the defaults test.
  EXPECT_EQ(layers[3].seed, 265);  // 2 x 131 + 3
  EXPECT_EQ(layers[2].seed, 69);   // 2 x 31 + 7
  // The three "h" layers name no kit shape and are dropped, so the surviving layer is the only
  // entry although it was fourth in the JSON.
  EXPECT_EQ(read(R"({"layers": [{"shapes": "h"}, {"shapes": "h"}, {"shapes": "h"},
      {"shapes": "hill-1"}]})")->depthScenes.at(0).layers.size(), 1u);
}

TEST_F(DepthReading, ShapesByKitNameOrAsPathData) {
  // The third shape starts with a space and a tab and uses lower-case relative commands; it must
  // still be taken as path data and not as a kit name.
  const auto w = read(R"({"layers": [{"shapes": ["hill-1", "M 0 0 L 10 0 L 5 8 Z", " 	m 0 0 l 10 0 l -5 8 z"],
      "sits": "floats"}]})");
  ASSERT_TRUE(w->errors.empty()) << all(*w);
  const DepthLayer& l = w->depthScenes.at(0).layers.at(0);
  // An own outline is named after its place in the list, counted from 1, so the second and third
  // shapes become own-2 and own-3.
  EXPECT_EQ(l.shapeNames, (std::vector<std::string>{"hill-1", "own-2", "own-3"}));
  EXPECT_EQ(l.outlines.size(), 3u);
  EXPECT_EQ(l.fits.size(), 3u);
  EXPECT_EQ(l.shapeColours[1], (DepthColour{1, 0.9803921568627, 0.956862745098}));
  // The explicit "floats" wins over the first shape, a hill, which would otherwise make the layer
  // ground (1).
  EXPECT_EQ(l.sits, 0);
  // An own outline first: the layer floats.
  EXPECT_EQ(read(R"({"layers": [{"shapes": ["M 0 0 L 1 0 L 0 1 Z", "tree-1"]}]})")->depthScenes.at(0).layers.at(0).sits,
            0);
  // 2 marks a standing layer, the kind that looks for a ground layer to rest on.
  EXPECT_EQ(read(R"({"layers": [{"shapes": ["tree-1"]}]})")->depthScenes.at(0).layers.at(0).sits, 2);
}

TEST_F(DepthReading, AShapeThatFailsDropsItsLayerUnread) {
  const struct {
    const char* shapes;
    const char* message;
  } cases[] = {
      {R"(["hill-1", "lamp-post"])", "\"lamp-post\" isn't in the shapes kit (or give an outline as SVG path data, \"M ... Z\")"},
      {R"("M 0 0 L")", "its own outline: "},
      {R"([3])", "should be a kit shape's name or a list of them (\"hill-1\", \"cloud-2\", ...)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shapes);
    // The depth is out of range: a layer read any further would say so.
    const auto w = read(std::string(R"({"layers": [{"shapes": )") + c.shapes + R"(, "depth": 99}]})");
    ASSERT_EQ(w->depthScenes.size(), 1u);  // the scene stays, without layers
    EXPECT_TRUE(w->depthScenes[0].layers.empty());
    ASSERT_EQ(w->errors.size(), 1u) << all(*w);
    // rfind with position 0 is a starts-with test. It is needed because the outline case lists
    // only the fixed opening, "its own outline: ", and leaves the detail after it open.
    EXPECT_EQ(w->errors[0].rfind(P + ".layers[0].shapes: " + c.message, 0), 0u) << w->errors[0];
  }
}

TEST_F(DepthReading, ColoursOneOrAList) {
  const struct {
    const char* color;
    std::size_t count;
    const char* message;
  } cases[] = {
      {R"(["#7fae5b", "#102030"])", 2, ""},
      {R"("#7FAE5B")", 1, ""},
      {R"([0.1, 0.2, 0.3])", 0, "should be a colour like \"#7fae5b\", or a list of them (picked in turn)"},
      {R"("#7fae5")", 0, "should be a colour like \"#7fae5b\", or a list of them (picked in turn)"},
      {R"(["#7fae5b", "green"])", 1, "each colour should be like \"#7fae5b\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.color);
    const auto w = read(std::string(R"({"layers": [{"shapes": "hill-1", "color": )") + c.color + "}]}");
    const DepthLayer& l = w->depthScenes.at(0).layers.at(0);
    // A bad colour never drops the layer. In a mixed list the good entries stay, so "#7fae5b" with
    // "green" leaves one; a list of numbers or a five-digit value leaves none.
    EXPECT_EQ(l.colours.size(), c.count);
    if (*c.message) {
      EXPECT_EQ(w->errors, std::vector<std::string>{P + ".layers[0].color: " + c.message});
    } else {
      EXPECT_TRUE(w->errors.empty()) << all(*w);
    }
  }
  const auto caps = read(R"({"layers": [{"shapes": "hill-1", "color": "#7FAE5B"}]})");
  EXPECT_NEAR(caps->depthScenes[0].layers[0].colours.at(0)[0], 0x7f / 255.0, 1e-12);
}

TEST_F(DepthReading, StandingLayersRestOnTheNearestGround) {
  // Equal distance to the grounds at -1 and -3: the farther wins.
  const auto w = read(R"({"layers": [{"shapes": "hill-1", "depth": -1}, {"shapes": "hill-2", "depth": -3},
      {"shapes": "tree-1", "depth": -2}, {"shapes": "tree-2", "depth": -0.9}, {"shapes": "house-1", "on": 0},
      {"shapes": "cloud-1", "on": 1}]})");
  const auto& layers = w->depthScenes.at(0).layers;
  ASSERT_EQ(layers.size(), 6u);
  // The tree at -2 is 1 away from both grounds. It takes index 1, and its own depth is replaced by
  // that ground's -3. The next tree at -0.9 is 0.1 from -1 and 2.1 from -3, so it moves to -1.
  EXPECT_EQ(layers[2].on, 1);
  EXPECT_EQ(layers[2].depth, -3);
  EXPECT_EQ(layers[3].on, 0);
  EXPECT_EQ(layers[3].depth, -1);
  EXPECT_EQ(layers[4].on, 0);
  EXPECT_EQ(layers[4].depth, -1);
  EXPECT_EQ(layers[5].on, -1);
  EXPECT_EQ(w->warnings,
            std::vector<std::string>{P + ".layers[5].on: only a standing layer (trees, houses) rests on another; ignored"});
  // On a layer that is no ground, or one there is not.
  for (const char* on : {"2", "7", "-5"}) {
    // With these three layers, 2 is the tree itself, 7 is past the end and -5 is negative.
    SCOPED_TRACE(on);
    const auto bad = read(std::string(R"({"layers": [{"shapes": "hill-1"}, {"shapes": "cloud-1"},
        {"shapes": "tree-1", "on": )") + on + "}]}");
    const DepthLayer& tree = bad->depthScenes.at(0).layers.at(2);
    if (std::string(on) == "-5") {
      EXPECT_EQ(tree.on, 0);  // below 0: chosen automatically
      EXPECT_TRUE(bad->errors.empty()) << all(*bad);
    } else {
      // A whole number that names no ground leaves the tree resting on nothing; there is no
      // fallback to the automatic choice, unlike an unknown note or a value that can't be a layer
      // number.
      EXPECT_EQ(tree.on, -1);
      EXPECT_EQ(bad->errors,
                std::vector<std::string>{P + ".layers[2].on: should name a ground layer (hills, ground, a road)"});
    }
  }
  // Without any ground a standing layer rests on nothing.
  EXPECT_EQ(read(R"({"layers": [{"shapes": "tree-1"}]})")->depthScenes.at(0).layers.at(0).on, -1);
}

TEST_F(DepthReading, OnByNoteNamesTheLaterLayer) {
  const auto w = read(R"({"layers": [{"shapes": "hill-1", "note": "hills", "depth": -1},
      {"shapes": "hill-2", "note": "hills", "depth": -4}, {"shapes": "tree-1", "on": "hills"},
      {"shapes": "tree-2", "on": "meadow"}]})");
  const auto& layers = w->depthScenes.at(0).layers;
  // Two layers share the note and the later one wins. The automatic choice would have been index
  // 0, as depth 0 is nearer to -1 than to -4, so this result can only come from the note.
  EXPECT_EQ(layers.at(2).on, 1);
  EXPECT_EQ(layers.at(2).depth, -4);
  EXPECT_EQ(layers.at(3).on, 0);  // no such note: chosen automatically (depth 0 is nearer -1)
  EXPECT_EQ(w->errors, std::vector<std::string>{P + ".layers[3].on: no layer has the note \"meadow\""});
}

TEST_F(DepthReading, AnOnNumberBeyondAnyLayerIsRefused) {
  const char* const bad = "should be a layer's number in \"layers\" (0 = the first) or its \"note\"";
  const struct {
    const char* on;
    bool refused;
  } cases[] = {{"1e20", true}, {"-1e20", true}, {"inf", true}, {"nan", true}, {"true", true}, {"0.9", false}};
  // Converting 1e20, an infinity or a NaN to an int is undefined in C++, so such values have to be
  // refused before the cast. They are pasted in unquoted, and the rest of the scene must still be
  // read.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.on);
    const auto w = read(std::string(R"({"layers": [{"shapes": "hill-1"}, {"shapes": "tree-1", "on": )") + c.on +
                        "}]}");
    const DepthLayer& tree = w->depthScenes.at(0).layers.at(1);
    EXPECT_EQ(tree.on, 0);  // automatic when refused; 0.9 is cut to 0
    if (c.refused) EXPECT_TRUE(has(w->errors, P + ".layers[1].on: " + bad)) << all(*w);
    else EXPECT_TRUE(w->errors.empty()) << all(*w);
  }
}

TEST_F(DepthReading, ItemEditsGoToTheNearestWholeNumber) {
  const auto w = read(R"({"layers": [{"shapes": "hill-1", "items": [
      {"item": 2.5, "removed": true}, {"item": -2.5, "dx": 0.1}, {"item": 7, "dy": 0.2}, {"item": 7, "dx": -0.3},
      {"removed": true}, 5, {"item": "x"}]}]})");
  const auto& items = w->depthScenes.at(0).layers.at(0).items;
  // Seven entries leave three edits: two share item 7 and three are refused. Halves round away
  // from zero, so 2.5 is stored under 3 and -2.5 under -3.
  ASSERT_EQ(items.size(), 3u);
  EXPECT_TRUE(items.at(3).removed);
  EXPECT_EQ(items.at(-3).dx, 0.1);
  EXPECT_EQ(items.at(7).dx, -0.3);  // the second edit of 7 replaces the first
  // The later edit replaces the earlier one whole instead of merging with it, so the 0.2 given
  // first for dy is gone.
  EXPECT_EQ(items.at(7).dy, 0);
  const std::string L = P + ".layers[0].items";
  EXPECT_TRUE(has(w->errors, L + "[4]: needs \"item\": its number in the repeat")) << all(*w);
  EXPECT_TRUE(has(w->errors, L + "[5]: should be { \"item\": 12, \"removed\": true } or { \"item\": 12, \"dx\": 0.05, "
                                 "\"dy\": 0 }"));
  EXPECT_EQ(w->errors.size(), 3u) << all(*w);  // "x" draws only the number reader's message
  const auto notList = read(R"({"layers": [{"shapes": "hill-1", "items": {}}]})");
  EXPECT_EQ(notList->errors, std::vector<std::string>{
      L + ": should be a list [ { \"item\": 12, \"removed\": true }, { \"item\": 14, \"dx\": 0.05 } ]"});
}

TEST_F(DepthReading, PiecesJoinTheSceneAndItsSubject) {
  const std::string pieces = R"([{"name": "van", "text": "van", "x": 2.1, "y": -0.1},
      {"name": "van", "text": "second van", "x": 5, "y": 5}, {"name": "sign", "text": "sign", "depth": 2}])";
  const auto w = read(R"({"subject": ["van", 3], "pieces": "sign", "layers": [{"shapes": "hill-1"}]})", "", pieces);
  // The 3 in the subject list costs one error, but the valid name beside it still counts.
  EXPECT_EQ(w->errors, std::vector<std::string>{P + ".subject: should be piece names"});
  const DepthScene& d = w->depthScenes.at(0);
  EXPECT_EQ(d.subjectX, 2.1);  // the first van found
  EXPECT_EQ(d.subjectY, -0.1);
  ASSERT_EQ(w->pieces.size(), 3u);
  EXPECT_EQ(w->pieces[0].depthScene, 0);
  EXPECT_TRUE(w->pieces[0].isSubject);
  // Both pieces called "van" become subjects, though only the first one gives the scene its
  // subject position.
  EXPECT_TRUE(w->pieces[1].isSubject);
  EXPECT_EQ(w->pieces[2].depthScene, 0);
  EXPECT_FALSE(w->pieces[2].isSubject);
}

TEST_F(DepthReading, APieceOfTwoScenesKeepsTheLaterAndStaysASubject) {
  const std::string text = R"({"format": "velloraworld/0", "pieces": [{"name": "van", "text": "van"}],
      "camera": {"stops": [
        {"name": "a", "hold": 2, "depthScene": {"subject": "van", "layers": [{"shapes": "hill-1"}]}},
        {"name": "b", "x": 2, "hold": 3, "depthScene": {"pieces": "van", "layers": [{"shapes": "hill-2"}]}}]}})";
  const auto w = parseWorld(text, "/tmp/two.json");
  ASSERT_TRUE(w->errors.empty()) << all(*w);
  ASSERT_EQ(w->depthScenes.size(), 2u);
  // The second scene lists the van under "pieces" only. That moves the piece to scene 1 but does
  // not clear the subject mark set by the first scene.
  EXPECT_EQ(w->pieces[0].depthScene, 1);
  EXPECT_TRUE(w->pieces[0].isSubject);
  EXPECT_EQ(w->depthScenes[0].startTime, w->stops[0].arrive);  // the first stop starts at its arrival
  EXPECT_EQ(w->depthScenes[1].startTime, w->stops[0].leave);
}

TEST_F(DepthReading, TheCameraHoldsStillInATravelScene) {
  const auto w = read(R"({"layers": [{"shapes": "hill-1"}]})", R"(, "push": 0.2, "drift": [0.1, 0])");
  EXPECT_TRUE(has(w->warnings, "camera.stops[1] (\"b\"): a travel scene's camera holds still (its \"push\" and \"drift\" "
                               "are ignored there)"))
      << all(*w);
  EXPECT_EQ(w->stops[1].push, 0);
  EXPECT_EQ(w->stops[1].driftX, 0);
  // A scene that was not added leaves the stop alone.
  const auto none = read(R"({"layers": 3})", R"(, "push": 0.2)");
  // "layers": 3 yields no scene, so the push must survive; it may be zeroed only once a travel
  // scene has really been added to the stop.
  EXPECT_EQ(none->stops[1].push, 0.2);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
