// Emoji, stamp, shape and drawn-object pieces read over the fixture kits.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "scene/scene.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using namespace deduv;

World read(const std::string& pieces, const std::string& look = "deduv") {
  const std::string text = "{\"format\": \"velloraworld/0\", \"look\": \"" + look + "\", \"pieces\": " + pieces + "}";
  return *parseWorld(text, "/nowhere/scene.json");
}

std::string messages(const World& w) {
  std::string s;
  for (const auto& e : w.errors) s += "error: " + e + "\n";
  for (const auto& e : w.warnings) s += "warning: " + e + "\n";
  return s;
}

// A piece in a few words, then the messages.
std::string describe(const World& w) {
  std::ostringstream s;
  for (const Piece& p : w.pieces) {
    s << p.picture;
    const deduv::PieceClip& c = p.clip();
    if (!c.emojiStem.empty())
      s << " stem " << c.emojiStem << " anim " << p.animation << " " << c.animationName << " play " << c.play
        << " hold " << c.holdFrame << " tone " << c.tone << " frames " << c.frameCount << " rate "
        << c.animationRate;
    if (p.madePicture) s << " made " << p.pictureWidth << "x" << p.pictureHeight;
    if (p.hasOutline) s << " outline " << p.outline.size() << " " << p.pictureWidth << "x" << p.pictureHeight;
    s << " color " << p.color[0] << "," << p.color[1] << "," << p.color[2] << "\n";
  }
  return s.str() + messages(w);
}

