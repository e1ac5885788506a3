// The user's guide to films (docs/films.md) and the example films it builds
// and points at: each example reads without a message and draws a frame that
// isn't empty; the walkthrough's film does what the guide says (the cup comes
// in on its word, the chime plays there, four tracks and a cue sheet are
// written); and the guide's reference names every key the film reader takes,
// and no key it would warn about.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "film/document/components.h"
#include "film/document/drawing_look.h"
#include "film/document/film_look.h"
#include "film/document/film_reader.h"
#include "film/document/film_sounds.h"
#include "film/document/json.h"
#include "film/document/layer.h"
#include "film/document/part_paint.h"
#include "film/document/timeline.h"
#include "film/document/world.h"
#include "film/frames/sound_clock.h"
#include "film/sound/sound_export.h"
#include "film/sound/sound_file.h"
#include "painted_frame.h"
#include "sound/sound_test_files.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

namespace fs = std::filesystem;

std::string examplePath(const std::string& name) {
  return std::string(VELLORA_EXAMPLES_DIR) + "/" + name + "/world.json";
}

std::shared_ptr<sl::World> readExample(const std::string& name) {
  sl::Json json;
  std::string error;
  EXPECT_TRUE(sl::readJsonFile(examplePath(name), json, error)) << error;
  return sl::buildWorld(json, examplePath(name), "");
}

// Share of the frame's pixels that stand out from its top-left corner, the
// background: a frame with nothing drawn on it gives (nearly) none.
double drawnShare(const sl::World& film, double t) {
  filmtest::PaintedFrame f;
  filmtest::paintFrame(film, t, 320, 180, f);
  const std::vector<std::uint8_t> rgba = filmtest::rasterFrame(f);
  std::size_t drawn = 0;
  for (std::size_t i = 0; i < rgba.size(); i += 4) {
    int d = 0;
    for (int c = 0; c < 3; ++c) d += std::abs(int(rgba[i + c]) - int(rgba[c]));
    if (d > 60) ++drawn;
  }
  return double(drawn) / double(rgba.size() / 4);
}

TEST(GuideFilms, ExamplesReadCleanlyAndDrawSomething) {
  const struct {
    const char* name;
    double t;
  } films[] = {{"explainer", 3.5}, {"diorama", 1}, {"components", 3}, {"whiteboard-film", 7}, {"market-day", 4}};
  for (const auto& film : films) {
    SCOPED_TRACE(film.name);
    const auto w = readExample(film.name);
    EXPECT_TRUE(w->errors.empty()) << w->errors.front();
    EXPECT_TRUE(w->warnings.empty()) << w->warnings.front();
    EXPECT_GT(drawnShare(*w, film.t), 0.05);
  }
}

TEST(GuideFilms, TheWalkthroughsCupComesInOnItsWord) {
  const auto w = readExample("explainer");
  ASSERT_TRUE(w->errors.empty()) << w->errors.front();
  // The voice says "cup" at 4.9 s; the cup is hidden until then.
  const int cup = w->layerIndex.at("cup");
  EXPECT_FALSE(w->layerShownAt(cup, 4.8));
  EXPECT_TRUE(w->layerShownAt(cup, 5.0));
  // The label on the spout found its own place beside the kettle.
  const sl::Layer& label = w->layers[std::size_t(w->layerIndex.at("spout-label"))];
  EXPECT_EQ(label.leader, "kettle.spout");
  EXPECT_TRUE(label.sidePlaced);
  // Captions come from the script, with its capitals and full stops.
  ASSERT_FALSE(w->captions.empty());
  EXPECT_EQ(w->captions.front().text, "The kettle boils the water.");
}

// Peak of a track's left channel between two times.
float peakBetween(const sl::SoundTrack& track, double from, double to) {
  float peak = 0;
  const std::size_t end = std::min(track.left.size(), std::size_t(to * track.rate));
  for (std::size_t i = std::size_t(from * track.rate); i < end; ++i) peak = std::max(peak, std::fabs(track.left[i]));
  return peak;
}

TEST(GuideFilms, TheWalkthroughsSoundExports) {
  sl::FilmSound sound;
  std::vector<std::string> errors;
  std::shared_ptr<const sl::World> world;
  ASSERT_TRUE(sl::loadFilmSound(examplePath("explainer"), sound, errors, &world)) << errors.front();
  sl::attachLayerClocks(sound, world);
  soundtest::Folder dir;
  std::string sheet;
  ASSERT_TRUE(sl::exportFilmSound(sound, dir.path.string(), &sheet));
  for (const char* name : {"voice.wav", "music.wav", "sfx-1.wav", "sfx-2.wav", "sound-cues.txt"})
    EXPECT_TRUE(fs::exists(dir.file(name))) << name;
  EXPECT_NE(sheet.find("   4.900 \xC2\xB7 sfx-1 \xC2\xB7 chime \xC2\xB7 cup\n"), std::string::npos) << sheet;
  EXPECT_NE(sheet.find("bed: calm"), std::string::npos) << sheet;

  sl::SoundTrack effects, music;
  ASSERT_TRUE(sl::readSoundFile(dir.file("sfx-1.wav"), effects));
  ASSERT_TRUE(sl::readSoundFile(dir.file("music.wav"), music));
  EXPECT_LT(peakBetween(effects, 4.0, 4.85), 1e-4) << "nothing sounds between the bubbles and the chime";
  EXPECT_GT(peakBetween(effects, 4.9, 5.4), 0.01) << "the chime on \"cup\"";
  EXPECT_GT(peakBetween(music, 1, 3), 0.01);
}

