// What the export makes a block at a time against the same made whole, in
// stretches of uneven lengths (one frame, a few, many, across a note's or a
// loop's start and end): the music beds, the sounds of effects track 2, and
// a sound file read by range. Any state not carried from one stretch to the
// next, or carried wrongly, shows as a differing sample.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>

#include "film/sound/ambience.h"
#include "film/sound/music_beds.h"
#include "film/sound/sound_file.h"
#include "sound_test_files.h"

namespace { namespace VELLORA_TEST_FILE {

using namespace soundtest;

namespace {

// Stretch lengths, used in turn until the end.
const std::size_t kStretches[] = {1, 4799, 3, 48000, 17, 32768, 480, 100000, 2};

// The first frame where two channels differ in their bits, or -1.
long firstDifference(const std::vector<float>& a, const std::vector<float>& b) {
  if (a.size() != b.size()) return 0;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::memcmp(&a[i], &b[i], sizeof(float)) != 0) return long(i);
  return -1;
}

}  // namespace

TEST(SoundStretches, BedsInStretchesAreTheWholeBeds) {
  for (const char* name : {"playful", "curious", "calm", "upbeat"}) {
    sl::SoundTrack whole;
    ASSERT_TRUE(sl::renderMusicBed(name, 6.1, whole));
    sl::MusicBedStream bed;
    ASSERT_TRUE(bed.open(name, 6.1));
    ASSERT_EQ(bed.frames(), whole.left.size());
    sl::SoundTrack parts;
    parts.left.assign(bed.frames(), 0.0f);
    parts.right.assign(bed.frames(), 0.0f);
    std::size_t at = 0;
    for (std::size_t k = 0; at < bed.frames(); ++k) {
      const std::size_t n = bed.next(kStretches[k % std::size(kStretches)], parts.left.data() + at,
                                     parts.right.data() + at);
      ASSERT_GT(n, 0u);
      at += n;
    }
    EXPECT_EQ(bed.next(10, parts.left.data(), parts.right.data()), 0u) << "nothing past the end";
    EXPECT_EQ(firstDifference(parts.left, whole.left), -1) << name;
    EXPECT_EQ(firstDifference(parts.right, whole.right), -1) << name;
  }
}

TEST(SoundStretches, EffectsInStretchesAreTheWholeEffects) {
  sl::FilmSound film;
  film.duration = 6;
  auto loop = [](const char* name, double start, double end, int follow) {
    sl::FilmSoundEntry e;
    e.loop = name;
    e.start = start;
    e.end = end;
    e.followLayer = follow;
    return e;
  };
  film.sounds = {loop("water", 0, 2, -1), loop("creak", 0.5, 5, 0), loop("grind", 1, 6, 1), loop("forest", 2, -1, -1),
                 loop("clack", 0, 3, 2)};
  film.layerTimeRate = [](int layer, double t) { return t < 2 + layer ? 1.0 : 0.3; };
  film.drawingOn = true;
  for (const char* tool : {"chalk", "marker", "brush", "pencil"}) {
    film.drawingTool = tool;
    sl::DrawSoundEvent scratch, erase, none;
    scratch.start = 0.3;
    scratch.end = 2.2;
    scratch.length = 700;
    erase = scratch;
    erase.start = 3;
    erase.end = 3.5;
    erase.kind = 7;
    none.start = none.end = 4;  // no length: takes nothing of the noise
    film.drawEvents = {scratch, none, erase};
    film.pageTurns = {1, 5.8};
    const std::size_t n = 6 * 48000;
    sl::SoundTrack whole;
    whole.left.assign(n, 0.0f);
    whole.right.assign(n, 0.0f);
    sl::addAmbienceLoops(film, 0.8, whole);
    sl::addDrawingSounds(film, 0.8, whole);
    sl::AmbienceStream stream(film, 0.8, n, true);
    for (int pass = 0; pass < 2; ++pass) {
      sl::SoundTrack parts;
      parts.left.assign(n, 0.0f);
      parts.right.assign(n, 0.0f);
      for (std::size_t at = 0, k = 0; at < n; ++k) {
        const std::size_t to = std::min(n, at + kStretches[k % std::size(kStretches)]);
        stream.add(at, to, parts.left.data() + at, parts.right.data() + at);
        at = to;
      }
      EXPECT_EQ(firstDifference(parts.left, whole.left), -1) << tool << ", pass " << pass;
      EXPECT_EQ(firstDifference(parts.right, whole.right), -1) << tool << ", pass " << pass;
      stream.rewind();
    }
  }
}

TEST(SoundStretches, AFileReadByRangeIsTheFileReadWhole) {
  Folder dir;
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"44100 Hz, up", sineWav(2.3, 0.5, 440, 44100)},
      {"96000 Hz, down", sineWav(1.1, 0.5, 300, 96000, 1)},
      {"48000 Hz", sineWav(1.7, 0.5, 200)},
  };
  for (const Case& c : cases) {
    const std::string path = dir.write("sound.wav", c.bytes);
    sl::SoundTrack whole;
    ASSERT_TRUE(sl::readSoundFile(path, whole)) << c.what;
    sl::SoundFileReader reader;
    ASSERT_TRUE(reader.open(path)) << c.what;
    ASSERT_EQ(reader.frames(), whole.left.size()) << c.what;
    const std::size_t n = whole.left.size();
    std::vector<float> left(n), right(n);
    // Backwards, so no range leans on the one read before it.
    std::vector<std::pair<std::size_t, std::size_t>> ranges;
    for (std::size_t at = 0, k = 0; at < n; ++k) {
      const std::size_t count = std::min(n - at, kStretches[k % std::size(kStretches)]);
      ranges.emplace_back(at, count);
      at += count;
    }
    std::reverse(ranges.begin(), ranges.end());
    for (const auto& [at, count] : ranges) ASSERT_TRUE(reader.read(at, count, left.data() + at, right.data() + at));
    EXPECT_EQ(firstDifference(left, whole.left), -1) << c.what;
    EXPECT_EQ(firstDifference(right, whole.right), -1) << c.what;
    std::string error;
    EXPECT_FALSE(reader.read(n - 1, 2, left.data(), right.data(), &error)) << "past the end";
    EXPECT_EQ(error, std::string(sl::kSoundUnreadable) + " (" + path + ")");
  }
}

}}  // namespace VELLORA_TEST_FILE
