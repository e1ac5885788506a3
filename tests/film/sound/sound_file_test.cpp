// Sound files in: every container and sample format the reader takes, the
// ones it refuses with which message, rate conversion, paths and lengths.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <cmath>
#include <cstring>
#include <thread>

#include "film/sound/sound_file.h"
#include "sound_test_files.h"

namespace { namespace VELLORA_TEST_FILE {

using namespace soundtest;

namespace {

// Keeps the return value, the track and the message of one read together, so a test can check what
// a refusal did to the track as well as what it said.
struct Read {
  bool ok;
  sl::SoundTrack track;
  std::string error;
};

// Writes the bytes into the folder under the name and reads them back from disk. Calls that reuse
// a name replace the file's contents, and each call starts with a new track, so nothing carries
// over from one case to the next.
Read readFile(const Folder& dir, const std::string& name, const std::string& bytes) {
  Read r;
  r.track.left = {9.0f};  // shows whether a failure touched the track
  r.ok = sl::readSoundFile(dir.write(name, bytes), r.track, &r.error);
  return r;
}

}  // namespace

// Integer samples are expected as value / 2^(bits-1): 16384 / 32768 is 0.5, and 24-bit 0xC00000 is
// -4194304, which over 8388608 gives -0.5. Unsigned 8-bit is moved down first: (0xff - 128) / 128
// is 127/128. The rows are all at 48000 Hz, so no interpolation blurs the result.
TEST(SoundFile, EachFormatReadsToTheRightSamples) {
  Folder dir;
  const struct {
    const char* what;
    // The whole file, header included. Literals that contain a zero byte pass their length to
    // std::string, which would otherwise stop at that byte.
    std::string bytes;
    // Channels are interleaved in the file and separate here: 16384, -32768, 1, 32767 in stereo is
    // left 16384, 1 and right -32768, 32767, each over 32768.
    std::vector<float> left, right;
  } cases[] = {
      {"16-bit stereo at 48000, sample for sample", wav(2, 48000, 16, pcm({16384, -32768, 1, 32767}, 16)),
       {0.5f, 1.0f / 32768}, {-1.0f, 32767.0f / 32768}},
      {"mono is copied to both", wav(1, 48000, 16, pcm({-16384, 8192}, 16)), {-0.5f, 0.25f}, {-0.5f, 0.25f}},
      {"6 channels keep the first two", wav(6, 48000, 16, pcm({100, 200, 1, 2, 3, 4}, 16)), {100 / 32768.0f},
       {200 / 32768.0f}},
      {"8-bit WAV is unsigned", wav(1, 48000, 8, std::string("\x80\x00\xff", 3)), {0.0f, -1.0f, 127 / 128.0f},
       {0.0f, -1.0f, 127 / 128.0f}},
      {"24-bit sign from bit 23", wav(1, 48000, 24, pcm({0x400000, 0xC00000}, 24)), {0.5f, -0.5f}, {0.5f, -0.5f}},
      {"32-bit integer", wav(1, 48000, 32, pcm({0x40000000, -2147483648LL}, 32)), {0.5f, -1.0f}, {0.5f, -1.0f}},
      {"32-bit float", wav(1, 48000, 32, le(0x3F000000, 4) + le(0xBE800000, 4), 3), {0.5f, -0.25f}, {0.5f, -0.25f}},
      {"extensible PCM", riff(fmt(0xFFFE, 1, 48000, 16, 1) + chunk("data", pcm({16384}, 16))), {0.5f}, {0.5f}},
      {"extensible float", riff(fmt(0xFFFE, 1, 48000, 32, 3) + chunk("data", le(0x3F000000, 4))), {0.5f}, {0.5f}},
      {"an odd chunk is padded before the next",
       riff(chunk("LIST", "abc") + fmt(1, 1, 48000, 16) + chunk("data", pcm({16384}, 16))), {0.5f}, {0.5f}},
      {"data size with all bits set reads what follows",
       riff(fmt(1, 1, 48000, 16)) + "data" + le(0xFFFFFFFF, 4) + pcm({16384, 8192, 1}, 16), {0.5f, 0.25f, 1 / 32768.0f},
       {0.5f, 0.25f, 1 / 32768.0f}},
      {"a partial last frame is dropped", wav(2, 48000, 16, pcm({16384, 16384, 5}, 16)), {0.5f}, {0.5f}},
      {"AIFF is big-endian", form(comm(1, 2, 16, 48000) + ssnd(be(0x4000, 2) + be(0xC000, 2))), {0.5f, -0.5f},
       {0.5f, -0.5f}},
      {"8-bit AIFF is signed", form(comm(1, 2, 8, 48000) + ssnd(std::string("\x80\x40", 2))), {-1.0f, 0.5f},
       {-1.0f, 0.5f}},
      {"AIFC sowt is little-endian", form(comm(1, 1, 16, 48000, "sowt") + ssnd(le(0x4000, 2)), "AIFC"), {0.5f},
       {0.5f}},
      {"AIFC of another compression reads big-endian", form(comm(1, 1, 16, 48000, "NONE") + ssnd(be(0x4000, 2)), "AIFC"),
       {0.5f}, {0.5f}},
      {"an empty data chunk is a silent sound", wav(1, 48000, 16, ""), {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // AIFF rows are written as x.wav too, so they pass only if the container is told from the
    // bytes and not from the extension.
    const Read r = readFile(dir, "x.wav", c.bytes);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.track.rate, 48000);
    // Exact comparison works because the expected values are small integers over a power of two,
    // which a float holds without rounding.
    EXPECT_EQ(r.track.left, c.left);
    EXPECT_EQ(r.track.right, c.right);
  }
}

// Checks three things for each refusal: the result, the exact message with the path in brackets
// after it, and whether the caller's track was cleared. The calls after the table cover paths that
// are missing or aren't regular files.
TEST(SoundFile, RefusedFilesSayWhy) {
  Folder dir;
  const std::string unreadable = "can't read the sound file";
  const std::string notWav = "not a WAV or AIFF file (the editor turns MP3s into WAV when you drop them in)";
  const std::string notPcm = "this WAV / AIFF isn't plain PCM";
  const std::string mp3 = std::string("ID3\x04\0\0\0\0\0\x21", 10) + std::string(200, '\xff');
  const struct {
    const char* what;
    std::string bytes;
    // The text without the path, which the loop adds because it depends on the temporary folder.
    std::string message;
    bool touched;  // the track was reset
  } cases[] = {
      {"empty", "", unreadable, false},
      {"11 bytes", std::string("RIFF\0\0\0\0WAV", 11), unreadable, false},
      {"15-byte RIFF/WAVE", std::string("RIFF\0\0\0\0WAVEfmt", 15), notPcm, true},
      {"MP3", mp3, notWav, true},
      {"RIFF of another form", riff(chunk("data", "ab"), "AVI "), notWav, true},
      {"data before fmt", riff(chunk("data", pcm({1, 2}, 16)) + fmt(1, 1, 48000, 16)), notPcm, true},
      {"no data chunk", riff(fmt(1, 1, 48000, 16)), notPcm, true},
      {"a chunk runs past the end", riff(fmt(1, 1, 48000, 16) + "LIST" + le(1000, 4) + "ab"), notPcm, true},
      {"ADPCM", wav(1, 48000, 16, pcm({1}, 16), 2), notPcm, true},
      {"12 bits", wav(1, 48000, 12, pcm({1}, 16)), notPcm, true},
      {"16-bit float", wav(1, 48000, 16, pcm({1}, 16), 3), notPcm, true},
      {"no channels", wav(0, 48000, 16, pcm({1}, 16)), notPcm, true},
      {"9 channels", wav(9, 48000, 16, std::string(18, '\0')), notPcm, true},
      {"3999 Hz", wav(1, 3999, 16, pcm({1}, 16)), notPcm, true},
      {"rate field 2^31 reads negative", wav(1, 0x80000000u, 16, pcm({1}, 16)), notPcm, true},
      {"AIFF rate of 2^40", form(comm(1, 1, 16, 1099511627776.0) + ssnd(be(1, 2))), notPcm, true},
      {"AIFF rate beyond any double", form(bchunk("COMM", be(1, 2) + be(1, 4) + be(16, 2) + be(0x7FFF, 2) +
                                                                be(~0ull, 8)) + ssnd(be(1, 2))),
       notPcm, true},
      {"AIFF without sound data", form(comm(1, 1, 16, 48000)), notPcm, true},
      {"AIFF rate of -48000", form(comm(1, 1, 16, -48000) + ssnd(be(1, 2))), notPcm, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Read r = readFile(dir, "x.wav", c.bytes);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, c.message + " (" + dir.file("x.wav") + ")");
    // Files of 0 and 11 bytes are refused before the track is cleared, so the 9.0f put there by
    // readFile is still in it. From 15 bytes up the refusals in the table come after the reset and
    // leave it empty.
    if (c.touched) {
      EXPECT_TRUE(r.track.left.empty());
    } else {
      EXPECT_EQ(r.track.left, std::vector<float>{9.0f});
    }
  }
  sl::SoundTrack t;
  std::string error;
  EXPECT_FALSE(sl::readSoundFile(dir.file("missing.wav"), t, &error));
  EXPECT_EQ(error, unreadable + " (" + dir.file("missing.wav") + ")");
  EXPECT_FALSE(sl::readSoundFile(dir.path.string(), t, &error)) << "a folder";
  // x.wav still holds the last row of the table, a refused file, so this takes the failure path
  // with no string to write the message to. It has to stay after the loop.
  EXPECT_FALSE(sl::readSoundFile(dir.file("x.wav"), t)) << "no error text asked for";
  ::mkfifo(dir.file("fifo.wav").c_str(), 0600);
  // Nothing has the FIFO open for writing, so an ordinary blocking open for reading would wait
  // here forever and hang the test.
  EXPECT_FALSE(sl::readSoundFile(dir.file("fifo.wav"), t, &error)) << "a FIFO neither blocks nor reads";
  EXPECT_EQ(error, unreadable + " (" + dir.file("fifo.wav") + ")");
  // The kernel's files give a size that says nothing of what they hold (0
  // under /proc, what /sys makes up): empty, as to every reader of user files.
  for (const std::string path : {"/sys/kernel/notes", "/sys/kernel/uevent_seqnum", "/proc/self/environ"}) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) continue;  // not on this machine
    SCOPED_TRACE(path);
    std::string why;
    // soundFileState gives the precise reason, "is empty", while readSoundFile below keeps its
    // general message for the same path.
    EXPECT_EQ(sl::soundFileState(path, &why), sl::SoundFileState::unreadable);
    EXPECT_EQ(why, "is empty");
    EXPECT_FALSE(sl::readSoundFile(path, t, &error));
    EXPECT_EQ(error, unreadable + " (" + path + ")");
    // An absolute path is used as it stands, so the folder "/" plays no part, and the empty
    // built-in name leaves the file to decide. An unreadable file has length 0.
    EXPECT_EQ(sl::cueSoundLength("/", "", path), 0.0);
  }
}

// A float sample that is NaN or infinite would play as a full-scale burst
// (and, in a voice, duck the music to nothing): such a file is refused,
// however it is read. Only the channels kept count.
TEST(SoundFile, FloatSamplesThatAreNotNumbersAreRefused) {
  Folder dir;
  const std::string notFinite = "this WAV has float samples that aren't numbers (NaN or infinity)";
  // The floats are given as bit patterns so that the exact NaN reaches the file; half is 0.5. With
  // all the exponent bits set, a zero mantissa is an infinity and any other mantissa is a NaN.
  const std::string half = le(0x3F000000, 4), nan = le(0x7FC00000, 4), quietNan = le(0xFFA00001, 4);
  const std::string inf = le(0x7F800000, 4), minusInf = le(0xFF800000, 4);
  const struct {
    const char* what;
    std::string bytes;
  } refused[] = {
      {"NaN, mono", wav(1, 48000, 32, half + nan + half, 3)},
      {"signalling NaN with the sign set", wav(1, 48000, 32, half + quietNan, 3)},
      {"infinity on the right", wav(2, 48000, 32, half + half + half + inf, 3)},
      {"minus infinity, first sample", wav(2, 48000, 32, minusInf + half, 3)},
      {"NaN at 44100 Hz", wav(1, 44100, 32, half + half + nan, 3)},
      {"NaN in extensible float", riff(fmt(0xFFFE, 1, 48000, 32, 3) + chunk("data", half + nan))},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.what);
    const Read r = readFile(dir, "x.wav", c.bytes);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, notFinite + " (" + dir.file("x.wav") + ")");
    EXPECT_TRUE(r.track.left.empty());
    // The rate is 48000 after a refusal too, even for the 44100 Hz row, as it describes the
    // cleared track and not the file.
    EXPECT_EQ(r.track.rate, 48000);
    sl::SoundTrack t;
    std::string error;
    // The same bytes are decoded from memory, which must refuse them as well. There is no path to
    // name, so the message comes without the bracketed part.
    EXPECT_FALSE(sl::decodeSoundBytes(c.bytes, t, &error));
    EXPECT_EQ(error, notFinite);
  }
  // A third channel is never played, nor is a partial last frame; the
  // largest finite float is a number, clipped to full scale.
  const struct {
    const char* what;
    std::string bytes;
    std::vector<float> left, right;
  } taken[] = {
      {"NaN in the third channel", wav(3, 48000, 32, half + half + nan, 3), {0.5f}, {0.5f}},
      {"infinity in a partial frame", wav(2, 48000, 32, half + half + inf, 3), {0.5f}, {0.5f}},
      {"largest float", wav(1, 48000, 32, le(0x7F7FFFFF, 4), 3), {1.0f}, {1.0f}},
      {"integer all ones", wav(1, 48000, 32, le(0xFFFFFFFF, 4)), {float(-1.0 / 2147483648.0)},
       {float(-1.0 / 2147483648.0)}},
  };
  // The last row's 0xFFFFFFFF would be a NaN if taken as a float. In an integer file it is -1, so
  // the sample is -1 / 2147483648 and the file is accepted: the check for finite values must
  // follow the sample format, not the bits.
  for (const auto& c : taken) {
    SCOPED_TRACE(c.what);
    const Read r = readFile(dir, "x.wav", c.bytes);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.track.left, c.left);
    EXPECT_EQ(r.track.right, c.right);
  }
}

