// The film JSON writers: the pretty layout, numbers that read back as the
// same double, in-place edits that keep the author's text, and the files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <thread>

#include "film/document/json.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using sl::Json;
using sl::JsonKind;

Json parsed(const std::string& text) {
  Json v;
  std::string error;
  EXPECT_TRUE(sl::parseJson(text, v, error)) << error << " in " << text;
  return v;
}

TEST(FilmJsonWrite, Numbers) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {1.0, "1"},
      {0.1 + 0.2, "0.30000000000000004"},  // shortest text that reads back the same
      {2.5, "2.5"},
      {1e20, "100000000000000000000"},
      {1e-7, "1e-07"},  // kept, not rounded to 0
      {3.00004, "3.00004"},
      {123456789.123456, "123456789.123456"},
      {-0.0, "0"},
      {1e300, "1e+300"},
      {std::numeric_limits<double>::quiet_NaN(), "0"},
      {std::numeric_limits<double>::infinity(), "0"},
  };
  for (const auto& c : cases) EXPECT_EQ(sl::formatJsonNumber(c.value), c.text) << c.value;
  // Whatever the number, its text reads back as the same double.
  for (const double x : {1.0 / 3, -2.0 / 7, 6.02214076e23, 5e-324, 1.7976931348623157e308, 0.1, 1e21, 9.999999e-7}) {
    const Json back = parsed(sl::formatJsonNumber(x));
    EXPECT_EQ(back.number, x) << sl::formatJsonNumber(x);
  }
}

