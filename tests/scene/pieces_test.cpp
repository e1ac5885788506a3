// The pieces step: items to pieces and messages in both looks, the picture
// type test, frames.json and the visibility test.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "scene/pieces.h"
#include "scene/scene.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using namespace deduv;
namespace fs = std::filesystem;

// What a piece reads into, in a few words.
std::string describe(const World& w) {
  // Builds the exact text the expected strings below are compared with. Errors are printed before
  // warnings, so a case checks the order within each list but not which of an error and a warning
  // came first.
  std::ostringstream s;
  for (const Piece& p : w.pieces) {
    s << p.index << ":" << (p.text.empty() ? p.picture : p.text) << " line " << p.line << "/" << p.lineCount
      << " enter " << p.flat.enter << " exit " << p.flat.exit << " cut " << p.flat.kind << " lift " << p.flat.lift
      << " overshoot " << p.flat.overshoot << " seed " << p.flat.seed;
    // Pictures stop before the font fields, which is why the "p.png" case below ends at its seed
    // while text pieces go on to font, letters, shuffle and caption.
    if (!p.text.empty())
      s << " font " << p.font << " letters " << p.letters << " shuffle " << p.shuffle << " caption "
        << p.captionStyle << (p.freeText ? " free" : "");
    s << "\n";
  }
  for (const auto& e : w.errors) s << "error: " << e << "\n";
  for (const auto& e : w.warnings) s << "warning: " << e << "\n";
  return s.str();
}

// Returns the World that parseWorld makes. When a reading is asked for, the same text is parsed a
// second time and handed straight to readPieces with default captions, because the World does not
// carry the items that wait for a later step.
World read(const std::string& look, const std::string& pieces, PieceReading* reading = nullptr) {
  const std::string text = "{\"format\": \"velloraworld/0\", \"look\": \"" + look + "\", \"pieces\": " + pieces + "}";
  // The text is in memory, and the made-up path only gives pictures a folder to be looked up in.
  // That is why "p.png" is reported as not there in a case below.
  auto world = parseWorld(text, "/nowhere/scene.json");
  World w = *world;
  if (reading) {
    // The reading's items point into the parsed text; only counts are kept.
    JsonReader reader(text);
    JsonValue root;
    EXPECT_TRUE(reader.readValue(root, 0));
    // readPieces writes into this second World, so its pieces and messages don't mix with those in
    // the World being returned. It needs the same look, since the look changes what a piece gets.
    World again;
    again.look = look;
    again.folder = "/nowhere";
    *reading = readPieces(again, root, CaptionDefaults{});
    // The parsed value ends with this block, so pointers into it would dangle in the caller's
    // hands. Index, path and name fields stay usable after the call.
    for (auto* list : {&reading->pathItems, &reading->travelItems}) for (auto& i : *list) i.object = nullptr;
  }
  return w;
}