// The guide, and one section of it: from the heading whose text is title to
// the next heading of its level or above, leaving out the subsections named
// in skip (they document tables of their own).
std::string readGuide() {
  std::ifstream in(VELLORA_FILMS_GUIDE);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

int headingLevel(const std::string& line) {
  std::size_t n = 0;
  while (n < line.size() && line[n] == '#') ++n;
  return n > 0 && n < line.size() && line[n] == ' ' ? int(n) : 0;
}

std::string guideSection(const std::string& guide, const std::string& title, const std::set<std::string>& skip) {
  std::istringstream lines(guide);
  std::string line, section;
  int level = 0, skipping = 0;
  bool fenced = false;
  while (std::getline(lines, line)) {
    if (line.rfind("```", 0) == 0) fenced = !fenced;
    const int h = fenced ? 0 : headingLevel(line);
    if (h > 0) {
      const std::string text = line.substr(std::size_t(h) + 1);
      if (level == 0) {
        if (text == title) level = h;
        continue;
      }
      if (h <= level) break;
      if (skipping > 0 && h <= skipping) skipping = 0;
      if (skipping == 0 && skip.count(text)) skipping = h;
    }
    if (level > 0 && skipping == 0) section += line + "\n";
  }
  return section;
}

// The keys a section's tables list: the first cell of each row, in backticks.
std::set<std::string> tableKeys(const std::string& section) {
  static const std::regex row(R"(^\| `([^`]+)` \|)");
  std::set<std::string> keys;
  std::istringstream lines(section);
  std::string line;
  std::smatch m;
  while (std::getline(lines, line))
    if (std::regex_search(line, m, row)) keys.insert(m[1]);
  return keys;
}

TEST(GuideFilms, TheReferenceNamesEveryKeyTheReaderTakes) {
  const std::string guide = readGuide();
  ASSERT_FALSE(guide.empty()) << VELLORA_FILMS_GUIDE;
  const std::map<std::string, const std::set<std::string>*> tables = {
      {"The top level", &sl::filmKeys()},
      {"meta", &sl::metaKeys()},
      {"meta.finish", &sl::metaFinishKeys()},
      {"meta.look", &sl::lookKeys()},
      {"drawing: the drawing look", &sl::drawingLookKeys()},
      {"Parts", &sl::partKeys()},
      {"Layers", &sl::layerKeys()},
      {"drawOn", &sl::layerDrawKeys()},
      {"character", &sl::layerCharacterKeys()},
      {"Labels and callouts", &sl::labelsKeys()},
      {"Label items", &sl::labelItemKeys()},
      {"Actions", &sl::actionKeys()},
      {"Shots", &sl::shotKeys()},
      {"Sound cues", &sl::soundKeys()},
      {"Music", &sl::musicKeys()},
      {"Set-ups", &sl::setupKeys()},
      {"A set-up's layers", &sl::setupLayerKeys()},
      {"Models", &sl::modelKeys()},
      {"Links", &sl::linkKeys()},
      {"Flows", &sl::flowKeys()},
  };
  std::set<std::string> subsections;
  for (const auto& [title, keys] : tables) subsections.insert(title);
  for (const auto& [title, keys] : tables) {
    SCOPED_TRACE(title);
    std::set<std::string> others = subsections;
    others.erase(title);
    const std::string section = guideSection(guide, title, others);
    ASSERT_FALSE(section.empty()) << "docs/films.md has no section \"" << title << "\"";
    for (const std::string& key : *keys)
      EXPECT_NE(section.find("`" + key + "`"), std::string::npos) << "docs/films.md doesn't name `" << key << "`";
    // A key the guide lists that the reader doesn't take would only earn its
    // user an "unknown key" warning.
    for (const std::string& key : tableKeys(section))
      EXPECT_TRUE(keys->count(key)) << "docs/films.md lists `" << key << "`, which the reader warns about";
  }
}

TEST(GuideFilms, TheReferenceNamesEveryComponentDial) {
  const std::string guide = readGuide();
  for (const sl::ComponentInfo& c : sl::componentCatalog()) {
    SCOPED_TRACE(c.name);
    const std::string section = guideSection(guide, "`" + c.name + "`", {});
    ASSERT_FALSE(section.empty()) << "docs/films.md has no section for the component";
    std::set<std::string> dials;
    for (const sl::ComponentParam& p : c.params) {
      dials.insert(p.name);
      EXPECT_NE(section.find("`" + p.name + "`"), std::string::npos) << p.name;
    }
    for (const std::string& key : tableKeys(section)) EXPECT_TRUE(dials.count(key)) << key;
  }
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
