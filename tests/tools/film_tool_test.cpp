// vellora-film json prints the reader's message for each broken film of
// tests/film/json (messages.txt lists them) and rewrites a good one in the
// pretty layout; vellora-film path draws path data as SVG; vellora-film kit
// shows each kit of tests/film/kits whole, as its .expected.json says, and
// paints a kit's colours, lists the built-in kits and finds one by name;
// vellora-film draw draws every example list and refuses bad lists and
// pictures; vellora-film texture writes a look's deduv and crease layers
// from the bundle's photos; vellora-film look settles a look on a kit;
// vellora-film titles names a film's ids as the viewer does.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>

#include "platform/picture_codec.h"
#include "run_tool.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using tooltest::runTool;

const std::filesystem::path kFixtures = VELLORA_FILM_JSON_DIR;
const std::filesystem::path kKits = VELLORA_FILM_KITS_DIR;

TEST(FilmTool, BrokenFilmsGiveTheReadersMessage) {
  std::ifstream list(kFixtures / "messages.txt", std::ios::binary);
  std::set<std::string> listed;
  for (std::string line; std::getline(list, line);) {
    const std::size_t colon = line.find(": ");
    ASSERT_NE(colon, std::string::npos) << line;
    const std::string file = line.substr(0, colon);
    listed.insert(file);
    SCOPED_TRACE(file);
    const std::string path = (kFixtures / file).string();
    const auto run = runTool(VELLORA_FILM_TOOL, {"json", path}, std::filesystem::temp_directory_path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, path + line.substr(colon) + "\n");
  }
  // Every broken fixture has its message.
  for (const auto& e : std::filesystem::directory_iterator(kFixtures)) {
    const std::string name = e.path().filename().string();
    if (name.rfind("broken-", 0) == 0) {
      EXPECT_TRUE(listed.count(name)) << name << " has no line in messages.txt";
    }
  }
  EXPECT_GE(listed.size(), 8u);
}

TEST(FilmTool, RewritesAGoodFilmInThePrettyLayout) {
  const auto dir = tooltest::freshFolder("vellora-film-tool");
  const auto out = dir / "pretty.json";
  const auto run = runTool(VELLORA_FILM_TOOL, {"json", (kFixtures / "good.json").string(), "--out", out.string()}, dir);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(tooltest::readAll(out), tooltest::readAll(kFixtures / "good.pretty.json"));
  // Without --out the same text goes to standard output.
  const auto shown = runTool(VELLORA_FILM_TOOL, {"json", (kFixtures / "good.json").string()}, dir);
  EXPECT_EQ(shown.status, 0);
  EXPECT_EQ(shown.out, tooltest::readAll(kFixtures / "good.pretty.json"));
  std::filesystem::remove_all(dir);
}

TEST(FilmTool, PathAsSvg) {
  const auto dir = tooltest::freshFolder("vellora-film-path");
  const auto svg = dir / "arc.svg";
  const auto run = runTool(VELLORA_FILM_TOOL,
                           {"path", "M10 80 A45 45 0 0 0 125 125 Q 150 10 180 80", "--svg", svg.string()}, dir);
  EXPECT_EQ(run.status, 0) << run.err;
  const std::string text = tooltest::readAll(svg);
  EXPECT_EQ(text.rfind("<svg ", 0), 0u);
  // The arc became cubics; the flattened polyline ends where the data ends.
  EXPECT_NE(text.find("<path d=\"M 10 80 C "), std::string::npos) << text;
  EXPECT_NE(text.find(" 180,80\""), std::string::npos) << text;

  const auto bad = runTool(VELLORA_FILM_TOOL, {"path", "M 10", "--svg", svg.string()}, dir);
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.err,
            "vellora-film: DATA: path command 'M' is missing numbers (near character 4) (vellora-film --help shows the "
            "usage)\n");
  EXPECT_EQ(runTool(VELLORA_FILM_TOOL, {"path", "M 0 0"}, dir).status, 2);  // no --svg
  EXPECT_EQ(runTool(VELLORA_FILM_TOOL, {"frame", "x"}, dir).status, 2);
  std::filesystem::remove_all(dir);
}

