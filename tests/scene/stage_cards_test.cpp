// Stage cards: what a card shows and how big it is, where and how it
// stands, its motions, entrance, light and lie events, and the faults that
// drop a card or only report it.
#include <gtest/gtest.h>

#include <functional>

#include "director_advice.h"
#include "scene/scene.h"
#include "scene/stage.h"
#include "scene/stage_reader.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using namespace deduv;

// The order counts: the two cats become pieces 0 and 1, and the house's parts are numbered wall 0,
// roof 1. "sketch" has strokes and becomes a drawing instead of a piece. The dog's appear time of
// 2 and the sketch's 2.5 are there for cards to take over.
const char* const kPieces =
    "\"pieces\": ["
    "{\"name\": \"cat\", \"text\": \"cat\", \"x\": -0.2, \"y\": 0},"
    "{\"name\": \"cat\", \"text\": \"whiskers\", \"x\": 0.1, \"y\": -0.1},"
    "{\"name\": \"dog\", \"text\": \"dog\", \"x\": 0.3, \"y\": 0.2, \"appear\": 2},"
    "{\"name\": \"sketch\", \"x\": 0.2, \"y\": -0.2, \"appear\": 2.5, \"strokes\": [[[-0.1, 0], [0.1, 0], "
    "[0.1, 0.15]], {\"points\": [[0, 0], [0, 0.1]], \"width\": 0.01}]},"
    "{\"name\": \"house\", \"x\": 0, \"y\": 0.05, \"size\": 0.22, \"parts\": ["
    "  {\"name\": \"wall\", \"shape\": \"M 10 40 L 90 40 L 90 100 L 10 100 Z\"},"
    "  {\"name\": \"roof\", \"shape\": \"M 0 42 L 50 0 L 100 42 Z\"}]}]";

// `stage` has to be a complete JSON object, since it is pasted in as the value of "stage".
std::shared_ptr<World> stageScene(const std::string& stage) {
  return parseWorld(std::string("{\"format\": \"velloraworld/0\", ") + kPieces + ", \"stage\": " + stage + "}",
                    "/nowhere/world.json");
}

// The desk is surface 0 and the wall surface 1. `extra` adds further stage fields and has to begin
// with a comma; `cards` is the inside of the list, without its brackets.
std::string stageWith(const std::string& cards, const std::string& extra = "") {
  return "{\"surfaces\": [{\"kind\": \"table\", \"name\": \"desk\"}, {\"kind\": \"wall\"}]" + extra + ", \"cards\": [" +
         cards + "]}";
}

// Looks for one exact line, for tests that don't fix the rest of the list.
bool has(const std::vector<std::string>& lines, const std::string& line) {
  for (const auto& l : lines)
    if (l == line) return true;
  return false;
}

// Joins errors and warnings into one text for failure messages, so that a failed check shows what
// the reader had to say.
std::string all(const World& w) {
  std::string out;
  for (const auto& e : w.errors) out += "error: " + e + "\n";
  for (const auto& e : w.warnings) out += "warning: " + e + "\n";
  return out;
}

