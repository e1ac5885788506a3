/*
 * Builds small audio files as byte strings, stores them in a temporary directory and runs
 * command-line tools through a pipe. Number encoders feed the chunk builders, whose output is
 * joined and wrapped in a RIFF or FORM header, so sizes are computed from the inside out. The
 * builders return strings and touch no disk; the bytes become a file through the directory object,
 * which must outlive the use of its paths.
 */
#pragma once
// Sound files for the tests, built byte by byte: RIFF/WAVE and FORM/AIFF
// chunks, a private folder, and a film's sound with its files in it.
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace soundtest {

// Low byte first: le(0x1234, 2) gives 34 12. Negative samples cast to uint64 keep their two's
// complement low bytes, so -1 in two bytes is FF FF.
inline std::string le(std::uint64_t v, int bytes) {
  std::string s;
  for (int i = 0; i < bytes; ++i) s.push_back(char(v >> (8 * i) & 0xFF));
  return s;
}
inline std::string be(std::uint64_t v, int bytes) {
  std::string s;
  for (int i = bytes - 1; i >= 0; --i) s.push_back(char(v >> (8 * i) & 0xFF));
  return s;
}

// A chunk with a little-endian size (WAV) and its pad byte.
inline std::string chunk(const std::string& id, const std::string& data, std::uint64_t size = ~0ull) {
  // The default size means the real length; another value is written as given, so a header can
  // disagree with its data. The pad byte is not counted in the size.
  std::string s = id + le(size == ~0ull ? data.size() : size, 4) + data;
  if (data.size() % 2) s.push_back('\0');
  return s;
}
inline std::string riff(const std::string& chunks, const char* form = "WAVE") {
  return "RIFF" + le(chunks.size() + 4, 4) + form + chunks;
}
inline std::string fmt(unsigned tag, unsigned channels, unsigned rate, unsigned bits, int subFormat = -1) {
  const unsigned align = channels * bits / 8;
  std::string s = le(tag, 2) + le(channels, 2) + le(rate, 4) + le(rate * align, 4) + le(align, 2) + le(bits, 2);
  // The extension is 24 bytes, its own size field included. The tag stays as the caller passed it.
  if (subFormat >= 0) s += le(22, 2) + le(bits, 2) + le(3, 4) + le(unsigned(subFormat), 2) + std::string(14, 'x');
  return chunk("fmt ", s);
}
// Interleaved integer samples of the given width, little-endian.
inline std::string pcm(std::initializer_list<long long> samples, int bits) {
  std::string s;
  for (long long v : samples) s += le(std::uint64_t(v), bits / 8);
  return s;
}
inline std::string wav(unsigned channels, unsigned rate, unsigned bits, const std::string& data, unsigned tag = 1) {
  return riff(fmt(tag, channels, rate, bits) + chunk("data", data));
}
// A 16-bit sine of the given length, peak and pitch.
inline std::string sineWav(double seconds, double peak, double hz, unsigned rate = 48000, unsigned channels = 2) {
  std::string data;
  // A fractional last frame is dropped; the channels carry identical samples.
  const long n = long(seconds * rate);
  for (long i = 0; i < n; ++i) {
    const long v = std::lround(peak * 32767 * std::sin(2 * 3.14159265358979 * hz * double(i) / rate));
    for (unsigned c = 0; c < channels; ++c) data += le(std::uint64_t(v), 2);
  }
  return wav(channels, rate, 16, data);
}

// AIFF: big-endian chunk sizes, an 80-bit rate.
inline std::string bchunk(const std::string& id, const std::string& data) {
  std::string s = id + be(data.size(), 4) + data;
  if (data.size() % 2) s.push_back('\0');
  return s;
}
inline std::string extended(double rate) {
  int e = 0;
  // For 48000, m is 0.732421875 and e is 16: the exponent field is 16398 and the mantissa 48000 *
  // 2^48. Since m is at least 0.5, the mantissa's top bit is set, as this format stores its
  // leading 1 explicitly.
  const double m = std::frexp(std::fabs(rate), &e);  // |rate| = m * 2^e, m in [0.5, 1)
  const std::uint64_t mantissa = std::uint64_t(std::ldexp(m, 64));
  return be(std::uint64_t(16383 + e - 1) | (rate < 0 ? 0x8000u : 0u), 2) + be(mantissa, 8);
}
inline std::string comm(unsigned channels, unsigned frames, unsigned bits, double rate, const std::string& compression = "") {
  return bchunk("COMM", be(channels, 2) + be(frames, 4) + be(bits, 2) + extended(rate) + compression);
}
// Zero offset and block size: the samples start right after these two fields.
inline std::string ssnd(const std::string& data) { return bchunk("SSND", be(0, 4) + be(0, 4) + data); }
inline std::string form(const std::string& chunks, const char* type = "AIFF") {
  return "FORM" + be(chunks.size() + 4, 4) + type + chunks;
}

// Pass by reference: a copy's destructor would delete the directory too.
struct Folder {
  std::filesystem::path path;
  Folder() {
    // mkdtemp replaces the X's in place, so it needs a writable string.
    std::string tmpl = (std::filesystem::temp_directory_path() / "vellora-sound-XXXXXX").string();
    path = ::mkdtemp(tmpl.data());
  }
  ~Folder() {
    // With an error code, a failed removal doesn't throw out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::string file(const std::string& name) const { return (path / name).string(); }
  std::string write(const std::string& name, const std::string& bytes) const {
    // The temporary stream closes at the end of this statement, so the bytes are flushed before
    // the path is returned.
    std::ofstream(file(name), std::ios::binary) << bytes;
    return file(name);
  }
  std::string read(const std::string& name) const {
    std::ifstream in(file(name), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    // Directory order is unspecified; sort before comparing.
    for (const auto& e : std::filesystem::directory_iterator(path)) out.push_back(e.path().filename().string());
    return out;
  }
};

// Exit code and standard output of a command-line tool; standard error goes
// with it, or into the file errors names.
inline std::pair<int, std::string> runTool(const std::string& tool, const std::string& args,
                                           const std::string& errors = "") {
  const std::string command = tool + " " + args + (errors.empty() ? " 2>&1" : " 2>" + errors);
  FILE* p = ::popen(command.c_str(), "r");
  std::string out;
  char buf[4096];
  // Read to the end before pclose, or a tool with much output could block on a full pipe.
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  const int status = ::pclose(p);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

}  // namespace soundtest
