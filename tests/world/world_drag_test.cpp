// A viewer drag of a World piece, driven through the drag's own steps with a
// test clock: the live records and the copies renders draw, the write-back at
// each drop, the moves record at pen up, and renders racing a drag.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "scene/moves_file.h"
#include "scene/scene.h"
#include "test_files.h"
#include "world/world_drag.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

std::atomic<int64_t> gClockNs{1'000'000'000};

// What the World instance would do with each call, kept for the test.
struct FakeWorld : world::DragHost {
  std::string path;
  std::mutex mutex;  // the live-drag text is read by render threads
  std::string liveDrag;
  std::string lastMove = "(untouched)";
  int holdsCleared = 0;
  std::vector<std::string> lines;
  std::atomic<int32_t> serial{0};
  world::PieceDrag drag{serial};

  std::string scenePath() override { return path; }
  void setLiveDrag(const std::string& text) override {
    std::lock_guard<std::mutex> lock(mutex);
    liveDrag = text;
  }
  void setLastMove(const std::string& text) override { lastMove = text; }
  void clearHold() override { ++holdsCleared; }
  void log(const std::string& line) override { lines.push_back(line); }
  std::string record() {
    std::lock_guard<std::mutex> lock(mutex);
    return liveDrag;
  }
};

struct Drag : ::testing::Test {
  TempDir dir;
  FakeWorld w;
  std::string scene;

  static void SetUpTestSuite() {
    platform::setSteadyClockForTesting([] { return gClockNs.load(); });
  }
  static void TearDownTestSuite() { platform::setSteadyClockForTesting(nullptr); }
  void SetUp() override {
    scene = dir.file("world.json");
    w.path = scene;
    writeScene();
  }
  void writeScene() {
    dir.write("world.json",
              "{ \"format\": \"velloraworld/0\",\n  \"pieces\": [\n"
              "    { \"name\": \"sun\", \"text\": \"Sun\", \"x\": 0.1, \"y\": 0.2 },\n"
              "    { \"text\": \"Moon\", \"x\": -0.3, \"y\": 0.25 }\n  ]\n}\n");
  }
  std::pair<double, double> placeOf(int index) {
    const auto world = deduv::loadWorld(scene);
    for (const deduv::Piece& p : world->pieces)
      if (p.index == index) return {p.x, p.y};
    return {-99, -99};
  }
  std::vector<deduv::MoveRecord> moves() {
    std::vector<deduv::MoveRecord> m, u;
    deduv::readMovesFile(scene, m, u);
    return m;
  }
  static void advanceMs(int ms) { gClockNs += int64_t(ms) * 1'000'000; }
};

TEST_F(Drag, ADragShowsLiveWritesAtEachDropAndRecordsTheMoveAtPenUp) {
  double x = 0, y = 0;
  ASSERT_TRUE(w.drag.grabPiece(w, 0, x, y));
  EXPECT_EQ(std::make_pair(x, y), std::make_pair(0.1, 0.2));
  EXPECT_EQ(world::liveDragToken(), 0u);  // no record before the first motion

  w.drag.notePieceDrag(w, 0, 0.3, 0.21);
  const uint64_t token = world::liveDragToken();
  EXPECT_NE(token, 0u);
  EXPECT_EQ(token & 1u, 1u);
  EXPECT_EQ(w.record(), "drag " + std::to_string(token) + " 0 0.30000 0.21000 1");
  EXPECT_EQ(world::liveDragStamp(1), gClockNs.load());

  // A render draws a copy with the piece under the pen; the cache's scene stays.
  const deduv::WorldPtr cached = deduv::loadWorldCached(scene);
  int32_t move = 0;
  deduv::WorldPtr drawn = world::applyLiveDrag(cached, w.record(), &move);
  ASSERT_NE(drawn, cached);
  EXPECT_EQ(move, 1);
  EXPECT_EQ(drawn->pieces[0].x, 0.3);
  EXPECT_EQ(drawn->pieces[1].x, -0.3);
  EXPECT_EQ(cached->pieces[0].x, 0.1);
  EXPECT_EQ(drawn->generation, cached->generation);

  w.drag.dropPiece(w, 0, 0.3, 0.21, false);
  EXPECT_EQ(placeOf(0), std::make_pair(0.3, 0.21));
  EXPECT_EQ(w.lines.back(), "world drag: piece 0 -> 0.300, 0.210 written (0.0 ms)");
  EXPECT_EQ(w.holdsCleared, 1);
  EXPECT_EQ(w.lastMove, "(untouched)");
  EXPECT_TRUE(moves().empty());

  advanceMs(30);
  w.drag.notePieceDrag(w, 0, 0.5, 0.6);
  EXPECT_EQ(world::liveDragToken(), token);  // one token for the whole drag
  EXPECT_EQ(w.record(), "drag " + std::to_string(token) + " 0 0.50000 0.60000 2");
  advanceMs(100);
  w.drag.dropPiece(w, 0, 0.5, 0.6, true);
  EXPECT_EQ(w.lines.back(), "world drag: piece 0 -> 0.500, 0.600 written (0.0 ms) final");
  EXPECT_EQ(placeOf(0), std::make_pair(0.5, 0.6));
  EXPECT_EQ(world::liveDragToken(), 0u);
  EXPECT_EQ(w.record(), "done 3");
  EXPECT_EQ(w.lastMove, "Moved \"sun\" to 0.500, 0.600");
  EXPECT_EQ(moves(), (std::vector<deduv::MoveRecord>{{0, "sun", "sun|text:Sun", 0.1, 0.2, 0.5, 0.6}}));
  // The record of the ended drag moves nothing any more.
  EXPECT_EQ(world::applyLiveDrag(cached, "drag " + std::to_string(token) + " 0 0.50000 0.60000 2", &move), cached);

  // Undo puts it back.
  std::string message;
  EXPECT_TRUE(deduv::undoRedoMove(scene, false, message));
  EXPECT_EQ(message, "Undone: \"sun\" back to 0.1, 0.2.");
  EXPECT_EQ(placeOf(0), std::make_pair(0.1, 0.2));
}

TEST_F(Drag, PenDownAndUpWithoutMotionChangesNothing) {
  const std::string before = dir.read("world.json");
  double x = 0, y = 0;
  ASSERT_TRUE(w.drag.grabPiece(w, 1, x, y));
  w.drag.dropPiece(w, 1, x, y, true);
  EXPECT_EQ(w.lines, (std::vector<std::string>{"world drag: piece 1 -> -0.300, 0.250 unchanged (0.0 ms) final"}));
  EXPECT_EQ(w.record(), "done 1");
  EXPECT_EQ(w.lastMove, "(untouched)");
  EXPECT_EQ(dir.read("world.json"), before);
  EXPECT_FALSE(std::filesystem::exists(deduv::movesFilePath(scene)));
  EXPECT_FALSE(w.drag.grabPiece(w, 2, x, y));  // no such piece: no drag
}

// A drag that wrote a place on its way and is let go where it began: the
// file must not keep the place in between, which nobody chose and no undo
// could take back.
TEST_F(Drag, AwayAndBackPutsThePieceBackInTheFile) {
  double x = 0, y = 0;
  ASSERT_TRUE(w.drag.grabPiece(w, 0, x, y));
  w.drag.notePieceDrag(w, 0, 0.4, 0.4);
  w.drag.dropPiece(w, 0, 0.4, 0.4, false);
  EXPECT_EQ(placeOf(0), std::make_pair(0.4, 0.4));
  w.drag.notePieceDrag(w, 0, 0.1, 0.2);
  w.drag.dropPiece(w, 0, 0.1, 0.2, true);
  EXPECT_EQ(placeOf(0), std::make_pair(0.1, 0.2));
  EXPECT_EQ(w.lines.back(), "world drag: piece 0 -> 0.100, 0.200 written (0.0 ms) final");
  EXPECT_TRUE(moves().empty());
  EXPECT_EQ(w.lastMove, "(untouched)");

  // A pen held still writes once, not at every drop.
  ASSERT_TRUE(w.drag.grabPiece(w, 0, x, y));
  w.drag.notePieceDrag(w, 0, 0.2, 0.2);
  w.drag.dropPiece(w, 0, 0.2, 0.2, false);
  w.drag.dropPiece(w, 0, 0.2, 0.2, false);
  EXPECT_EQ(w.lines.back(), "world drag: piece 0 -> 0.200, 0.200 unchanged (0.0 ms)");
  w.drag.dropPiece(w, 0, 0.2, 0.2, true);
  EXPECT_EQ(moves(), (std::vector<deduv::MoveRecord>{{0, "sun", "sun|text:Sun", 0.1, 0.2, 0.2, 0.2}}));
}

TEST_F(Drag, AnUnwritableSceneIsReportedAndNothingRecorded) {
  // The scene reached through a link: read, but never replaced.
  const std::string real = scene + ".real";
  std::filesystem::rename(scene, real);
  std::filesystem::create_symlink(real, scene);
  double x = 0, y = 0;
  ASSERT_TRUE(w.drag.grabPiece(w, 0, x, y));
  w.drag.notePieceDrag(w, 0, 0.3, 0.3);
  w.drag.dropPiece(w, 0, 0.3, 0.3, false);
  const std::string why = "couldn't replace " + scene;
  EXPECT_EQ(w.lines.back(), "world drag: piece 0 -> 0.300, 0.300 NOT written: " + why + " (0.0 ms)");
  w.drag.dropPiece(w, 0, 0.3, 0.3, true);
  EXPECT_EQ(w.lines.back(), "world drag: piece 0 -> 0.300, 0.300 NOT written: " + why + " (0.0 ms) final");
  EXPECT_EQ(w.lastMove, "Move NOT written: " + why);
  EXPECT_EQ(world::liveDragToken(), 0u);
  EXPECT_EQ(placeOf(0), std::make_pair(0.1, 0.2));
  EXPECT_FALSE(std::filesystem::exists(deduv::movesFilePath(scene)));
}

// The scene took the move but the history could not: the Last Move line says so.
TEST_F(Drag, AMovesFileThatCantBeWrittenIsNotedOnTheLastMoveLine) {
  // The moves file a link: never written through.
  const std::string elsewhere = scene + ".elsewhere";
  std::filesystem::create_symlink(elsewhere, deduv::movesFilePath(scene));
  double x = 0, y = 0;
  ASSERT_TRUE(w.drag.grabPiece(w, 0, x, y));
  w.drag.notePieceDrag(w, 0, 0.3, 0.3);
  w.drag.dropPiece(w, 0, 0.3, 0.3, true);
  EXPECT_EQ(placeOf(0), std::make_pair(0.3, 0.3));
  EXPECT_EQ(w.lines.back(), "world drag: can't write " + deduv::movesFilePath(scene));
  EXPECT_EQ(w.lastMove, std::string("Moved \"sun\" to 0.300, 0.300") + deduv::kHistoryNotWritten);
  EXPECT_FALSE(std::filesystem::exists(elsewhere));
}

TEST_F(Drag, RecordsApplyOnlyToTheirDragAndToEveryPieceOfTheirIndex) {
  auto world = std::make_shared<deduv::World>();
  world->pieces.resize(3);
  world->pieces[0].index = 1;
  world->pieces[1].index = 1;  // a piece made of several, one index
  world->pieces[2].index = 2;
  const deduv::WorldPtr scene = world;
  w.drag.notePieceDrag(w, 1, 0.5, -0.5);
  const std::string token = std::to_string(world::liveDragToken());
  int32_t move = -7;
  const deduv::WorldPtr both = world::applyLiveDrag(scene, w.record(), &move);
  ASSERT_NE(both, scene);
  EXPECT_EQ(both->pieces[0].x, 0.5);
  EXPECT_EQ(both->pieces[1].y, -0.5);
  EXPECT_EQ(both->pieces[2].x, 0.0);
  EXPECT_EQ(move, w.serial.load());

  move = -7;
  for (const std::string& text : std::vector<std::string>{
           "drag 12345 1 0.5 0.5 1", "drag " + token + " 9 0.5 0.5 1", "done 4", "reload 3", "undo 2", "",
           "drag " + token + " 1 0.5 0.5", "drag " + token + " 1 0.5 nan 1", "drag " + token + " 1 0.5 0.5 x",
           "drag -" + token + " 1 0.5 0.5 1", "drag " + token + " 99999999999 0.5 0.5 1",
           "drag " + token + "1 1 0.5 0.5 1", "dragged " + token + " 1 0.5 0.5 1"}) {
    EXPECT_EQ(world::applyLiveDrag(scene, text, &move), scene) << text;
  }
  EXPECT_EQ(move, -7);
  // The format's own record of the same drag with another piece does apply.
  EXPECT_NE(world::applyLiveDrag(scene, "drag " + token + " 2 0.5 0.5 9", nullptr), scene);
  EXPECT_EQ(world::applyLiveDrag(nullptr, w.record(), &move), nullptr);
  w.drag.dropPiece(w, 1, 0, 0, true);  // ends the drag (the scene file has no piece 1 to write)
  EXPECT_EQ(world::applyLiveDrag(scene, w.record(), &move), scene);
}

TEST_F(Drag, MoveNumbersKeepRisingAndStampsReuseSixtyFourSlots) {
  double x = 0, y = 0;
  for (int drag = 0; drag < 3; ++drag) {
    ASSERT_TRUE(w.drag.grabPiece(w, 0, x, y));
    for (int i = 0; i < 40; ++i) {
      advanceMs(1);
      w.drag.notePieceDrag(w, 0, 0.1 + 0.001 * i, 0.2);
    }
    w.drag.dropPiece(w, 0, x, y, true);
  }
  EXPECT_EQ(w.serial.load(), 123);
  EXPECT_EQ(w.record(), "done 123");
  // Move 122 was the last noted; 58 shares its slot and reads its stamp.
  EXPECT_EQ(world::liveDragStamp(122), gClockNs.load());
  EXPECT_EQ(world::liveDragStamp(58), gClockNs.load());
  EXPECT_EQ(world::liveDragStamp(121), gClockNs.load() - 1'000'000);
  // A move number past the int range still lands in a slot.
  EXPECT_GE(world::liveDragStamp(INT32_MIN), 0);
}

// Renders on many threads draw while two instances drag: every scene drawn
// is the cached one or a copy with the piece at a noted place, and the
// cached scene never changes.
TEST_F(Drag, RendersAndDragsRunTogether) {
  FakeWorld other;
  other.path = scene;
  const deduv::WorldPtr cached = deduv::loadWorldCached(scene);
  std::atomic<bool> stop{false};
  std::atomic<int> copies{0}, bad{0};
  double x = 0, y = 0;
  ASSERT_TRUE(other.drag.grabPiece(other, 0, x, y));
  std::vector<std::thread> renders;
  for (int t = 0; t < 6; ++t)
    renders.emplace_back([&, t] {
      FakeWorld& from = t % 2 ? other : w;
      while (!stop.load()) {
        int32_t move = 0;
        const deduv::WorldPtr drawn = world::applyLiveDrag(cached, from.record(), &move);
        if (drawn == cached) continue;
        ++copies;
        const double px = drawn->pieces[0].x;
        if (move <= 0 || px < 0.1 || px > 0.2 || drawn->pieces[0].y != 0.2 || drawn->pieces[1].x != -0.3) ++bad;
        (void)world::liveDragStamp(move);
      }
    });
  std::thread second([&] {
    for (int i = 0; i < 400; ++i) other.drag.notePieceDrag(other, 0, 0.1 + 0.0001 * (i % 50), 0.2);
  });
  for (int drag = 0; drag < 20; ++drag) {
    EXPECT_TRUE(w.drag.grabPiece(w, 0, x, y));
    for (int i = 0; i < 20; ++i) {
      w.drag.notePieceDrag(w, 0, 0.1 + 0.005 * i, 0.2);
      if (i % 5 == 4) w.drag.dropPiece(w, 0, 0.1 + 0.005 * i, 0.2, false);
    }
    w.drag.dropPiece(w, 0, 0.1, 0.2, true);
  }
  second.join();
  other.drag.dropPiece(other, 0, 0.1, 0.2, true);
  stop = true;
  for (std::thread& t : renders) t.join();
  EXPECT_EQ(bad.load(), 0);
  EXPECT_EQ(cached->pieces[0].x, 0.1);
  EXPECT_EQ(placeOf(0), std::make_pair(0.1, 0.2));
  EXPECT_GT(w.serial.load(), 400);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