TEST(StageCards, CasesOfTheCardsReader) {
  // The checks differ from case to case, so each row brings its own function. It gets the world
  // for its errors, pieces and drawings, and the stage for its cards.
  struct Case {
    const char* what;
    std::string stage;
    std::function<void(const World&, const StageDef&)> check;
  };
  const Case cases[] = {
      {"two pieces named cat: one card with both, its bounds around both footprints",
       stageWith("{\"piece\": \"cat\", \"on\": \"desk\"}"),
       [](const World& w, const StageDef& s) {
         ASSERT_EQ(s.cards.size(), 1u);
         const StageCard& c = s.cards[0];
         EXPECT_EQ(c.name, "cat");
         EXPECT_EQ(c.pieces, (std::vector<int32_t>{0, 1}));  // the drawing has no piece
         // `footprint` fills in a piece's centre and its half width and half height. The expected
         // bounds are the box around both footprints, worked out here from the pieces and not
         // written as fixed numbers.
         double ax, ay, ahw, ahh, bx, by, bhw, bhh;
         w.pieces[0].footprint(ax, ay, ahw, ahh);
         w.pieces[1].footprint(bx, by, bhw, bhh);
         const double left = std::min(ax - ahw, bx - bhw), right = std::max(ax + ahw, bx + bhw);
         const double bottom = std::min(ay - ahh, by - bhh), top = std::max(ay + ahh, by + bhh);
         EXPECT_NEAR(c.boundsCentreX, (left + right) / 2, 1e-12);
         EXPECT_NEAR(c.boundsCentreY, (bottom + top) / 2, 1e-12);
         EXPECT_NEAR(c.boundsHalfWidth, (right - left) / 2, 1e-12);
         EXPECT_NEAR(c.boundsHalfHeight, (top - bottom) / 2, 1e-12);
         // Only the lower piece stands on the card's foot.
         EXPECT_NEAR(c.footHalfWidth, bhw, 1e-12);
         // The foot's offset is measured from the middle of the card's bounds. The second cat sits
         // at y -0.1, below the first at 0, so it alone gives the foot its width and place.
         EXPECT_NEAR(c.footOffset, bx - c.boundsCentreX, 1e-12);
         EXPECT_TRUE(w.errors.empty()) << all(w);
       }},
      {"a drawing card: the drawing's box padded by its widest line, deduv flat, the drawing's appear time",
       stageWith("{\"piece\": \"sketch\"}, {\"name\": \"s2\", \"piece\": \"sketch\", \"deduv\": \"sticker\", "
                 "\"appear\": 1}"),
       [](const World& w, const StageDef& s) {
         ASSERT_EQ(s.cards.size(), 2u);
         const StageCard& c = s.cards[0];
         ASSERT_EQ(w.drawings.size(), 1u);
         EXPECT_EQ(c.drawing, 0);
         EXPECT_TRUE(c.pieces.empty());
         EXPECT_EQ(c.deduv, "flat");
         EXPECT_EQ(c.appear, 2.5);
         // The strokes span -0.1 to 0.1 across and 0 to 0.15 up, around the sketch's own place at
         // (0.2, -0.2). That puts the centre at 0.2 and -0.125. The widest line, 0.01, is added in
         // full to each half size: 0.11 and 0.085.
         EXPECT_NEAR(c.boundsCentreX, 0.2, 1e-12);
         EXPECT_NEAR(c.boundsCentreY, -0.2 + 0.075, 1e-12);
         EXPECT_NEAR(c.boundsHalfWidth, 0.1 + 0.01, 1e-12);
         EXPECT_NEAR(c.boundsHalfHeight, 0.075 + 0.01, 1e-12);
         EXPECT_EQ(s.cards[1].deduv, "sticker");
         EXPECT_EQ(s.cards[1].appear, 1);
         EXPECT_TRUE(w.errors.empty()) << all(w);
       }},
      {"a card on a wall without a pose is pinned; with one it keeps it",
       stageWith("{\"piece\": \"dog\", \"on\": \"wall\"}, {\"name\": \"d2\", \"piece\": \"dog\", \"on\": \"wall\", "
                 "\"pose\": \"Lie\"}"),
       [](const World&, const StageDef& s) {
         ASSERT_EQ(s.cards.size(), 2u);
         EXPECT_EQ(s.cards[0].pose, "pin");
         EXPECT_EQ(s.cards[0].surface, 1);
         // Names of poses are read without regard to case and stored in lower case.
         EXPECT_EQ(s.cards[1].pose, "lie");
       }},
      {"\"on\": \"Screen\" is a screen card, unlit and pinned, and \"unlit\": false wins",
       stageWith("{\"piece\": \"dog\", \"on\": \"Screen\"}, {\"name\": \"d2\", \"piece\": \"dog\", \"on\": \"Screen\", "
                 "\"unlit\": false}"),
       [](const World& w, const StageDef& s) {
         ASSERT_EQ(s.cards.size(), 2u);
         EXPECT_TRUE(s.cards[0].screen);
         EXPECT_TRUE(s.cards[0].unlit);
         EXPECT_EQ(s.cards[0].pose, "pin");
         // A screen card stands on no surface, which is written as -1.
         EXPECT_EQ(s.cards[0].surface, -1);
         EXPECT_FALSE(s.cards[1].unlit);
         EXPECT_TRUE(w.errors.empty()) << all(w);
       }},
      {"\"height\": 2 on a block half 0.5 high gives scale 2",
       stageWith("{\"name\": \"b\", \"on\": \"desk\", \"height\": 2, \"block\": {\"size\": [0.4, 0.4, 1]}}"),
       [](const World&, const StageDef& s) {
         ASSERT_EQ(s.cards.size(), 1u);
         // The third number of the size is the block's height, 1. The bounds keep the unscaled
         // half of it, and the wanted height goes into the scale instead: 2 / (2 * 0.5) = 2.
         EXPECT_DOUBLE_EQ(s.cards[0].boundsHalfHeight, 0.5);
         EXPECT_DOUBLE_EQ(s.cards[0].scale, 2);
         EXPECT_EQ(s.cards[0].deduv, "flat");
         EXPECT_TRUE(s.cards[0].piece.empty());
       }},
      {"tip -90 is accepted, spin -90 refused at the motion's amount",
       stageWith("{\"piece\": \"dog\", \"motion\": [{\"kind\": \"tip\", \"amount\": -90}, "
                 "{\"kind\": \"spin\", \"amount\": -90}]}"),
       [](const World& w, const StageDef& s) {
         ASSERT_EQ(s.cards[0].motions.size(), 2u);
         EXPECT_EQ(s.cards[0].motions[0].amount, -90);
         // A refused amount leaves -1 in place and the motion stays on the card, so what reads it
         // has to cope with an amount that wasn't given.
         EXPECT_EQ(s.cards[0].motions[1].amount, -1);
         EXPECT_EQ(w.errors,
                   (std::vector<std::string>{"stage.cards[0].motion[1].amount: -90 is out of range (0 to 360)"}));
       }},
      {"a motion part on a picture card: it isn't a drawing with parts",
       stageWith("{\"piece\": \"dog\", \"motion\": {\"part\": \"tail\", \"kind\": \"wiggle\"}}"),
       [](const World& w, const StageDef& s) {
         ASSERT_EQ(s.cards[0].motions.size(), 1u);
         // The motion is kept although its part wasn't found; -1 marks that there is no such part.
         EXPECT_EQ(s.cards[0].motions[0].partIndex, -1);
         EXPECT_EQ(w.errors, (std::vector<std::string>{"stage.cards[0].motion.part: \"dog\" has no part called "
                                                       "\"tail\" (it isn't a drawing with parts)"}));
       }},
      {"a motion part of a drawn object: found by index, or the parts listed",
       stageWith("{\"piece\": \"house\", \"motion\": [{\"part\": \"roof\", \"kind\": \"tip\"}, {\"part\": \"door\", "
                 "\"kind\": \"open\"}]}, {\"name\": \"h2\", \"piece\": \"house\", \"deduv\": \"flat\", "
                 "\"motion\": {\"part\": \"roof\", \"kind\": \"open\"}}"),
       [](const World& w, const StageDef& s) {
         ASSERT_EQ(s.cards.size(), 2u);
         // The index counts the object's parts in file order, the same order as `partBoxes`: wall
         // 0, roof 1. The unknown "door" and the "open" on a flat card are both reported without
         // dropping their cards.
         EXPECT_EQ(s.cards[0].motions[0].partIndex, 1);
         ASSERT_EQ(s.cards[0].partBoxes.size(), 2u);
         EXPECT_EQ(s.cards[0].partBoxes[0].name, "wall");
         EXPECT_EQ(w.errors,
                   (std::vector<std::string>{
                       "stage.cards[0].motion[1].part: \"house\" has no part called \"door\" (its parts: wall, roof)",
                       "stage.cards[1].motion: a \"open\" on a part needs \"deduv\": \"collage\", \"sticker\" or "
                       "\"printed\" (each moving part its own layer)"}));
       }},
      {"entrances: popup 0.55 s, popup with duration 1, cut without an error, an unknown style reported",
       stageWith(
           "{\"piece\": \"dog\", \"entrance\": \"popup\"}, {\"name\": \"b\", \"piece\": \"dog\", \"entrance\": "
           "{\"style\": \"popup\", \"duration\": 1}}, {\"name\": \"c\", \"piece\": \"dog\", \"entrance\": \"cut\"}, "
           "{\"name\": \"d\", \"piece\": \"dog\", \"entrance\": \"Fly-In\"}, {\"name\": \"e\", \"piece\": "
           "\"dog\", \"entrance\": \"stamp\"}, {\"name\": \"f\", \"piece\": \"dog\", \"entrance\": \"zoom\"}"),
       [](const World& w, const StageDef& s) {
         ASSERT_EQ(s.cards.size(), 6u);
         // Pairs of entrance number and seconds, in card order. Both "cut" and the unknown "zoom"
         // end at 0 with 0.45 s, so the error below is what tells them apart. "Fly-In" is accepted
         // as fly, number 4, and "stamp" is number 5.
         const std::pair<int, double> want[] = {{1, 0.55}, {1, 1.0}, {0, 0.45}, {4, 0.8}, {5, 0.35}, {0, 0.45}};
         for (std::size_t i = 0; i < 6; ++i) {
           EXPECT_EQ(s.cards[i].entrance, want[i].first) << i;
           EXPECT_DOUBLE_EQ(s.cards[i].entranceSeconds, want[i].second) << i;
         }
         EXPECT_EQ(w.errors, (std::vector<std::string>{"stage.cards[5].entrance: \"zoom\" isn't a stage entrance; "
                                                       "use popup, drop, pop, fly or none"}));
       }},
      {"a piece card takes the piece's appear time and its entrance as pop",
       stageWith("{\"piece\": \"dog\"}, {\"name\": \"b\", \"piece\": \"dog\", \"appear\": 1}"),
       [](const World&, const StageDef& s) {
         // The entrance goes with the appear time: the first card inherits 2 s from the dog and
         // pops, number 3. The second names its own time, so it takes neither and has no entrance.
         EXPECT_EQ(s.cards[0].appear, 2);
         EXPECT_EQ(s.cards[0].entrance, 3);
         EXPECT_EQ(s.cards[1].appear, 1);
         EXPECT_EQ(s.cards[1].entrance, 0);
       }},
      {"\"rim\" without a backlight warns; \"through\": 0 and \"rim\": 1 do not; a material sets through",
       stageWith("{\"piece\": \"dog\", \"rim\": 2}, {\"name\": \"b\", \"piece\": \"dog\", \"through\": 0, \"rim\": 1}, "
                 "{\"name\": \"c\", \"piece\": \"dog\", \"material\": \"Tissue\"}"),
       [](const World& w, const StageDef& s) {
         // The material alone sets `through` to 0.85, which is enough to bring the warning for
         // card 2. Card 1 writes both fields out, but at values that change nothing, and stays
         // silent.
         EXPECT_DOUBLE_EQ(s.cards[2].through, 0.85);
         EXPECT_EQ(s.cards[2].material, "tissue");
         EXPECT_EQ(deduv_test::readerWarnings(w), (std::vector<std::string>{
                                   "stage.cards[0]: \"through\" and \"rim\" need the stage's \"backlight\" (the "
                                   "light behind the set)",
                                   "stage.cards[2]: \"through\" and \"rim\" need the stage's \"backlight\" (the "
                                   "light behind the set)"}));
       }},
      {"\"rim\" with a backlight says nothing", stageWith("{\"piece\": \"dog\", \"rim\": 2}", ", \"backlight\": true"),
       [](const World& w, const StageDef&) { EXPECT_TRUE(deduv_test::readerWarnings(w).empty()) << all(w); }},
      {"\"lieDown\": 4 on a lying card: the pose error, and the event all the same",
       stageWith("{\"piece\": \"dog\", \"on\": \"desk\", \"pose\": \"lie\", \"lieDown\": 4, \"standUp\": {\"at\": 2, "
                 "\"seconds\": 1}}"),
       [](const World& w, const StageDef& s) {
         // The stand-up at 2 comes before the lie-down at 4, although the text gives them the
         // other way round. A plain number sets the time; the object form also sets how long the
         // movement takes.
         ASSERT_EQ(s.cards[0].lieEvents.size(), 2u);
         EXPECT_EQ(s.cards[0].lieEvents[0].time, 2);
         EXPECT_FALSE(s.cards[0].lieEvents[0].lies);
         EXPECT_EQ(s.cards[0].lieEvents[0].seconds, 1);
         EXPECT_EQ(s.cards[0].lieEvents[1].time, 4);
         EXPECT_TRUE(s.cards[0].lieEvents[1].lies);
         // The error doesn't undo the events, so both facts are checked side by side.
         EXPECT_TRUE(has(w.errors,
                         "stage.cards[0].lieDown: only a standing card can lie down or stand up (this "
                         "one's pose is \"lie\")"))
             << all(w);
       }},
      {"the five cases that drop a card, and a duplicate name that does not",
       stageWith(
           "\"dog\", {\"name\": \"b\", \"block\": 3}, {\"block\": {}}, {\"piece\": \"\"}, {\"piece\": \"ghost\"}, "
           "{\"piece\": \"dog\"}, {\"piece\": \"dog\"}"),
       [](const World& w, const StageDef& s) {
         // Seven entries go in, and the first five are dropped. The numbers in the messages count
         // entries in the file, not cards kept: the duplicate is entry 6, though it is card 1
         // here.
         ASSERT_EQ(s.cards.size(), 2u);
         EXPECT_EQ(w.errors,
                   (std::vector<std::string>{
                       "stage.cards[0]: should be { \"name\", \"on\", \"at\", ... }",
                       "stage.cards[1].block: should be { \"shape\": \"box\", \"size\": [0.4, 0.3, 0.25], "
                       "\"color\": \"#e08a5a\" }",
                       "stage.cards[2]: a block needs a \"name\"",
                       "stage.cards[3]: needs \"piece\" (the name of a piece in \"pieces\": a drawing, picture, text "
                       "or emoji)",
                       "stage.cards[4].piece: there's no piece called \"ghost\"",
                       "stage.cards[6].name: two cards are called \"dog\" (give one a \"name\")"}));
       }},
      {"a name used three times: one error on each later card, not one per earlier card",
       stageWith("{\"piece\": \"dog\"}, {\"piece\": \"dog\"}, {\"piece\": \"dog\"}"),
       [](const World& w, const StageDef& s) {
         // Duplicates stay on the stage. The third card matches two earlier ones and still gets a
         // single error.
         EXPECT_EQ(s.cards.size(), 3u);
         EXPECT_EQ(w.errors, (std::vector<std::string>{
                                 "stage.cards[1].name: two cards are called \"dog\" (give one a \"name\")",
                                 "stage.cards[2].name: two cards are called \"dog\" (give one a \"name\")"}));
       }},
      {"blocks: a house's bounds count its roof; an extrude takes its outline's extent; colours from one colour",
       stageWith(
           "{\"name\": \"h\", \"block\": {\"shape\": \"House\", \"size\": 0.3, \"roof\": 0.1, \"colors\": {}}}, "
           "{\"name\": \"e\", \"block\": {\"shape\": \"extrude\", \"outline\": [[0, 0], [0.5, 0], [0.25, 0.4]]}}, "
           "{\"name\": \"x\", \"block\": {\"shape\": \"extrude\", \"size\": [0.2, 0.1, 0.3], \"outline\": [1, 2]}}"),
       [](const World& w, const StageDef& s) {
         ASSERT_EQ(s.cards.size(), 3u);
         // The walls are 0.3 high and the roof adds 0.1, so the whole is 0.4. Standing on its
         // base, it has both its half height and its centre at 0.2. The width ignores the roof:
         // 0.3 / 2 = 0.15.
         EXPECT_DOUBLE_EQ(s.cards[0].boundsHalfHeight, 0.2);
         EXPECT_DOUBLE_EQ(s.cards[0].boundsCentreY, 0.2);
         EXPECT_DOUBLE_EQ(s.cards[0].boundsHalfWidth, 0.15);
         // An empty "colors" object still counts as given. The left side is then a darker shade of
         // the one base colour: its first channel is 0.86 * 0.78, about 0.67.
         EXPECT_TRUE(s.cards[0].blockColoursGiven);
         EXPECT_NEAR(s.cards[0].leftColour[0], 0.86 * 0.78, 1e-12);
         // With no size given, the outline sets it: the points run from 0 to 0.5 across and from 0
         // to 0.4 back.
         EXPECT_NEAR(s.cards[1].blockSize[0], 0.5, 1e-12);
         EXPECT_NEAR(s.cards[1].blockSize[1], 0.4, 1e-12);
         ASSERT_EQ(s.cards[2].outline.size(), 4u);  // the rectangle of its size
         // The refused outline is replaced by a rectangle centred on the origin, so a width of 0.2
         // begins at -0.1.
         EXPECT_DOUBLE_EQ(s.cards[2].outline[0][0], -0.1);
         EXPECT_EQ(w.errors, (std::vector<std::string>{"stage.cards[2].block.outline: should be 3 or more [across, "
                                                       "back] points round the shape (units)"}));
       }},
      {"glow per part: a value per piece, unknown parts reported, and a warning off collage",
       stageWith("{\"piece\": \"house\", \"deduv\": \"sticker\", \"glow\": {\"roof\": 2, \"chimney\": 1}}"),
       [](const World& w, const StageDef& s) {
         // One value per part in part order: the wall has none of its own, written -1, and the
         // roof has 2. `partGlows` still holds both named entries, the unknown chimney included.
         EXPECT_EQ(s.cards[0].glowPerPiece, (std::vector<double>{-1, 2}));
         ASSERT_EQ(s.cards[0].partGlows.size(), 2u);
         EXPECT_EQ(w.errors,
                   (std::vector<std::string>{"stage.cards[0].glow: \"house\" has no part called \"chimney\""}));
         EXPECT_EQ(w.warnings, (std::vector<std::string>{"stage.cards[0].glow: parts glow on their own only on a "
                                                         "collage card (\"deduv\": \"collage\")"}));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto w = stageScene(c.stage);
    ASSERT_TRUE(w->stage);
    // An ASSERT that fails inside a check returns from that function alone, so the loop goes on to
    // the next case.
    c.check(*w, *w->stage);
  }
}

// A figure card: the first piece is a figure.
TEST(StageCards, FigureCardsKeepTheirPartsOnLayers) {
  // Asking for "flat" is the one row that warns, because there the file's wish is overruled. With
  // no "deduv" the card becomes a collage silently.
  struct Case {
    const char* deduv;
    const char* want;
    bool warns;
  };
  const Case cases[] = {{"flat", "collage", true},
                        {"sticker", "sticker", false},
                        {"Printed", "printed", false},
                        {nullptr, "collage", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.deduv ? c.deduv : "(none)");
    // The world is put together by hand, with one piece whose `figure` is 0, which is what makes
    // the card a figure card. `readStage` can then be tried without a whole world file.
    World w;
    Piece walker;
    walker.name = "walker";
    walker.figure = 0;
    walker.text = "x";
    w.pieces.push_back(walker);
    const std::string text = std::string("{\"cards\": [{\"piece\": \"walker\"") +
                             (c.deduv ? std::string(", \"deduv\": \"") + c.deduv + "\"" : "") + "}]}";
    // The reader borrows `text`, so the string has to outlive both the value and the `readStage`
    // call.
    JsonReader reader(text);
    JsonValue value;
    ASSERT_TRUE(reader.readValue(value, 0));
    readStage(w, w, value);
    ASSERT_TRUE(w.stage);
    ASSERT_EQ(w.stage->cards.size(), 1u);
    const StageCard& card = w.stage->cards[0];
    EXPECT_EQ(card.figure, 0);
    EXPECT_EQ(card.deduv, c.want);
    EXPECT_DOUBLE_EQ(card.layerGap, 0.0015);
    // Compared with `warns` in both directions, so a warning where none belongs fails too.
    EXPECT_EQ(has(w.warnings,
                  "stage.cards[0].deduv: a figure's parts move on their pins only on collage, sticker or "
                  "printed deduv: drawn as collage"),
              c.warns)
        << all(w);
  }
}

}  // namespace

namespace {

// A figure of half height 0.5 on a card at [0, 0] whose walk starts at 2 s.
World figureWorld(const FigureAction& walk, const FigureAction& turn) {
  // The indices tie it together: the part's `figure` 0 is the one entry in `figures`, and the
  // actions are walk 0 and turn 1, as the test below reads them. The dog is there so that a second
  // card can be made for the figure to face.
  World w;
  Piece part;
  part.name = "walker";
  part.figure = 0;
  part.part = 0;
  part.editObjectPart().objectHalfWidth = 0.2;
  part.editObjectPart().objectHalfHeight = 0.5;
  w.pieces.push_back(part);
  Piece dog;
  dog.name = "dog";
  dog.text = "dog";
  w.pieces.push_back(dog);
  Figure figure;
  figure.name = "walker";
  figure.actions = {walk, turn};
  w.figures.push_back(figure);
  return w;
}

// `readStage` turns the figure's walk into the card's march and writes the result back into the
// figure's actions. The walk covers 1 unit at 0.7 units a second, so it takes about 1.43 s.
TEST(StageCards, AFigureCardMarchesAlongItsWalksAndFacesACard) {
  FigureAction walk;
  walk.verb = "walk";
  walk.at = 2;
  walk.toX = 1;
  walk.toY = 0;
  walk.hasTo = true;
  walk.until = 9;  // what the sheet worked out; the card's march decides
  FigureAction turn;
  turn.verb = "turn";
  turn.at = 4;
  // The capital letter is deliberate input: the turn finds the card "dog" without regard to case.
  turn.toName = "Dog";
  World w = figureWorld(walk, turn);
  const std::string text =
      "{\"surfaces\": [{\"kind\": \"table\", \"name\": \"desk\"}], \"cards\": [{\"piece\": \"walker\", \"on\": "
      "\"desk\", \"at\": [0, 0]}, {\"piece\": \"dog\", \"on\": \"desk\", \"at\": [0.5, 0]}]}";
  JsonReader reader(text);
  JsonValue value;
  ASSERT_TRUE(reader.readValue(value, 0));
  readStage(w, w, value);
  ASSERT_TRUE(w.stage);
  const StageCard& card = w.stage->cards[0];
  // Points 1 and 2 are where the walk begins and ends, paired with the times of the same index:
  // (0, 0) at 2 s and (1, 0) at about 3.43 s.
  ASSERT_EQ(card.marchPath.size(), 3u);
  EXPECT_EQ(card.marchPath[1], (StagePair{0, 0}));
  EXPECT_EQ(card.marchPath[2], (StagePair{1, 0}));
  ASSERT_EQ(card.marchTimes.size(), 3u);
  EXPECT_EQ(card.marchTimes[1], 2);
  EXPECT_NEAR(card.marchTimes[2], 2 + 1 / 0.7, 1e-12);
  EXPECT_NEAR(card.marchEnd, 3.43, 0.005);
  EXPECT_EQ(card.marchStart, 2);
  // The 9 set above is replaced by the march's end, so the figure's walk and the card's move stop
  // together.
  EXPECT_NEAR(w.figures[0].actions[0].until, 2 + 1 / 0.7, 1e-12);
  EXPECT_EQ(w.figures[0].actions[1].turnDirection, 1);  // the dog stands to its right
  EXPECT_TRUE(w.errors.empty()) << all(w);

  // A march the file gives wins; a turn towards no card is reported.
  turn.toName = "cat";
  // A fresh world is needed, since the first `readStage` changed the figure in `w`. `walk` itself
  // was copied into it, so its `until` is still 9 here.
  World v = figureWorld(walk, turn);
  const std::string own =
      "{\"cards\": [{\"piece\": \"walker\", \"march\": {\"path\": [[0, 0], [2, 0]], \"start\": 1, \"end\": 5}}]}";
  JsonReader ownReader(own);
  JsonValue ownValue;
  ASSERT_TRUE(ownReader.readValue(ownValue, 0));
  readStage(v, v, ownValue);
  ASSERT_TRUE(v.stage);
  // With a march from the file no times are worked out from the walk, and the figure's `until`
  // keeps its 9.
  EXPECT_TRUE(v.stage->cards[0].marchTimes.empty());
  EXPECT_EQ(v.figures[0].actions[0].until, 9);
  // Facing is a matter of cards, and this stage has the walker's alone, so the name finds nothing.
  // The error is filed under the card that should have turned.
  EXPECT_EQ(v.errors, (std::vector<std::string>{"stage.cards[0]: turn: there's no card called \"cat\" to face"}));
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