// A float sample beyond full scale is clipped to it, whichever way the file
// is read, and the reader says so; one at exactly full scale is not clipped.
TEST(SoundFile, FloatSamplesBeyondFullScaleAreClipped) {
  Folder dir;
  // Gives the four little-endian bytes of a float. The bits are copied with memcpy because reading
  // a float through an integer pointer is undefined behaviour.
  const auto f = [](float x) {
    std::uint32_t bits;
    std::memcpy(&bits, &x, 4);
    return le(bits, 4);
  };
  const struct {
    const char* what;
    std::string bytes;
    // The 24000 Hz row shows that clipping comes before interpolation: -3e38 and 2 become -1 and
    // 1, and the frame half way is 0. Interpolating first would give about -1.5e38 there, clipped
    // to -1.
    std::vector<float> left, right;
    bool clipped;
  } cases[] = {
      {"1e30 and -1e30", wav(2, 48000, 32, f(1e30f) + f(-1e30f) + f(0.5f) + f(-0.5f), 3), {1, 0.5f}, {-1, -0.5f}, true},
      {"just over", wav(1, 48000, 32, f(1.0000001f) + f(-1.0f), 3), {1, -1}, {1, -1}, true},
      {"exactly full scale", wav(1, 48000, 32, f(1.0f) + f(-1.0f), 3), {1, -1}, {1, -1}, false},
      // Interpolation between clipped samples stays within full scale.
      {"at 24000 Hz", wav(1, 24000, 32, f(-3e38f) + f(2.0f), 3), {-1, 0, 1, 1}, {-1, 0, 1, 1}, true},
      {"over in a third channel only", wav(3, 48000, 32, f(0.5f) + f(0.5f) + f(9.0f), 3), {0.5f}, {0.5f}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir.write("x.wav", c.bytes);
    const Read r = readFile(dir, "x.wav", c.bytes);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.track.left, c.left);
    EXPECT_EQ(r.track.right, c.right);
    sl::SoundFileReader reader;
    ASSERT_TRUE(reader.open(path));
    // Asked before any read(), so the answer must be known once open() has returned.
    EXPECT_EQ(reader.clipped(), c.clipped);
    // Sized in frames at 48000 Hz, not in frames of the file: the two samples of the 24000 Hz row
    // fill four.
    std::vector<float> left(c.left.size()), right(c.left.size());
    ASSERT_TRUE(reader.read(0, left.size(), left.data(), right.data()));
    EXPECT_EQ(left, c.left);
    // Starts as the opposite of what is expected, so a call that never sets the flag fails the
    // check below.
    bool clipped = !c.clipped;
    std::vector<float> streamed;
    // The callback may get the sound in several blocks, so each one is appended and the whole is
    // compared afterwards.
    ASSERT_TRUE(sl::streamSoundFile(
        path, [&](const float* l, const float*, std::size_t n) { streamed.insert(streamed.end(), l, l + n); }, nullptr,
        &clipped));
    EXPECT_EQ(clipped, c.clipped);
    EXPECT_EQ(streamed, c.left);
  }
}