// vellora-film check: the report of a fixture as its .expected file holds
// it, the panel's options and kit, and the refusals.
TEST(FilmTool, CheckReportsAFilm) {
  const auto dir = tooltest::freshFolder("vellora-film-check");
  const std::filesystem::path films = VELLORA_FILMS_DIR;
  std::filesystem::copy_file(films / "parents.json", dir / "parents.json");
  const auto run = runTool(VELLORA_FILM_TOOL, {"check", "parents.json"}, dir);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out + "exit 1\n", tooltest::readAll(films / "parents.expected"));

  std::filesystem::copy_file(films / "tall.json", dir / "tall.json");
  const auto clean = runTool(VELLORA_FILM_TOOL, {"check", "tall.json"}, dir);
  EXPECT_EQ(clean.status, 0) << clean.out;
  EXPECT_NE(clean.out.find("\"captions\": 2,"), std::string::npos) << clean.out;
  const auto off = runTool(VELLORA_FILM_TOOL, {"check", "tall.json", "--look", "captions=0", "--look", "zoom=3"}, dir);
  EXPECT_NE(off.out.find("\"captions\": 0,"), std::string::npos) << off.out;
  // A kit the command line names that is nowhere is the command line's mistake.
  const auto kit = runTool(VELLORA_FILM_TOOL, {"check", "tall.json", "--kit", "no-such-kit"}, dir);
  EXPECT_EQ(kit.status, 2);
  EXPECT_EQ(kit.out, "");
  EXPECT_EQ(kit.err.rfind("vellora-film: --kit no-such-kit: there's no kit called \"no-such-kit\"", 0), 0u) << kit.err;

  const auto missing = runTool(VELLORA_FILM_TOOL, {"check", "gone.json"}, dir);
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(missing.err, "vellora-film: no such file: gone.json\n");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"check"}, {"check", "tall.json", "--look", "sparkle=1"},
        {"check", "tall.json", "--look", "grain=lots"}, {"check", "tall.json", "--look"}, {"check", "tall.json", "extra"}}) {
    EXPECT_EQ(runTool(VELLORA_FILM_TOOL, args, dir).status, 2) << args.back();
  }
  std::filesystem::remove_all(dir);
}

// Films that would hang the reader end in a message naming the fault, and
// check exits 1; a sound it can't read is a warning.
TEST(FilmTool, CheckRefusesHostileFilms) {
  const auto dir = tooltest::freshFolder("vellora-film-hostile");
  ASSERT_EQ(::mkfifo((dir / "pipe.json").c_str(), 0600), 0);
  {
    const int fd = ::open((dir / "big.json").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, off_t(65) << 20), 0);  // sparse
    ::close(fd);
  }
  struct Case {
    const char* file;
    std::string text;  // empty: made above
    std::string error;
  };
  // What can't be read as a file at all is the tool's one line on standard error.
  const auto pipe = runTool(VELLORA_FILM_TOOL, {"check", "pipe.json"}, dir);
  EXPECT_EQ(pipe.status, 1);
  EXPECT_EQ(pipe.out, "");
  EXPECT_EQ(pipe.err, "vellora-film: pipe.json is a named pipe, not a file\n");
  const Case cases[] = {
      {"big.json", "", "E: can't open big.json: it is over the 64 MiB limit"},
      {"fps.json", R"({"format": "storyloom/1", "meta": {"fps": 0}, "layers": []})",
       "E: meta.fps: 0 is out of range (above 0, up to 1e+06)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    if (!c.text.empty()) std::ofstream(dir / c.file, std::ios::binary) << c.text;
    const auto run = runTool(VELLORA_FILM_TOOL, {"check", c.file}, dir);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out.rfind(c.error + "\n", 0), 0u) << run.out;
  }
  // A voice the mix can't read is a warning, said without waiting on the pipe.
  std::ofstream(dir / "voice.json", std::ios::binary)
      << R"({"format": "storyloom/1", "meta": {"voice": "pipe.json"}, "layers": []})";
  const auto voice = runTool(VELLORA_FILM_TOOL, {"check", "voice.json"}, dir);
  EXPECT_EQ(voice.status, 0);
  EXPECT_EQ(voice.out.rfind(R"(W: meta.voice: the voice file "pipe.json" is a named pipe, not a regular file (the film )"
                            R"(is mixed without it))"
                            "\n",
                            0),
            0u)
      << voice.out;
  std::filesystem::remove_all(dir);
}