// Each case lists the pieces and messages in full, so an extra message fails it as surely as a
// missing one. Items that yield no piece still use up their number: the text "t" keeps index 3
// although the three items before it give nothing.
TEST(Pieces, ItemsToPiecesInBothLooks) {
  struct Case {
    std::string look;
    std::string pieces;
    std::string want;
  };
  const Case cases[] = {
      {"deduv", "[]", ""},
      {"deduv", "{}", "error: pieces: should be a list [ ... ]\n"},
      {"deduv", R"([{"text": "One\n\nThree", "appear": 1}])",
       "0:One line 0/3 enter 5 exit 0 cut 0 lift 0.5 overshoot 0.35 seed 3 font 0 letters 0 shuffle 0 caption 0\n"
       "0:Three line 2/3 enter 5 exit 0 cut 0 lift 0.5 overshoot 0.35 seed 5 font 0 letters 0 shuffle 0 caption 0\n"},
      // Lines past blank ones, at both ends: a short text (its first line
      // keeps the text's room) and one with a long later line.
      {"deduv", R"([{"text": "\nab\ncd\n"}, {"text": "\n\nFirst\n)" + std::string(70, 'x') + R"(\nLast"}])",
       "0:ab line 1/4 enter 0 exit 0 cut 0 lift 0.5 overshoot 0.35 seed 4 font 0 letters 0 shuffle 0 caption 0\n"
       "0:cd line 2/4 enter 0 exit 0 cut 0 lift 0.5 overshoot 0.35 seed 5 font 0 letters 0 shuffle 0 caption 0\n"
       "1:First line 2/5 enter 0 exit 0 cut 0 lift 0.5 overshoot 0.35 seed 12 font 0 letters 0 shuffle 0 caption 0\n"
       "1:" + std::string(70, 'x') +
           " line 3/5 enter 0 exit 0 cut 0 lift 0.5 overshoot 0.35 seed 13 font 0 letters 0 shuffle 0 caption 0\n"
           "1:Last line 4/5 enter 0 exit 0 cut 0 lift 0.5 overshoot 0.35 seed 14 font 0 letters 0 shuffle 0 caption 0\n"},
      {"whiteboard", R"([{"text": "One\n\nThree", "appear": 1}])",
       "0:One line 0/3 enter 7 exit 0 cut 1 lift 0 overshoot 0.15 seed 3 font 0 letters 0 shuffle 0 caption 0\n"
       "0:Three line 2/3 enter 7 exit 0 cut 1 lift 0 overshoot 0.15 seed 5 font 0 letters 0 shuffle 0 caption 0\n"},
      {"deduv", R"([{"text": "a", "entrance": "drop"}])",
       "0:a line 0/1 enter 6 exit 0 cut 0 lift 0.5 overshoot 0.35 seed 3 font 0 letters 0 shuffle 0 caption 0\n"
       "warning: pieces[0]: has an \"entrance\" but no \"appear\" time, so it's there from the start\n"},
      {"whiteboard", R"([{"text": "a", "entrance": "drop", "deduv": {"overshoot": 1, "cut": "card", "lift": 0.9}}])",
       "0:a line 0/1 enter 7 exit 0 cut 1 lift 0 overshoot 0.15 seed 3 font 0 letters 0 shuffle 0 caption 0\n"
       "warning: pieces[0]: has an \"entrance\" but no \"appear\" time, so it's there from the start\n"},
      {"deduv", R"([{"text": "a", "letters": {"shuffle": 2.5}, "font": "mono"}, {"text": "b", "letters": {"shuffle": 51}}])",
       "0:a line 0/1 enter 0 exit 0 cut 0 lift 0.5 overshoot 0.35 seed 3 font 2 letters 1 shuffle 3 caption 0\n"
       "1:b line 0/1 enter 0 exit 0 cut 0 lift 0.5 overshoot 0.35 seed 10 font 0 letters 1 shuffle 0 caption 0\n"
       "error: pieces[1].letters.shuffle: 51 is out of range (0 to 50)\n"},
      {"deduv", R"([{"text": "a", "font": "Sans", "letters": true}])",
       "0:a line 0/1 enter 0 exit 0 cut 0 lift 0.5 overshoot 0.35 seed 3 font 0 letters 1 shuffle 0 caption 0\n"
       "error: pieces[0].font: should be \"serif\", \"sans\" or \"mono\"\n"},
      {"deduv", R"([{"text": "a", "caption": true}, {"text": "b", "caption": false, "captionStyle": "card"},
                    {"name": "c", "text": "c", "caption": "photo", "captionStyle": "speech"}])",
       "0:a line 0/1 enter 0 exit 0 cut 0 lift 0.5 overshoot 0.35 seed 3 font 0 letters 0 shuffle 0 caption 0\n"
       "1:b line 0/1 enter 0 exit 0 cut 0 lift 0.5 overshoot 0.35 seed 10 font 0 letters 0 shuffle 0 caption 1 free\n"
       "2:c line 0/1 enter 0 exit 0 cut 0 lift 0.5 overshoot 0.35 seed 17 font 0 letters 0 shuffle 0 caption 7\n"
       "error: pieces[0].caption: should be the name of the picture this text belongs to, or false (free text, "
       "keeps its own timing)\n"
       "error: pieces[2] (\"c\").caption: there's no picture or drawing named \"photo\"\n"},
      {"whiteboard", R"([{"text": "a", "captionStyle": {"style": "card", "tape": "glue"}}])",
       "0:a line 0/1 enter 0 exit 0 cut 1 lift 0 overshoot 0.15 seed 3 font 0 letters 0 shuffle 0 caption 0\n"
       "error: pieces[0].captionStyle.tape: should be \"clear\", \"masking\" or \"none\"\n"},
      {"deduv", R"([{"name": "p", "picture": "p.png", "appear": 3, "disappear": 3}])",
       "0:p.png line 0/1 enter 5 exit 0 cut 0 lift 0.5 overshoot 0.35 seed 3\n"
       "error: pieces[0] (\"p\"): disappears (3.00 s) before it appears (3.00 s)\n"
       "warning: pieces[0] (\"p\"): picture \"p.png\" isn't there (drawn as a labelled card)\n"},
      {"deduv", R"([{"from": "a", "text": "x"}, {"from": "a"}, {"arrow": {"to": [1, 1]}}, {"text": "t", "arrow": true},
                    {"travel": {}, "text": "x", "picture": "y"}, 4])",
       "3:t line 0/1 enter 0 exit 0 cut 0 lift 0.5 overshoot 0.35 seed 24 font 0 letters 0 shuffle 0 caption 0\n"
       "error: pieces[0]: a path (\"from\" / \"to\") can't also have a \"picture\" or \"text\"\n"
       "error: pieces[2].arrow: needs at least two points\n"
       "error: pieces[2]: has no lines to draw\n"
       "error: pieces[4]: has both \"picture\" and \"text\"; use one per piece\n"
       "error: pieces[5]: should be an object { ... }\n"
       "error: pieces[1].from: there's no stop or picture named \"a\"; the stops are: \"start\"\n"
       "error: pieces[1]: a path needs \"to\": a stop's name, its number in camera.stops (from 0), or a point [x, y]\n"
       "warning: pieces[2].arrow: unknown key \"to\" (ignored) - did you mean \"at\"?\n"
       "warning: pieces[3]: unknown key \"arrow\" (ignored) - did you mean \"prop\"?\n"},
      // This program sets no asset root, so there is no figure kit.
      {"deduv", R"([{"figure": "adult"}, {"text": "a", "crowd": {}, "head": "x"}])",
       "1:a line 0/1 enter 0 exit 0 cut 0 lift 0.5 overshoot 0.35 seed 10 font 0 letters 0 shuffle 0 caption 0\n"
       "error: pieces[0].figure: the figure kit isn't installed (Resources/figures/figures.json)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.look + " " + c.pieces);
    // One string comparison covers pieces, errors and warnings together, so changing the wording
    // of a message means changing it here too.
    EXPECT_EQ(describe(read(c.look, c.pieces)), c.want);
  }
}

