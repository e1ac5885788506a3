// What a sound file expands into: frames made a block at a time match the
// rate change frame for frame, a reader that asks for a start gets exactly
// that start, and long files run through the tool in bounded memory.
#include <gtest/gtest.h>

#include <cstring>

#include "../limited_run.h"
#include "film/sound/sound_export.h"
#include "film/sound/sound_file.h"
#include "sound_test_files.h"

namespace { namespace VELLORA_TEST_FILE {

using namespace soundtest;

namespace {

// Interleaved samples of a file as floats, by the format's scaling.
struct Source {
  const char* what;
  unsigned channels, rate, bits;
  bool isFloat;
  std::size_t frames;
};

std::uint32_t nextRandom(std::uint32_t& s) {
  s = s * 1664525u + 1013904223u;
  return s >> 8;
}

// The file and the float value of each of its samples.
std::string makeWav(const Source& s, std::vector<float>& values) {
  std::string data;
  std::uint32_t seed = 12345;
  for (std::size_t i = 0; i < s.frames * s.channels; ++i) {
    const std::uint32_t r = nextRandom(seed);
    if (s.isFloat) {
      const float f = float(int(r & 0xFFFF) - 32768) / 40000.0f;
      std::uint32_t bits;
      std::memcpy(&bits, &f, 4);
      data += le(bits, 4);
      values.push_back(f);
    } else if (s.bits == 8) {
      data.push_back(char(r & 0xFF));
      values.push_back(float((int(r & 0xFF) - 128) * (1.0 / 128)));
    } else if (s.bits == 16) {
      data += le(r & 0xFFFF, 2);
      values.push_back(float(std::int16_t(r & 0xFFFF) * (1.0 / 32768)));
    } else {
      data += le(r & 0xFFFFFF, 3);
      values.push_back(float(double(std::int32_t((r & 0xFFFFFF) << 8) >> 8) * (1.0 / 8388608)));
    }
  }
  return wav(s.channels, s.rate, s.bits, data, s.isFloat ? 3 : 1);
}

// The rate change: output frame k interpolates input frames floor(x) and the
// next (the last one held), x = k * rate / 48000.
void expected(const Source& s, const std::vector<float>& v, std::vector<float>& left, std::vector<float>& right) {
  const std::size_t n = s.rate == 48000 ? s.frames : std::size_t(std::uint64_t(s.frames) * 48000 / s.rate);
  const auto at = [&](std::size_t frame, unsigned channel) {
    return v[frame * s.channels + (s.channels > 1 ? channel : 0)];
  };
  for (std::size_t k = 0; k < n; ++k) {
    const double x = double(k) * s.rate / 48000;
    const std::size_t i = std::size_t(std::floor(x));
    const double f = x - std::floor(x);
    const std::size_t a = std::min(i, s.frames - 1), e = std::min(i + 1, s.frames - 1);
    for (unsigned c = 0; c < 2; ++c) {
      const float fa = at(a, c), fe = at(e, c);
      (c ? right : left).push_back(s.rate == 48000 ? fa : float(double(fa) + double(fe - fa) * f));
    }
  }
}

TEST(SoundBudget, BlocksMakeTheSameFramesAsTheRateChange) {
  // Each long enough for several blocks of 65536 frames at 48000 Hz.
  const Source sources[] = {
      {"8-bit mono at 4000 Hz", 1, 4000, 8, false, 20000},
      {"16-bit stereo at 44100 Hz", 2, 44100, 16, false, 150001},
      {"24-bit stereo at 96000 Hz", 2, 96000, 24, false, 300003},
      {"float stereo at 48000 Hz", 2, 48000, 32, true, 140000},
      {"16-bit, three channels at 192000 Hz", 3, 192000, 16, false, 600001},
  };
  Folder dir;
  for (const Source& s : sources) {
    SCOPED_TRACE(s.what);
    std::vector<float> values, left, right;
    const std::string path = dir.write("s.wav", makeWav(s, values));
    expected(s, values, left, right);
    ASSERT_GT(left.size(), 2u * 65536);

    sl::SoundTrack whole;
    ASSERT_TRUE(sl::readSoundFile(path, whole));
    EXPECT_EQ(whole.left, left);
    EXPECT_EQ(whole.right, right);

    sl::SoundTrack streamed;
    std::size_t blocks = 0;
    ASSERT_TRUE(sl::streamSoundFile(path, [&](const float* l, const float* r, std::size_t n) {
      streamed.left.insert(streamed.left.end(), l, l + n);
      streamed.right.insert(streamed.right.end(), r, r + n);
      ++blocks;
    }));
    EXPECT_EQ(streamed.left, left);
    EXPECT_EQ(streamed.right, right);
    EXPECT_GT(blocks, 2u);

    const std::size_t n = left.size();
    for (const std::size_t most : {std::size_t(0), std::size_t(1), std::size_t(65535), std::size_t(65536),
                                   std::size_t(65537), n - 1, n, n + 5}) {
      sl::SoundTrack start;
      ASSERT_TRUE(sl::readSoundFile(path, start, nullptr, most)) << most;
      const std::size_t kept = std::min(most, n);
      EXPECT_EQ(start.left, std::vector<float>(left.begin(), left.begin() + long(kept))) << most;
      EXPECT_EQ(start.right, std::vector<float>(right.begin(), right.begin() + long(kept))) << most;
    }
  }
}

// The refusals keep their messages when the frames are streamed.
TEST(SoundBudget, StreamingRefusesAsReadingDoes) {
  Folder dir;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::uint32_t nanBits;
  std::memcpy(&nanBits, &nan, 4);
  // An hour and a second at 4000 Hz, one byte a frame: 14.4 MB.
  const std::string overAnHour = wav(1, 4000, 8, std::string(4000 * 3601, '\x80'));
  struct Case {
    const char* name;
    std::string bytes;
    const char* message;
  } cases[] = {
      {"over.wav", overAnHour, sl::kSoundTooLong},
      {"nan.wav", wav(2, 48000, 32, std::string(8 * 70000, '\0') + le(nanBits, 4) + le(0, 4), 3), sl::kSoundNotFinite},
      {"short.wav", "RIFF", sl::kSoundUnreadable},
      {"mp3.wav", "ID3\x04" + std::string(40, '\0'), sl::kSoundNotWav},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.write(c.name, c.bytes);
    const std::string message = std::string(c.message) + " (" + path + ")";
    std::string streamed, read;
    std::size_t frames = 0;
    EXPECT_FALSE(sl::streamSoundFile(path, [&](const float*, const float*, std::size_t n) { frames += n; }, &streamed));
    EXPECT_EQ(streamed, message);
    EXPECT_EQ(frames, 0u);
    sl::SoundTrack t;
    EXPECT_FALSE(sl::readSoundFile(path, t, &read, 10));
    EXPECT_EQ(read, message);
  }
}

// A 14 MB file of 59 minutes at 4000 Hz, 8 bits, mono is 1.4 GB at
// 48000 Hz: measured and mixed under a 512 MB address-space limit.
TEST(SoundBudget, LongFilesRunInBoundedMemory) {
  constexpr std::size_t kLimit = std::size_t(512) << 20;
  Folder dir;
  std::string data(std::size_t(4000) * 3540, '\0');
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = char(128 + int(i * 37 % 50));
  dir.write("long.wav", wav(1, 4000, 8, data));
  dir.write("over.wav", wav(1, 4000, 8, std::string(4000 * 3601, '\x80')));
  // meta's "voice", and the film's own keys after it.
  const auto film = [&](const std::string& name, const std::string& more) {
    return dir.write(name, R"({"format": "storyloom/1", "meta": {"size": [640, 360], "duration": 10, "voice": "long.wav"})" +
                               more + R"(, "layers": [{"id": "t", "text": "hi", "at": [320, 180], "size": 40}]})");
  };
  const std::string voice = film("voice.json", "");
  const std::string music = film("music.json", R"(, "music": {"file": "long.wav"})");
  std::string cues = R"(, "sounds": [)";
  for (int i = 0; i < 20; ++i) cues += std::string(i ? ", " : "") + R"({"file": "long.wav", "on": {"s": )" + std::to_string(i % 9) + "}}";
  const std::string sounds = film("sounds.json", cues + "]");
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int code;
    std::string text;  // in standard output, or standard error when the run fails
  } cases[] = {
      {"info of the long file", {"sound", "info", dir.file("long.wav")}, 0,
       dir.file("long.wav") + ": 3540.000 s at 48000 Hz (169920000 frames), peak -8.3 dB, RMS -13.5 dB\n"},
      {"info of a file over an hour", {"sound", "info", dir.file("over.wav")}, 1,
       std::string(sl::kSoundTooLong) + " (" + dir.file("over.wav") + ")\n"},
      {"a ten-second film's voice", {"sound", "export", voice, "--out", dir.file("a")}, 0, "voice \xC2\xB7 long.wav"},
      {"and its music", {"sound", "export", music, "--out", dir.file("b")}, 0, "music \xC2\xB7 long.wav"},
      {"twenty cues of it", {"sound", "export", sounds, "--out", dir.file("c")}, 0, "   8.000 \xC2\xB7 sfx-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto r = filmtest::runLimited(VELLORA_FILM_TOOL, c.args, kLimit, dir.file("run"));
    EXPECT_EQ(r.code, c.code) << r.err;
    const std::string& text = c.code == 0 ? r.out : r.err;
    EXPECT_NE(text.find(c.text), std::string::npos) << text;
    // Sanitizers' shadow memory swells the resident size; only the outcome counts there.
    if (filmtest::kAddressLimit) {
      EXPECT_LT(r.peakKb, long(kLimit / 1024));
    }
    std::printf("%s: peak %ld MB\n", c.what, r.peakKb / 1024);
  }
  EXPECT_EQ(dir.read("a/voice.wav").size(), 44u + 10 * 48000 * 6);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