TEST(KitPieces, EmojiStampAndShapeItems) {
  struct Case {
    const char* pieces;
    const char* want;
  };
  const std::string missing1f600 =
      "warning: pieces[0]: picture \"emoji grinning face\" isn't there (drawn as a labelled card)\n";
  const Case cases[] = {
      {R"([{"emoji": "Grinning Face"}])",
       "emoji grinning face stem 1f600 anim 1 1f600 play 0 hold -1 tone 0 frames 24 rate 12 color 0.08,0.08,0.08\n"},
      {R"([{"emoji": "grinning", "x": 0.1}])",
       "error: pieces[0].emoji: \"grinning\" isn't in the emoji library (7 emoji, by name or code: see "
       "emoji/catalog.txt); close: grinning face, grinning cat\n"},
      {R"([{"emoji": "heart"}])",
       "error: pieces[0].emoji: \"heart\" isn't in the emoji library (7 emoji, by name or code: see "
       "emoji/catalog.txt); close: red heart\n"},
      {R"([{"emoji": "zzz"}])",
       "error: pieces[0].emoji: \"zzz\" isn't in the emoji library (7 emoji, by name or code: see "
       "emoji/catalog.txt)\n"},
      {R"([{"emoji": 5}])",
       "error: pieces[0].emoji: should be text in quotes, not a number\n"
       "error: pieces[0].emoji: \"\" isn't in the emoji library (7 emoji, by name or code: see emoji/catalog.txt)\n"},
      {R"([{"emoji": "1f600", "text": "hi"}])",
       "error: pieces[0]: has \"emoji\" and a \"picture\" or \"text\"; use one per piece\n"},
      {R"([{"emoji": "thumbs up", "tone": "Medium-Dark", "holdFrame": 3.9, "play": "hold"}])",
       "emoji thumbs up stem 1f44d anim 1 1f44d_1f3fe play 2 hold 3 tone 4 frames 12 rate 10 color "
       "0.08,0.08,0.08\n"},
      {R"([{"emoji": "thumbs up", "tone": 2.5, "play": "Loop"}])",
       "emoji thumbs up stem 1f44d anim 1 1f44d play 0 hold -1 tone 0 frames 12 rate 10 color 0.08,0.08,0.08\n"
       "error: pieces[0].play: \"Loop\" isn't a play setting; use \"auto\" (the emoji's own), \"loop\", \"hold\" "
       "(play once and hold) or \"once\" (play once, then gone)\n"
       "error: pieces[0].tone: should be 0-5, or \"light\", \"medium-light\", \"medium\", \"medium-dark\" or "
       "\"dark\"\n"},
      {R"([{"emoji": "thumbs up", "animate": false, "tone": 4}])",
       "emoji thumbs up stem 1f44d anim 1 1f44d_1f3fe play 4 hold -1 tone 4 frames 12 rate 10 color "
       "0.08,0.08,0.08\n"},
      {R"([{"emoji": "thumbs up", "animate": false}])",
       "emoji thumbs up stem 1f44d anim 0 1f44d play 0 hold -1 tone 0 frames 0 rate 12 color 0.08,0.08,0.08\n"},
      {R"([{"emoji": "grinning face", "tone": 1}])",
       "emoji grinning face stem 1f600 anim 1 1f600 play 0 hold -1 tone 0 frames 24 rate 12 color 0.08,0.08,0.08\n"
       "warning: pieces[0].tone: \"grinning face\" has no skin tones (drawn as it is)\n"},
      {R"([{"stamp": {"shape": "ROUND"}}])", "stamp APPROVED made 900x900 color 0.78,0.17,0.15\n"},
      {R"([{"stamp": 5}])",
       "stamp APPROVED made 900x267 color 0.78,0.17,0.15\n"
       "error: pieces[0].stamp: should be the stamp's word (\"APPROVED\") or { \"text\", \"shape\": \"box\" | "
       "\"round\", \"color\" }\n"},
      {R"([{"stamp": {"text": "OK", "shape": "star", "color": [0, 0, 1], "size2": 1}}])",
       "stamp OK made 900x641 color 0,0,1\n"
       "error: pieces[0].stamp.shape: should be \"box\" or \"round\"\n"
       "warning: pieces[0].stamp: unknown key \"size2\" (ignored)\n"},
      {R"([{"stamp": "OK", "color": "#00ff00"}])", "stamp OK made 900x641 color 0,1,0\n"},
      {R"([{"shape": "Light Bulb"}])", "shape light-bulb outline 1 667x1000 color 1,0.8,0\n"},
      {R"([{"shape": "light bulb", "color": [0, 0, 0]}])", "shape light-bulb outline 1 667x1000 color 0,0,0\n"},
      {R"([{"shape": " \n\t m 0 0 l 10 0 l 0 10 z"}])",
       "shape (own outline) outline 1 1000x1000 color 1,0.980392,0.956863\n"},
      {R"([{"shape": "M 0 0 L 10 0"}])", "error: pieces[0].shape: the outline has no area\n"},
      {R"([{"shape": "line"}])", "error: pieces[0].shape: the outline has no area\n"},
      {R"([{"shape": "M 0 0 L x"}])", ""},
      {R"([{"shape": "star"}])",
       "error: pieces[0].shape: \"star\" isn't in the shapes kit; use one of: light-bulb, Light Bulb, "
       "short-colour, square, line; or give an outline as SVG path data (\"M ... Z\")\n"},
      {R"([{"shape": "square", "picture": "a.png"}])",
       "error: pieces[0]: has \"shape\" and a \"picture\", \"emoji\" or \"text\"; use one per piece\n"},
      {R"([{"stamp": "OK", "shape": "square"}])",
       "error: pieces[0]: has \"shape\" and a \"picture\", \"emoji\" or \"text\"; use one per piece\n"},
      {R"([{"picture": "a.png", "tone": 1}])",
       "a.png color 0.08,0.08,0.08\n"
       "warning: pieces[0]: \"animate\", \"play\", \"holdFrame\" and \"tone\" are for emoji (a frames piece uses "
       "\"loop\")\n"
       "warning: pieces[0]: picture \"a.png\" isn't there (drawn as a labelled card)\n"},
  };
  for (const Case& c : cases) {
    const World w = read(c.pieces);
    std::string got = describe(w);
    // The fixture ships no emoji pictures: that warning is the same for every emoji piece.
    for (std::size_t at; (at = got.find("warning: pieces[0]: picture \"emoji ")) != std::string::npos;)
      got.erase(at, got.find('\n', at) + 1 - at);
    if (std::string(c.pieces) == R"([{"shape": "M 0 0 L x"}])") {
      ASSERT_EQ(w.errors.size(), 1u);
      EXPECT_EQ(w.errors[0].rfind("pieces[0].shape: the outline: svg: ", 0), 0u) << w.errors[0];
      continue;
    }
    EXPECT_EQ(got, c.want) << c.pieces;
  }
  EXPECT_NE(messages(read(R"([{"emoji": "grinning face"}])")).find(missing1f600), std::string::npos);
}

TEST(KitPieces, SameStampTextSameSeedAndPicture) {
  const World w = read(R"([{"stamp": "PAID"}, {"stamp": {"text": "PAID"}}, {"stamp": "paid"}])");
  ASSERT_EQ(w.pieces.size(), 3u);
  const auto& a = w.pieces[0].madePicture;
  const auto& b = w.pieces[1].madePicture;
  const auto& c = w.pieces[2].madePicture;
  EXPECT_EQ(a->pixels, b->pixels);
  EXPECT_NE(a->pixels, c->pixels);  // the same strokes, another seed
  EXPECT_EQ(a->source, "stamp: PAID");
}

// Drawn objects: parts laid out around the object's place.
TEST(KitPieces, PartsBecomeOnePieceEach) {
  const World w = read(R"([{"name": "two", "x": 0.2, "y": -0.1, "size": 0.5, "parts": [
      {"shape": "M 0 0 L 10 0 L 10 10 Z", "color": [1, 1, 1], "shade": -0.5},
      {"name": "right", "shape": "M 20 0 L 30 0 L 30 10 Z", "move": [0, 10], "shade": 0.5, "color": [0, 0, 0]}]}])");
  ASSERT_EQ(w.pieces.size(), 2u) << messages(w);
  EXPECT_EQ(messages(w), "");
  const double k = 0.5 / 30;
  const Piece& a = w.pieces[0];
  const Piece& b = w.pieces[1];
  EXPECT_EQ(a.picture, "drawing part part 1");
  EXPECT_EQ(b.picture, "drawing part right");
  EXPECT_EQ(a.part, 0);
  EXPECT_EQ(b.partCount, 2);
  EXPECT_NEAR(a.x, 0.2 - 10 * k, 1e-12);
  EXPECT_NEAR(a.y, -0.1, 1e-12);
  EXPECT_NEAR(a.size, 10 * k, 1e-12);
  EXPECT_NEAR(b.x, 0.2 + 10 * k, 1e-12);
  EXPECT_NEAR(b.y, -0.1 - 10 * k, 1e-12);  // moved 10 down: v is 10 k smaller
  EXPECT_EQ(b.objectPart().partMoveY, 10);
  EXPECT_NEAR(a.objectPart().objectHalfWidth, 0.25, 1e-12);
  EXPECT_NEAR(a.objectPart().objectHalfHeight, 10 * 0.5 * k, 1e-12);
  EXPECT_EQ(a.color, (std::array<double, 3>{0.5, 0.5, 0.5}));
  EXPECT_EQ(b.color, (std::array<double, 3>{0.5, 0.5, 0.5}));
  EXPECT_EQ(a.pictureWidth, 1000);
  EXPECT_EQ(a.objectPart().rasterSize, 640);
  EXPECT_EQ(b.flat.seed, a.flat.seed + 101);
  EXPECT_TRUE(a.hasOutline);
}

