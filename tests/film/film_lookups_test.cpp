// Moments (parse and resolve), word keys and sentence ends, the caption
// script, whole files, film folders and the film file test, the integers a
// film stores, and the small lookups of a World.
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

#include "film/document/film_file.h"
#include "film/document/whole_number.h"
#include "film/document/words.h"
#include "film/document/world.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

namespace fs = std::filesystem;

// A text that fails to parse marks the test failed but doesn't stop it: the caller goes on with
// whatever j then holds.
sl::Json json(const std::string& text) {
  sl::Json j;
  std::string error;
  EXPECT_TRUE(sl::parseJson(text, j, error)) << error;
  return j;
}

// The process id keeps test runs side by side apart, and remove_all clears what an earlier process
// with the same id left behind. The caller removes the folder at its end.
fs::path freshFolder(const std::string& name) {
  const fs::path dir = fs::temp_directory_path() / (name + "-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// The stream is a temporary, closed at the end of the statement, so the bytes are in the file
// before the next line reads it. The folder must already exist.
void write(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Kind 1 is a time in seconds, 2 a word's index, 3 a said word, and 0 what a refused value leaves.
// An index rounds halves away from zero (2.5 gives 3, -2.5 gives -3) and falls to 0 when out of
// range, while nth stops at INT_MAX.
TEST(FilmMoments, Parse) {
  struct Row {
    const char* text;
    bool ok;
    int kind;
    int index;
    double seconds;
    const char* word;
    int nth;
    double offset;
  } const rows[] = {
      {"3", true, 2, 3, 0, "", 1, 0},
      {"2.5", true, 2, 3, 0, "", 1, 0},
      {"-2.5", true, 2, -3, 0, "", 1, 0},
      {"1e300", true, 2, 0, 0, "", 1, 0},  // outside the int range: 0
      {R"({"word": 4.4, "offset": -1})", true, 2, 4, 0, "", 1, -1},
      {R"({"say": "water", "nth": 2, "offset": 0.5})", true, 3, 0, 0, "water", 2, 0.5},
      {R"({"say": "water", "nth": 1e300})", true, 3, 0, 0, "water", INT_MAX, 0},
      {R"({"s": 4})", true, 1, 0, 4, "", 1, 0},
      {R"({"word": "x"})", false, 0, 0, 0, "", 1, 0},
      {R"({"say": 3, "s": 1})", false, 0, 0, 0, "", 1, 0},  // the first key decides
      {R"({"offset": 1})", false, 0, 0, 0, "", 1, 0},
      {R"("3")", false, 0, 0, 0, "", 1, 0},
      {"null", false, 0, 0, 0, "", 1, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    sl::TimeRef ref;
    ref.offset = 9;  // reset first, whatever the result
    EXPECT_EQ(sl::parseTimeRef(json(r.text), ref), r.ok);
    EXPECT_EQ(ref.kind, r.kind);
    EXPECT_EQ(ref.wordIndex, r.index);
    EXPECT_EQ(ref.seconds, r.seconds);
    EXPECT_EQ(ref.word, r.word);
    EXPECT_EQ(ref.nth, r.nth);
    EXPECT_EQ(ref.offset, r.offset);
  }
}

TEST(FilmMoments, Resolve) {
  sl::World film;
  // The keys of "Water" and "water!" are equal, so "water" is said twice, at 1 s and at 3 s.
  for (const auto& [text, start] : {std::pair{"Water", 1.0}, {"flows,", 2.0}, {"water!", 3.0}, {"down", 4.0}})
    film.words.push_back({text, sl::nameKey(text), start, start + 0.5});
  // The words are looked up at each call through the reference to film, so clearing them below
  // changes what the same lambda returns.
  const auto at = [&](const std::string& text) {
    sl::TimeRef ref;
    EXPECT_TRUE(sl::parseTimeRef(json(text), ref)) << text;
    return film.timeOf(ref);
  };
  // Indexes count from 0: word 1 is "flows,", which starts at 2 s.
  EXPECT_EQ(at("1"), 2);
  EXPECT_EQ(at("-2.5"), 1);                     // below the first word: the first
  EXPECT_EQ(at(R"({"word": 40, "offset": 1})"), 5);  // past the last: the last
  // The second "water" starts at 3 s, and the offset makes it 3.5.
  EXPECT_EQ(at(R"({"say": "water", "nth": 2, "offset": 0.5})"), 3.5);
  EXPECT_EQ(at(R"({"say": "WATER", "nth": 0})"), 1);  // below 1: the first
  // The offset is dropped too: the answer is 0, not 0.5.
  EXPECT_EQ(at(R"({"say": "water", "nth": 3, "offset": 0.5})"), 0);  // not said that often
  EXPECT_EQ(at(R"({"s": 4, "offset": 1})"), 5);
  EXPECT_EQ(film.timeOf(sl::TimeRef()), 0);
  // With no words an index adds nothing, but its offset still counts: 0 + 1.5.
  film.words.clear();
  EXPECT_EQ(at(R"({"word": 2, "offset": 1.5})"), 1.5);
}

TEST(FilmWords, KeysAndSentenceEnds) {
  EXPECT_EQ(sl::nameKey("Wi-Fi 6"), "wifi6");
  EXPECT_EQ(sl::nameKey("Bob's!"), sl::nameKey("bobs"));
  // Bytes of UTF-8 characters stay, so words in other scripts keep apart.
  EXPECT_EQ(sl::nameKey("Café"), "caf\xc3\xa9");
  EXPECT_NE(sl::nameKey("вода"), sl::nameKey("мир"));
  // Closing quotes and brackets after the mark are looked past; without a mark before them, as in
  // "a)", they end nothing.
  for (const char* yes : {"Done.", "Really?", "Go!", "He said \"go.\"", "(as here.)"}) EXPECT_TRUE(sl::endsSentence(yes)) << yes;
  for (const char* no : {"", "word", "\"", "a)", "and,", ".x"}) EXPECT_FALSE(sl::endsSentence(no)) << no;
}

// The two differ past the int range: truncatedInt stops at the nearest limit, roundedIndex gives
// 0, as for 3e9. Both turn NaN into 0.
TEST(FilmNumbers, SaturateAndRound) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(sl::truncatedInt(7.9), 7);
  EXPECT_EQ(sl::truncatedInt(-7.9), -7);
  EXPECT_EQ(sl::truncatedInt(1e300), INT_MAX);
  EXPECT_EQ(sl::truncatedInt(-1e300), INT_MIN);
  EXPECT_EQ(sl::truncatedInt(inf), INT_MAX);
  EXPECT_EQ(sl::truncatedInt(nan), 0);
  EXPECT_EQ(sl::roundedIndex(2.5), 3);
  EXPECT_EQ(sl::roundedIndex(-2.5), -3);
  EXPECT_EQ(sl::roundedIndex(3e9), 0);
  EXPECT_EQ(sl::roundedIndex(nan), 0);
}

// Either slash separates folders, and the last one decides. A name without one lies in ".", while
// a file at the root gives an empty folder, not "/".
TEST(FilmFiles, FoldersAndWholeFiles) {
  EXPECT_EQ(sl::folderOf("films/a\\b.json"), "films/a");
  EXPECT_EQ(sl::folderOf("film.json"), ".");
  EXPECT_EQ(sl::folderOf(""), ".");
  EXPECT_EQ(sl::folderOf("/film.json"), "");

  const fs::path dir = freshFolder("film-files");
  // The length is given because a plain C string would end at the zero byte, after 13 of the 20
  // bytes.
  const std::string bytes("line\r\nwith a \0 byte\n", 20);
  write(dir / "raw.txt", bytes);
  EXPECT_EQ(sl::readWholeFile((dir / "raw.txt").string()), bytes);
  EXPECT_EQ(sl::readWholeFile((dir / "none.txt").string()), "");
  EXPECT_EQ(sl::readWholeFile(dir.string()), "");  // a folder is no file
  // No one writes to this pipe, so an ordinary blocking open for reading would hang the test here.
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  EXPECT_EQ(sl::readWholeFile((dir / "pipe").string()), "");  // returns at once
  EXPECT_FALSE(sl::isFilmFile((dir / "pipe").string()));
  fs::remove_all(dir);
}

// The bound is on where the id begins, not where it ends: at offset 599 its 11 bytes run to 610
// and still count, at 600 they don't.
TEST(FilmFiles, FormatIdWithinTheHead) {
  const fs::path dir = freshFolder("film-id");
  const auto at = [&](std::size_t offset, std::size_t tail) {
    const fs::path p = dir / "f.json";
    write(p, std::string(offset, ' ') + "storyloom/1" + std::string(tail, ' '));
    return sl::isFilmFile(p.string());
  };
  EXPECT_TRUE(at(0, 0));
  EXPECT_TRUE(at(599, 100));
  EXPECT_FALSE(at(600, 100));
  // One byte short of the id.
  write(dir / "short.json", "storyloom/");
  EXPECT_FALSE(sl::isFilmFile((dir / "short.json").string()));
  write(dir / "scene.json", R"({"format": "velloraworld/0"})");
  EXPECT_FALSE(sl::isFilmFile((dir / "scene.json").string()));
  EXPECT_FALSE(sl::isFilmFile((dir / "missing.json").string()));
  fs::remove_all(dir);
}

TEST(FilmCaptionScript, WhereTheScriptComesFrom) {
  const fs::path dir = freshFolder("film-script");
  sl::World film;
  film.folder = dir.string();
  film.scriptText = "kept in the word list";
  std::vector<std::string> warnings;

  // No meta.script: an empty script.txt is passed over without a word.
  write(dir / "script.txt", "");
  EXPECT_EQ(sl::readCaptionScript(film, &warnings), "kept in the word list");
  EXPECT_EQ(film.scriptPath, "");
  write(dir / "script.txt", "Beside the film.");
  // A script.txt that is found also sets film.scriptPath, so from here on the film names its
  // script; the next case must overwrite that path.
  EXPECT_EQ(sl::readCaptionScript(film, &warnings), "Beside the film.");
  EXPECT_EQ(film.scriptPath, (dir / "script.txt").string());
  EXPECT_TRUE(warnings.empty());

  // A named script that can't be read: one warning, its ending after the word list.
  film.scriptPath = (dir / "gone.txt").string();
  EXPECT_EQ(sl::readCaptionScript(film, &warnings), "kept in the word list");
  // The word list's script also picks the warning's ending: with none kept, the captions fall back
  // to the aligner's words.
  film.scriptText.clear();
  EXPECT_EQ(sl::readCaptionScript(film, &warnings), "");
  // Null means no warnings are wanted, so three failed reads leave two warnings.
  EXPECT_EQ(sl::readCaptionScript(film, nullptr), "");
  EXPECT_EQ(warnings, (std::vector<std::string>{
                          "meta.script: can't read " + film.scriptPath + " (captions use the script kept in the word list)",
                          "meta.script: can't read " + film.scriptPath + " (captions show the aligner's words)"}));
  fs::remove_all(dir);
}

// A film whose lens is left unset follows its kit; 0 and 1 overrule the kit either way.
TEST(FilmWorld, LensAndLettering) {
  sl::World film;
  EXPECT_FALSE(film.usesPerspective());
  film.kit.perspectiveLens = true;
  EXPECT_TRUE(film.usesPerspective());
  film.lens = 0;  // the film's own lens wins
  EXPECT_FALSE(film.usesPerspective());
  film.lens = 1;
  film.kit.perspectiveLens = false;
  EXPECT_TRUE(film.usesPerspective());

  film.kit.bodyFont = 2;
  sl::Layer label;
  EXPECT_EQ(film.layerFont(label), 2);
  label.style = "title";
  EXPECT_EQ(film.layerFont(label), 2);  // the kit has no title kind
  film.kit.titleFont = 5;
  EXPECT_EQ(film.layerFont(label), 5);
  // A "board" sign takes the title font (5) though its style is "label".
  label.style = "label";
  label.signStyle = "board";
  EXPECT_EQ(film.layerFont(label), 5);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
