// Hostile films: every value of the wrong kind or out of its range ends in
// one message naming where it stands, what was expected and what was found;
// files that are too large, not regular files or outside the film's folder
// are refused by name.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "film/document/film_cache.h"
#include "film/document/film_reader.h"
#include "film_pictures.h"

namespace {

using Lines = std::vector<std::string>;

std::shared_ptr<sl::World> read(const std::string& text, const std::string& path = "/no/such/folder/film.json") {
  sl::Json json;
  std::string error;
  EXPECT_TRUE(sl::parseJson(text, json, error)) << error << "\n" << text;
  return sl::buildWorld(json, path, "");
}

std::string film(const std::string& meta, const std::string& more = "") {
  return R"({"format": "storyloom/1", "meta": )" + meta + ", " + more + R"("layers": []})";
}

struct Case {
  const char* name;
  std::string film;
  Lines errors;
  Lines warnings = {};
};

void expectErrors(const std::vector<Case>& cases, const std::string& path = "/no/such/folder/film.json") {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto world = read(c.film, path);
    EXPECT_EQ(world->errors, c.errors);
    Lines warnings = world->warnings;
    std::erase(warnings, "no shots: the camera shows the whole stage");
    EXPECT_EQ(warnings, c.warnings);
  }
}

TEST(FilmRefusals, SectionsOfTheWrongKind) {
  expectErrors({
      {"meta a list", R"({"format": "storyloom/1", "meta": [1, 2], "layers": []})",
       {R"(meta: should be an object {"size": [1920, 1080], "fps": 24, ...}, not a list)"}},
      {"layers an object", R"({"format": "storyloom/1", "meta": {}, "layers": {"a": 1}})",
       {"layers: should be a list of layer entries [ {...}, ... ], not an object"}},
      {"kit an object", film("{}", R"("kit": {"name": "toon"}, )"), {"kit: should be a kit's name, not an object"}},
      {"drawing a number", film("{}", R"("drawing": 3, )"),
       {"drawing: should be a tool's name or an object (the film's drawing look), not a number"}},
      {"model a list", film("{}", R"("model": [], )"),
       {R"(model: should be an object {"parts": [...], "links": [...], ...}, not a list)"}},
      {"actions, shots and setups", film("{}", R"("actions": {}, "shots": "wide", "setups": [], )"),
       {"actions: should be a list of actions [ {...}, ... ], not an object",
        "shots: should be a list of shots [ {...}, ... ], not text",
        R"(setups: should be an object {"name": {...}, ...}, not a list)"}},
      {"sounds an object", film("{}", R"("sounds": {"play": "pop"}, )"),
       {"sounds: should be a list of sound cues, not an object"}},
      {"music a number", film("{}", R"("music": 3, )"),
       {R"(music: should be a built-in bed's name or {"bed": ..., "file": ...}, not a number)"}},
  });
}

