// The files a film names: those that are too large or not regular files are
// refused by name (sound files with a warning), and never opened.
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

// A sound file that is not a regular file is a warning: the film keeps its
// name, frames draw (they never read sound files) and the mix goes on
// without it with its note. Where their names lead is film_folder_test's.
TEST(FilmRefusals, SoundFilesThatArentRegularFilesAreWarnings) {
  filmtest::ScratchFolder dir;
  ASSERT_FALSE(dir.path.empty());
  ASSERT_EQ(::mkfifo((dir / "pipe.wav").c_str(), 0600), 0);
  std::filesystem::create_directory(dir / "folder.wav");
  // Two frames of 16-bit mono PCM at 48000 Hz.
  std::ofstream(dir / "good.wav", std::ios::binary)
      << std::string("RIFF\x28\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x80\xbb\0\0\0\x77\x01\0\x02\0\x10\0data\x04\0\0\0\x01\0\x02\0",
                     48);
  std::ofstream(dir / "bare.wav", std::ios::binary) << std::string("RIFF\0\0\0\0WAVE", 12);
  std::ofstream(dir / "song.mp3", std::ios::binary) << "ID3\x04 an MP3 as a user drops it in";
  const std::string path = dir / "film.json";
  const std::string mixed = " (the film is mixed without it)";
  expectErrors(
      {
          {"voice a named pipe", film(R"({"voice": "pipe.wav"})"), {},
           {R"(meta.voice: the voice file "pipe.wav" is a named pipe, not a regular file)" + mixed}},
          {"music a folder", film("{}", R"("music": {"file": "folder.wav"}, )"), {},
           {R"(music: the music file "folder.wav" is a folder, not a regular file)" + mixed}},
          {"cue files not regular",
           film("{}", R"("sounds": [{"file": "pipe.wav"}, {"file": "folder.wav", "play": "pop"}], )"), {},
           {R"(sounds[0]: the sound file "pipe.wav" is a named pipe, not a regular file)" + mixed,
            R"(sounds[1]: the sound file "folder.wav" is a folder, not a regular file)" + mixed}},
          // There and readable, but no sound the mix can take: check says why.
          {"files the sound reader refuses",
           film(R"({"voice": "bare.wav"})", R"("sounds": [{"file": "song.mp3"}], )"), {},
           {R"(meta.voice: the voice file "bare.wav": this WAV / AIFF isn't plain PCM)" + mixed,
            R"(sounds[0]: the sound file "song.mp3": not a WAV or AIFF file (the editor turns MP3s into WAV when )"
            R"(you drop them in))" + mixed}},
          {"files, or files not there yet, are taken",
           film(R"({"voice": "good.wav"})", R"("music": {"file": "later.wav"}, "sounds": [{"file": "sub/x.wav"}], )"),
           {}},
      },
      path);
  const auto kept = read(film(R"({"voice": "pipe.wav"})", R"("music": {"file": "folder.wav"}, )"), path);
  EXPECT_EQ(kept->voice, "pipe.wav");
  EXPECT_EQ(kept->musicFile, "folder.wav");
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