TEST(SoundFile, OtherRatesAreInterpolatedTo48000) {
  Folder dir;
  // 44100 frames at 44100 Hz: 48000 frames, the first as read, the last ones holding the last frame.
  std::string data;
  // The cast wraps -8192, but its low 16 bits, 0xE000, are still that sample in two's complement.
  // The sign alternates, and the last index, 44099, is odd, so the sound ends on 8192, or 0.25.
  for (int i = 0; i < 44100; ++i) data += le(std::uint64_t(i % 2 ? 8192 : -8192), 2);
  Read r = readFile(dir, "a.wav", wav(1, 44100, 16, data));
  ASSERT_TRUE(r.ok);
  ASSERT_EQ(r.track.left.size(), 48000u);
  EXPECT_EQ(r.track.left[0], -0.25f);
  // Output frame 47999 falls at 47999 * 44100 / 48000 = 44099.08 in the file, past the last frame,
  // 44099. There is nothing to interpolate towards, so that frame is held.
  EXPECT_EQ(r.track.left.back(), 0.25f);
  EXPECT_EQ(r.track.right, r.track.left);

  // 24000 Hz: every other output frame lies half way.
  r = readFile(dir, "b.wav", wav(1, 24000, 16, pcm({0, 16384, 0}, 16)));
  ASSERT_TRUE(r.ok);
  // Three frames become six, at positions 0, 0.5, 1, 1.5, 2 and 2.5. The last lies beyond the
  // final frame and repeats it.
  EXPECT_EQ(r.track.left, (std::vector<float>{0.0f, 0.25f, 0.5f, 0.25f, 0.0f, 0.0f}));

  // An AIFF at 22050 Hz takes its rate from the 80-bit field.
  std::string samples;
  for (int i = 0; i < 2205; ++i) samples += be(1000, 2);
  r = readFile(dir, "c.aiff", form(comm(1, 2205, 16, 22050) + ssnd(samples)));
  ASSERT_TRUE(r.ok);
  // 2205 frames at 22050 Hz are a tenth of a second, so 4800 frames.
  EXPECT_EQ(r.track.left.size(), 4800u);
}