// Checks what readPieces passes on for later steps: paths, travels and caption links are resolved
// against the whole scene, so they leave the item loop as separate lists.
TEST(Pieces, HandsOnPathTravelAndCaptionItems) {
  PieceReading r;
  read("deduv", R"([{"from": "a"}, {"travel": {}, "text": "x", "picture": "y"}, {"name": "n", "text": "t", "caption": "photo"}])",
       &r);
  // The size checks stop the test on failure, since the next line indexes the list and would read
  // past an empty one.
  ASSERT_EQ(r.pathItems.size(), 1u);
  EXPECT_EQ(r.pathItems[0].index, 0);
  ASSERT_EQ(r.travelItems.size(), 1u) << "a dropped item still travels";
  EXPECT_EQ(r.travelItems[0].path, "pieces[1]");
  // No item here is named "photo". The link still carries the name as written, and it is the later
  // lookup that reports a picture that doesn't exist.
  ASSERT_EQ(r.captionLinks.size(), 1u);
  EXPECT_EQ(r.captionLinks[0].pictureName, "photo");
  EXPECT_EQ(r.captionLinks[0].path, "pieces[2] (\"n\")");
}

// A scratch folder that lives as long as the object. The name holds the process id, so test
// programs running side by side stay apart, but two of these alive in one process would share a
// folder and the first to go would delete the other's files.
struct TempDir {
  fs::path dir = fs::temp_directory_path() / ("vellora-pieces-" + std::to_string(::getpid()));
  TempDir() { fs::create_directories(dir); }
  ~TempDir() { fs::remove_all(dir); }
  std::string write(const std::string& name, const std::string& bytes) const {
    // Makes the folders in the name first, so a test can write "here/a.png" without preparing
    // "here".
    fs::create_directories((dir / name).parent_path());
    // Binary mode keeps bytes such as \r\n as given. The unnamed stream closes at the end of this
    // statement, so the file is complete before its path is returned.
    std::ofstream(dir / name, std::ios::binary) << bytes;
    return (dir / name).string();
  }
};

