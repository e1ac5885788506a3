#include "film/sound/sound_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "film/sound/builtin_sounds.h"
#include "platform/file_read.h"
#include "platform/files.h"
#include "platform/printable.h"

namespace sl {

const char* const kSoundUnreadable = "can't read the sound file";
const char* const kSoundNotWav = "not a WAV or AIFF file (the editor turns MP3s into WAV when you drop them in)";
const char* const kSoundNotPlainPcm = "this WAV / AIFF isn't plain PCM";
const char* const kSoundTooLong = "this sound is longer than an hour, the longest a film takes";
const char* const kSoundNotFinite = "this WAV has float samples that aren't numbers (NaN or infinity)";
const char* const kSoundClipped = "samples beyond full scale, clipped to it";

namespace {

using u8 = std::uint8_t;
using u64 = std::uint64_t;

}  // namespace

// In a named namespace, as SoundFileReader's state holds them.
namespace sound_file_parts {

// Bytes by offset: in memory, or from an open file through a small window so
// that walking many small chunks costs no system call each.
class Source {
 public:
  explicit Source(std::string_view bytes) : mem_(bytes), size_(bytes.size()) {}
  Source(int fd, u64 size) : fd_(fd), size_(size) {}
  u64 size() const { return size_; }
  // False when the range is outside the bytes or the file can't be read.
  bool read(u64 at, void* out, std::size_t n) {
    if (at > size_ || n > size_ - at) return false;
    if (fd_ < 0) {
      std::memcpy(out, mem_.data() + at, n);
      return true;
    }
    if (at < windowAt_ || at + n > windowAt_ + window_.size()) {
      window_.resize(std::size_t(std::min<u64>(kWindow, size_ - at)));
      if (!readAll(at, window_.data(), window_.size())) return false;
      windowAt_ = at;
      if (n > window_.size()) return false;
    }
    std::memcpy(out, window_.data() + (at - windowAt_), n);
    return true;
  }
  // The whole range [at, at + n), straight from the file.
  bool readAll(u64 at, u8* out, std::size_t n) const {
    if (fd_ < 0) {
      if (at > size_ || n > size_ - at) return false;
      std::memcpy(out, mem_.data() + at, n);
      return true;
    }
    while (n > 0) {
      const ssize_t got = ::pread(fd_, out, n, off_t(at));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return false;
      out += got;
      at += u64(got);
      n -= std::size_t(got);
    }
    return true;
  }
  const u8* memory() const { return fd_ < 0 ? reinterpret_cast<const u8*>(mem_.data()) : nullptr; }