TEST(FilmRefusals, MetaKindsAndRanges) {
  expectErrors({
      {"fps as text", film(R"({"fps": "fast"})"), {"meta.fps: should be a number, not text"}},
      {"size as text", film(R"({"size": "big"})"), {"meta.size: should be [width, height] in pixels, not text"}},
      {"size of texts", film(R"({"size": ["a", "b"]})"),
       {"meta.size must be [width, height] in pixels (1920 x 1080 wide, 1080 x 1920 tall, 1080 x 1080 square)"}},
      {"duration as a list", film(R"({"duration": [1]})"), {"meta.duration: should be a number, not a list"}},
      {"horizon as text", film(R"({"horizon": "x"})"), {"meta.horizon: should be a number, not text"}},
      {"huge ground", film(R"({"ground": 1e308})"), {"meta.ground: 1e+308 is out of range (-1e+06 to 1e+06)"}},
      {"book depth below one", film(R"({"book": {"deep": -5}})"),
       {"meta.book.deep: -5 is out of range (1 to 1e+06)"}},
      {"huge stage", film(R"({"stage": [0, 0, 1e308, 1080]})"),
       {"meta.stage: 1e+308 is out of range (-1e+06 to 1e+06)"}},
      {"stage with text", film(R"({"stage": [0, "top", 1920, 1080]})"),
       {"meta.stage: should be [x, y, w, h] of numbers, not text"}},
      {"voice as a number", film(R"({"voice": 3})"), {"meta.voice: should be text in quotes, not a number"}},
      {"texts as other kinds", film(R"({"place": 1, "era": [], "title": {}, "paths": true, "labels": 2})"),
       {"meta.place: should be text in quotes, not a number", "meta.era: should be text in quotes, not a list",
        "meta.title: should be text in quotes, not an object", "meta.paths: should be text in quotes, not true/false",
        "meta.labels: should be text in quotes, not a number"}},
      {"lens and script as numbers", film(R"({"lens": 35, "script": 1})"),
       {"meta.lens: should be text in quotes, not a number", "meta.script: should be text in quotes, not a number"}},
      {"autoSounds as text", film(R"({"autoSounds": "yes"})"), {"meta.autoSounds: should be true or false, not text"}},
      {"kind, focus and motionBlur", film(R"({"kind": 3, "focus": [1], "motionBlur": "lots"})"),
       {"meta.focus: should be a number from 0 to 1, text or false, not a list",
        "meta.motionBlur: should be a number (0 to 16), not text",
        "meta.kind: should be text or a list of texts, not a number"}},
      {"captions as a number", film(R"({"captions": 3})"),
       {"meta.captions: should be burned, srt, off, true or false, not a number"}},
      {"words as a number", film(R"({"words": 5})"),
       {"meta.words: should be a words file's name, a list or an object, not a number"}},
      {"word list as text", film(R"({"words": {"words": "hello"}})"),
       {"meta.words.words: should be a list, not text"}},
  });
}

TEST(FilmRefusals, SoundCuesAndMusic) {
  expectErrors({
      {"a cue that is no object", film("{}", R"("sounds": [3], )"),
       {R"(sounds[0]: should be an object {"on": ..., "play": ...}, not a number)",
        R"(sounds[0]: needs "play": a built-in sound, or "file": a sound file in the film's folder)"}},
      {"cue kinds", film("{}", R"("sounds": [{"play": 1, "file": [], "loop": 2, "follow": 3, "gain": "loud"}], )"),
       {"sounds[0].play: should be text in quotes, not a number", "sounds[0].file: should be text in quotes, not a list",
        "sounds[0].gain: should be a number (0 to 4; 1 = as made), not text",
        "sounds[0].loop: should be text in quotes, not a number",
        "sounds[0].follow: should be text in quotes, not a number",
        R"(sounds[0]: needs "play": a built-in sound, or "file": a sound file in the film's folder)"}},
      {"cue ranges", film("{}", R"("sounds": [{"play": "pop", "offset": 1e308, "track": 7, "teeth": -1}], )"),
       {"sounds[0].offset: 1e+308 is out of range (-3600 to 3600)", "sounds[0].track: 7 is out of range (0 to 2)",
        "sounds[0].teeth: -1 is out of range (0 to 1000)"}},
      {"a huge gain is said short", film("{}", R"("sounds": [{"play": "pop", "gain": 1e20}], )"), {},
       {"sounds[0]: gain 1e+20 (0..4; 1 = as made)"}},
      {"music kinds", film("{}", R"("music": {"bed": 1, "gain": "up", "duck": "lots"}, )"),
       {"music.bed: should be text in quotes, not a number",
        "music.gain: should be a number (0 to 4; 1 = as made), not text", "music.duck: should be a number (dB), not text",
        R"(music: no built-in bed "" (beds: playful, curious, calm, upbeat; or "file": your own))"}},
      {"music gain and duck out of range", film("{}", R"("music": {"bed": "calm", "gain": 1e300, "duck": -1}, )"), {},
       {"music: gain 1e+300 (0..4; 1 = as made)",
        "music: duck -1 (how many dB the voice sits above the music: 6..20 is usual)"}},
  });
}