// A large scene's pieces list (past 2 MB) lives in blocks kept between
// reads: each read's list holds its own pieces, whichever read's block it
// got, and a copied World's list is its own.
TEST(Pieces, LargeListsReadAgain) {
  // Writes a scene of count text pieces whose text and x both follow from the index, so a piece
  // that lands in the wrong place or is left over from another read can be told by its values.
  const auto texts = [](const std::string& word, int count) {
    std::string s = "{\"format\": \"velloraworld/0\", \"pieces\": [";
    for (int i = 0; i < count; ++i)
      s += std::string(i ? "," : "") + "{\"text\": \"" + word + std::to_string(i) + "\", \"x\": " +
           std::to_string(i % 1000) + "}";
    return s + "]}";
  };
  // Counted from the size of a Piece so that the list takes about 3 MB however large the type
  // grows. At 1024 bytes a piece this would be 3072 pieces.
  const int count = int((std::size_t(3) << 20) / sizeof(Piece));
  for (int round = 0; round < 3; ++round) {
    // Six reads in turn, with the word changing each time. The World of one pass is gone before
    // the next read, so a reused block that still held old pieces would show "a" where "bb"
    // belongs, or the other way round.
    for (const char* word : {"a", "bb"}) {
      const auto w = parseWorld(texts(word, count), "/nowhere/world.json");
      ASSERT_EQ(w->pieces.size(), std::size_t(count));
      const World copy = *w;
      // The original and its copy go through the same checks. Every 97th piece is enough to sample
      // the whole list without a check for each one.
      for (const World* each : {static_cast<const World*>(w.get()), &copy})
        for (int i = 0; i < count; i += 97) {
          const Piece& p = each->pieces[std::size_t(i)];
          ASSERT_EQ(p.text, word + std::to_string(i));
          ASSERT_EQ(p.x, i % 1000);
          ASSERT_EQ(p.index, i);
        }
      // Equal contents are not enough: a copy sharing the original's storage would lose its
      // pieces, or see them change, once the original's block was reused.
      EXPECT_NE(copy.pieces.data(), w->pieces.data());
    }
  }
}

TEST(Pictures, TypeFromTheFirstBytes) {
  TempDir t;
  struct Case {
    const char* name;
    std::string bytes;
    bool ok;
  };
  // The bytes decide, not the extension: PNG bytes in a .jpg pass. A PNG needs its whole
  // eight-byte signature, so six bytes of it fail, and a JPEG needs FF D8 FF, so FF D8 FE fails at
  // the third byte.
  const Case cases[] = {
      {"a.png", std::string("\x89PNG\r\n\x1a\n", 8), true},
      {"png-named.jpg", std::string("\x89PNG\r\n\x1a\nrest", 12), true},
      {"short-png.png", std::string("\x89PNG\r\n", 6), false},
      {"b.jpg", std::string("\xFF\xD8\xFF", 3), true},
      {"c.jpg", std::string("\xFF\xD8\xFE\xE0", 4), false},
      {"two.png", std::string("\x89P", 2), false},
      {"empty.png", "", false},
      {"anim.gif", "GIF89a\x01\x00", false},
  };
  for (const Case& c : cases) EXPECT_EQ(sniffPictureType(t.write(c.name, c.bytes)), c.ok) << c.name;
  // A path that isn't there and a path that is a folder both give false rather than an exception.
  EXPECT_FALSE(sniffPictureType((t.dir / "nowhere.png").string()));
  EXPECT_FALSE(sniffPictureType(t.dir.string()));
  // A pipe named like a picture is refused at once, not waited on.
  const std::string pipe = (t.dir / "pipe.png").string();
  // Opening a pipe for reading normally blocks until someone writes, and nobody does here, so a
  // check that opened it would hang the test instead of failing it.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  EXPECT_FALSE(sniffPictureType(pipe));
}