// Odd values that the film format settles without an error: check reports
// the value it keeps and render draws the film, not the problem panel.
TEST(FilmTool, OddValuesCheckAndRenderAsTheFormatSettlesThem) {
  const auto dir = tooltest::freshFolder("vellora-film-odd");
  const std::string layer = R"("layers": [{"id": "cup", "draw": "cup", "at": [960, 540]},
                                          {"id": "t", "text": ["x"], "at": [960, 200]}], )";
  const auto film = [&](const std::string& meta, const std::string& more = "") {
    return R"({"format": "storyloom/1", "meta": )" + meta + ", " + layer + more +
           R"("shots": [{"subject": "all", "motive": "establish"}]})";
  };
  struct Case {
    const char* file;
    std::string text;
    std::string shown;  // a line of the check report
  };
  const Case cases[] = {
      {"size.json", film(R"({"size": "big"})"), R"("size": [1920, 1080],)"},
      {"kit.json", film("{}", R"("kit": {"name": "toon"}, )"), R"("kit": "flat-infographic",)"},
      {"fps.json", film(R"({"fps": "fast"})"), R"("fps": 24,)"},
      {"meta.json", film("[1, 2]"), R"("fps": 24,)"},
      {"music.json", film("{}", R"("music": 3, )"), R"("kit": "flat-infographic",)"},
      {"text.json", film("{}"), R"("id": "t",)"},
      {"vignette.json", film(R"({"finish": {"vignette": 3}})"), R"("fps": 24,)"},
      {"length.json", film(R"({"duration": 0})"), R"("duration": 0,)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::ofstream(dir / c.file, std::ios::binary) << c.text;
    const auto check = runTool(VELLORA_FILM_TOOL, {"check", c.file}, dir);
    EXPECT_EQ(check.status, 0) << check.out;
    EXPECT_EQ(check.out.find("E: "), std::string::npos) << check.out;
    EXPECT_NE(check.out.find(c.shown), std::string::npos) << check.out;
    const auto render = runTool(VELLORA_FILM_TOOL, {"render", c.file, "--size", "160x90", "--out", "out.png"}, dir);
    EXPECT_EQ(render.status, 0) << render.err;
    EXPECT_EQ(render.err.find("problem panel"), std::string::npos) << render.err;
  }
  // The vignette is drawn at most 1 strong: 3 looks as 1 does, and not as none.
  const auto frame = [&](const char* strength) {
    std::ofstream(dir / "v.json", std::ios::binary) << film(std::string(R"({"finish": {"vignette": )") + strength + "}}");
    EXPECT_EQ(runTool(VELLORA_FILM_TOOL, {"render", "v.json", "--size", "160x90", "--out", "v.png"}, dir).status, 0);
    return tooltest::readAll(dir / "v.png");
  };
  const std::string three = frame("3");
  EXPECT_EQ(three, frame("1"));
  EXPECT_NE(three, frame("0"));
  // A film of no length has a tenth of a second of sound; its bed can't be made.
  const auto sound = runTool(VELLORA_FILM_TOOL, {"sound", "export", "length.json", "--out", "."}, dir);
  EXPECT_EQ(sound.status, 0) << sound.err;
  EXPECT_EQ(std::filesystem::file_size(dir / "music.wav"), 44u + 4800u * 6u);
  std::ofstream(dir / "length.json", std::ios::binary) << film(R"({"duration": 0})", R"("music": "calm", )");
  EXPECT_EQ(runTool(VELLORA_FILM_TOOL, {"sound", "export", "length.json", "--out", "."}, dir).status, 0);
  EXPECT_NE(tooltest::readAll(dir / "sound-cues.txt").find("# note: the music: no bed \"calm\"\n"), std::string::npos)
      << tooltest::readAll(dir / "sound-cues.txt");
  std::filesystem::remove_all(dir);
}