TEST(KitPieces, PartsRotateScaleAndColour) {
  // Turned 90 degrees: the part left of the centre ends up below it.
  const World turned = read(R"([{"rotation": 90, "size": 0.5, "color": "#ff0000", "parts": [
      {"shape": "M 0 0 L 10 0 L 10 10 Z"}, {"shape": "M 20 0 L 30 0 L 30 10 Z", "color": [0, 0, 1]},
      {"shape": "light bulb", "place": [25, 5, 4]}]}])");
  ASSERT_EQ(turned.pieces.size(), 3u) << messages(turned);
  const double k = 0.5 / 30;
  EXPECT_NEAR(turned.pieces[0].x, 0, 1e-12);
  EXPECT_NEAR(turned.pieces[0].y, -10 * k, 1e-12);
  EXPECT_EQ(turned.pieces[0].color, (std::array<double, 3>{1, 0, 0}));  // the item's colour
  EXPECT_EQ(turned.pieces[0].objectPart().objectColor, (std::array<double, 3>{1, 0, 0}));
  EXPECT_EQ(turned.pieces[1].color, (std::array<double, 3>{0, 0, 1}));  // its own
  EXPECT_EQ(turned.pieces[2].color, (std::array<double, 3>{1, 0, 0}));

  // A kit part: longest side 40, centred at (100, -50) in the y-up outline.
  const World kit = read(R"([{"size": 2, "parts": [{"shape": "light-bulb", "place": [100, 50, 40]},
      {"shape": "M 0 0 L 1 0 L 1 1 Z"}]}])");
  ASSERT_EQ(kit.pieces.size(), 2u) << messages(kit);
  double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
  for (const auto& line : kit.pieces[0].outline)
    for (const auto& p : line) {
      minX = std::min(minX, p[0]), maxX = std::max(maxX, p[0]);
      minY = std::min(minY, p[1]), maxY = std::max(maxY, p[1]);
    }
  EXPECT_NEAR(maxY - minY, 40, 1e-9);
  EXPECT_NEAR(maxX - minX, 40.0 * 4 / 6, 1e-9);
  EXPECT_NEAR((minX + maxX) / 2, 100, 1e-9);
  EXPECT_NEAR((minY + maxY) / 2, -50, 1e-9);
  EXPECT_EQ(kit.pieces[0].color, (std::array<double, 3>{1, 0.8, 0}));  // the kit's colour
  EXPECT_EQ(kit.pieces[1].color, (std::array<double, 3>{1, 250.0 / 255, 244.0 / 255}));
  // A part 2 screen widths across is rastered at the cap, a tiny one at the floor.
  const World big = read(R"([{"size": 2, "parts": [{"shape": "M 0 0 L 1 0 L 1 1 Z"}]},
      {"size": 0.001, "parts": [{"shape": "M 0 0 L 1 0 L 1 1 Z"}]}])");
  ASSERT_EQ(big.pieces.size(), 2u);
  EXPECT_EQ(big.pieces[0].size, 2);
  EXPECT_EQ(big.pieces[0].objectPart().rasterSize, 4096);
  EXPECT_EQ(big.pieces[1].objectPart().rasterSize, 640);
}