 private:
  static constexpr u64 kWindow = 64 * 1024;
  std::string_view mem_;
  int fd_ = -1;
  u64 size_ = 0;
  std::vector<u8> window_;
  u64 windowAt_ = 0;
};

}  // namespace sound_file_parts

namespace {

using sound_file_parts::Source;

std::uint32_t le32(const u8* p) { return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24; }
std::uint32_t be32(const u8* p) { return std::uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; }
unsigned le16(const u8* p) { return p[0] | p[1] << 8; }
unsigned be16(const u8* p) { return p[0] << 8 | p[1]; }

}  // namespace

// In a named namespace, as SoundFileReader's state holds them.
namespace sound_file_parts {

struct Layout {
  bool wav = true;
  bool little = true;
  bool found = false;
  u64 dataAt = 0, dataLength = 0;
  unsigned format = 1;  // 1 integer, 3 float
  unsigned channels = 0, bits = 0;
  std::int64_t rate = 0;
  u64 frames = 0;     // in the file
  u64 outFrames = 0;  // at 48000 Hz
  bool clipped = false;  // a float sample of a kept channel lies beyond full scale
};

}  // namespace sound_file_parts

namespace {

using sound_file_parts::Layout;

// The AIFF 80-bit rate, rounded; -1 when it is negative or not below 2^31,
// so that validation refuses it before it is ever used as an integer.
std::int64_t aiffRate(const u8* p) {
  if (p[0] & 0x80) return -1;
  const int exponent = int(be16(p) & 0x7FFF) - 16446;
  u64 mantissa = 0;
  for (int i = 0; i < 8; ++i) mantissa = mantissa << 8 | p[2 + i];
  const double r = std::ldexp(double(mantissa), exponent) + 0.5;
  if (!(r < 2147483648.0)) return -1;
  return std::int64_t(r);
}

// Walks the chunks; the message is null on success.
const char* walk(Source& src, Layout& l) {
  u8 head[12];
  if (src.size() < 12 || !src.read(0, head, 12)) return kSoundUnreadable;
  const bool riff = std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WAVE", 4) == 0;
  const bool aifc = std::memcmp(head + 8, "AIFC", 4) == 0;
  const bool form = std::memcmp(head, "FORM", 4) == 0 && (aifc || std::memcmp(head + 8, "AIFF", 4) == 0);
  if (!riff && !form) return kSoundNotWav;
  if (src.size() < 20) return kSoundNotPlainPcm;
  const u64 size = src.size();
  u64 at = 12;
  if (riff) {
    for (;;) {
      u8 c[8];
      if (size - at < 8 || !src.read(at, c, 8)) return kSoundNotPlainPcm;
      const u64 s = le32(c + 4);
      const u64 data = at + 8;
      const bool isData = std::memcmp(c, "data", 4) == 0;
      if (s > size - data && !isData) return kSoundNotPlainPcm;
      if (std::memcmp(c, "fmt ", 4) == 0 && s >= 16) {
        u8 f[26];
        const std::size_t n = s >= 26 ? 26 : 16;
        if (!src.read(data, f, n)) return kSoundUnreadable;
        l.format = le16(f);
        l.channels = le16(f + 2);
        l.rate = std::int32_t(le32(f + 4));
        l.bits = le16(f + 14);
        if (l.format == 0xFFFE && s >= 26) l.format = le16(f + 24);
      } else if (isData) {
        l.found = true;
        l.dataAt = data;
        l.dataLength = std::min(s, size - data);
        return nullptr;
      }
      at = data + s + (s & 1);
      if (at > size) return kSoundNotPlainPcm;
    }
  }
  l.wav = false;
  l.little = false;
  while (at <= size && size - at >= 8) {
    u8 c[8];
    if (!src.read(at, c, 8)) return kSoundUnreadable;
    const u64 s = be32(c + 4);
    const u64 data = at + 8;
    if (s > size - data) break;
    if (std::memcmp(c, "COMM", 4) == 0 && s >= 18) {
      u8 f[22];
      const std::size_t n = s >= 22 ? 22 : 18;
      if (!src.read(data, f, n)) return kSoundUnreadable;
      l.channels = be16(f);
      l.bits = be16(f + 6);
      l.rate = aiffRate(f + 8);
      l.little = n == 22 && aifc && std::memcmp(f + 18, "sowt", 4) == 0;
    } else if (std::memcmp(c, "SSND", 4) == 0 && s >= 8) {
      u8 f[4];
      if (!src.read(data, f, 4)) return kSoundUnreadable;
      const u64 offset = be32(f);
      l.found = true;
      l.dataAt = data + 8 + std::min(offset, s - 8);
      l.dataLength = offset > s - 8 ? 0 : s - 8 - offset;
    }
    at = data + s + (s & 1);
  }
  l.format = 1;
  return nullptr;
}

// Validation, then the frame counts from the header alone.
const char* measure(Layout& l) {
  if (!l.found || l.channels < 1 || l.channels > 8 || l.rate < 4000) return kSoundNotPlainPcm;
  if (l.bits != 8 && l.bits != 16 && l.bits != 24 && l.bits != 32) return kSoundNotPlainPcm;
  // A float file is four-byte IEEE samples; any other width is not one we can read.
  if (l.format != 1 && !(l.format == 3 && l.bits == 32)) return kSoundNotPlainPcm;
  l.frames = l.dataLength / (u64(l.channels) * (l.bits / 8));
  l.outFrames = l.rate == kSoundRate ? l.frames : l.frames * kSoundRate / u64(l.rate);
  if (l.outFrames > kMaxSoundFrames) return kSoundTooLong;
  return nullptr;
}

// Calls use with the function that turns one sample's bytes into a float.
template <class Use>
void withSample(const Layout& l, Use use) {
  switch (l.bits) {
    case 8:
      if (l.wav)
        use([](const u8* p) { return float((int(p[0]) - 128) * (1.0 / 128)); });
      else
        use([](const u8* p) { return float(int(std::int8_t(p[0])) * (1.0 / 128)); });
      break;
    case 16:
      if (l.little)
        use([](const u8* p) { return float(std::int16_t(le16(p)) * (1.0 / 32768)); });
      else
        use([](const u8* p) { return float(std::int16_t(be16(p)) * (1.0 / 32768)); });
      break;
    case 24: {
      auto s24 = [](std::uint32_t v) { return float(double(std::int32_t(v << 8) >> 8) * (1.0 / 8388608)); };
      if (l.little)
        use([s24](const u8* p) { return s24(p[0] | p[1] << 8 | std::uint32_t(p[2]) << 16); });
      else
        use([s24](const u8* p) { return s24(std::uint32_t(p[0]) << 16 | p[1] << 8 | p[2]); });
      break;
    }
    default:
      // A float beyond full scale is clipped, as the tracks are when written.
      if (l.format == 3)
        use([](const u8* p) {
          float f;
          const std::uint32_t v = le32(p);
          std::memcpy(&f, &v, 4);
          return std::clamp(f, -1.0f, 1.0f);
        });
      else if (l.little)
        use([](const u8* p) { return float(double(std::int32_t(le32(p))) / 2147483648.0); });
      else
        use([](const u8* p) { return float(double(std::int32_t(be32(p))) / 2147483648.0); });
      break;
  }
}

// Output frames and their input at 48000 Hz: frame k interpolates input
// frames floor(k * rate / 48000) and the one after, the last one held.
struct Place {
  u64 a, e;
  double f;
};

Place place(const Layout& l, u64 k) {
  if (l.rate == kSoundRate) return {k, k, 0.0};
  const double x = double(k) * double(l.rate) / kSoundRate;
  const double fi = std::floor(x);
  const u64 i = u64(fi);
  return {std::min(i, l.frames - 1), std::min(i + 1, l.frames - 1), x - fi};
}

// Blocks of output frames, each decoded from only the sample data it needs,
// so what a file expands into is never held unless the caller keeps it.
class FrameStream {
 public:
  // A block's input stays near this many frames whatever the rate.
  static constexpr u64 kBlock = 65536;

