// Reading a figure piece: the body, the looks checked against the kit, the
// colours, facing, actions and crowd keys, and the messages each fault gives.
#include <gtest/gtest.h>

#include <algorithm>

#include "figure_fixture.h"
#include "scene/figures.h"
#include "scene/summary.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using figtest::messages;
using figtest::partNames;
using figtest::readScene;

bool has(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// The main sets the asset root to the kit's "tiles" folder, yet the path expected here ends in
// "/figures/figures.json" beside it: the kit is found from the root's sibling, not inside it.
TEST(FigureKit, LiesBesideTheEmojiFolderAndIsReadOnce) {
  EXPECT_EQ(deduv::figureKitPath(), std::string(VELLORA_FIGURE_KIT) + "/figures/figures.json");
  const deduv::JsonValue& kit = deduv::figureKit();
  ASSERT_NE(kit.find("bodies"), nullptr);
  // Compares addresses, not contents: a second call must hand back the same object, so references
  // into the kit stay good between calls.
  EXPECT_EQ(&kit, &deduv::figureKit());
}

// On a figure, a crowd of 3 and a facing of "up" would each give an error, as the next test shows.
// Without "figure" they must pass in silence, and the piece stays a plain text piece.
TEST(FigureRead, KeysWithoutFigureDoNothing) {
  const auto w = readScene(R"({"text": "hello", "crowd": 3, "head": "nobody", "actions": 5, "hat": "crown",
                               "facing": "up", "colors": 1})");
  EXPECT_EQ(messages(*w), "");
  ASSERT_EQ(w->pieces.size(), 1u);
  // -1 marks a piece that belongs to no figure; 0 would already mean the first one.
  EXPECT_EQ(w->pieces[0].figure, -1);
  EXPECT_TRUE(w->figures.empty());
}