// vellora-film titles: every layer, link and flow id with its viewer title.
TEST(FilmTool, TitlesOfAFilm) {
  const auto dir = tooltest::freshFolder("vellora-film-titles");
  const std::filesystem::path films = VELLORA_FILMS_DIR;
  std::filesystem::copy_file(films / "diorama.json", dir / "diorama.json");
  const auto run = runTool(VELLORA_FILM_TOOL, {"titles", "diorama.json"}, dir);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "layer\thill\tHill\n"
            "layer\thouse\tThe mill\n"
            "layer\ttree\tOld oak\n"
            "layer\tpond\tPond\n"
            "layer\tfence\tFence\n"
            "layer\tmill-label\t\u201cThe mill\u201d\n"
            "layer\ttree-label\t\u201cOld oak\u201d\n"
            "layer\theading\t\u201cA village on the table\u201d\n");
  // A film with errors still gets its titles, and exit 1.
  const auto missing = runTool(VELLORA_FILM_TOOL, {"titles", "gone.json"}, dir);
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(runTool(VELLORA_FILM_TOOL, {"titles"}, dir).status, 2);
  EXPECT_EQ(runTool(VELLORA_FILM_TOOL, {"titles", "diorama.json", "--kit"}, dir).status, 2);
  std::filesystem::remove_all(dir);
}

TEST(FilmTool, KitFixtures) {
  const auto dir = tooltest::freshFolder("vellora-film-kit");
  int seen = 0;
  for (const auto& e : std::filesystem::directory_iterator(kKits)) {
    const std::string file = e.path().filename().string();
    const std::string ending = ".kit.json";
    if (file.size() <= ending.size() || file.compare(file.size() - ending.size(), ending.size(), ending) != 0)
      continue;
    SCOPED_TRACE(file);
    ++seen;
    const auto expectedPath = kKits / (file.substr(0, file.size() - ending.size()) + ".expected.json");
    ASSERT_TRUE(std::filesystem::exists(expectedPath)) << "no .expected.json beside it";
    const std::string expected = tooltest::readAll(expectedPath);
    const auto run = runTool(VELLORA_FILM_TOOL, {"kit", e.path().string()}, dir);
    EXPECT_EQ(run.out, expected);
    EXPECT_EQ(run.err, "");
    // A kit with problems is one a film would refuse.
    const bool clean = expected.find("\"problems\": []") != std::string::npos;
    EXPECT_EQ(run.status, clean ? 0 : 1);
  }
  EXPECT_GE(seen, 25);
  std::filesystem::remove_all(dir);
}