  FrameStream(Source& src, const Layout& l, u64 frames)
      : src_(src), l_(l), end_(std::min(frames, l.outFrames)),
        step_(l.rate > kSoundRate ? std::max<u64>(1, kBlock * kSoundRate / u64(l.rate)) : kBlock) {}

  // The next block into left and right (resized to it); false at the end
  // or when the file fails to read (failed()).
  bool next(std::vector<float>& left, std::vector<float>& right) {
    if (at_ >= end_ || failed_) return false;
    const u64 from = at_, to = std::min(end_, at_ + step_);
    left.resize(std::size_t(to - from));
    right.resize(left.size());
    if (!decode(src_, l_, from, to, bytes_, left.data(), right.data())) {
      failed_ = true;
      return false;
    }
    at_ = to;
    return true;
  }
  // Output frames [from, to) (to at most l.outFrames), read from only the
  // sample data they need; false when the file fails to read.
  static bool decode(Source& src, const Layout& l, u64 from, u64 to, std::vector<u8>& bytes, float* left,
                     float* right) {
    if (from >= to) return true;
    const u64 first = place(l, from).a, last = place(l, to - 1).e;
    const std::size_t stride = std::size_t(l.bits / 8) * l.channels;
    bytes.resize(std::size_t(last - first + 1) * stride);
    if (!src.readAll(l.dataAt + first * stride, bytes.data(), bytes.size())) return false;
    const std::size_t second = l.channels > 1 ? l.bits / 8 : 0;
    withSample(l, [&](auto sample) {
      for (u64 k = from; k < to; ++k) {
        const Place p = place(l, k);
        const u8* pa = bytes.data() + (p.a - first) * stride;
        const u8* pe = bytes.data() + (p.e - first) * stride;
        const float la = sample(pa), ra = sample(pa + second);
        float& outL = left[std::size_t(k - from)];
        float& outR = right[std::size_t(k - from)];
        if (l.rate == kSoundRate) {
          outL = la;
          outR = ra;
          continue;
        }
        const float le = sample(pe), re = sample(pe + second);
        outL = float(double(la) + double(le - la) * p.f);
        outR = float(double(ra) + double(re - ra) * p.f);
      }
    });
    return true;
  }
  bool failed() const { return failed_; }