// A file's length and its rate are checked from the header before any sample
// is decoded: 1 GiB of 8-bit samples at 4000 Hz would be 12.9 billion frames
// at 48000 Hz (about 100 GB of floats).
TEST(SoundFile, LengthIsBoundedFromTheHeaderBeforeDecoding) {
  Folder dir;
  const std::string tooLong = std::string(sl::kSoundTooLong) + " (" + dir.file("long.wav") + ")";
  // A data size that claims 300 MB is cut to what the file holds.
  Read r = readFile(dir, "short.wav", riff(fmt(1, 1, 4000, 8)) + "data" + le(300000000, 4) + std::string(4000, '\x80'));
  ASSERT_TRUE(r.ok);
  // 4000 one-byte samples at 4000 Hz are one second, whatever the header claims.
  EXPECT_EQ(r.track.left.size(), 48000u);

  // Just over an hour after conversion, in a sparse 1 GiB file: refused at once.
  {
    const std::string path = dir.file("long.wav");
    const std::string head = riff(fmt(1, 1, 4000, 8)) + "data" + le(0xFFFFFFFF, 4);
    // The temporary stream closes at the end of this statement, so the header is on disk before
    // truncate extends the file with a hole that reads as zeros.
    std::ofstream(path, std::ios::binary) << head;
    ASSERT_EQ(::truncate(path.c_str(), off_t(1) << 30), 0);
    sl::SoundTrack t;
    std::string error;
    EXPECT_FALSE(sl::readSoundFile(path, t, &error));
    EXPECT_EQ(error, tooLong);
    std::uint64_t frames = 0;
    EXPECT_FALSE(sl::soundFileFrames(path, frames));
    // One byte more than 1 GiB is not read at all.
    ASSERT_EQ(::truncate(path.c_str(), (off_t(1) << 30) + 1), 0);
    EXPECT_FALSE(sl::readSoundFile(path, t, &error));
    // The message changes from too long to unreadable: the limit on file size applies before the
    // length in the header is looked at.
    EXPECT_EQ(error, std::string(sl::kSoundUnreadable) + " (" + path + ")");
  }
  // Exactly an hour at 4000 Hz is taken.
  std::uint64_t frames = 0;
  const std::string hour = dir.file("hour.wav");
  std::ofstream(hour, std::ios::binary) << riff(fmt(1, 1, 4000, 8)) + "data" + le(3600 * 4000, 4);
  // 44 bytes of header, then one byte for each sample: 3600 * 4000 = 14,400,000.
  ASSERT_EQ(::truncate(hour.c_str(), off_t(44 + 3600 * 4000)), 0);
  ASSERT_TRUE(sl::soundFileFrames(hour, frames));
  // 3600 * 48000 = 172,800,000 frames, so the limit itself is still accepted.
  EXPECT_EQ(frames, sl::kMaxSoundFrames);
}

