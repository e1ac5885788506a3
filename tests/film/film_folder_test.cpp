// Files a film names stay in its folder: hostile picture, frame folder,
// words file and kit names, each with the exact message it gets from the
// film reader, a symbolic link out of the folder among them; and one such
// film through `vellora-film check`.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "film/document/film_cache.h"
#include "film/document/film_folder.h"
#include "film/document/film_reader.h"
#include "film/document/frame_folder.h"
#include "film/document/json.h"
#include "film_pictures.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// <root>/film holds the film; <root> beside it holds what a hostile film
// would reach: a readable picture, a words file and a kit.
struct FilmFolder : ::testing::Test {
  filmtest::ScratchFolder root;
  std::string film;
  void SetUp() override {
    ASSERT_FALSE(root.path.empty());
    fs::create_directories(root / "film/pics");
    fs::create_directories(root / "frames");
    filmtest::writePng(root / "outside.png", 4, 4, filmtest::opaqueGrey);
    filmtest::writePng(root / "frames/0001.png", 4, 4, filmtest::opaqueGrey);
    filmtest::writePng(root / "film/pics/a.png", 4, 4, filmtest::opaqueGrey);
    write(root / "x.words.json", R"({"words": [{"word": "secret", "start": 0, "end": 1}]})");
    write(root / "film/w/words.json", R"({"words": [{"word": "hello", "start": 0, "end": 1}]})");
    write(root / "evil.kit.json", R"({"about": "from outside"})");
    fs::create_symlink(root / "outside.png", root / "film/out.png");
    fs::create_symlink(root.path, root / "film/up");
    fs::create_symlink(root / "x.words.json", root / "film/linked.words.json");
    fs::create_symlink(root / "evil.kit.json", root / "film/evil.kit.json");
    film = root / "film/world.json";
  }
  static void write(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
  std::shared_ptr<sl::World> read(const std::string& text) const {
    sl::Json json;
    std::string error;
    EXPECT_TRUE(sl::parseJson(text, json, error)) << error << "\n" << text;
    return sl::buildWorld(json, film, "");
  }
  std::shared_ptr<sl::World> withLayer(const std::string& key, const std::string& source) const {
    std::string quoted;
    for (const char c : source) quoted.append(c == '\\' ? "\\\\" : std::string(1, c));
    return read(R"({"format": "storyloom/1", "meta": {}, "layers": [{"id": "p", ")" + key + R"(": ")" + quoted +
                R"(", "at": [0, 0]}]})");
  }
};

const std::string kLeaves = R"x(" leaves the film's folder (".." climbs above it))x";
const std::string kOneContent = R"(give exactly one of "draw" (a drawing), "component", "text", "image" or "video")";
// A picture or a video may also be named from the root: its refusals say so.
const std::string kRule = R"x(it must lie in the film's folder or be a full path that starts with "/")x";
const std::string kPictureLeaves = R"x(" leaves the film's folder (".." climbs above it; )x" + kRule + ")";
const std::string kPictureLinksOut = "\" is a link that leads out of the film's folder (" + kRule + ")";