 private:
  Source& src_;
  const Layout& l_;
  u64 end_;
  u64 step_;
  u64 at_ = 0;
  bool failed_ = false;
  std::vector<u8> bytes_;
};

// A float sample that is NaN or infinite in a channel we keep: played, it is
// a full-scale burst, and it would duck the music to silence. Read a block at
// a time; false with failed set when the file fails to read. Also sets
// l.clipped when a finite one lies beyond full scale: clipped, a voice of
// 1e30 would still set the music's level from a speech level it doesn't have.
bool hasNonFiniteSample(Source& src, Layout& l, bool& failed) {
  if (l.format != 3) return false;
  const std::size_t kept = std::min(l.channels, 2u), stride = std::size_t(l.channels) * 4;
  const u64 perBlock = (u64(1) << 20) / stride + 1;
  std::vector<u8> block;
  for (u64 i = 0; i < l.frames; i += perBlock) {
    const u64 n = std::min(perBlock, l.frames - i);
    block.resize(std::size_t(n) * stride);
    if (!src.readAll(l.dataAt + i * stride, block.data(), block.size())) {
      failed = true;
      return false;
    }
    for (u64 f = 0; f < n; ++f)
      for (std::size_t j = 0; j < kept; ++j) {
        const std::uint32_t bits = le32(block.data() + f * stride + j * 4);
        // Exponent bits all set: infinity or NaN.
        if ((bits & 0x7F800000u) == 0x7F800000u) return true;
        // Magnitude above 1.0f (0x3F800000), sign aside.
        l.clipped = l.clipped || (bits & 0x7FFFFFFFu) > 0x3F800000u;
      }
  }
  return false;
}

bool fail(std::string* error, const char* message, const std::string* path) {
  if (error)
    *error = path ? std::string(message).append(" (").append(platform::printable(*path)).append(")")
                  : std::string(message);
  return false;
}

}  // namespace

// In a named namespace, as SoundFileReader's state holds them.
namespace sound_file_parts {

struct OpenFile {
  int fd = -1;
  struct stat st {};
  int err = 0;  // errno of a stat or open that failed
  ~OpenFile() {
    if (fd >= 0) ::close(fd);
  }
  // Opens only what stats as a regular file (a device is never opened), with
  // O_NONBLOCK so that a FIFO put there since never blocks the open, and
  // takes the size from the open file: what is read stays within it. A file
  // of the kernel's (/proc, /sys) reads as empty, as in every reader.
  bool openRegular(const std::string& path) {
    if (platform::nameHoldsNul(path)) {
      err = ENOENT;
      return false;
    }
    if (::stat(path.c_str(), &st) != 0) {
      err = errno;
      return false;
    }
    if (!S_ISREG(st.st_mode)) return false;
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
      err = errno;
      return false;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if (platform::onKernelFileSystem(fd)) st.st_size = 0;
    return true;
  }
  // A regular file of 1 byte to 1 GiB.
  bool open(const std::string& path) {
    return openRegular(path) && st.st_size >= 1 && u64(st.st_size) <= kMaxSoundFileBytes;
  }
};

}  // namespace sound_file_parts

namespace {

using sound_file_parts::OpenFile;

}  // namespace

SoundFileState soundFileState(const std::string& path, std::string* why) {
  auto unreadable = [&](const std::string& what) {
    if (why) *why = what;
    return SoundFileState::unreadable;
  };
  OpenFile file;
  if (!file.openRegular(path)) {
    if (file.err == ENOENT || file.err == ENOTDIR) {
      if (why) *why = "isn't there";
      return SoundFileState::missing;
    }
    if (file.err == ELOOP) return unreadable("is a link loop");
    if (file.err != 0) return unreadable(std::string("can't be opened (") + std::strerror(file.err) + ")");
    const std::string kind = platform::notRegularFileKind(unsigned(file.st.st_mode));
    return unreadable("is " + (kind == "not a regular file" ? kind : kind + ", not a regular file"));
  }
  const u64 size = u64(file.st.st_size);
  if (size == 0) return unreadable("is empty");
  if (size > kMaxSoundFileBytes) return unreadable("is over the 1 GiB limit");
  if (size < 12) return unreadable("is under 12 bytes");
  // Its last byte, where its size says: a system file that states a size it
  // doesn't hold ends before it.
  u8 last = 0;
  ssize_t got = 0;
  do got = ::pread(file.fd, &last, 1, off_t(size - 1));
  while (got < 0 && errno == EINTR);
  if (got != 1) return unreadable("is shorter than its size says");
  if (why) why->clear();
  return SoundFileState::readable;
}

namespace {

// Walks and checks the file, then hands its frames to block, at most `most`
// of them. track (when given) is emptied at rate 48000 on a refusal of the
// bytes, as readSoundFile promises.
bool streamFrames(Source& src, const std::string* path, u64 most, SoundTrack* track, std::string* error,
                  const SoundBlock& block, const std::function<void(u64)>& sized = nullptr,
                  bool* clipped = nullptr) {
  Layout l;
  const char* message = walk(src, l);
  if (message == kSoundUnreadable && path) return fail(error, message, path);
  if (!message) message = measure(l);
  bool failed = false;
  if (!message && hasNonFiniteSample(src, l, failed)) message = kSoundNotFinite;
  if (failed) return fail(error, kSoundUnreadable, path);
  if (message) {
    if (track) *track = SoundTrack();
    return fail(error, message, path);
  }
  if (clipped) *clipped = l.clipped;
  if (sized) sized(std::min(most, l.outFrames));
  FrameStream frames(src, l, most);
  std::vector<float> left, right;
  while (frames.next(left, right)) block(left.data(), right.data(), left.size());
  if (frames.failed()) return fail(error, kSoundUnreadable, path);
  return true;
}

// The frames into track, grown block by block so that a file that fails to
// read part way leaves what readSoundFile promises.
bool readInto(Source& src, const std::string* path, u64 most, SoundTrack& track, std::string* error) {
  SoundTrack t;
  const auto add = [&](const float* left, const float* right, std::size_t n) {
    t.left.insert(t.left.end(), left, left + n);
    t.right.insert(t.right.end(), right, right + n);
  };
  const auto reserve = [&](u64 frames) {
    t.left.reserve(std::size_t(frames));
    t.right.reserve(std::size_t(frames));
  };
  const bool ok = streamFrames(src, path, most, &track, error, add, reserve);
  if (!ok) return false;
  track = std::move(t);
  return true;
}

}  // namespace

bool decodeSoundBytes(std::string_view bytes, SoundTrack& track, std::string* error) {
  if (bytes.empty() || bytes.size() > kMaxSoundFileBytes || bytes.size() < 12) return fail(error, kSoundUnreadable, nullptr);
  Source src(bytes);
  return readInto(src, nullptr, kMaxSoundFrames, track, error);
}

bool readSoundFile(const std::string& path, SoundTrack& track, std::string* error, std::uint64_t most) {
  OpenFile file;
  if (!file.open(path) || file.st.st_size < 12) return fail(error, kSoundUnreadable, &path);
  Source src(file.fd, u64(file.st.st_size));
  return readInto(src, &path, most, track, error);
}

bool streamSoundFile(const std::string& path, const SoundBlock& block, std::string* error, bool* clipped) {
  if (clipped) *clipped = false;
  OpenFile file;
  if (!file.open(path) || file.st.st_size < 12) return fail(error, kSoundUnreadable, &path);
  Source src(file.fd, u64(file.st.st_size));
  return streamFrames(src, &path, kMaxSoundFrames, nullptr, error, block, nullptr, clipped);
}

struct SoundFileReader::State {
  OpenFile file;
  std::unique_ptr<Source> src;
  Layout layout;
  std::string path;
  std::vector<u8> bytes;
};

SoundFileReader::SoundFileReader() = default;
SoundFileReader::~SoundFileReader() = default;

bool SoundFileReader::open(const std::string& path, std::string* error) {
  state_.reset();
  auto s = std::make_unique<State>();
  s->path = path;
  if (!s->file.open(path) || s->file.st.st_size < 12) return fail(error, kSoundUnreadable, &path);
  s->src = std::make_unique<Source>(s->file.fd, u64(s->file.st.st_size));
  const char* message = walk(*s->src, s->layout);
  if (!message) message = measure(s->layout);
  bool failed = false;
  if (!message && hasNonFiniteSample(*s->src, s->layout, failed)) message = kSoundNotFinite;
  if (failed) message = kSoundUnreadable;
  if (message) return fail(error, message, &path);
  state_ = std::move(s);
  return true;
}

void SoundFileReader::close() { state_.reset(); }

std::uint64_t SoundFileReader::frames() const { return state_ ? state_->layout.outFrames : 0; }

bool SoundFileReader::clipped() const { return state_ && state_->layout.clipped; }

bool SoundFileReader::read(std::uint64_t from, std::size_t count, float* left, float* right, std::string* error) {
  if (!state_ || from > state_->layout.outFrames || count > state_->layout.outFrames - from)
    return fail(error, kSoundUnreadable, state_ ? &state_->path : nullptr);
  if (!FrameStream::decode(*state_->src, state_->layout, from, from + count, state_->bytes, left, right))
    return fail(error, kSoundUnreadable, &state_->path);
  return true;
}

namespace {

struct Measured {
  u64 frames = 0;
  u64 size = 0;
  std::int64_t modified = 0;  // nanoseconds
};

std::int64_t modifiedNs(const struct stat& st) {
  return std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

// Why the reader refuses the file from its header alone; null when it takes it.
const char* measureHeader(const std::string& path, Measured& m) {
  OpenFile file;
  if (!file.open(path) || file.st.st_size < 12) return kSoundUnreadable;
  Source src(file.fd, u64(file.st.st_size));
  Layout l;
  const char* message = walk(src, l);
  if (!message) message = measure(l);
  if (message) return message;
  m.frames = l.outFrames;
  m.size = u64(file.st.st_size);
  m.modified = modifiedNs(file.st);
  return nullptr;
}

bool measureFile(const std::string& path, Measured& m, std::string* error) {
  const char* message = measureHeader(path, m);
  return message ? fail(error, message, &path) : true;
}

}  // namespace

bool soundFileFrames(const std::string& path, std::uint64_t& frames, std::string* error) {
  Measured m;
  if (!measureFile(path, m, error)) return false;
  frames = m.frames;
  return true;
}

std::string soundFileRefusal(const std::string& path) {
  Measured m;
  if (const char* message = measureHeader(path, m)) return message;
  return m.frames == 0 ? "it holds no sound" : "";
}

std::string resolveSoundPath(const std::string& folder, const std::string& name) {
  if (name.empty()) return {};
  if (name[0] == '/' || (name.size() >= 2 && name[1] == ':')) return name;
  return folder + "/" + name;
}

bool cueSound(const std::string& folder, const std::string& sound, const std::string& file, SoundTrack& track,
              std::string* error) {
  if (!file.empty()) return readSoundFile(resolveSoundPath(folder, file), track, error);
  if (builtinSoundSamples(sound, track)) return true;
  if (error) *error = "no built-in sound \"" + platform::printable(sound) + "\"";
  return false;
}

double cueSoundLength(const std::string& folder, const std::string& sound, const std::string& file) {
  if (file.empty()) {
    const BuiltinSoundRow* row = findBuiltinSound(sound);
    return row ? row->duration : 0.0;
  }
  static std::mutex mutex;
  static std::map<std::string, Measured> lengths;
  const std::string path = resolveSoundPath(folder, file);
  struct stat st {};
  if (platform::nameHoldsNul(path) || ::stat(path.c_str(), &st) != 0) return 0.0;
  {
    std::lock_guard<std::mutex> lock(mutex);
    auto it = lengths.find(path);
    if (it != lengths.end() && it->second.size == u64(st.st_size) && it->second.modified == modifiedNs(st))
      return double(it->second.frames) / kSoundRate;
  }
  Measured m;
  if (!measureFile(path, m, nullptr)) {
    std::lock_guard<std::mutex> lock(mutex);
    lengths.erase(path);
    return 0.0;
  }
  std::lock_guard<std::mutex> lock(mutex);
  lengths[path] = m;
  return double(m.frames) / kSoundRate;
}

}  // namespace sl