TEST(FilmTool, KitSwatch) {
  const auto dir = tooltest::freshFolder("vellora-film-swatch");
  const auto png = dir / "full.png";
  const auto run = runTool(VELLORA_FILM_TOOL, {"kit", (kKits / "full.kit.json").string(), "--swatch", png.string()}, dir);
  EXPECT_EQ(run.status, 0) << run.err;
  codec::Decoded picture;
  std::string error;
  ASSERT_TRUE(codec::decodeFile(png.string(), codec::DecodeOptions{}, &picture, &error)) << error;
  // The page colours in a row, then twelve roles, four a row.
  EXPECT_EQ(picture.width, 592);
  EXPECT_EQ(picture.height, 240);
  const auto pixel = [&](int x, int y) {
    const std::uint8_t* p = &picture.pixels[(std::size_t(y) * picture.width + x) * 4];
    char text[16];
    std::snprintf(text, sizeof text, "#%02x%02x%02x%02x", p[0], p[1], p[2], p[3]);
    return std::string(text);
  };
  const struct {
    const char* what;
    int x, y;
    const char* colour;
  } squares[] = {
      {"grey page", 4, 4, "#808080ff"},
      {"page top", 36, 36, "#2f3a4aff"},
      {"page bottom", 80, 36, "#5b4a42ff"},
      {"ink", 124, 36, "#2b2430ff"},
      {"accent", 168, 36, "#e0702fff"},
      {"deduv", 212, 36, "#f7efe0ff"},
      {"cloth darker, as given", 36, 92, "#7f241bff"},
      {"cloth base", 80, 92, "#c0392bff"},
      {"cloth lighter, as given", 124, 92, "#f0a49bff"},
      // sun is ["#ffcf3f"]: both others derived.
      {"sun darker", 180, 204, "#bf9b2fff"},
      {"sun base", 224, 204, "#ffcf3fff"},
      {"sun lighter", 268, 204, "#ffe082ff"},
      // glass is half see-through: it shows over the grey page.
      {"glass base", 224, 92, "#a8b4b8ff"},
  };
  for (const auto& s : squares) EXPECT_EQ(pixel(s.x, s.y), s.colour) << s.what;

  // However many roles a kit has, the picture stays bounded and says so.
  const auto many = dir / "many.kit.json";
  {
    std::ofstream out(many);
    out << "{\"roles\": {";
    for (int i = 0; i < 300; ++i) out << (i ? ", " : "") << "\"r" << i << "\": \"#336699\"";
    out << "}}\n";
  }
  const auto crowded = runTool(VELLORA_FILM_TOOL, {"kit", many.string(), "--swatch", png.string()}, dir);
  EXPECT_EQ(crowded.status, 0);
  EXPECT_EQ(crowded.err, "vellora-film: the swatch shows the first 256 of 300 roles\n");
  codec::PictureInfo info;
  ASSERT_TRUE(codec::probeFile(png.string(), &info, &error)) << error;
  EXPECT_EQ(info.height, 16 + (1 + 256 / 4) * 56);
  std::filesystem::remove_all(dir);
}

TEST(FilmTool, KitRefusals) {
  const auto dir = tooltest::freshFolder("vellora-film-kit-bad");
  const auto list = dir / "list.kit.json";
  {
    std::ofstream out(list);
    out << "[1, 2]\n";
  }
  const auto notKit = runTool(VELLORA_FILM_TOOL, {"kit", list.string()}, dir);
  EXPECT_EQ(notKit.status, 1);
  EXPECT_EQ(notKit.out, "");
  EXPECT_EQ(notKit.err, list.string() + ": a kit is one JSON object\n");
  const auto missing = runTool(VELLORA_FILM_TOOL, {"kit", (dir / "none.kit.json").string()}, dir);
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "vellora-film: no such file: " + (dir / "none.kit.json").string() + "\n");
  // A folder is not a kit file.
  EXPECT_EQ(runTool(VELLORA_FILM_TOOL, {"kit", dir.string()}, dir).status, 1);
  EXPECT_EQ(runTool(VELLORA_FILM_TOOL, {"kit", list.string(), "--out", "x"}, dir).status, 2);
  EXPECT_EQ(runTool(VELLORA_FILM_TOOL, {"kit", list.string(), "--swatch"}, dir).status, 2);
  std::filesystem::remove_all(dir);
}