// Each case: the piece, whether the figure is kept, and the messages.
TEST(FigureRead, BodiesAndLooks) {
  // "kept" and the messages are separate matters: a wrong body or look drops the figure, while a
  // wrong colour, facing or crowd value reports an error and leaves the figure in. The crowd's
  // heads are reported before its hats though the file lists hats first, so the order of messages
  // is the reader's and not the file's.
  const struct {
    const char* piece;
    bool kept;
    const char* messages;
  } cases[] = {
      {R"({"figure": "Adult"})", true, ""},
      {R"({"figure": "robot"})", false, "error: pieces[0].figure: \"robot\" isn't a figure; use adult, kid, ghost\n"},
      {R"({"name": "ann", "figure": "adult", "hat": "crown"})", false,
       "error: pieces[0] (\"ann\").hat: \"crown\" isn't in the figure kit's hats (cap, top)\n"},
      // The first failed look drops the piece; the later ones are not looked at.
      {R"({"figure": "adult", "head": "egg", "face": "grin", "beard": "goatee"})", false,
       "error: pieces[0].head: \"egg\" isn't in the figure kit's heads (short1, bald, curly)\n"},
      {R"({"figure": "adult", "prop": "lamp"})", false,
       "error: pieces[0].prop: \"lamp\" isn't in the figure kit's props (cup, sign)\n"},
      {R"({"figure": "adult", "propFar": "lamp"})", false,
       "error: pieces[0].propFar: \"lamp\" isn't in the figure kit's props (cup, sign)\n"},
      {R"({"figure": "adult", "beard": "goatee"})", false,
       "error: pieces[0].beard: \"goatee\" isn't in the figure kit's beards (full)\n"},
      // A crowd's wrong names only add messages.
      {R"({"figure": "adult", "crowd": {"count": 2, "hats": ["cap", "crown"], "heads": ["egg"]}})", true,
       "error: pieces[0].crowd.heads: \"egg\" isn't in the figure kit's heads (short1, bald, curly)\n"
       "error: pieces[0].crowd.hats: \"crown\" isn't in the figure kit's hats (cap, top)\n"},
      {R"({"figure": "adult", "face": "none", "hat": "none", "prop": ""})", true, ""},
      {R"({"figure": "ghost", "head": "none", "face": "none"})", false, "error: pieces[0]: the figure has no parts\n"},
      {R"({"figure": "adult", "colors": ["#ff0000"]})", true,
       "error: pieces[0].colors: should be { \"skin\": \"#c68b59\", \"shirt\": \"#3d6fa8\", ... }\n"},
      {R"({"figure": "adult", "facing": "Up"})", true, "error: pieces[0].facing: should be \"right\" or \"left\"\n"},
      {R"({"figure": "adult", "crowd": 3})", true, "error: pieces[0].crowd: should be { \"count\": 20, \"rows\": 3, ... }\n"},
      {R"({"figure": "adult", "crowd": {"count": 0, "size": 2}})", true,
       "error: pieces[0].crowd.count: 0 is out of range (1 to 200)\n"
       "warning: pieces[0].crowd: unknown key \"size\" (ignored) - did you mean \"seed\"?\n"},
      {R"({"figure": "adult", "text": "hi"})", false,
       "error: pieces[0]: has both \"picture\" and \"text\"; use one per piece\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.piece);
    const auto w = readScene(c.piece);
    // The whole text is compared, so an extra message, a missing one or a changed order fails the
    // case too.
    EXPECT_EQ(messages(*w), c.messages);
    EXPECT_EQ(w->figures.size(), c.kept ? 1u : 0u);
    if (!c.kept) {
      // A dropped figure must leave no part pieces behind. The list can be checked for emptiness
      // because each scene here holds a single piece.
      EXPECT_TRUE(w->pieces.empty());
    }
  }
}

// Only the body's name is lowered for the lookup: "KID" is stored as "kid", while the piece's own
// name keeps its capital as "Bob".
TEST(FigureRead, TheBodyIsFoundByItsLowerCaseName) {
  const auto w = readScene(R"({"name": "Bob", "figure": "KID"})");
  ASSERT_EQ(w->figures.size(), 1u);
  const deduv::Figure& f = w->figures[0];
  EXPECT_EQ(f.name, "Bob");
  EXPECT_EQ(f.body, "kid");
  EXPECT_EQ(f.pieceIndex, 0);
  EXPECT_EQ(f.height, 150);
  EXPECT_EQ(f.thigh, 35);
  EXPECT_EQ(f.firstPartPiece, 0);
  // The parts fill the piece list from firstPartPiece on. With one figure in the scene, its part
  // count equals the number of pieces, and each of them points back to figure 0.
  EXPECT_EQ(f.partCount, int32_t(w->pieces.size()));
  for (const deduv::Piece& p : w->pieces) EXPECT_EQ(p.figure, 0);
}

TEST(FigureRead, FacesNoneAndSilhouettes) {
  // An explicit face wins over a silhouette: "silhouette" alone removes the default face, but with
  // "face": "frown" beside it the face part is there again.
  const struct {
    const char* piece;
    bool face;
  } cases[] = {
      {R"({"figure": "adult"})", true},                                  // "smile" by default
      {R"({"figure": "adult", "face": "none"})", false},                 // passes the check, draws nothing
      {R"({"figure": "adult", "silhouette": true})", false},             // no face looked up at all
      {R"({"figure": "adult", "silhouette": "#102030"})", false},
      {R"({"figure": "adult", "silhouette": true, "face": "frown"})", true},
      {R"({"figure": "adult", "silhouette": false})", true},
      {R"({"figure": "adult", "silhouette": 3})", true},                 // another kind: ignored
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.piece);
    const auto w = readScene(c.piece);
    // No case may give a message, not even the silhouette of 3, which is neither a switch nor a
    // colour.
    EXPECT_EQ(messages(*w), "");
    EXPECT_EQ(has(partNames(*w), "face"), c.face);
  }
}

TEST(FigureRead, ActionsTheirAliasesAndTheirOrder) {
  // Of the eleven entries three are refused: the unknown verb, the one without "at" and the bare
  // 7. The other eight stay, with aliases turned into their verbs ("Hand Over" to give, "face" and
  // "turn round" to turn) and side words lowered.
  const auto w = readScene(R"({"figure": "adult", "actions": [
      {"do": "wave", "at": 4},
      {"do": "Hand Over", "at": 2},
      {"do": "turn around", "at": 1},
      {"do": "dance", "at": 1},
      {"do": "point"},
      {"do": "nod", "at": 2, "side": "Both"},
      {"do": "face", "at": 2, "to": "Ann"},
      {"do": "turn to", "at": 2, "to": "LEFT"},
      {"do": "turn round", "at": 2, "to": "right"},
      {"do": "turn", "at": 2, "to": "us"},
      7
    ]}, {"name": "ann", "text": "Ann", "x": -0.3})");
  // The numbers in the messages are places in the file's list, counted before refused entries are
  // left out and before sorting, so the bare 7 is still actions[10].
  EXPECT_EQ(messages(*w),
            "error: pieces[0].actions[3].do: \"dance\" isn't an action; use walk, run, march, point, raise, wave, "
            "cheer, give, take, hold, carry, talk, thrust, sit, kneel, bow, nod or turn\n"
            "error: pieces[0].actions[4]: needs \"at\" (seconds or a word)\n"
            "error: pieces[0].actions[10]: should be { \"do\": \"point\", \"at\": {\"word\": ...} }\n");
  ASSERT_EQ(w->figures.size(), 1u);
  std::string got;
  // One line per action: verb, whole seconds, side, turn direction and target name. Direction is
  // -1 for left, 1 for right and 0 for back to the camera, so "us" gives 0, as does a turn without
  // "to". The name is kept as written, "Ann", though the piece is called "ann". Times are cut to
  // whole numbers, which loses nothing with the values used here.
  for (const deduv::FigureAction& a : w->figures[0].actions)
    got += a.verb + "@" + std::to_string(int(a.at)) + " " + a.side + " " + std::to_string(a.turnDirection) + " " +
           a.toName + "\n";
  // Sorted by "at", equal times in file order; "Ann" stands to the left.
  EXPECT_EQ(got,
            "turn@1 near 0 \n"
            "give@2 near 0 \n"
            "nod@2 both 0 \n"
            "turn@2 near -1 Ann\n"
            "turn@2 near -1 \n"
            "turn@2 near 1 \n"
            "turn@2 near 0 \n"
            "wave@4 near 0 \n");
  // The list has a give but no take, so the figure holds its props from the start.
  EXPECT_TRUE(w->figures[0].startsWithProps);
}