TEST(KitPieces, PartSettings) {
  const World w = read(R"([{"appear": 2, "parts": [
      {"shape": "M 0 0 L 1 0 L 1 1 Z", "delay": 0.5, "cut": "card", "lift": 0.9, "entrance": "drop"},
      {"shape": "M 0 0 L 1 0 L 1 1 Z", "cut": "ragged", "move": [1], "place": [0, 0, 1]}]},
    {"parts": [{"shape": "M 0 0 L 1 0 L 1 1 Z", "delay": 1}, {"shape": "M 0 0 L 2 0 L 2 1 Z", "delay": 1}]}])");
  ASSERT_EQ(w.pieces.size(), 4u) << messages(w);
  EXPECT_DOUBLE_EQ(w.pieces[0].appear, 2.5);
  EXPECT_DOUBLE_EQ(w.pieces[1].appear, 2);
  EXPECT_EQ(w.pieces[0].flat.kind, 2);
  EXPECT_DOUBLE_EQ(w.pieces[0].flat.lift, 0.9);
  EXPECT_EQ(w.pieces[0].flat.enter, 6);
  EXPECT_EQ(w.pieces[1].flat.kind, 0);
  EXPECT_EQ(w.pieces[1].flat.enter, 5);
  EXPECT_EQ(messages(w),
            "error: pieces[0].parts[1].cut: \"ragged\" isn't a cut; use \"torn\", \"clean\" or \"card\"\n"
            "error: pieces[0].parts[1].move: should be [dx, dy] in the drawing's units (y down)\n"
            "warning: pieces[0].parts[1].place: is only for a kit shape; an outline is already in the drawing's "
            "units\n"
            "warning: pieces[1].parts[0].delay: counts only when the object has an \"appear\" time\n"
            "warning: pieces[1].parts[1].delay: counts only when the object has an \"appear\" time\n");
  // The whiteboard look keeps its own cut and lift.
  const World board = read(R"([{"parts": [{"shape": "M 0 0 L 1 0 L 1 1 Z", "cut": "card", "lift": 0.9}]}])",
                           "whiteboard");
  ASSERT_EQ(board.pieces.size(), 1u);
  EXPECT_EQ(board.pieces[0].flat.kind, 1);
  EXPECT_EQ(board.pieces[0].flat.lift, 0);
}