TEST(FilmTool, DrawsEveryExampleList) {
  const auto dir = tooltest::freshFolder("vellora-film-draw");
  const std::filesystem::path examples = VELLORA_FILM_EXAMPLES_DIR;
  int drawn = 0;
  for (const auto& e : std::filesystem::directory_iterator(examples)) {
    if (e.path().extension() != ".json") continue;
    SCOPED_TRACE(e.path().filename().string());
    const auto png = dir / (e.path().stem().string() + ".png");
    const auto run = runTool(VELLORA_FILM_TOOL, {"draw", e.path().string(), "--size", "320x180", "--out", png.string()}, dir);
    EXPECT_EQ(run.status, 0) << run.err;
    codec::Decoded picture;
    std::string error;
    ASSERT_TRUE(codec::decodeFile(png.string(), {}, &picture, &error)) << error;
    EXPECT_EQ(picture.width, 320);
    EXPECT_EQ(picture.height, 180);
    ++drawn;
  }
  EXPECT_GE(drawn, 8);
  // The first fill of fills.json is blue where it lies, the paper elsewhere; top row first.
  const auto png = dir / "fills-big.png";
  ASSERT_EQ(runTool(VELLORA_FILM_TOOL,
                    {"draw", (examples / "fills.json").string(), "--size", "640x360", "--threads", "3", "--out",
                     png.string()},
                    dir)
                .status,
            0);
  codec::Decoded picture;
  std::string error;
  ASSERT_TRUE(codec::decodeFile(png.string(), {}, &picture, &error)) << error;
  const std::uint8_t* blue = &picture.pixels[(150u * 640 + 200) * 4];
  EXPECT_EQ(blue[0], 0x3b);
  EXPECT_EQ(blue[1], 0x6e);
  EXPECT_EQ(blue[2], 0xa5);
  const std::uint8_t* paper = &picture.pixels[(10u * 640 + 10) * 4];
  EXPECT_EQ(paper[0], 0xf4);
  std::filesystem::remove_all(dir);
}

TEST(FilmTool, DrawRefusesBadListsAndPictures) {
  const auto dir = tooltest::freshFolder("vellora-film-draw-bad");
  auto write = [&dir](const char* name, const std::string& text) {
    std::ofstream(dir / name, std::ios::binary) << text;
    return (dir / name).string();
  };
  auto draw = [&dir](const std::string& list) {
    return runTool(VELLORA_FILM_TOOL, {"draw", list, "--size", "64x64", "--out", (dir / "x.png").string()}, dir);
  };
  const std::string dash = write("dash.json", R"({"ops": [{"path": "M 0 0 L 9 9"}, {"path": "M 0 0 L 9 9", "dash": [1]}]})");
  auto run = draw(dash);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, dash + ": ops[1]: \"dash\" is [on, off] or [on, off, phase]\n");
  // Pictures are plain regular files beside the list: no folders, no links.
  const std::string outside = write("outside.json", R"({"pictures": {"p": "../x.png"}})");
  run = draw(outside);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("a picture is a file name beside the list"), std::string::npos) << run.err;
  std::filesystem::create_symlink(std::string(VELLORA_FILM_EXAMPLES_DIR) + "/sun.png", dir / "link.png");
  const std::string linked = write("linked.json", R"({"pictures": {"p": "link.png"}})");
  run = draw(linked);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("not a regular file: link.png"), std::string::npos) << run.err;
  EXPECT_FALSE(std::filesystem::exists(dir / "x.png"));
  // Usage mistakes.
  EXPECT_EQ(runTool(VELLORA_FILM_TOOL, {"draw", dash, "--size", "0x10", "--out", "y.png"}, dir).status, 2);
  EXPECT_EQ(runTool(VELLORA_FILM_TOOL, {"draw", dash, "--out", "y.png"}, dir).status, 2);
  EXPECT_EQ(runTool(VELLORA_FILM_TOOL, {"draw", dash, "--size", "8x8", "--threads", "0", "--out", "y.png"}, dir).status, 2);
  std::filesystem::remove_all(dir);
}

// The mean red, green and blue of an RGB picture.
std::vector<double> meanColour(const std::filesystem::path& png) {
  codec::Decoded picture;
  std::string error;
  codec::DecodeOptions options;
  options.channels = 3;
  EXPECT_TRUE(codec::decodeFile(png.string(), options, &picture, &error)) << error;
  EXPECT_EQ(picture.width, 1024);
  EXPECT_EQ(picture.height, 1024);
  std::vector<double> mean(3, 0);
  const std::size_t n = picture.pixels.size() / 3;
  for (std::size_t i = 0; i < n; ++i)
    for (int c = 0; c < 3; ++c) mean[c] += picture.pixels[i * 3 + c];
  for (double& m : mean) m /= double(n ? n : 1);
  return mean;
}

