// Hostile films: every value of the wrong kind or out of its range ends in
// one message naming where it stands, what was expected and what was found;
// files that are too large, not regular files or outside the film's folder
// are refused by name.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "film/document/film_cache.h"
#include "film/document/film_reader.h"
#include "film_pictures.h"

namespace { namespace VELLORA_TEST_FILE {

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
      {"finish kinds and ranges", film(R"({"finish": {"bloom": -1, "vignette": "x", "blurFar": 1e308}})"),
       {"meta.finish.bloom: -1 is out of range (0 to 4)", "meta.finish.vignette: should be a number, not text",
        "meta.finish.blurFar: 1e+308 is out of range (0 to 100)"}},
      {"finish, look and floor of other kinds", film(R"({"finish": 3, "look": [], "floor": 1})"),
       {R"(meta.finish: should be an object {"bloom": ..., "vignette": ...}, not a number)",
        "meta.floor: should be text in quotes, not a number", "meta.look: should be an object, not a list"}},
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
       {R"(sounds[0]: should be an object {"on": ..., "play": ...}, not a number)"}},
      {"cue kinds", film("{}", R"("sounds": [{"play": 1, "file": [], "loop": 2, "follow": 3, "gain": "loud"}], )"),
       {"sounds[0].play: should be text in quotes, not a number", "sounds[0].file: should be text in quotes, not a list",
        "sounds[0].gain: should be a number (0 to 4; 1 = as made), not text",
        "sounds[0].loop: should be text in quotes, not a number",
        "sounds[0].follow: should be text in quotes, not a number",
        R"(sounds[0]: needs "play": a built-in sound, or "file": a sound file in the film's folder)"}},
      {"cue ranges", film("{}", R"("sounds": [{"play": "pop", "offset": 1e308, "track": 7, "teeth": -1}], )"),
       {"sounds[0].offset: 1e+308 is out of range (-3600 to 3600)",
        "sounds[0].teeth: -1 is out of range (0 to 1000)"}},
      {"times beyond any film", film("{}", R"("sounds": [{"play": "pop", "on": {"s": 1e308}},
                                                     {"play": "pop", "on": {"word": 0, "offset": -1e9}}], )"),
       {"sounds[0].on.s: 1e+308 is out of range (-3600 to 3600)",
        "sounds[1].on.offset: -1e+09 is out of range (-3600 to 3600)"}},
      {"a duck past any hearing", film("{}", R"("music": {"bed": "calm", "duck": 1e308}, )"),
       {"music.duck: 1e+308 is out of range (-100 to 100)"}},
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

TEST(FilmRefusals, LabelsAndLayerEntries) {
  const auto layers = [](const std::string& entries) {
    return R"({"format": "storyloom/1", "meta": {}, "layers": )" + entries + "}";
  };
  expectErrors({
      {"labels kinds and ranges", film("{}", R"("labels": {"size": 0, "opacity": "x", "show": 1, "items": {}}, )"),
       {"labels.show: should be true or false, not a number", "labels.size: 0 is out of range (0.01 to 10)",
        "labels.opacity: should be a number, not text",
        R"(labels.items: should be a list of labels [ {"text": ...}, ... ], not an object)"}},
      {"id as a number", layers(R"([{"id": 3, "text": "x", "at": [0, 0]}])"),
       {"layer 0 id: should be text in quotes, not a number", R"(layer 0: needs an "id")"}},
      {"at far away keeps its default", layers(R"([{"id": "a", "text": "x", "at": [1e308, 0]}])"),
       {R"(layer 0 "a" at: 1e+308 is out of range (-1e+06 to 1e+06))"}},
      {"numbers of the wrong kind or range",
       layers(R"([{"id": "a", "text": "x", "at": [0, 0], "size": "big", "opacity": 2, "turn": 1e308,
                   "speed": -1, "fps": 0}])"),
       {R"(layer 0 "a" fps: 0 is out of range (1 to 240))", R"(layer 0 "a" size: should be a number, not text)",
        R"(layer 0 "a" turn: 1e+308 is out of range (-36000 to 36000))",
        R"(layer 0 "a" opacity: 2 is out of range (0 to 1))", R"(layer 0 "a" speed: -1 is out of range (0 to 1000))"}},
      {"texts and flags of the wrong kind",
       layers(R"([{"id": "a", "text": ["x"], "at": [0, 0], "flip": "yes", "parent": 1, "facing": [90]}])"),
       {R"(layer 0 "a" text: should be text in quotes (or a number), not a list)",
        R"(layer 0 "a" flip: should be true or false, not text)",
        R"(layer 0 "a" parent: should be text in quotes, not a number)",
        R"(layer 0 "a" facing: should be degrees or right, left, back or three-quarter, not a list)"}},
      {"inside objects", layers(R"([{"id": "a", "text": "x", "at": [0, 0], "drawOn": {"pace": "slow"},
                                     "character": {"size": -1}, "magnify": {"zoom": 1e9, "at": [0, 0]}}])"),
       {R"(layer 0 "a" drawOn.pace: should be a number, not text)",
        R"(layer 0 "a" magnify.zoom: 1e+09 is out of range (0 to 100))",
        R"(layer 0 "a" character.size: -1 is out of range (0 to 10))",
        R"(layer 0 "a": "character" goes on a drawing ("draw"))"}},
  });
}