TEST(KitPieces, PartsThatDropTheObject) {
  struct Case {
    const char* pieces;
    const char* want;
  };
  const Case cases[] = {
      {R"([{"parts": []}])", "error: pieces[0].parts: should be a list of parts [ { \"shape\": \"M ... Z\" }, ... ]\n"},
      {R"([{"parts": {"shape": "M 0 0 L 1 0 L 1 1 Z"}}])",
       "error: pieces[0].parts: should be a list of parts [ { \"shape\": \"M ... Z\" }, ... ]\n"},
      {R"([{"text": "hi", "parts": [{"shape": "M 0 0 L 1 0 L 1 1 Z"}]}])",
       "error: pieces[0]: has \"parts\" and a \"picture\", \"emoji\", \"text\" or \"shape\"; a drawn object is only "
       "its parts\n"},
      {R"([{"shape": "square", "parts": [{"shape": "M 0 0 L 1 0 L 1 1 Z"}]}])",
       "error: pieces[0]: has \"parts\" and a \"picture\", \"emoji\", \"text\" or \"shape\"; a drawn object is only "
       "its parts\n"},
      {R"([{"parts": [{"shape": "M 0 0 L 1 0 L 1 1 Z"}, 3]}])",
       "error: pieces[0].parts[1]: should be an object { \"shape\": ... }\n"},
      {R"([{"parts": [{"name": "a"}]}])",
       "error: pieces[0].parts[0].shape: each part needs a \"shape\": an outline (\"M ... Z\") or a kit shape's "
       "name\n"},
      {R"([{"parts": [{"shape": "light-bulb"}]}])",
       "error: pieces[0].parts[0].place: a kit shape in a drawing needs \"place\": [x, y, size] (its centre and "
       "longest side, in the drawing's units, y down)\n"},
      {R"([{"parts": [{"shape": "light-bulb", "place": [0, 0, 0]}]}])",
       "error: pieces[0].parts[0].place: a kit shape in a drawing needs \"place\": [x, y, size] (its centre and "
       "longest side, in the drawing's units, y down)\n"},
      {R"([{"parts": [{"shape": "star"}]}])",
       "error: pieces[0].parts[0].shape: \"star\" isn't in the shapes kit; give an outline as SVG path data "
       "(\"M ... Z\") in the drawing's units\n"},
      {R"([{"parts": [{"shape": "M 0 0 L 1 0"}]}])", "error: pieces[0].parts[0].shape: the outline has no area\n"},
      {R"([{"parts": [{"shape": "line", "place": [0, 0, 1]}]}])",
       "error: pieces[0].parts[0].shape: the outline has no area\n"},
  };
  for (const Case& c : cases) {
    const World w = read(std::string("[") + (c.pieces + 1) + "");
    EXPECT_TRUE(w.pieces.empty()) << c.pieces;
    EXPECT_EQ(messages(w), c.want) << c.pieces;
  }
  // The next item is read as usual.
  const World after = read(R"([{"parts": []}, {"text": "next"}])");
  ASSERT_EQ(after.pieces.size(), 1u);
  EXPECT_EQ(after.pieces[0].text, "next");
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