TEST(FigureRead, ActionValueFaults) {
  // The same key is judged by its verb: an "until" before "at" is an error for a walk but passes
  // for a point, and a pair of numbers as "to" suits a walk but not a turn. An unknown key only
  // warns, and "note" is accepted without a word.
  const struct {
    const char* action;
    const char* messages;
  } cases[] = {
      {R"({"do": "walk", "at": 3, "until": 2})", "error: pieces[0].actions[0].until: comes before its \"at\"\n"},
      {R"({"do": "point", "at": 3, "until": 2})", ""},
      {R"({"do": "walk", "at": 1, "to": [1]})",
       "error: pieces[0].actions[0].to: should be [x, y] (flat: file units; on a stage: [across, back] on the "
       "card's surface)\n"},
      {R"({"do": "walk", "at": 1, "to": [1e300, 0]})",  // far beyond any sheet
       "error: pieces[0].actions[0].to: should be [x, y] (flat: file units; on a stage: [across, back] on the "
       "card's surface)\n"},
      {R"({"do": "turn", "at": 1, "to": [1, 2]})",
       "error: pieces[0].actions[0].to: should be \"left\", \"right\", \"camera\" or the name of who to face\n"},
      {R"({"do": "wave", "at": 1, "side": "middle"})", "error: pieces[0].actions[0].side: should be near, far or both\n"},
      {R"({"do": "wave", "at": 1, "seconds": 40})", "error: pieces[0].actions[0].seconds: 40 is out of range (0.05 to 30)\n"},
      {R"({"do": "run", "at": 1, "speed": 20})",
       "error: pieces[0].actions[0].speed: 20 is out of range (0.05 to 10)\n"},
      {R"({"do": "wave", "at": 1, "how": 2, "note": "hi"})",
       "warning: pieces[0].actions[0]: unknown key \"how\" (ignored) - did you mean \"do\"?\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.action);
    const auto w = readScene(std::string(R"({"figure": "adult", "actions": [)") + c.action + "]}");
    EXPECT_EQ(messages(*w), c.messages);
    ASSERT_EQ(w->figures.size(), 1u);
    // A faulty value never costs the whole action here, unlike an unknown verb or a missing "at".
    EXPECT_EQ(w->figures[0].actions.size(), 1u);
  }
}

// One take anywhere in the list clears startsWithProps, and posing then hides the prop until the
// take has handed it over.
TEST(FigureRead, ATakeMeansThePropIsNotHeldAtFirst) {
  const auto w = readScene(R"({"figure": "adult", "prop": "cup", "actions": [{"do": "take", "at": 2}]})");
  ASSERT_EQ(w->figures.size(), 1u);
  EXPECT_FALSE(w->figures[0].startsWithProps);
}

// No crowd, or one that is not an object, gives one person, and an empty object gives the default
// of 8. A count is cut down, not rounded: 3.9 gives 3. The last case sits on the upper limit of
// 200.
TEST(FigureRead, CrowdDefaultsAndTheOnePersonFallback) {
  const struct {
    const char* crowd;
    std::size_t people;
  } cases[] = {
      {"", 1},
      {R"(, "crowd": {})", 8},
      {R"(, "crowd": 3)", 1},
      {R"(, "crowd": {"count": 3.9})", 3},
      {R"(, "crowd": {"count": 200, "rows": 20})", 200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.crowd);
    const auto w = readScene(std::string(R"({"figure": "kid", "face": "none")") + c.crowd + "}");
    ASSERT_EQ(w->figures.size(), 1u);
    EXPECT_EQ(w->figures[0].members.size(), c.people);
  }
  // {} is one row: every member's hips (75 units up) stand on the sheet,
  // their sizes spread by 0.08.
  const auto w = readScene(R"({"figure": "kid", "crowd": {}})");
  const deduv::Figure& f = w->figures[0];
  // Each member has bones of its own in the shared list, and firstBone leads to its hips. The
  // tolerance is 75 * 0.08 = 6, so hips from 69 to 81 units pass.
  for (const deduv::CrowdMember& m : f.members)
    EXPECT_NEAR(f.bones[std::size_t(m.firstBone)].pivotY, 75, 75 * 0.08);
}

TEST(FigureRead, TurnTargetsByName) {
  // Ann names Bob before his piece has been read, so directions can only be settled once the
  // places of both are known. Ann at 0.3 must turn left to Bob at -0.3, giving -1, and Bob turns
  // right to her, giving 1. Names match whatever their case.
  const auto w = readScene(R"({"name": "ann", "figure": "adult", "x": 0.3, "actions": [{"do": "turn", "at": 1, "to": "Bob"}]},
                              {"name": "bob", "figure": "adult", "x": -0.3, "actions": [{"do": "turn", "at": 1, "to": "ANN"}]},
                              {"name": "cid", "figure": "adult", "actions": [{"do": "turn", "at": 1, "to": "nobody"}]})");
  EXPECT_EQ(messages(*w), "error: figure \"cid\": turn: there's no figure or piece called \"nobody\" to face\n");
  ASSERT_EQ(w->figures.size(), 3u);
  EXPECT_EQ(w->figures[0].actions[0].turnDirection, -1);
  EXPECT_EQ(w->figures[1].actions[0].turnDirection, 1);
  // An unknown target keeps the action but leaves its direction at 0, the same value as a turn to
  // the camera.
  EXPECT_EQ(w->figures[2].actions[0].turnDirection, 0);
  // On a stage the target may be a card's: no error.
  const auto staged = readScene(R"({"name": "cid", "figure": "adult", "actions": [{"do": "turn", "at": 1, "to": "nobody"}]})",
                                R"("stage": {}, )");
  // Looks only for the "to face" wording, since other messages about this bare stage are not this
  // test's concern.
  EXPECT_EQ(messages(*staged).find("to face"), std::string::npos) << messages(*staged);
}

TEST(FigureRead, CheckListsEachFiguresPartPieces) {
  const auto w = readScene(R"({"name": "ann", "figure": "kid", "face": "none", "hat": "top"})");
  // The report is searched for fragments, as the rest of it, such as raster sizes, is not fixed
  // here. The fragments include spaces, key order and one line break, so a change of the report's
  // layout fails this test even when its values are the same.
  const std::string report = deduv::checkReport(*w);
  EXPECT_NE(report.find(R"("partName": "torso")"), std::string::npos) << report;
  EXPECT_NE(report.find(R"("partName": "hat", "rasterSize")"), std::string::npos) << report;
  EXPECT_NE(report.find(R"("figure": [0, 4])"), std::string::npos) << report;
  EXPECT_NE(report.find(R"("figures": [)" "\n" R"(    {"name": "ann", "body": "kid", "index": 0, "partPieces": [0, 5])"),
            std::string::npos)
      << report;
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