// Pictures that are not what their names say: a file of the kernel's (size
// 0 under /proc, a page under /sys, read as empty), a gigabyte of nothing,
// one that starts like a PNG and then holds nothing. Each is said to be what
// it is (the drawing shows its labelled card; see the scene tool's tests),
// read no further than its first bytes.
TEST(Pictures, KernelFilesAndHugeNonPicturesAreCardsThatSayWhy) {
  TempDir t;
  // Writes the head, then stretches the file to 2^30 bytes, which reads as zeros past the head and
  // usually takes almost no disk space. It returns the bare name, because the scene below names
  // pictures relative to its own folder.
  const auto gigabyte = [&](const std::string& name, const std::string& head) {
    const std::string path = t.write(name, head);
    EXPECT_EQ(::truncate(path.c_str(), off_t(1) << 30), 0);
    return name;
  };
  std::string sys;
  // Takes the first of these that exists as a regular file. If neither does, sys stays empty and
  // its case is left out, both from the scene and from the checks.
  for (const char* path : {"/sys/devices/system/cpu/online", "/sys/kernel/uevent_seqnum"}) {
    struct stat st;
    if (sys.empty() && ::stat(path, &st) == 0 && S_ISREG(st.st_mode)) sys = path;
  }
  // Begins with the quote that closes the picture's name, so each expected warning is the opening,
  // the name and this tail joined together.
  const std::string notPicture = "\" isn't a PNG or JPEG (drawn as a labelled card)";
  const struct {
    std::string picture;
    std::string warning;
  } cases[] = {
      {"/proc/self/environ", "picture \"/proc/self/environ" + notPicture},
      {sys, "picture \"" + sys + notPicture},
      {gigabyte("zeros.png", ""), "picture \"zeros.png" + notPicture},
      {gigabyte("sig.png", std::string("\x89PNG\r\n\x1a\n", 8)),
       "picture \"sig.png\" can't be read (damaged PNG: "},
  };
  std::string items;
  for (const auto& c : cases)
    if (!c.picture.empty()) items += std::string(items.empty() ? "" : ", ") + "{\"picture\": \"" + c.picture + "\"}";
  const auto w = parseWorld("{\"format\": \"velloraworld/0\", \"pieces\": [" + items + "]}",
                            (t.dir / "scene.json").string());
  // Counts only the cases that went into the scene, so it matches the item numbers in the
  // messages. Without a /sys file "zeros.png" is pieces[1] rather than pieces[2].
  std::size_t i = 0;
  for (const auto& c : cases) {
    if (c.picture.empty()) continue;  // no /sys file here
    SCOPED_TRACE(c.picture);
    const std::string warning = "pieces[" + std::to_string(i++) + "]: " + c.warning;
    // Finding the text at position 0 makes this a prefix test, which leaves the reason after
    // "damaged PNG: " open.
    EXPECT_TRUE(std::any_of(w->warnings.begin(), w->warnings.end(),
                            [&](const std::string& m) { return m.rfind(warning, 0) == 0; }))
        << ::testing::PrintToString(w->warnings);
  }
  // A picture that couldn't be read leaves its width at 0, the damaged PNG included.
  for (const Piece& p : w->pieces) EXPECT_EQ(p.pictureWidth, 0) << p.picture;
}

