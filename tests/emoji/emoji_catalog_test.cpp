// The emoji catalogue as text: parsing, frame timing, picking and searching,
// labels; and pictures made from pixel buffers.
#include <gtest/gtest.h>

#include <cmath>

#include "assets/emoji_catalog.h"
#include "assets/emoji_pixels.h"

namespace { namespace VELLORA_TEST_FILE {

namespace em = deduv::emojis;

namespace {

// Checks the emoji catalogue on tables built in memory and pictures built from small pixel
// buffers. Catalogue tests pass rows through parse, which puts one shared header in front, and
// then query the result for entries, searches, picks or labels. The search and pick tests share
// the five rows of searchCatalog, so their expected indices depend on that row order. The picture
// tests fill buffers and inspect the size, bytes and content box that come back.
const char* kHeader = "gen\tsheet\tname\tn\tH\tA\tC\tlabel\tsearch\ttags\ttones\n";

// Rows must follow kHeader's column order and bring their own line ends. A row may stop early, as
// the short row below does.
em::EmojiCatalog parse(const std::string& rows) { return em::parseEmojiCatalog(kHeader + rows); }

TEST(EmojiCatalog, ParsesRowsAsTheTableSays) {
  // A minimal header in another order, a comment and a CRLF line.
  const em::EmojiCatalog one =
      em::parseEmojiCatalog("# comment\n\nlabel\tn\tname\tsheet\r\nWave it\t24\tWave\twave\r\n");
  ASSERT_EQ(one.entries.size(), 1u);
  const em::EmojiEntry& w = one.entries.at("wave");
  EXPECT_EQ(w.name, "Wave");
  EXPECT_EQ(w.n, 24);
  // This header has no H, A or C column, so the entry gets the defaults: 0, 0 and 1.
  EXPECT_EQ(w.H, 0);
  EXPECT_EQ(w.A, 0);
  EXPECT_EQ(w.C, 1);
  EXPECT_FALSE(w.starter);
  ASSERT_EQ(one.items.size(), 1u);
  EXPECT_EQ(one.items[0].label, "Wave it");

  struct Case {
    const char* what;
    std::string rows;
    int n, C;
    bool starter;
    size_t items;
  };
  // n and C never end up below 1, and a number is read as far as its digits go: "many" gives 1,
  // "12x" gives 12 and " 3" gives 3. The group must be spelled Starter exactly, and a row without
  // a label makes an entry but no menu item.
  const Case cases[] = {
      {"n 0", "Starter\ts\tS\t0\t0\t0\t0\tL\t\t\t\n", 1, 1, true, 1},
      {"n 1", "Starter\ts\tS\t1\t0\t0\t1\tL\t\t\t\n", 1, 1, true, 1},
      {"n a word", "Starter\ts\tS\tmany\t0\t0\t8\tL\t\t\t\n", 1, 8, true, 1},
      {"n with trailing text", "Starter\ts\tS\t12x\t0\t0\t 3\tL\t\t\t\n", 12, 3, true, 1},
      {"lower-case starter", "starter\ts\tS\t8\t0\t0\t8\tL\t\t\t\n", 8, 8, false, 1},
      {"no label: an entry, no item", "Starter\ts\tS\t8\t0\t0\t8\t\t\t\t\n", 8, 8, true, 0},
      {"short row", "Starter\ts\tS\t8\n", 8, 1, true, 0},
  };
  for (const Case& c : cases) {
    const em::EmojiCatalog cat = parse(c.rows);
    ASSERT_EQ(cat.entries.count("s"), 1u) << c.what;
    EXPECT_EQ(cat.entries.at("s").n, c.n) << c.what;
    EXPECT_EQ(cat.entries.at("s").C, c.C) << c.what;
    EXPECT_EQ(cat.entries.at("s").starter, c.starter) << c.what;
    EXPECT_EQ(cat.items.size(), c.items) << c.what;
  }
  // The sheet is the key of an entry, so a row without one leaves nothing behind.
  EXPECT_TRUE(parse("Starter\t\tNo sheet\t8\t0\t0\t8\tL\t\t\t\n").entries.empty());
}

TEST(EmojiCatalog, DuplicatesKeepTheFirstRowAndAnyStarterRow) {
  const em::EmojiCatalog cat = parse(
      "Smileys\tx\tFirst\t8\t2\t2\t4\tOne\t\t\t\n"
      "Starter\tx\tSecond\t30\t9\t3\t1\tTwo\t\t\t\n"
      "Starter\ty\tY\t8\t0\t0\t8\tWhy\t\t\t\n");
  // x comes twice. The entry keeps the numbers of the first row, yet the Starter group of the
  // second still marks it as a starter. Both rows stay in the menu, which puts y at item 2.
  const em::EmojiEntry& x = cat.entries.at("x");
  EXPECT_EQ(x.name, "First");
  EXPECT_EQ(x.n, 8);
  EXPECT_EQ(x.H, 2);
  EXPECT_EQ(x.A, 2);
  EXPECT_EQ(x.C, 4);
  EXPECT_TRUE(x.starter);
  ASSERT_EQ(cat.items.size(), 3u);
  EXPECT_FALSE(cat.items[0].starter);
  EXPECT_TRUE(cat.items[1].starter);
  EXPECT_EQ(cat.firstItems.at("x"), 0);
  EXPECT_EQ(cat.firstItems.at("y"), 2);
}

TEST(EmojiCatalog, RefusesNumbersThatWouldSizeHugeStripsAndOverLongLines) {
  // The label alone is kMaxCatalogLine characters, so the whole row is certain to pass the limit.
  const std::string longLine = "Starter\tlong\tL\t8\t0\t0\t8\t" + std::string(em::kMaxCatalogLine, 'a') + "\t\t\t\n";
  const em::EmojiCatalog cat = parse(
      "Starter\tmany\tM\t99999999\t0\t0\t8\tMany\t\t\t\n"
      "Starter\twide\tW\t8\t0\t0\t2147483647\tWide\t\t\t\n" +
      longLine + "Starter\tok\tOk\t8\t0\t0\t8\tOk\t\t\t\n");
  EXPECT_EQ(cat.entries.count("many"), 0u);
  EXPECT_EQ(cat.entries.count("wide"), 0u);
  EXPECT_EQ(cat.entries.count("long"), 0u);
  EXPECT_EQ(cat.entries.count("ok"), 1u);
  // One problem for each refused row, in row order; the good row after them is still read.
  ASSERT_EQ(cat.problems.size(), 3u);
  EXPECT_NE(cat.problems[0].find("many"), std::string::npos);
  EXPECT_NE(cat.problems[2].find("longer than"), std::string::npos);
}

TEST(EmojiCatalog, FrameAtPlaysAtTwelveFramesASecond) {
  em::EmojiEntry e;
  e.n = 8;
  e.H = 5;
  struct Case {
    int play;
    double time, fps;
    int want;
  };
  // time counts host frames, so the step is time * 12 / fps: 10 at 24 gives 5, and 10 at 30 gives
  // 4. Play 1 loops (step 10 of 8 frames is 2), play 2 stops at H, and play 3 gives -1 once the
  // frames run out (step 16). A rate of 0 or below counts as 24, and a negative, NAN or huge time
  // gives frame 0.
  const Case cases[] = {
      {1, 10, 24, 5},  {1, 10, 30, 4},   {3, 32, 24, -1}, {3, 14, 24, 7}, {2, 10, 24, 5}, {2, 1000, 24, 5},
      {2, 4, 24, 2},   {1, 20, 24, 2},   {1, 10, 0, 5},   {1, 10, -5, 5}, {1, -10, 24, 0},
      {1, NAN, 24, 0}, {1, 1e300, 24, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(e.frameAt(c.play, c.time, c.fps), c.want) << c.play << " " << c.time << " " << c.fps;
  e.A = 2;  // the sheet's own mode for play 0
  // Step 50 is far past the end, and mode 2 holds it at H.
  EXPECT_EQ(e.frameAt(0, 100, 24), 5);
  e.n = 1;
  EXPECT_EQ(e.frameAt(1, 100, 24), 0);
}

// Items are numbered 0 to 4 in this order. firework is the one row outside Starter, and hand fills
// only three of its tone places.
em::EmojiCatalog searchCatalog() {
  return parse(
      "Starter\tfire\tFire\t8\t0\t0\t8\tFire\tfire hot\tflame\t\n"
      "Starter\tidea\tIdea\t8\t0\t0\t8\tIdea\tlight bulb idea\tthink\t\n"
      "Library\tfirework\tFirework\t8\t0\t0\t8\tFirework\tfire\tparty\t\n"
      "Starter\tcampfire\tCampfire\t8\t0\t0\t8\tCampfire\tcampfire\tcamping outdoors\t\n"
      "Starter\thand\tHand\t8\t0\t0\t8\tHand\thand wave\t\ttone1,tone2,tone3\n");
}

TEST(EmojiCatalog, SearchOrderingAndTheLibraryFilter) {
  const em::EmojiCatalog cat = searchCatalog();
  // want is an item index, or -1 when nothing matches.
  struct Case {
    const char* q;
    bool library;
    int want;
  };
  const Case cases[] = {
      {"fire", false, 0},        // 4: first search word, earliest item
      {"fire", true, 0},         // the library item ties at 4 but comes later
      {"  FIRE\t ", false, 0},   // capitals and spaces normalised
      {"think", false, 1},       // 3.5: a whole tag
      {"light", false, 1},       // 4: first word
      {"bulb", false, 1},        // 2: a whole word
      {"camp", false, 3},        // 3: prefix of the search words
      {"outd", false, 3},        // 1: beginning of a tag word
      {"ampf", false, 3},        // 0.5: four characters inside a word
      {"am", false, -1},         // two letters never match inside a word
      {"party", false, -1},      // only the library has it
      {"party", true, 2},
      {"", false, -1},
      {" \t ", false, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(em::searchEmojiIn(cat, c.q, c.library), c.want) << c.q;
}

TEST(EmojiCatalog, PickEmojiClampsSearchesAndPicksTones) {
  const em::EmojiCatalog cat = searchCatalog();
  // Starts at a value that is no item index, so the checks show that the call wrote it.
  int32_t used = -9;
  // The arguments after the catalogue are the list index, 0 to pick by list or 1 by search, the
  // search text, the tone place, and whether the library counts. An index outside the list is
  // clamped: -3 to 0 and 10000 to 4.
  EXPECT_EQ(em::pickEmojiIn(cat, -3, 0, "", 0, false, &used), "fire");
  EXPECT_EQ(used, 0);
  EXPECT_EQ(em::pickEmojiIn(cat, 10000, 0, "", 0, false, &used), "hand");
  EXPECT_EQ(used, 4);
  EXPECT_EQ(em::pickEmojiIn(cat, 2, 1, "", 0, false, &used), "firework");  // empty search keeps the list
  EXPECT_EQ(em::pickEmojiIn(cat, 2, 1, "idea", 0, false, &used), "idea");
  EXPECT_EQ(used, 1);
  // The library switch filters the search but not the list: party is not found, yet item 2, a
  // library row itself, is still returned.
  EXPECT_EQ(em::pickEmojiIn(cat, 2, 1, "party", 0, false), "firework");  // nothing found: the list
  EXPECT_EQ(em::pickEmojiIn(cat, 2, 0, "idea", 0, false), "firework");   // pick by list ignores search
  // Tone places count from 1, and 0 means the emoji's own sheet.
  EXPECT_EQ(em::pickEmojiIn(cat, 4, 0, "", 2, false), "tone2");
  EXPECT_EQ(em::pickEmojiIn(cat, 4, 0, "", 5, false), "");  // a place without a sheet
  EXPECT_EQ(em::pickEmojiIn(cat, 4, 0, "", 0, false), "hand");
  EXPECT_EQ(em::pickEmojiIn(cat, 0, 0, "", 3, false), "fire");  // no tones: its own sheet
  // With no items there is nothing to clamp to, so the name is empty.
  EXPECT_EQ(em::pickEmojiIn(em::EmojiCatalog{}, 0, 0, "", 0, false, &used), "");
}

TEST(EmojiCatalog, LabelsSayHowTheEmojiPlaysAndWhetherTheLibraryIsMissing) {
  const em::EmojiCatalog cat = parse(
      "Starter\tcheck\tCheck Mark\t8\t7\t2\t8\tCheck\t\t\t\n"
      "Food\tpizza\tPizza\t48\t0\t0\t8\tPizza\t\t\t\n");
  // Play 0 takes the mode from the sheet's A, here 2, while play 1 loops and adds no words. The
  // library note goes only on emoji outside Starter, and only when the library is absent.
  EXPECT_EQ(em::emojiLabelIn(cat, "check", 0, false), "Check Mark, plays once and holds");
  EXPECT_EQ(em::emojiLabelIn(cat, "check", 1, false), "Check Mark");
  EXPECT_EQ(em::emojiLabelIn(cat, "pizza", 3, false), "Pizza, plays once -- Vellora Emojis Library not installed");
  EXPECT_EQ(em::emojiLabelIn(cat, "pizza", 3, true), "Pizza, plays once");
  EXPECT_EQ(em::emojiLabelIn(cat, "nope", 0, true), "");
}

std::vector<uint8_t> rgba(int w, int h, std::array<uint8_t, 4> px) {
  std::vector<uint8_t> out(size_t(w) * size_t(h) * 4);
  for (size_t i = 0; i < out.size(); i += 4) std::copy(px.begin(), px.end(), out.begin() + long(i));
  return out;
}

TEST(PictureFromPixels, SizesPremultipliesAndFlips) {
  const auto big = rgba(768, 768, {10, 20, 30, 255});
  // The fifth argument limits the longer side, and 0 keeps the source size.
  EXPECT_EQ(deduv::pictureFromPixels(big.data(), 768, 768, 768 * 4, 0, "k")->width, 768);
  auto small = deduv::pictureFromPixels(big.data(), 768, 768, 768 * 4, 96, "k");
  EXPECT_EQ(small->width, 96);
  EXPECT_EQ(small->height, 96);
  EXPECT_EQ(small->stride, 96 * 4);
  EXPECT_EQ(small->source, "k");
  const auto flat = rgba(1000, 10, {1, 1, 1, 255});
  auto thin = deduv::pictureFromPixels(flat.data(), 1000, 10, 4000, 48, "t");
  EXPECT_EQ(thin->width, 48);
  // 10 rows scaled by 48 / 1000 would be 0.48, so the height is held at 1.
  EXPECT_EQ(thin->height, 1);

  const uint8_t one[4] = {255, 128, 0, 128};
  auto p = deduv::pictureFromPixels(one, 1, 1, 4, 0, "p");
  // Colour is multiplied by alpha: 128 * 128 / 255 is 64.25, stored as 64.
  EXPECT_EQ(std::vector<uint8_t>(p->pixels.begin(), p->pixels.end()), (std::vector<uint8_t>{128, 64, 0, 128}));

  // One opaque white pixel in four, halved: 63.75 rounds to 64.
  const uint8_t quad[16] = {255, 255, 255, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  auto q = deduv::pictureFromPixels(quad, 2, 2, 8, 1, "q");
  EXPECT_EQ(std::vector<uint8_t>(q->pixels.begin(), q->pixels.end()), (std::vector<uint8_t>{64, 64, 64, 64}));

  // The source's top row is the last stored row; a stride wider than the row is honoured.
  const uint8_t rows[2 * 12] = {255, 0, 0, 255, 9, 9, 9, 9, 9, 9, 9, 9, 0, 0, 255, 255, 7, 7, 7, 7, 7, 7, 7, 7};
  auto r = deduv::pictureFromPixels(rows, 1, 2, 12, 0, "r");
  // The blue source row comes first and the red one starts at byte 4, so the rows are packed and
  // the 9s and 7s of the padding are left out.
  EXPECT_EQ(r->pixels[0], 0);
  EXPECT_EQ(r->pixels[2], 255);
  EXPECT_EQ(r->pixels[4], 255);

  EXPECT_EQ(deduv::pictureFromPixels(nullptr, 4, 4, 16, 0, "n"), nullptr);
  EXPECT_EQ(deduv::pictureFromPixels(one, 0, 1, 4, 0, "n"), nullptr);
  EXPECT_NE(p->id, q->id);
}

TEST(PictureFromPixels, ContentBoxAndOutlineResolution) {
  auto px = rgba(100, 100, {0, 0, 0, 0});
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) px[(size_t(y) * 100 + size_t(x)) * 4 + 3] = 255;
  auto p = deduv::pictureFromPixels(px.data(), 100, 100, 400, 0, "box");
  // The opaque block is the top left tenth of the source. V runs upwards after the flip, so it
  // covers 0.9 to 1.
  EXPECT_FLOAT_EQ(p->contentU0, 0);
  EXPECT_FLOAT_EQ(p->contentU1, 0.1f);
  EXPECT_FLOAT_EQ(p->contentV0, 0.9f);
  EXPECT_FLOAT_EQ(p->contentV1, 1);
  ASSERT_TRUE(p->outline);

  // At alpha 0 nothing shows, and the box still spans the whole picture instead of being empty.
  for (uint8_t a : {0, 8}) {
    auto faint = rgba(20, 20, {255, 255, 255, a});
    auto f = deduv::pictureFromPixels(faint.data(), 20, 20, 80, 0, "faint");
    EXPECT_FLOAT_EQ(f->contentU0, 0);
    EXPECT_FLOAT_EQ(f->contentU1, 1);
    EXPECT_FLOAT_EQ(f->contentV0, 0);
    EXPECT_FLOAT_EQ(f->contentV1, 1);
  }
  // The results fit 0.4 cells per pixel of the longer side, kept within 48 and 320: 40 rises to
  // 48, 800 drops to 320, and 160 stays.
  EXPECT_DOUBLE_EQ(deduv::emojiOutlineCells(100, 100), 48);
  EXPECT_DOUBLE_EQ(deduv::emojiOutlineCells(2000, 500), 320);
  EXPECT_DOUBLE_EQ(deduv::emojiOutlineCells(400, 200), 160);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
