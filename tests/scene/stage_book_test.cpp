// The pop-up book: its expanded stage as golden JSON text, the pieces and
// surfaces it adds, the cards it times, and the faults that stop it.
#include "scene/stage_book.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "scene/scene.h"
#include "scene/stage.h"
#include "scene/stage_reader.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using namespace deduv;

// The texts are kept until the process ends, because a returned value may still point into its
// text. Each string sits behind its own pointer, so growing the vector doesn't move the characters
// of a short string that an earlier value refers to.
JsonValue parsed(const std::string& text) {
  static std::vector<std::unique_ptr<std::string>> keep;  // the reader borrows its text
  keep.push_back(std::make_unique<std::string>(text));
  JsonReader reader(*keep.back());
  JsonValue value;
  // EXPECT rather than ASSERT, since gtest's ASSERT macros return without a value and this
  // function has to return one. A text that fails to parse is reported, and the value is handed
  // back as it stands.
  EXPECT_TRUE(reader.readValue(value, 0)) << reader.error();
  return value;
}

// A file that can't be opened reads as empty text, so a missing golden file shows up as a failed
// comparison and not as an error of its own.
std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The height of 0.75 is the base for the surface heights the tests expect of the book.
const char* const kDesk = "\"surfaces\": [{\"kind\": \"table\", \"name\": \"desk\", \"height\": 0.75}]";

// `more` goes in between the surfaces and the book, so it has to begin with a comma when it isn't
// empty. The world holds one piece, "boat", at index 0; whatever follows it in `pieces` was added
// by the book.
std::shared_ptr<World> bookScene(const std::string& book, const std::string& more = "") {
  return parseWorld(std::string("{\"format\": \"velloraworld/0\", \"duration\": 12, \"pieces\": [{\"name\": "
                                "\"boat\", \"text\": \"boat\"}], \"stage\": {") +
                        kDesk + more + ", \"book\": " + book + "}}",
                    "/nowhere/world.json");
}

// Gives the first card of that name, or null. The pointer goes into `s.cards`, so it holds while
// the stage lives and its card list isn't changed.
const StageCard* cardNamed(const StageDef& s, const std::string& name) {
  for (const StageCard& c : s.cards)
    if (c.name == name) return &c;
  return nullptr;
}

// Calls `readBook` directly on the scene's "stage" value, which gives the expanded stage as JSON
// before it becomes surfaces and cards. A copy of the loaded world is passed, so the expansion
// works apart from the one `parseWorld` returned.
TEST(StageBook, ExpandedStageMatchesItsGoldenText) {
  const std::string dir = VELLORA_SCENES_DIR;
  const std::string scene = readAll(dir + "/stage-book.json");
  const auto loaded = parseWorld(scene, dir + "/stage-book.json");
  World copy = *loaded;
  const JsonValue root = parsed(scene);
  std::vector<std::string> spreads;
  const std::string text = jsonValueText(readBook(copy, copy, *root.find("stage"), spreads));
  EXPECT_EQ(spreads, (std::vector<std::string>{"the bay", "harbour"}));
  const std::string golden = dir + "/stage-book.stage-json.expected";
  // The stream is a temporary, closed at the end of this statement, so the new text is on disk
  // before the comparison below reads it. Unlike the shot report's test, an update run here still
  // compares.
  if (std::getenv("VELLORA_UPDATE_GOLDEN")) std::ofstream(golden, std::ios::binary) << text;
  EXPECT_EQ(text, readAll(golden));
  // The text reads back as the same stage.
  const JsonValue again = parsed(text);
  // Parsing the text and writing it again must give the same text, so the writer loses nothing
  // that the reader then sees.
  EXPECT_EQ(jsonValueText(again), text);
}

