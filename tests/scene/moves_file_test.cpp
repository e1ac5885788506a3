// The moves file beside a scene: its exact text, the tolerant reader, and
// recording, undoing and redoing moves against the scene file's current text.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "scene/moves_file.h"
#include "scene/scene.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

namespace fs = std::filesystem;
using deduv::MoveRecord;

// Reads in binary so that comparisons see the exact bytes. A file that can't be opened gives an
// empty string rather than a failure.
std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Replaces whatever the file held. The temporary stream closes at the end of the statement, so the
// text is on disk before the next line reads it.
void writeText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

TEST(MovesFile, PathAndKey) {
  const struct {
    const char* scene;
    const char* moves;
  } paths[] = {
      {"D:\\films\\demo\\world.json", "D:\\films\\demo\\world.moves.json"},
      {"my.films\\world", "my.films\\world.moves.json"},
      {"/home/a/my.films/world", "/home/a/my.films/world.moves.json"},
      {"/films/world.scene.json", "/films/world.scene.moves.json"},
      {"world.json", "world.moves.json"},
      {"world", "world.moves.json"},
      {"", ".moves.json"},
  };
  // Only an extension in the last path part is replaced, with either slash ending a folder:
  // "my.films\world" keeps its folder's dot and gains ".moves.json", while "world.scene.json"
  // loses just ".json".
  for (const auto& p : paths) EXPECT_EQ(deduv::movesFilePath(p.scene), p.moves) << p.scene;

  // The key joins a piece's name to its picture, or to "text:" and its words. The third piece has
  // no name, so it gets one from its place counted from 1: index 2 becomes "piece 3".
  const auto world = deduv::parseWorld(
      R"({ "format": "velloraworld/0", "pieces": [
        { "name": "logo", "picture": "logo.png" }, { "name": "title", "text": "Hi" }, { "text": "Hello" } ] })",
      "/tmp/keys/world.json");
  ASSERT_EQ(world->pieces.size(), 3u);
  EXPECT_EQ(deduv::moveKey(world->pieces[0]), "logo|logo.png");
  EXPECT_EQ(deduv::moveKey(world->pieces[1]), "title|text:Hi");
  EXPECT_EQ(deduv::moveKey(world->pieces[2]), "piece 3|text:Hello");
}

TEST(MovesFile, TheTextIsExactAndReadsBackUnchanged) {
  // The numbers show the rounding: 2.0 is written as 2, and -0.0004 as 0 without a minus sign.
  const MoveRecord one{2, "sun", "sun|sun.png", 0.25, -0.5, 2.0, -0.0004};
  EXPECT_EQ(deduv::movesFileText({one}, {}),
            "{\n"
            "  \"note\": \"Vellora World: the viewer's last moves, for Undo Last Move / Redo. Safe to delete.\",\n"
            "  \"moves\": [\n"
            "    { \"piece\": 2, \"name\": \"sun\", \"key\": \"sun|sun.png\", \"before\": [0.25, -0.5], "
            "\"after\": [2, 0] }\n"
            "  ],\n"
            "  \"undone\": []\n"
            "}\n");
  EXPECT_EQ(deduv::movesFileText({}, {}),
            "{\n  \"note\": \"Vellora World: the viewer's last moves, for Undo Last Move / Redo. Safe to delete.\",\n"
            "  \"moves\": [],\n  \"undone\": []\n}\n");
  // DEL, C1 and the direction controls escaped as well, as a terminal obeys them.
  EXPECT_EQ(deduv::quoteJsonString("a\"b\\c\td\ne\x01\x7f\xc3\xa9\xc2\x9b\xe2\x80\xae"),
            "\"a\\\"b\\\\c\\u0009d\\ne\\u0001\\u007f\xc3\xa9\\u009b\\u202e\"");

  // The names and keys hold quotes, a backslash, a tab, a direction control and a lone byte that
  // isn't valid UTF-8, and all must survive writing and reading. The literal before "evil" is
  // split because its first letter would otherwise be taken as another hex digit of \xae.
  const std::vector<MoveRecord> moves = {{0, "say \"hi\"", "a\\b|text:\tx", 0.1, 0.2, 0.3, 0.4},
                                         {-1, "", "", 0, 0, 1, 1},
                                         {7, "caf\xc3\xa9", "k", 1.5, 2.5, 3.5, 4.5},
                                         {8, "\xe2\x80\xae" "evil\xc2\x9b\x7f", "raw\x9b", 0, 0, 1, 1}};
  const std::vector<MoveRecord> undone = {{3, "line\nbreak", "", -1, -2, -3, -4}};
  const std::string text = deduv::movesFileText(moves, undone);
  EXPECT_NE(text.find("\"name\": \"say \\\"hi\\\"\", \"key\": \"a\\\\b|text:\\u0009x\""), std::string::npos);
  EXPECT_NE(text.find("\n  ],\n  \"undone\": [\n    { \"piece\": 3,"), std::string::npos);
  std::vector<MoveRecord> readMoves, readUndone;
  deduv::parseMovesText(text, readMoves, readUndone);
  EXPECT_EQ(readMoves, moves);
  EXPECT_EQ(readUndone, undone);
}

