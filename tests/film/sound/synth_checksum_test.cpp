// Every built-in sound and a rendering of each bed against goldens/synth.txt:
// bit for bit on the compiler and libm the goldens were made with, else the
// same length and the RMS of every eighth within 0.1 % (another libm's sines
// differ in their last bits). VELLORA_UPDATE_GOLDEN=1 rewrites the file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>

#include "film/sound/builtin_sounds.h"
#include "film/sound/music_beds.h"
#include "synth_fingerprint.h"

namespace { namespace VELLORA_TEST_FILE {

using namespace soundtest;

namespace {

const std::string kGolden = std::string(VELLORA_SOUND_FIXTURES) + "/goldens/synth.txt";

std::vector<Fingerprint> renderAll() {
  std::vector<Fingerprint> out;
  for (const sl::BuiltinSoundRow& row : sl::builtinSoundRows()) {
    sl::SoundTrack t;
    EXPECT_TRUE(sl::builtinSoundSamples(row.name, t));
    out.push_back(fingerprint(row.name, t));
  }
  const std::pair<const char*, double> beds[] = {{"playful", 10}, {"curious", 10.4}, {"calm", 12}, {"upbeat", 8}};
  for (auto [bed, seconds] : beds) {
    sl::SoundTrack t;
    EXPECT_TRUE(sl::renderMusicBed(bed, seconds, t));
    char name[64];
    std::snprintf(name, sizeof name, "bed:%s@%g", bed, seconds);
    out.push_back(fingerprint(name, t));
  }
  return out;
}

}  // namespace

TEST(SynthChecksums, SoundsAndBedsMatchTheirGoldens) {
  const std::vector<Fingerprint> got = renderAll();
  if (std::getenv("VELLORA_UPDATE_GOLDEN")) {
    std::ofstream out(kGolden, std::ios::binary);
    out << "# name frames fnv1a-of-float-bits rms-of-eighths(left, then right)\n";
    for (const Fingerprint& f : got) out << f.line() << "\n";
    return;
  }
  std::ifstream in(kGolden, std::ios::binary);
  ASSERT_TRUE(in) << "no " << kGolden << " (run with VELLORA_UPDATE_GOLDEN=1)";
  std::map<std::string, Fingerprint> want = readFingerprints(in);
  ASSERT_EQ(want.size(), got.size());
  int inexact = 0;
  for (const Fingerprint& f : got) {
    ASSERT_TRUE(want.count(f.name)) << f.name;
    bool exact = false;
    EXPECT_TRUE(closeEnough(f, want[f.name], &exact)) << "got  " << f.line() << "\nwant " << want[f.name].line();
    if (!exact) ++inexact;
  }
  if (inexact) std::printf("%d of %zu differ in their last bits: checked within tolerance\n", inexact, got.size());
}

}}  // namespace VELLORA_TEST_FILE