// A turn takes 1.2 s, and pages change over at its middle, 0.6 s in. With the book opening at 2
// and the second spread at 6, the change-overs fall at 2.6 and 6.6, and the second turn ends at
// 7.2.
TEST(StageBook, TwoSpreadsOpeningAtTwoSeconds) {
  const auto w =
      bookScene("{\"on\": \"desk\", \"opens\": 2, \"spreads\": [{\"name\": \"a\"}, {\"name\": \"b\", \"at\": 6}]}");
  EXPECT_TRUE(w->errors.empty()) << w->errors.front();
  ASSERT_TRUE(w->stage);
  const StageDef& s = *w->stage;
  // The desk comes first, then the three surfaces the book adds, which lie 0.004, 0.012 and 0.016
  // above the desk's 0.75.
  ASSERT_EQ(s.surfaces.size(), 4u);
  EXPECT_DOUBLE_EQ(s.surfaces[1].height, 0.754);
  EXPECT_DOUBLE_EQ(s.surfaces[2].height, 0.762);
  EXPECT_DOUBLE_EQ(s.surfaces[3].height, 0.766);
  EXPECT_FALSE(s.surfaces[3].shown);
  EXPECT_EQ(s.bookSpreads, (std::vector<std::string>{"a", "b"}));
  // The page pieces: size 0.8, pictures 750 by 1000, never on the sheet.
  ASSERT_EQ(w->pieces.size(), 3u);
  // Starts at 1 to skip the boat. The default book is 1.2 by 0.8 for both pages together, so one
  // page is 0.6 by 0.8, the same proportion as 750 by 1000.
  for (std::size_t k = 1; k < 3; ++k) {
    EXPECT_DOUBLE_EQ(w->pieces[k].size, 0.8);
    EXPECT_EQ(w->pieces[k].pictureWidth, 750);
    EXPECT_EQ(w->pieces[k].pictureHeight, 1000);
    EXPECT_TRUE(w->pieces[k].onCard);
  }
  EXPECT_EQ(w->pieces[1].name, "book page");
  EXPECT_EQ(w->pieces[2].name, "book cover");
  struct Want {
    const char* name;
    // Times are in seconds. For `appear` and `disappear`, -1 is the value expected on the card
    // itself; for `motionAt`, a negative number means the card should have no motion at all.
    double lift, appear, disappear, motionAt;
  };
  // Take the left page of "a": it shows from 2.6, the middle of the opening, to 7.2, when the next
  // turn is over. Its opening motion is set at 1.4, a full 1.2 s before it shows. The left page of
  // "b" repeats this four seconds later, with 6.6 and 5.4.
  const Want want[] = {{"book a right", 0.003, 2, 6.6, 6},
                       {"book a left", 0.002, 2.6, 7.2, 1.4},
                       {"book b right", 0.0025, 6, -1, -1},
                       {"book b left", 0.0025, 6.6, -1, 5.4},
                       {"book front cover", 0.006, -1, 2.6, 2}};
  for (const Want& c : want) {
    SCOPED_TRACE(c.name);
    const StageCard* card = cardNamed(s, c.name);
    // Stops here on a missing card, since the lines below go through the pointer.
    ASSERT_TRUE(card);
    EXPECT_TRUE(card->madeByBook);
    EXPECT_EQ(card->pose, "lie");
    EXPECT_NEAR(card->lift, c.lift, 1e-12);
    EXPECT_NEAR(card->appear, c.appear, 1e-12);
    EXPECT_NEAR(card->disappear, c.disappear, 1e-12);
    if (c.motionAt < 0) {
      EXPECT_TRUE(card->motions.empty());
    } else {
      ASSERT_EQ(card->motions.size(), 1u);
      EXPECT_EQ(card->motions[0].kind, "open");
      EXPECT_NEAR(card->motions[0].at, c.motionAt, 1e-12);
    }
  }
}