TEST(MovesFile, TheReaderDropsRecordsOfTheWrongShape) {
  // Four records survive. 2.9 is cut to 2, its numeric name becomes empty and its "x" coordinate
  // 0; -2.9 is cut to -2; 2147483647.5 still fits an int once cut; and the last keeps its first
  // "piece", 4, not 9. Three coordinates, a quoted piece, a missing "after", or a number that is
  // infinite, nan or beyond int drops the record. The second "moves" list and the text after the
  // closing brace are ignored, and an "undone" that is no array leaves that list empty.
  const std::string text = R"({ "moves": [
      { "piece": 1, "before": [0, 0], "after": [1, 1, 1] },
      { "piece": "1", "before": [0, 0], "after": [1, 1] },
      { "piece": 2.9, "name": 5, "before": [0, "x"], "after": [1, 1] },
      { "piece": -2.9, "name": "minus", "before": [0, 0], "after": [1, 1] },
      { "piece": 1e20, "name": "far", "before": [0, 0], "after": [1, 1] },
      { "piece": -3e9, "before": [0, 0], "after": [1, 1] },
      { "piece": 2147483647.5, "name": "top", "before": [0, 0], "after": [1, 1] },
      { "piece": nan, "before": [0, 0], "after": [1, 1] },
      { "piece": 0, "before": [1e999, 0], "after": [1, 1] },
      { "piece": 0, "before": [0, 0] },
      "not an object",
      { "piece": 4, "key": "k", "before": [0.5, 0.25], "after": [1, 1], "piece": 9 }
    ], "undone": { "piece": 1 }, "moves": [ { "piece": 8, "before": [0, 0], "after": [1, 1] } ] } and more)";
  std::vector<MoveRecord> moves, undone;
  deduv::parseMovesText(text, moves, undone);
  ASSERT_EQ(moves.size(), 4u);
  EXPECT_EQ(moves[0], (MoveRecord{2, "", "", 0, 0, 1, 1}));
  EXPECT_EQ(moves[1].piece, -2);
  EXPECT_EQ(moves[2], (MoveRecord{2147483647, "top", "", 0, 0, 1, 1}));
  EXPECT_EQ(moves[3], (MoveRecord{4, "", "k", 0.5, 0.25, 1, 1}));
  EXPECT_TRUE(undone.empty());

  // The vectors still hold the result from above, so a count of 4 shows that text without a usable
  // record leaves the caller's lists as they were.
  for (const char* bad : {"", "[]", "{", "{\"moves\": [", "\"moves\"", "{\"moves\": [{\"piece\": 1,}]}"}) {
    deduv::parseMovesText(bad, moves, undone);
    EXPECT_EQ(moves.size(), 4u) << bad;
  }
}