TEST(SoundFile, PathsResolveAgainstTheFilmFolder) {
  const struct {
    const char* name;
    const char* path;
  } cases[] = {
      {"", ""},
      {"x.wav", "/films/a/x.wav"},
      {"sounds/x.wav", "/films/a/sounds/x.wav"},
      {"/home/x.wav", "/home/x.wav"},
      {"D:\\sounds\\x.wav", "D:\\sounds\\x.wav"},
      {"\\x.wav", "/films/a/\\x.wav"},
  };
  // Works on the text alone; none of these files exist. An empty name stays empty instead of
  // turning into the folder, and a drive letter counts as absolute, but a lone leading backslash
  // does not.
  for (const auto& c : cases) EXPECT_EQ(sl::resolveSoundPath("/films/a", c.name), c.path) << c.name;
}

TEST(SoundFile, CueSoundsComeFromFilesOrBuiltInNames) {
  Folder dir;
  dir.write("beep.wav", wav(1, 48000, 16, pcm({16384}, 16)));
  sl::SoundTrack t;
  std::string error;
  EXPECT_TRUE(sl::cueSound(dir.path.string(), "pop", "beep.wav", t, &error)) << "a file wins";
  EXPECT_EQ(t.left, std::vector<float>{0.5f});
  EXPECT_FALSE(sl::cueSound(dir.path.string(), "no-such", "", t, &error));
  EXPECT_EQ(error, "no built-in sound \"no-such\"");
  EXPECT_TRUE(sl::cueSound(dir.path.string(), "pop", "", t, &error));
  // 0.16 seconds at 48000 Hz. The same track is passed on to the next call, which must leave it
  // alone when it fails.
  EXPECT_EQ(t.left.size(), 7680u);
  EXPECT_EQ(t.right, t.left);
  // Built-in names are case-sensitive.
  EXPECT_FALSE(sl::cueSound(dir.path.string(), "Pop", "", t, &error));
  EXPECT_EQ(error, "no built-in sound \"Pop\"");
  EXPECT_EQ(t.left.size(), 7680u) << "left as it was";
  EXPECT_FALSE(sl::cueSound(dir.path.string(), "", "gone.wav", t, &error));
  EXPECT_EQ(error, "can't read the sound file (" + dir.file("gone.wav") + ")");
}