TEST(FilmJsonWrite, PrettyLayout) {
  Json example = Json::object();
  Json size = Json::array();
  size.items = {Json(1920), Json(1080)};
  example.set("size", size);
  Json layer = Json::object();
  layer.set("id", Json("a"));
  layer.set("x", Json(100));
  Json layers = Json::array();
  layers.items.push_back(layer);
  example.set("layers", layers);

  Json longList = Json::array();
  for (int i = 0; i < 9; ++i) longList.items.push_back(Json(i));
  Json longObject = Json::object();
  longObject.set("a-rather-long-key-name", Json("and a rather long value for it!!"));
  longObject.set("b", Json(true));

  const struct {
    const char* name;
    Json value;
    const char* text;
  } cases[] = {
      {"the six-line example", example,
       "{\n  \"size\": [1920, 1080],\n  \"layers\": [\n    { \"id\": \"a\", \"x\": 100 }\n  ]\n}\n"},
      {"empty object", Json::object(), "{}\n"},
      {"empty list", Json::array(), "[]\n"},
      {"nine elements take a line each", longList, "[\n  0,\n  1,\n  2,\n  3,\n  4,\n  5,\n  6,\n  7,\n  8\n]\n"},
      {"sixty bytes of members do not fit", longObject,
       "{\n  \"a-rather-long-key-name\": \"and a rather long value for it!!\",\n  \"b\": true\n}\n"},
      {"control bytes", Json(std::string("a\x01" "b\rc\"d\\e\nf\tg/h\xC3\xA9")),
       "\"a\\u0001b\\u000dc\\\"d\\\\e\\nf\\tg/h\xC3\xA9\"\n"},
      {"null", Json(), "null\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sl::jsonText(c.value), c.text) << c.name;
    // And it reads back as the same value.
    EXPECT_TRUE(sl::jsonEqual(parsed(sl::jsonText(c.value)), c.value)) << c.name;
  }
  // Read and written again: member order and repeated keys stay.
  EXPECT_EQ(sl::jsonText(parsed("{\"k\": 1, \"a\": 2, \"k\": 3}")), "{ \"k\": 1, \"a\": 2, \"k\": 3 }\n");
}

TEST(FilmJsonValue, AccessAndChanges) {
  Json v = parsed("{\"a\": 1, \"b\": [3, \"x\"], \"c\": \"t\", \"a\": 9}");
  EXPECT_TRUE(sl::jsonHas(v, "b"));
  EXPECT_FALSE(sl::jsonHas(v, "B"));
  EXPECT_EQ(sl::jsonNumber(v, "c", 7), 7);  // wrong kind: the default
  EXPECT_EQ(sl::jsonString(v, "a", "d"), "d");
  double x = -1, y = -1;
  EXPECT_FALSE(sl::jsonXY(v.find("b"), x, y));  // the second is no number
  EXPECT_EQ(x, -1);
  EXPECT_TRUE(sl::jsonXYAny(v.find("b"), x, y));
  EXPECT_EQ(x, 3);
  EXPECT_EQ(y, 0);
  EXPECT_FALSE(sl::jsonXY(nullptr, x, y));

  // set replaces the first member where it stands; a new key goes last.
  v.set("a", Json(2));
  v.set("d", Json(false));
  ASSERT_EQ(v.size(), 5u);
  EXPECT_EQ(v.members[0].first, "a");
  EXPECT_EQ(v.members[0].second.number, 2);
  EXPECT_EQ(v.members[3].second.number, 9);
  EXPECT_EQ(v.members[4].first, "d");
  // erase takes the first and keeps the order of the rest.
  EXPECT_TRUE(v.erase("a"));
  EXPECT_EQ(v.members[0].first, "b");
  EXPECT_EQ(sl::jsonNumber(v, "a", 0), 9);
  EXPECT_FALSE(v.erase("zz"));
  Json list = parsed("[1]");
  EXPECT_FALSE(list.erase("a"));
  EXPECT_EQ(list.find("a"), nullptr);
  // A value that is not an object becomes an empty one first.
  list.set("k", Json("v"));
  EXPECT_EQ(sl::jsonText(list), "{ \"k\": \"v\" }\n");
  EXPECT_EQ(Json(std::string("text")).kind, JsonKind::String);
  // A value set into itself, or a member set to its own parent.
  Json self = parsed("{\"a\": {\"b\": 1}}");
  self.set("a", self);
  self.set("c", self);
  EXPECT_EQ(sl::jsonText(self), "{\n  \"a\": {\n    \"a\": { \"b\": 1 }\n  },\n  \"c\": {\n    \"a\": {\n      \"a\": { \"b\": 1 }\n    }\n  }\n}\n");
}

const char* const kFilm =
    "// A film, as its author wrote it.\n"
    "{\n"
    "  \"format\": \"storyloom/1\", // the format\n"
    "  \"meta\": { \"fps\": 24.0, \"tiny\": 1e-7 },\n"
    "  \"layers\": [\n"
    "    // the hero\n"
    "    { \"id\": \"a\", \"at\": [100, 200.50] },\n"
    "    { \"id\": \"b\" },\n"
    "  ]\n"
    "}\n"
    "// the end\n";

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

TEST(FilmJsonEdit, OnlyTheChangedValueIsRewritten) {
  const struct {
    const char* name;
    void (*edit)(Json&);
    std::string text;
  } cases[] = {
      {"nothing changed", [](Json&) {}, kFilm},
      {"a layer moved",
       [](Json& f) {
         Json at = Json::array();
         at.items = {Json(300), Json(0.1 + 0.2)};
         f.find("layers")->at(0).set("at", at);
       },
       replaced(kFilm, "[100, 200.50]", "[300, 0.30000000000000004]")},
      {"a number set to the value it has", [](Json& f) { f.find("meta")->set("fps", Json(24)); }, kFilm},
      {"a member added to a one-line object", [](Json& f) { f.find("layers")->at(1).set("x", Json(5)); },
       replaced(kFilm, "{ \"id\": \"b\" }", "{ \"id\": \"b\", \"x\": 5 }")},
      {"a member added to a multi-line object", [](Json& f) { f.set("kit", Json("toon")); },
       replaced(kFilm, "  ]\n}", "  ],\n  \"kit\": \"toon\"\n}")},
      {"the first member erased", [](Json& f) { f.erase("format"); },
       replaced(kFilm, "\n  \"format\": \"storyloom/1\", // the format", " // the format")},
      {"a middle member erased", [](Json& f) { f.erase("meta"); },
       replaced(kFilm, " // the format\n  \"meta\": { \"fps\": 24.0, \"tiny\": 1e-7 },", "")},
      {"the last layer erased", [](Json& f) { f.find("layers")->items.pop_back(); },
       replaced(kFilm, "\n    { \"id\": \"b\" },", "")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Json film = parsed(kFilm);
    c.edit(film);
    const std::string text = sl::jsonEditedText(film);
    EXPECT_EQ(text, c.text);
    EXPECT_TRUE(sl::jsonEqual(parsed(text), film));
  }
}

TEST(FilmJsonEdit, ValuesFromElsewhereStillReadBack) {
  // Values moved between documents and places: whatever the edited text
  // keeps of the source, it reads back as the value.
  Json film = parsed(kFilm);
  const Json other = parsed("{\"at\": [1, 2], \"deep\": {\"x\": [3, {\"y\": 4}]}}");
  film.set("meta", *other.find("deep"));
  film.find("layers")->at(1).set("at", *other.find("at"));
  film.find("layers")->at(0) = *film.find("meta");
  film.set("copy", *film.find("layers"));
  const std::string text = sl::jsonEditedText(film);
  EXPECT_TRUE(sl::jsonEqual(parsed(text), film)) << text;
  // The comments around the changes stay; the one before the replaced layer went with it.
  EXPECT_EQ(text.rfind("// A film, as its author wrote it.\n{\n  \"format\": \"storyloom/1\", // the format\n", 0), 0u)
      << text;
  EXPECT_NE(text.find("}\n// the end\n"), std::string::npos) << text;
  // A value made in code is written in the pretty layout.
  Json made = Json::object();
  made.set("a", Json(1));
  EXPECT_EQ(sl::jsonEditedText(made), sl::jsonText(made));
}

class FilmJsonFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("vellora-film-json-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string path(const char* name) const { return (dir_ / name).string(); }
  static std::string contents(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static void write(const std::string& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }
  std::filesystem::path dir_;
};

TEST_F(FilmJsonFile, AnEditKeepsCommentsAndUntouchedNumbers) {
  const std::string film = path("film.json");
  write(film, kFilm);
  Json v;
  std::string error;
  ASSERT_TRUE(sl::readJsonFile(film, v, error)) << error;
  v.find("layers")->at(1).set("at", parsed("[10, 20]"));
  ASSERT_TRUE(sl::writeJsonFile(film, v, error)) << error;
  const std::string text = contents(film);
  EXPECT_EQ(text, replaced(kFilm, "{ \"id\": \"b\" }", "{ \"id\": \"b\", \"at\": [10, 20] }"));
  EXPECT_NE(text.find("// the hero"), std::string::npos);
  EXPECT_NE(text.find("\"tiny\": 1e-7"), std::string::npos);
  // Nothing but the film is left in the folder.
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir_)) files += e.is_regular_file() ? 1 : 100;
  EXPECT_EQ(files, 1);
}

TEST_F(FilmJsonFile, ReadFaults) {
  write(path("bad.json"), "{\n  \"a\": tru\n}");
  std::filesystem::create_directories(path("folder.json"));
  ASSERT_EQ(::mkfifo(path("pipe.json").c_str(), 0600), 0);
  write(path("huge.json"), "[");
  std::filesystem::resize_file(path("huge.json"), sl::kJsonMaxFileBytes + 1);  // sparse: costs no disk
  const struct {
    std::string file;
    std::string error;
  } cases[] = {
      {path("missing.json"), "can't open " + path("missing.json")},
      {path("folder.json"), "can't open " + path("folder.json") + ": it is a folder, not a regular file"},
      // refused, never waited on
      {path("pipe.json"), "can't open " + path("pipe.json") + ": it is a named pipe, not a regular file"},
      // refused before anything is allocated
      {path("huge.json"), "can't open " + path("huge.json") + ": it is over the 64 MiB limit"},
      {path("bad.json"), path("bad.json") + ": line 2, column 8: unexpected character 't'"},
  };
  for (const auto& c : cases) {
    Json v;
    std::string error;
    EXPECT_FALSE(sl::readJsonFile(c.file, v, error));
    EXPECT_EQ(error, c.error);
  }
}

TEST_F(FilmJsonFile, WriteReplacesAndFailsSafely) {
  const std::string target = path("out.json");
  write(target, "old");
  std::string error;
  ASSERT_TRUE(sl::writeJsonFile(target, parsed("[1, 2]"), error)) << error;
  EXPECT_EQ(contents(target), "[1, 2]");  // read from text: written as it was read
  ASSERT_TRUE(sl::writeJsonFile(target, Json::array(), error)) << error;
  EXPECT_EQ(contents(target), "[]\n");

  EXPECT_FALSE(sl::writeJsonFile(path("no-folder/out.json"), Json(), error));
  EXPECT_EQ(error.rfind("can't write " + path("no-folder/out.json"), 0), 0u) << error;

  // A link is not cut: the file it names stays as it was.
  std::filesystem::create_symlink(target, path("link.json"));
  EXPECT_FALSE(sl::writeJsonFile(path("link.json"), Json(1), error));
  EXPECT_EQ(error.rfind("can't replace ", 0), 0u) << error;
  EXPECT_EQ(contents(target), "[]\n");
  EXPECT_TRUE(std::filesystem::is_symlink(path("link.json")));
}

// Writers of one file at the same time (two effect instances saving a film)
// each use a temporary of their own: every write succeeds and the file is
// always one whole text, never a mix or a torn one.
TEST_F(FilmJsonFile, WritersAtTheSameTimeEachGetTheirOwnTemporary) {
  const std::string target = path("shared.json");
  const auto bigValue = [](const char* word) {
    Json v = Json::array();
    for (int i = 0; i < 2000; ++i) v.items.push_back(Json(word));
    return v;
  };
  const Json values[2] = {bigValue("first"), bigValue("second")};
  const std::string texts[2] = {sl::jsonText(values[0]), sl::jsonText(values[1])};
  int failures[2] = {0, 0};
  std::thread writers[2];
  for (int w = 0; w < 2; ++w)
    writers[w] = std::thread([&, w] {
      for (int i = 0; i < 40; ++i) {
        std::string error;
        if (!sl::writeJsonFile(target, values[w], error)) ++failures[w];
      }
    });
  for (std::thread& t : writers) t.join();
  EXPECT_EQ(failures[0] + failures[1], 0);
  const std::string text = contents(target);
  EXPECT_TRUE(text == texts[0] || text == texts[1]);
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir_)) files += e.is_regular_file() ? 1 : 100;
  EXPECT_EQ(files, 1);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