// A scene folder for record, undo and redo.
struct Moves : ::testing::Test {
  fs::path dir;
  std::string scene, movesPath;
  void SetUp() override {
    // mkdtemp writes the folder's final name into this array, so it can't be a pointer to a
    // literal.
    char pattern[] = "/tmp/vellora_moves_XXXXXX";
    dir = ::mkdtemp(pattern);
    scene = (dir / "world.json").string();
    movesPath = (dir / "world.moves.json").string();
    writeScene(0.1, 0.2);
  }
  void TearDown() override { fs::remove_all(dir); }
  // The stream's default six digits write sums such as 0.1 + 0.01 * 20 as a plain 0.3. Piece 1 has
  // no name on purpose, for the tests of default names.
  void writeScene(double sunX, double sunY) {
    std::ostringstream s;
    s << "{ \"format\": \"velloraworld/0\",\n  \"pieces\": [\n    { \"name\": \"sun\", \"text\": \"Sun\", \"x\": "
      << sunX << ", \"y\": " << sunY << " },\n    { \"text\": \"Moon\", \"x\": 0.3, \"y\": 0.3 }\n  ]\n}\n";
    writeText(scene, s.str());
  }
  // Parses the scene again on each call, so it reports what an undo really left in the file.
  // Pieces are matched by their index field, and -99, -99 stands for a piece that isn't there.
  std::pair<double, double> placeOf(int index) const {
    const auto world = deduv::loadWorld(scene);
    for (const deduv::Piece& p : world->pieces)
      if (p.index == index) return {p.x, p.y};
    return {-99, -99};
  }
  // Cleared first, so that nothing left from an earlier call can pass for what the file holds now.
  void lists(std::vector<MoveRecord>& moves, std::vector<MoveRecord>& undone) const {
    moves.clear();
    undone.clear();
    deduv::readMovesFile(scene, moves, undone);
  }
  // Undo and redo share one call, and the tests judge it by its message alone.
  std::string undo(bool redo = false) {
    std::string message;
    deduv::undoRedoMove(scene, redo, message);
    return message;
  }
};

TEST_F(Moves, NoFileNothingToUndoOrRedo) {
  EXPECT_EQ(undo(), "No moves to undo.");
  EXPECT_EQ(undo(true), "Nothing to redo.");
  EXPECT_FALSE(fs::exists(movesPath));
}

TEST_F(Moves, RecordingKeepsTwentyAndEmptiesRedo) {
  // The scene is written before each record because recordMove looks the piece up there: the name
  // and key come out as the scene's "sun", not "fallback".
  for (int i = 0; i < 21; ++i) {
    writeScene(0.1 + 0.01 * (i + 1), 0.2);
    ASSERT_TRUE(deduv::recordMove(scene, 0, "fallback", 0.1 + 0.01 * i, 0.2, 0.1 + 0.01 * (i + 1), 0.2, nullptr));
  }
  std::vector<MoveRecord> moves, undone;
  lists(moves, undone);
  ASSERT_EQ(moves.size(), 20u);
  // Exact comparison works because the values went through the file's rounded text: the last move
  // starts at 0.1 + 0.01 * 20, which is slightly over 0.3 as a double, yet reads back as 0.3.
  EXPECT_EQ(moves.front().beforeX, 0.11);  // the first move is gone
  EXPECT_EQ(moves.back(), (MoveRecord{0, "sun", "sun|text:Sun", 0.3, 0.2, 0.31, 0.2}));

  EXPECT_EQ(undo(), "Undone: \"sun\" back to 0.3, 0.2.");
  lists(moves, undone);
  EXPECT_EQ(moves.size(), 19u);
  EXPECT_EQ(undone.size(), 1u);
  // Undoing left 19 moves and one to redo; a new move brings the list back to 20 and empties the
  // other.
  ASSERT_TRUE(deduv::recordMove(scene, 1, "fallback", 0.3, 0.3, 0.5, 0.5, nullptr));
  lists(moves, undone);
  EXPECT_EQ(moves.size(), 20u);
  EXPECT_TRUE(undone.empty());
  // A nameless piece gets the scene's default name; no piece: the caller's.
  EXPECT_EQ(moves.back().name, "piece 2");
  EXPECT_EQ(moves.back().key, "piece 2|text:Moon");
  // The scene has no piece 5, so the record gets an empty key, which later turns off the shape
  // check for it.
  ASSERT_TRUE(deduv::recordMove(scene, 5, "ghost", 0, 0, 1, 1, nullptr));
  lists(moves, undone);
  EXPECT_EQ(moves.back(), (MoveRecord{5, "ghost", "", 0, 0, 1, 1}));
}