// Sound files stay in the film's folder, as pictures and kits do, and must be
// regular files; a refused one is dropped so that the mix never opens it.
TEST(FilmRefusals, SoundFilesStayInTheFilmsFolder) {
  filmtest::ScratchFolder dir;
  ASSERT_FALSE(dir.path.empty());
  ASSERT_EQ(::mkfifo((dir / "pipe.wav").c_str(), 0600), 0);
  std::filesystem::create_directory(dir / "folder.wav");
  std::filesystem::create_directory_symlink("/tmp", dir / "out");
  std::ofstream(dir / "good.wav") << "RIFF";
  const std::string path = dir / "film.json";
  expectErrors(
      {
          {"voice climbs out", film(R"({"voice": "../v.wav"})"),
           {R"(meta.voice: the voice file "../v.wav" leaves the film's folder (".." climbs above it))"}},
          {"voice from the root", film(R"({"voice": "/etc/v.wav"})"),
           {R"(meta.voice: the voice file "/etc/v.wav" is an absolute path (name a file in the film's folder))"}},
          {"voice a named pipe", film(R"({"voice": "pipe.wav"})"),
           {R"(meta.voice: the voice file "pipe.wav" is a named pipe, not a regular file)"}},
          {"music through a link", film("{}", R"("music": {"file": "out/m.wav"}, )"),
           {R"(music: the music file "out/m.wav" is a link that leads out of the film's folder)"}},
          {"music a folder", film("{}", R"("music": {"file": "folder.wav"}, )"),
           {R"(music: the music file "folder.wav" is a folder, not a regular file)"}},
          {"cue file a pipe", film("{}", R"("sounds": [{"file": "pipe.wav"}, {"file": "../x.wav", "play": "pop"}], )"),
           {R"(sounds[0]: the sound file "pipe.wav" is a named pipe, not a regular file)",
            R"(sounds[1]: the sound file "../x.wav" leaves the film's folder (".." climbs above it))"}},
          {"files inside, or not there yet, are taken",
           film(R"({"voice": "good.wav"})", R"("music": {"file": "later.wav"}, "sounds": [{"file": "sub/x.wav"}], )"),
           {}},
      },
      path);
  const auto refused = read(film(R"({"voice": "pipe.wav"})", R"("music": {"file": "../m.wav"}, )"), path);
  EXPECT_EQ(refused->voice, "");
  EXPECT_EQ(refused->musicFile, "");
}

// The film file itself and its words file: a named pipe is never opened,
// and a file over the reader's limit is refused before it is read.
TEST(FilmRefusals, FilesTooLargeOrNotRegular) {
  filmtest::ScratchFolder dir;
  ASSERT_FALSE(dir.path.empty());
  const std::string pipe = dir / "pipe.json";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const std::string big = dir / "big.json";
  {
    const int fd = ::open(big.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, off_t(65) << 20), 0);  // sparse: no 65 MiB written
    ::close(fd);
  }
  EXPECT_EQ(sl::loadWorldCached(pipe, "", nullptr)->errors,
            Lines{"there's no world file at " + pipe + ": it is a named pipe, not a regular file"});
  EXPECT_EQ(sl::loadWorldCached(big, "", nullptr)->errors,
            Lines{"can't open " + big + ": it is over the 64 MiB limit"});
  EXPECT_EQ(read(film(R"({"words": "pipe.json"})"), dir / "film.json")->errors,
            Lines{"meta.words: can't open " + pipe + ": it is a named pipe, not a regular file"});
  EXPECT_EQ(read(film(R"({"words": "big.json"})"), dir / "film.json")->errors,
            Lines{"meta.words: can't open " + big + ": it is over the 64 MiB limit"});
}

}  // namespace