// Which pictures are there, when many share a folder that is missing or
// there, when more folders than are remembered are missing, and when a
// path runs through a file or back out of a missing folder.
TEST(Pictures, ThereOrMissingByFolder) {
  TempDir t;
  const std::string png("\x89PNG\r\n\x1a\n", 8);
  t.write("here/a.png", png);
  t.write("here/b.png", png);
  t.write("top.png", png);
  t.write("file", "x");
  // "gone/../top.png" counts as missing although top.png is there, because the path has to pass
  // through a folder that doesn't exist; shortening the path as text first would wrongly find it.
  // "here/../top.png" passes through a real folder and is found.
  std::vector<std::pair<std::string, bool>> pictures = {
      {"gone/a.png", false}, {"here/a.png", true},  {"gone/b.png", false},     {"here/b.png", true},
      {"here/c.png", false}, {"top.png", true},     {"gone/../top.png", false}, {"here/../top.png", true},
      {"file/a.png", false}, {"gone/deeper/a.png", false}};
  // Forty different missing folders push out or fill up whatever is remembered, so the two
  // pictures added after them must still get the right answer.
  for (int i = 0; i < 40; ++i) pictures.push_back({"missing" + std::to_string(i) + "/a.png", false});
  pictures.push_back({"here/a.png", true});  // after the remembered folders run out
  pictures.push_back({"gone/c.png", false});
  std::string items = "[";
  for (std::size_t i = 0; i < pictures.size(); ++i)
    items += std::string(i ? ", " : "") + "{\"picture\": \"" + pictures[i].first + "\"}";
  const auto w = parseWorld("{\"format\": \"velloraworld/0\", \"pieces\": " + items + "]}",
                            (t.dir / "scene.json").string());
  // Each item must give exactly one piece, missing or not, or the index would pair pieces with the
  // wrong expectations below.
  ASSERT_EQ(w->pieces.size(), pictures.size());
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    EXPECT_EQ(w->pieces[i].missing, !pictures[i].second) << pictures[i].first;
    const std::string warning = "pieces[" + std::to_string(i) + "]: picture \"" + pictures[i].first + "\" isn't there";
    const bool warned = std::any_of(w->warnings.begin(), w->warnings.end(),
                                    [&](const std::string& m) { return m.rfind(warning, 0) == 0; });
    // Checked in both directions: a missing picture must be warned about, and one that is there
    // must not be. Other warnings about the same picture don't count, as only this wording is
    // looked for.
    EXPECT_EQ(warned, !pictures[i].second) << pictures[i].first;
  }
}

TEST(Frames, RateFileAndVisibility) {
  TempDir t;
  struct Case {
    const char* json;  // null: no file
    double rate;
  };
  // A rate of 0 stands for no usable rate: no file, zero, negative, a string, a list, broken or
  // trailing text, or a number too large for a double. When the key appears twice the first value
  // holds, so 24 wins over 30.
  const Case cases[] = {{nullptr, 0},          {"{\"rate\": 30}", 30},       {"{\"rate\": 12.5, \"x\": 1}", 12.5},
                        {"{\"rate\": 0}", 0},   {"{\"rate\": -5}", 0},         {"{\"rate\": \"30\"}", 0},
                        {"[30]", 0},            {"{\"rate\": 30", 0},          {"{\"rate\": 30} x", 0},
                        {"{\"rate\": 1e999}", 0}, {"{\"rate\": 24, \"rate\": 30}", 24}};
  int n = 0;
  for (const Case& c : cases) {
    // A folder of its own for each case keeps one case's frames.json from being read by the next.
    // The folder is made even for the null case, so that one tests a missing file and not a
    // missing folder.
    const fs::path folder = t.dir / ("f" + std::to_string(n++));
    fs::create_directories(folder);
    if (c.json) t.write(folder.filename().string() + "/frames.json", c.json);
    EXPECT_EQ(readFramesFolder(folder.string()), c.rate) << (c.json ? c.json : "no file");
  }

  // The span includes its start and excludes its end: from 2 to 5 a piece shows at 2 but no longer
  // at 5, so one that appears at 5 can take over without both showing.
  EXPECT_TRUE(shownAt(2, 5, 2));
  EXPECT_FALSE(shownAt(2, 5, 5));
  EXPECT_FALSE(shownAt(2, 5, 1.9));
  // A time of -1 means none was given, so a piece with neither time shows at any moment, before 0
  // as well.
  for (double time : {-1e6, 0.0, 1e6}) EXPECT_TRUE(shownAt(-1, -1, time));

  FrameListing listing;
  EXPECT_FALSE(listFrameFolder((t.dir / "none").string(), listing));
  EXPECT_EQ(listing.message, "the folder isn't there");
  for (const char* f : {"10.png", "2.png", "0001.PNG", "x1.png", "3.png.txt", ".png"}) t.write(std::string("clip/") + f, "");
  ASSERT_EQ(::mkfifo((t.dir / "clip/5.png").string().c_str(), 0600), 0);  // not a frame: never opened
  EXPECT_TRUE(listFrameFolder((t.dir / "clip").string(), listing));
  ASSERT_EQ(listing.files.size(), 4u);  // x1.png is frame 1 too, after 0001.PNG by path
  EXPECT_EQ(fs::path(listing.files[0]).filename(), "0001.PNG");
  EXPECT_EQ(fs::path(listing.files[1]).filename(), "x1.png");
  // Sorted by value, not as text, which would put "10.png" before "2.png".
  EXPECT_EQ(fs::path(listing.files[3]).filename(), "10.png");
  EXPECT_EQ(listing.width, 0) << "frames that can't be probed have no size";
}