TEST(FilmTool, KitsByName) {
  const auto dir = tooltest::freshFolder("vellora-film-kit-names");
  const auto list = runTool(VELLORA_FILM_TOOL, {"kit", "list"}, dir);
  EXPECT_EQ(list.status, 0);
  EXPECT_EQ(list.out,
            "blueprint\nflat-infographic\ndeduv-diorama\nred-papercut\nsoft-glow\nsticker-popup\ntoon\ntoy-blocks\n"
            "chalkboard\npencil-sketchbook\nwhiteboard\n");
  EXPECT_EQ(runTool(VELLORA_FILM_TOOL, {"kit", "list", "--folder", "x"}, dir).status, 2);

  const auto toon = runTool(VELLORA_FILM_TOOL, {"kit", "toon"}, dir);
  EXPECT_EQ(toon.status, 0) << toon.err;
  EXPECT_NE(toon.out.find("\"name\": \"toon\""), std::string::npos);
  EXPECT_NE(toon.out.find("\"lookDeduv\": \"copy\""), std::string::npos);
  // A kit file in the film's folder comes first, with all its problems.
  std::filesystem::create_directories(dir / "films");
  std::ofstream(dir / "films" / "toon.kit.json") << R"({"about": "mine", "ink": "blue", "accent": "red"})";
  const auto own = runTool(VELLORA_FILM_TOOL, {"kit", "toon", "--folder", (dir / "films").string()}, dir);
  EXPECT_EQ(own.status, 1);
  EXPECT_NE(own.out.find("\"about\": \"mine\""), std::string::npos);
  EXPECT_NE(own.out.find("kit accent: \\\"red\\\" is not a colour"), std::string::npos) << own.out;
  // Names are case-sensitive: "Toon" names no kit.
  const auto missing = runTool(VELLORA_FILM_TOOL, {"kit", "Toon"}, dir);
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(missing.err.rfind("vellora-film: there's no kit called \"Toon\" (kits: blueprint, chalkboard, ", 0), 0u)
      << missing.err;
  std::filesystem::remove_all(dir);
}

TEST(FilmTool, TextureLayersFromTheBundlesPhotos) {
  const auto dir = tooltest::freshFolder("vellora-film-texture");
  const auto run = runTool(VELLORA_FILM_TOOL, {"texture", "kraft", "1", "crease-3", "--out", "k"}, dir);
  ASSERT_EQ(run.status, 0) << run.err;
  // Kraft is a light brown against the neutral 170; the crease photo sits
  // round the neutral 128.
  const auto deduv = meanColour(dir / "k-deduv.png");
  EXPECT_GT(deduv[0], deduv[1]);
  EXPECT_GT(deduv[1], deduv[2]);
  EXPECT_GT(deduv[0], 120);
  EXPECT_LT(deduv[0], 170);
  for (const double m : meanColour(dir / "k-crease.png")) EXPECT_NEAR(m, 128, 4);
  // The white deduv is the neutral deduv.
  ASSERT_EQ(runTool(VELLORA_FILM_TOOL, {"texture", "white", "1", "none", "--out", "w"}, dir).status, 0);
  for (const double m : meanColour(dir / "w-deduv.png")) EXPECT_NEAR(m, 170, 8);
  for (const double m : meanColour(dir / "w-crease.png")) EXPECT_EQ(m, 128);

  // A deduv the bundle has no photo of is a name that names nothing.
  const auto nothing = runTool(VELLORA_FILM_TOOL, {"texture", "glossy", "1", "none", "--out", "g"}, dir);
  EXPECT_EQ(nothing.status, 2);
  EXPECT_FALSE(std::filesystem::exists(dir / "g-deduv.png"));
  for (const std::vector<std::string>& bad :
       {std::vector<std::string>{"texture", "kraft", "3", "none", "--out", "x"},
        std::vector<std::string>{"texture", "kraft", "x", "none", "--out", "x"},
        std::vector<std::string>{"texture", "kraft", "1", "none"},
        std::vector<std::string>{"texture", "kraft", "1"}})
    EXPECT_EQ(runTool(VELLORA_FILM_TOOL, bad, dir).status, 2) << bad.size();
  std::filesystem::remove_all(dir);
}