// One table row per fault. A surface count of 1 means the book added nothing, and 4 means the desk
// and the book's three. A spread brings two cards, a left and a right page; with no "opens" given
// there is no front cover card, so two spreads give 4.
TEST(StageBook, FaultsAreReportedAndReadingGoesOn) {
  struct Case {
    const char* what;
    std::string book;
    std::vector<std::string> errors;
    std::size_t surfaces, cards;
  };
  const Case cases[] = {
      {"a surface not found (names compared exactly) adds nothing",
       "{\"on\": \"Desk\", \"spreads\": [{\"name\": \"a\"}]}",
       {"stage.book.on: \"Desk\" isn't one of the stage's surfaces (the desk or table the book lies on)"},
       1,
       0},
      {"a size of [0, 0] is refused for the default one",
       "{\"on\": \"desk\", \"size\": [0, 0], \"spreads\": [{\"name\": \"a\"}]}",
       {"stage.book.size: should be [width, depth] above 0 (units: both pages together, and front to back); using "
        "[1.2, 0.8]"},
       4,
       2},
      {"a negative depth is refused too",
       "{\"on\": \"desk\", \"size\": [1, -2], \"spreads\": [{\"name\": \"a\"}]}",
       {"stage.book.size: should be [width, depth] above 0 (units: both pages together, and front to back); using "
        "[1.2, 0.8]"},
       4,
       2},
      {"no spread: pieces and surfaces, no cards",
       "{\"on\": \"desk\", \"spreads\": [1]}",
       {"stage.book.spreads[0]: should be { \"name\", \"at\": time, \"left\": piece, \"right\": piece }",
        "stage.book.spreads: needs at least one spread"},
       4,
       0},
      {"a later spread without \"at\"",
       "{\"on\": \"desk\", \"spreads\": [{}, {}]}",
       {"stage.book.spreads[1]: needs \"at\": when the page turns to it (a word)"},
       4,
       4},
      {"a book that is not an object",
       "[1]",
       {"stage.book: should be { \"on\": \"desk\", \"at\": [x, back], \"size\": [w, d], \"spreads\": [ ... ] }"},
       1,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto w = bookScene(c.book);
    // The whole list is compared, so an extra error or a changed order fails as well as a missing
    // one.
    EXPECT_EQ(w->errors, c.errors);
    ASSERT_TRUE(w->stage);
    EXPECT_EQ(w->stage->surfaces.size(), c.surfaces);
    EXPECT_EQ(w->stage->cards.size(), c.cards);
    // A refused size must not leak into the pieces: a [0, 0] book that kept its size would leave
    // pages of no size. Pieces with a negative picture width skip the first check through the
    // stand-by value 1.
    for (const Piece& p : w->pieces) {
      EXPECT_GT(p.pictureWidth >= 0 ? p.size : 1, 0);
      if (p.hasOutline) {
        EXPECT_GT(p.pictureWidth, 0);
        EXPECT_GT(p.pictureHeight, 0);
        EXPECT_GT(p.size, 0);
      }
    }
  }
}

// The book's cards are those from the file's own count of entries on, also
// when one of the file's own cards was dropped.
TEST(StageBook, BookCardsAreMarkedAfterTheFilesOwn) {
  // The file has three entries and "ghost" names no piece, so two of its cards remain and the
  // book's begin at index 2. Marking by the entry count of 3 as a plain list index would miss the
  // first of them.
  const auto w = bookScene("{\"on\": \"desk\", \"spreads\": [{\"name\": \"a\"}]}",
                           ", \"cards\": [{\"piece\": \"boat\"}, {\"piece\": \"ghost\"}, {\"name\": \"b2\", \"piece\": "
                           "\"boat\", \"page\": \"a\"}]");
  ASSERT_TRUE(w->stage);
  const auto& cards = w->stage->cards;
  ASSERT_EQ(cards.size(), 4u);
  EXPECT_FALSE(cards[0].madeByBook);
  EXPECT_FALSE(cards[1].madeByBook);  // b2: the file's own
  EXPECT_EQ(cards[1].name, "b2");
  // Giving a "page" without "on" puts the card on the surface called "book", and without an
  // entrance it gets 1, the pop-up.
  EXPECT_EQ(cards[1].on, "book");
  EXPECT_EQ(cards[1].entrance, 1);
  EXPECT_TRUE(cards[2].madeByBook);
  EXPECT_TRUE(cards[3].madeByBook);
}

// Spread "b" is open from the turn at 4 to the turn at 8. The cards "r" and "l" differ in the side
// they stand on, right or left of the fold, and that decides when they go.
TEST(StageBook, CardsOnASpreadPopUpAndLieDownAtTheNextTurn) {
  const auto w = bookScene(
      "{\"on\": \"desk\", \"spreads\": [{\"name\": \"a\"}, {\"name\": \"b\", \"at\": 4}, {\"name\": \"c\", \"at\": "
      "8}]}",
      ", \"cards\": [{\"name\": \"r\", \"piece\": \"boat\", \"page\": \"b\", \"at\": [0.2, 0.1]}, {\"name\": \"l\", "
      "\"piece\": \"boat\", \"page\": \"b\", \"at\": [-0.2, 0.1]}, {\"name\": \"own\", \"piece\": \"boat\", \"page\": "
      "\"b\", \"appear\": 1, \"entrance\": \"drop\"}, {\"name\": \"x\", \"piece\": \"boat\", \"page\": \"z\"}]");
  ASSERT_TRUE(w->stage);
  const StageDef& s = *w->stage;
  const StageCard& r = *cardNamed(s, "r");
  // A card on the page waits until 0.9 of the 1.2 s turn is over, so it rises at 5.08.
  EXPECT_NEAR(r.appear, 4 + 0.9 * 1.2, 1e-12);
  EXPECT_NEAR(r.disappear, 8.05, 1e-12);
  ASSERT_EQ(r.lieEvents.size(), 1u);
  // The right-hand card folds before its page is lifted at 8: it lies down from 7.55 to 7.95 and
  // is gone at 8.05.
  EXPECT_NEAR(r.lieEvents[0].time, 7.55, 1e-12);
  EXPECT_NEAR(r.lieEvents[0].seconds, 0.4, 1e-12);
  // A left-hand card may stay longer, because the turning page comes down on its side late: 0.75
  // of the turn, at 8.9.
  EXPECT_NEAR(cardNamed(s, "l")->disappear, 8 + 0.75 * 1.2, 1e-12);
  // Values the file gives win over those of the spread: the card shows at 1, before its page is
  // turned to, and 2 is the drop entrance.
  EXPECT_EQ(cardNamed(s, "own")->appear, 1);
  EXPECT_EQ(cardNamed(s, "own")->entrance, 2);
  // An unknown spread is reported, yet the card stays in the list with no surface.
  EXPECT_EQ(cardNamed(s, "x")->on, "");
  EXPECT_EQ(w->errors, (std::vector<std::string>{"stage.cards: \"z\": isn't one of the book's spreads"}));
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