TEST(Frames, NumberedByTheLastRunOfDigits) {
  TempDir t;
  struct Case {
    const char* name;
    int number;  // -1: not a frame
  };
  // The number is the last run of digits before the extension, so "take9_0005.png" is frame 5 and
  // not 9. Leading zeros don't count, the extension may be in capitals, and names that start with
  // a dot or end in another extension are no frames.
  const Case cases[] = {
      {"shot12.png", 12},    {"take9_0005.png", 5}, {"0007_final.png", 7}, {"b3.png", 3},
      {"a3.PNG", 3},         {"0003.png", 3},       {"x.png", -1},         {".9.png", -1},
      {"12.jpg", -1},        {"3.png.txt", -1},     {"9", -1},             {"00000000000000042.png", 42},
  };
  for (const Case& c : cases) t.write(std::string("mixed/") + c.name, "");
  // Frames in number order, equal numbers in path order.
  std::vector<std::pair<int, std::string>> want;
  for (const Case& c : cases)
    if (c.number >= 0) want.emplace_back(c.number, (t.dir / "mixed" / c.name).string());
  // Pairs sort by number and then by path, which is the order the listing must have. Three files
  // share number 3 and come out as "0003.png", "a3.PNG", "b3.png".
  std::sort(want.begin(), want.end());
  FrameListing listing;
  ASSERT_TRUE(listFrameFolder((t.dir / "mixed").string(), listing)) << listing.message;
  ASSERT_EQ(listing.files.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(listing.files[i], want[i].second) << i;
  EXPECT_EQ(fs::path(listing.files[0]).filename(), "0003.png");  // byte order: digits before letters

  // A scene naming a folder of such names gets a clip, not a labelled card.
  for (const char* f : {"shot12.png", "take9_0005.png", "0007_final.png"}) t.write(std::string("clip/") + f, "");
  const std::string scene = t.write("scene.json", R"({"format": "velloraworld/0", "pieces": [{"frames": "clip"}]})");
  const auto w = loadWorld(scene);
  ASSERT_EQ(w->pieces.size(), 1u);
  EXPECT_FALSE(w->pieces[0].missing);
  // The number of files found, not the highest number in their names, which is 12.
  EXPECT_EQ(w->pieces[0].clip().frameCount, 3);
  // The clip's picture is its lowest-numbered frame: 5 comes before 7 and 12, whatever the names
  // start with.
  EXPECT_EQ(fs::path(w->pieces[0].pictureFile).filename(), "take9_0005.png");
  // The streamed text is evaluated only on failure, when the list has a first entry; on an empty
  // list front() would be undefined.
  EXPECT_TRUE(w->warnings.empty()) << w->warnings.front();
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