TEST_F(FilmFolder, PicturesAndFrameFoldersStayInTheFilmsFolder) {
  const struct {
    const char* key;
    const char* source;
    Lines errors;
  } cases[] = {
      {"image", "../outside.png", {R"(layer 0 "p": the picture "../outside.png)" + kPictureLeaves}},
      {"image", "pics/../../outside.png", {R"(layer 0 "p": the picture "pics/../../outside.png)" + kPictureLeaves}},
      {"image", "..\\outside.png", {R"(layer 0 "p": the picture "..\outside.png)" + kPictureLeaves}},
      {"image", "\\etc\\passwd", {R"(layer 0 "p": the picture "\etc\passwd" is a drive or backslash path ()" + kRule + ")"}},
      {"image", "C:/outside.png", {R"(layer 0 "p": the picture "C:/outside.png" is a drive or backslash path ()" + kRule + ")"}},
      // A link beside the film, and a folder link on the way, lead out.
      {"image", "out.png", {R"(layer 0 "p": the picture "out.png)" + kPictureLinksOut}},
      {"image", "up/outside.png", {R"(layer 0 "p": the picture "up/outside.png)" + kPictureLinksOut}},
      {"image", "up/missing.png", {R"(layer 0 "p": the picture "up/missing.png)" + kPictureLinksOut}},
      // A path from the root is the film format's own way to name a picture
      // anywhere: read as written.
      {"image",
       "/etc/passwd",
       {R"(layer 0 "p": can't read the picture "/etc/passwd" (a PNG or JPG in the film's folder))"}},
      {"image", "pics/a.png", {}},
      {"image", "pics/../pics/./a.png", {}},
      {"image",
       "pics/none.png",
       {R"(layer 0 "p": can't read the picture "pics/none.png" (a PNG or JPG in the film's folder))"}},
      {"video", "../frames", {R"(layer 0 "p": the folder "../frames)" + kPictureLeaves}},
      {"video", "up/frames", {R"(layer 0 "p": the folder "up/frames)" + kPictureLinksOut}},
      {"video", "D:\\frames", {R"(layer 0 "p": the folder "D:\frames" is a drive or backslash path ()" + kRule + ")"}},
  };
  for (const auto& c : cases) {
    const auto world = withLayer(c.key, c.source);
    // A refused picture leaves the layer without a drawing: then it shows nothing at all.
    Lines errors = c.errors;
    if (!errors.empty()) errors.push_back(R"(layer 0 "p": )" + kOneContent);
    EXPECT_EQ(world->errors, errors) << c.source;
    const bool read = c.errors.empty();
    EXPECT_EQ(world->layers.at(0).draw, read ? std::string("picture:") + c.source : "") << c.source;
    EXPECT_EQ(world->drawings.size(), read ? 1u : 0u) << c.source;
  }
  // A frame folder inside the film's folder: a frame that is a link out of
  // the frame folder (out of the film's folder, or only into a sibling
  // folder) is left out, the others play.
  fs::create_directories(root / "film/clips");
  filmtest::writePng(root / "film/clips/0001.png", 4, 4, filmtest::opaqueGrey);
  filmtest::writePng(root / "film/clips/0003.png", 4, 4, filmtest::opaqueGrey);
  fs::create_symlink(root / "outside.png", root / "film/clips/0002.png");
  fs::create_symlink(root / "film/pics/a.png", root / "film/clips/0004.png");
  const auto clips = withLayer("video", "clips");
  EXPECT_TRUE(clips->errors.empty());
  ASSERT_EQ(clips->drawings.count("video:clips"), 1u);
  EXPECT_EQ(clips->drawings.at("video:clips").parts.at(0).frames->size(), 2u);

  // The absolute picture that does read is the outside one, as written.
  const auto absolute = withLayer("image", root / "outside.png");
  EXPECT_TRUE(absolute->errors.empty());
}

TEST_F(FilmFolder, WordsAndScriptFilesStayInTheFilmsFolder) {
  const struct {
    const char* words;
    Lines errors;
    Lines words_read;
  } cases[] = {
      {"../x.words.json", {R"(meta.words: the words file "../x.words.json)" + kLeaves}, {}},
      {"w/../../x.words.json", {R"(meta.words: the words file "w/../../x.words.json)" + kLeaves}, {}},
      {"/etc/passwd",
       {R"(meta.words: the words file "/etc/passwd" is an absolute path (name a file in the film's folder))"},
       {}},
      {"linked.words.json",
       {R"(meta.words: the words file "linked.words.json" is a link that leads out of the film's folder)"},
       {}},
      {"w/words.json", {}, {"hello"}},
  };
  for (const auto& c : cases) {
    const auto world = read(R"({"format": "storyloom/1", "meta": {"words": ")" + std::string(c.words) +
                            R"("}, "layers": [{"id": "t", "text": "Hi", "at": [0, 0]}]})");
    EXPECT_EQ(world->errors, c.errors) << c.words;
    Lines said;
    for (const sl::Word& w : world->words) said.push_back(w.text);
    EXPECT_EQ(said, c.words_read) << c.words;
    // A refused file is not watched by the film cache either.
    EXPECT_EQ(world->wordsPath.empty(), !c.errors.empty()) << c.words;
  }
  const auto script = read(R"({"format": "storyloom/1", "meta": {"script": "../x.words.json"},
                               "layers": [{"id": "t", "text": "Hi", "at": [0, 0]}]})");
  EXPECT_TRUE(script->errors.empty());
  ASSERT_FALSE(script->warnings.empty());
  EXPECT_EQ(script->warnings[0], R"(meta.script: the script file "../x.words.json)" + kLeaves);
  EXPECT_EQ(script->scriptPath, "");
}

TEST_F(FilmFolder, KitNamesAreCheckedBeforeAnyLookup) {
  const std::string leaves = R"(.kit.json" leaves the film's folder (".." climbs above it))";
  const struct {
    const char* kit;
    std::string error;
  } cases[] = {
      {"../../x/evil", R"(kit: the kit file "../../x/evil)" + leaves},
      {"../evil", R"(kit: the kit file "../evil)" + leaves},
      {"looks/../../evil", R"(kit: the kit file "looks/../../evil)" + leaves},
      {"/abs/evil", R"(kit: the kit file "/abs/evil.kit.json" is an absolute path (name a file in the film's folder))"},
      {"evil", R"(kit: the kit file "evil.kit.json" is a link that leads out of the film's folder)"},
  };
  for (const auto& c : cases) {
    const auto world = read(R"({"format": "storyloom/1", "kit": ")" + std::string(c.kit) +
                            R"(", "meta": {}, "layers": [{"id": "t", "text": "Hi", "at": [0, 0]}]})");
    EXPECT_EQ(world->errors, Lines{c.error}) << c.kit;
    EXPECT_EQ(world->kit.about, "") << c.kit;
  }
  write(root / "film/mine.kit.json", R"({"about": "beside the film"})");
  const auto mine = read(R"({"format": "storyloom/1", "kit": "mine", "meta": {},
                             "layers": [{"id": "t", "text": "Hi", "at": [0, 0]}]})");
  EXPECT_TRUE(mine->errors.empty());
  EXPECT_EQ(mine->kit.about, "beside the film");
}

TEST_F(FilmFolder, TheCheckToolReportsARefusedPicture) {
  write(film, R"({"format": "storyloom/1", "meta": {}, "layers": [
                   {"id": "p", "image": "../outside.png", "at": [0, 0]}]})");
  const std::string command = std::string(VELLORA_FILM_TOOL) + " check " + film + " 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string out;
  char buffer[4096];
  while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  const int status = ::pclose(pipe);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_NE(out.find("E: layer 0 \"p\": the picture \"../outside.png" + kPictureLeaves + "\n"), std::string::npos) << out;
  EXPECT_NE(out.find("E: layer 0 \"p\": " + kOneContent + "\n"), std::string::npos) << out;
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