// Lengths come from the header alone and follow the file: a missing file
// is 0 until it appears, a rewritten one is measured again.
TEST(SoundFile, CueLengthsFollowTheFile) {
  Folder dir;
  const std::string folder = dir.path.string();
  EXPECT_DOUBLE_EQ(sl::cueSoundLength(folder, "pop", ""), 0.16);
  EXPECT_DOUBLE_EQ(sl::cueSoundLength(folder, "wind", ""), 1.6);
  EXPECT_EQ(sl::cueSoundLength(folder, "nothing", ""), 0.0);

  // Asked before the file exists, so that a length of 0 remembered from here would show up in the
  // next check.
  EXPECT_EQ(sl::cueSoundLength(folder, "", "late.wav"), 0.0);
  dir.write("late.wav", wav(1, 24000, 16, std::string(2 * 12000, '\0')));
  EXPECT_DOUBLE_EQ(sl::cueSoundLength(folder, "", "late.wav"), 0.5);
  dir.write("late.wav", wav(1, 48000, 16, std::string(2 * 48000, '\0')));
  EXPECT_DOUBLE_EQ(sl::cueSoundLength(folder, "", "late.wav"), 1.0);
  // Same size, newer time: measured again.
  dir.write("late.wav", wav(1, 24000, 16, std::string(2 * 48000, '\0')));
  // Leaves the access time alone and sets the modification time outright. Two writes in quick
  // succession could otherwise carry the same time, and with the size unchanged too, nothing would
  // mark the file as rewritten.
  struct timespec times[2] = {{0, UTIME_OMIT}, {2000000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, dir.file("late.wav").c_str(), times, 0), 0);
  // The same 48000 samples now play at 24000 Hz, so the length doubles from 1 second to 2.
  EXPECT_DOUBLE_EQ(sl::cueSoundLength(folder, "", "late.wav"), 2.0);
  dir.write("late.wav", "not a sound at all");
  EXPECT_EQ(sl::cueSoundLength(folder, "", "late.wav"), 0.0);
}

TEST(SoundFile, ReadsInParallel) {
  Folder dir;
  const std::string path = dir.write("s.wav", sineWav(0.5, 0.5, 440, 44100));
  std::vector<std::thread> threads;
  // Sized before the threads start, so each thread writes its own element with no lock and no
  // reallocation under the others. A failed read leaves its 0, which the check below catches.
  std::vector<std::size_t> frames(4);
  std::vector<double> lengths(4);
  for (int i = 0; i < 4; ++i)
    threads.emplace_back([&, i] {
      sl::SoundTrack t;
      if (sl::readSoundFile(path, t)) frames[i] = t.left.size();
      lengths[i] = sl::cueSoundLength(dir.path.string(), "", "s.wav");
    });
  // Joining comes first because the results are read next, and the threads use the path, the
  // folder and both vectors by reference.
  for (auto& t : threads) t.join();
  for (int i = 0; i < 4; ++i) {
    // Half a second at 44100 Hz is 22050 frames in the file and 24000 after conversion.
    EXPECT_EQ(frames[i], 24000u);
    EXPECT_DOUBLE_EQ(lengths[i], 0.5);
  }
}

}}  // namespace VELLORA_TEST_FILE