TEST(FilmRefusals, Shots) {
  expectErrors({
      {"a shot that is no object", film("{}", R"("shots": [3], )"),
       {R"(shots[0]: should be an object {"on": ..., "subject": ...}, not a number)",
        R"(shots[0]: needs a "subject" (a layer id, or a list of them) or an "area": [x, y, w, h])"},
       {R"(shots[0]: no "motive" (establish, reveal, follow, connect, focus or payoff): every move needs a reason)"}},
      {"shot kinds and ranges",
       film("{}", R"("shots": [{"subject": "all", "motive": "establish", "enter": 5, "yaw": 1e308, "cut": 1,
                                "for": "long", "offset": -1e9}], )"),
       {"shots[0].enter: should be text in quotes, not a number",
        "shots[0].yaw: 1e+308 is out of range (-3600 to 3600)", "shots[0].offset: -1e+09 is out of range (-3600 to 3600)",
        "shots[0].cut: should be true or false, not a number", "shots[0].for: should be a number (seconds), not text"}},
  });
}

TEST(FilmRefusals, ActionsAndTheModel) {
  const std::string box = R"("layers": [{"id": "box", "text": "x", "at": [0, 0]}], )";
  const auto with = [&](const std::string& more) {
    return R"({"format": "storyloom/1", "meta": {}, )" + box + more + R"("about": 0})";
  };
  expectErrors({
      {"action kinds and ranges",
       with(R"("actions": [{"do": "move", "target": "box", "on": {"s": 1}, "to": [0, 0], "slot": "two",
                            "count": 0, "arc": 1e308, "for": -5}], )"),
       {"actions[0] (move box) for: -5 is out of range (-1 to 3600)",
        "actions[0] (move box) slot: should be a number, not text",
        "actions[0] (move box) count: 0 is out of range (1 to 100000)",
        "actions[0] (move box) arc: 1e+308 is out of range (-1e+06 to 1e+06)"},
       {R"(world: unknown key "about" (ignored))"}},
      {"flow numbers",
       with(R"("model": {"links": [{"id": "l", "from": "box", "to": "box", "width": [1, 1e9], "bend": "x"}],
                         "flows": [{"id": "f", "along": ["l"], "spacing": 0, "speed": -1, "tumble": "fast"}]}, )"),
       {R"(model.links[0] "l" bend: should be a number, not text)",
        R"(model.links[0] "l" width: 1e+09 is out of range (0 to 10000))",
        R"(model.flows[0] "f" speed: -1 is out of range (0 to 1e+06))",
        R"(model.flows[0] "f" spacing: 0 is out of range (1 to 1e+06))",
        R"(model.flows[0] "f" tumble: should be a number, not text)"},
       {R"(world: unknown key "about" (ignored))"}},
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
  // The script is read for the words' captions.
  const auto script =
      read(film(R"({"script": "pipe.json", "words": [{"word": "hi", "start": 0, "end": 1}]})"), dir / "film.json");
  EXPECT_NE(std::find(script->warnings.begin(), script->warnings.end(),
                      "meta.script: can't read " + pipe +
                          ": it is a named pipe, not a regular file (captions show the aligner's words)"),
            script->warnings.end())
      << ::testing::PrintToString(script->warnings);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