TEST_F(Moves, UndoThenRedoRestoresTheListsAndThePlace) {
  // The sun must stand at the move's "after" place, or the undo would be skipped.
  writeScene(0.5, 0.6);
  ASSERT_TRUE(deduv::recordMove(scene, 0, "", 0.1, 0.2, 0.5, 0.6, nullptr));
  const std::string recorded = readText(movesPath);
  EXPECT_EQ(undo(), "Undone: \"sun\" back to 0.1, 0.2.");
  EXPECT_EQ(placeOf(0), std::make_pair(0.1, 0.2));
  EXPECT_EQ(undo(), "No moves to undo.");
  EXPECT_EQ(undo(true), "Redone: \"sun\" moved to 0.5, 0.6.");
  EXPECT_EQ(placeOf(0), std::make_pair(0.5, 0.6));
  // Redo puts the record back so exactly that the moves file matches its first text byte for byte.
  EXPECT_EQ(readText(movesPath), recorded);
  EXPECT_EQ(undo(true), "Nothing to redo.");
}

TEST_F(Moves, ChecksSkipTheMoveAndKeepTheRecordOnTop) {
  // The scene from SetUp already has the sun at 0.1, 0.2, where this move ends.
  ASSERT_TRUE(deduv::recordMove(scene, 0, "", 0.7, 0.8, 0.1, 0.2, nullptr));
  const std::string recorded = readText(movesPath);

  // Moved by hand within 0.0015: still undone.
  writeScene(0.101, 0.2);
  EXPECT_EQ(undo(), "Undone: \"sun\" back to 0.7, 0.8.");
  // Redoing returns the sun to the recorded place and the record to the top, which the skip cases
  // below start from.
  ASSERT_EQ(undo(true), "Redone: \"sun\" moved to 0.1, 0.2.");

  // Each scene breaks one condition. In "reordered" the Moon stands exactly where the sun should
  // be, so the place check would pass and only the key tells them apart. In "an error elsewhere"
  // the sun itself is in order, but any scene error stops the undo.
  const struct {
    const char* name;
    std::string scene;
    std::string message;
  } skips[] = {
      {"moved by 0.002",
       "{ \"format\": \"velloraworld/0\", \"pieces\": [ { \"name\": \"sun\", \"text\": \"Sun\", \"x\": 0.102, \"y\": "
       "0.2 } ] }",
       "Undo skipped: \"sun\" has moved since (it's at 0.102, 0.2, not 0.1, 0.2), so it was left where it is."},
      {"reordered",
       "{ \"format\": \"velloraworld/0\", \"pieces\": [ { \"text\": \"Moon\", \"x\": 0.1, \"y\": 0.2 }, { \"name\": "
       "\"sun\", \"text\": \"Sun\" } ] }",
       "Undo skipped: the scene file changed shape (piece 1 is now \"piece 1\", not \"sun\")."},
      {"gone", "{ \"format\": \"velloraworld/0\", \"pieces\": [] }",
       "Undo skipped: \"sun\" isn't in the scene file any more."},
      {"an error elsewhere",
       "{ \"format\": \"velloraworld/0\", \"pieces\": [ { \"name\": \"sun\", \"text\": \"Sun\", \"x\": 0.1, \"y\": 0.2 "
       "} ], \"look\": 5 }",
       "Undo skipped: the scene file has errors right now."},
      {"not JSON", "{ \"format\": \"velloraworld/0\", \"pieces\": [",
       "Undo skipped: the scene file has errors right now."},
  };
  for (const auto& c : skips) {
    SCOPED_TRACE(c.name);
    writeText(scene, c.scene);
    EXPECT_EQ(undo(), c.message);
    // A skip changes neither file, so the same record is still on top for the next case.
    EXPECT_EQ(readText(scene), c.scene);
    EXPECT_EQ(readText(movesPath), recorded);
  }
  fs::remove(scene);
  // The empty redo list is reported even though the scene is gone; only with a move to undo do the
  // scene's errors matter.
  EXPECT_EQ(undo(true), "Nothing to redo.");
  EXPECT_EQ(undo(), "Undo skipped: the scene file has errors right now.");
}