TEST(FilmTool, LookOnAKit) {
  const auto dir = tooltest::freshFolder("vellora-film-look");
  const auto warm = runTool(VELLORA_FILM_TOOL, {"look", "--kit", "toon", "--look", R"({"tint": "warm"})"}, dir);
  ASSERT_EQ(warm.status, 0) << warm.err;
  EXPECT_NE(warm.out.find("\"warnings\": []"), std::string::npos) << warm.out;
  EXPECT_NE(warm.out.find("\"tint\": \"warm\""), std::string::npos);
  EXPECT_NE(warm.out.find("\"tintAmount\": 0.5"), std::string::npos);
  // Toon's accent #e2553d with green x 0.93 and blue x 0.84.
  EXPECT_NE(warm.out.find("\"accent\": \"#e24f33ff\""), std::string::npos) << warm.out;

  const auto sepia = runTool(VELLORA_FILM_TOOL, {"look", "--kit", "toon", "--look", R"({"tint": "sepia"})"}, dir);
  EXPECT_NE(sepia.out.find("meta.look.tint: use none, warm, cool or cream"), std::string::npos) << sepia.out;
  const auto options = runTool(
      VELLORA_FILM_TOOL, {"look", "--kit", "flat-infographic", "--options", R"({"crease": "crease-5", "texture": 0.8})"},
      dir);
  EXPECT_EQ(options.status, 0) << options.err;
  EXPECT_NE(options.out.find("\"texture\": \"crease-5\""), std::string::npos) << options.out;
  EXPECT_NE(options.out.find("\"textureAmount\": 0.8"), std::string::npos) << options.out;

  // A kit name found nowhere and JSON that doesn't read are the command line's.
  EXPECT_EQ(runTool(VELLORA_FILM_TOOL, {"look", "--kit", "Toon"}, dir).status, 2);
  EXPECT_EQ(runTool(VELLORA_FILM_TOOL, {"look", "--kit", "toon", "--look", "{"}, dir).status, 2);
  EXPECT_EQ(runTool(VELLORA_FILM_TOOL, {"look", "--look", "{}"}, dir).status, 2);
  std::filesystem::remove_all(dir);
}

}  // namespace

namespace {

// vellora-film library lists every built-in drawing with its kind, box,
// views and ports, its parts on the lines below, and draws them on contact
// sheets.
TEST(FilmTool, LibraryListsAndDrawsTheBuiltInDrawings) {
  const auto dir = tooltest::freshFolder("vellora-film-library");
  const auto run = runTool(VELLORA_FILM_TOOL, {"library"}, dir);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("\ncrate                plain          box [0, 0, 100, 100] ports top\n"
                         "    parts: box, rim.T, rim.B, rim.L, rim.R, brace\n"),
            std::string::npos);
  EXPECT_NE(run.out.find("\ntownsman             person adult   box [0, 0, 200, 404] views front three-quarter side back "
                         "ports feet hand.R head\n"),
            std::string::npos);
  EXPECT_NE(run.out.find("\ndog-rig              animal         box [0, 0, 300, 200] views side ports back head neck\n"),
            std::string::npos);
  EXPECT_NE(run.out.find(" rigged\n"), std::string::npos);
  const auto sheets = runTool(VELLORA_FILM_TOOL, {"library", "--sheet", (dir / "sheets").string()}, dir);
  EXPECT_EQ(sheets.status, 0) << sheets.err;
  int pngs = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir / "sheets")) {
    EXPECT_EQ(tooltest::readAll(e.path()).substr(0, 4), "\x89PNG") << e.path();
    ++pngs;
  }
  EXPECT_GE(pngs, 2);
  EXPECT_EQ(runTool(VELLORA_FILM_TOOL, {"library", "--sheet"}, dir).status, 2);
  EXPECT_EQ(runTool(VELLORA_FILM_TOOL, {"library", "--size", "3"}, dir).status, 2);
  std::filesystem::remove_all(dir);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