TEST_F(Moves, AnEmptyKeySkipsTheShapeCheck) {
  // Piece 1 is the Moon, whose own key would be "piece 2|text:Moon". With the key empty, only its
  // place, 0.3, 0.3, has to match, and the message uses the record's name, "old".
  writeText(movesPath,
            "{ \"moves\": [ { \"piece\": 1, \"name\": \"old\", \"key\": \"\", \"before\": [0, 0], \"after\": [0.3, "
            "0.3] } ] }");
  EXPECT_EQ(undo(), "Undone: \"old\" back to 0, 0.");
  EXPECT_EQ(placeOf(1), std::make_pair(0.0, 0.0));
  std::vector<MoveRecord> moves, undone;
  lists(moves, undone);
  EXPECT_TRUE(moves.empty());
  EXPECT_EQ(undone, (std::vector<MoveRecord>{{1, "old", "", 0, 0, 0.3, 0.3}}));
}

TEST_F(Moves, AWriteBackFailureIsReportedAndNothingMoves) {
  ASSERT_TRUE(deduv::recordMove(scene, 0, "", 0.7, 0.8, 0.1, 0.2, nullptr));
  const std::string recorded = readText(movesPath);
  // The scene reached through a link: read, but never replaced.
  const std::string real = (dir / "real.json").string();
  fs::rename(scene, real);
  fs::create_symlink(real, scene);
  // The scene is replaced before the history changes, so when that fails the record stays in the
  // list and the undo can be tried again.
  EXPECT_EQ(undo(), "Undo failed: couldn't replace " + scene);
  EXPECT_EQ(readText(movesPath), recorded);
  EXPECT_EQ(placeOf(0), std::make_pair(0.1, 0.2));
}

// The scene file moved but the history could not follow: the report says so
// instead of claiming a clean undo.
TEST_F(Moves, AMovesFileThatCantBeWrittenIsNoted) {
  ASSERT_TRUE(deduv::recordMove(scene, 0, "", 0.7, 0.8, 0.1, 0.2, nullptr));
  // The moves file a link: read, but never replaced nor written through.
  const std::string elsewhere = (dir / "elsewhere.json").string();
  const std::string recorded = readText(movesPath);
  // The link's target holds the same text, so the undo still finds its move when it reads through
  // the link.
  writeText(elsewhere, recorded);
  fs::remove(movesPath);
  fs::create_symlink(elsewhere, movesPath);
  EXPECT_EQ(undo(), std::string("Undone: \"sun\" back to 0.7, 0.8.") + deduv::kHistoryNotWritten);
  EXPECT_EQ(placeOf(0), std::make_pair(0.7, 0.8));
  std::string error;
  // Recording has no scene change to report, so here the same failure comes back as false with the
  // moves file's path in the error.
  EXPECT_FALSE(deduv::recordMove(scene, 0, "", 0.7, 0.8, 0.1, 0.2, &error));
  EXPECT_EQ(error, "can't write " + movesPath);
  // Both checks are needed: the target's text shows nothing was written through the link, and the
  // next line that the link wasn't replaced by a file.
  EXPECT_EQ(readText(elsewhere), recorded);
  EXPECT_TRUE(fs::is_symlink(movesPath));
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
