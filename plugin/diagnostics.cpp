#include "diagnostics.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include "gpu/cuda_services.h"
#include "ofxsImageEffect.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/private_files.h"

thread_local uint32_t renderFlags = 0;
std::atomic<int32_t> renderCounters[kRenderCounterCount];
std::atomic<int32_t> outlinesMade{0};
std::atomic<int32_t> outlinesReused{0};

namespace {

// The files live in the per-user folder (platform/private_files.h): in the
// shared temporary folder anyone could plant them as FIFOs or links.
constexpr const char* kSwitchFile = "VelloraSuite-debug.txt";
constexpr const char* kDiagFile = "VelloraSuite-diag.txt";
constexpr const char* kStatsFile = "VelloraSuite-stats.txt";
constexpr const char* kRangesFile = "VelloraSuite-ranges.txt";
constexpr size_t kSwitchTextLimit = 511;
// key=value lines are short; a larger switch file is not one a user wrote.
constexpr size_t kOptionsFileLimit = 64 * 1024;

constexpr int32_t kDiagLineLimit = 60000;
constexpr int32_t kRangesLineLimit = 200000;

std::mutex g_diagMutex;  // diagLog, writeRanges and the statistics file
std::atomic<int32_t> g_diagLines{0};
std::atomic<int32_t> g_rangeLines{0};
std::atomic<int32_t> g_countCalls{0};

struct SwitchState {
  std::once_flag once;
  DebugSwitches switches;
};
std::unique_ptr<SwitchState> g_switchState = std::make_unique<SwitchState>();

struct EnvSwitchState {
  std::once_flag timingOnce, memOnce;
  bool timing = false, mem = false;
};
std::unique_ptr<EnvSwitchState> g_envSwitches = std::make_unique<EnvSwitchState>();

struct OptionsState {
  std::mutex mutex;
  int64_t stamp = -2;
  std::map<std::string, std::string> map;
};
OptionsState g_options;

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// Opened once; a file that cannot be opened stays closed for the process.
FILE* appendStream(FilePtr& stream, bool& tried) {
  if (!tried) {
    tried = true;
    const int fd = platform::openPrivateFileForAppend(kDiagFile);
    if (fd >= 0) {
      stream.reset(::fdopen(fd, "a"));
      if (!stream) ::close(fd);
    }
  }
  return stream.get();
}

// Timing and memory lines share one lock and keep their streams open.
struct LineState {
  std::mutex mutex;
  FilePtr timingStream, memStream;
  bool timingTried = false, memTried = false;
  int64_t timingOriginNs = 0;
  bool timingStarted = false;
  int64_t memOriginNs = 0;
  bool memStarted = false;
  int64_t oursTotal = -1;
  double lastOursMs = -1e9;
  double lastLineMs = -1;
  int64_t lastValues[5] = {0, 0, 0, 0, 0};
};
std::unique_ptr<LineState> g_lines = std::make_unique<LineState>();

bool readSwitch(const char* word, const DebugSwitches& s) { return s.text.find(word) != std::string::npos; }

bool envSwitch(const char* name, const char* word) {
  if (auto v = platform::getEnv(name); v && !v->empty() && (*v)[0] != '0') return true;
  return debugSwitches().text.find(word) != std::string::npos;
}

// Lines of at most 2047 bytes (a longer one arrives as several), each cut at
// its first NUL byte and its trailing line feeds, returns and spaces.
void parseOptions(const std::string& text, std::map<std::string, std::string>& map) {
  constexpr size_t kPiece = 2047;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    end = end == std::string::npos ? text.size() : end + 1;
    end = std::min(end, pos + kPiece);
    std::string line = text.substr(pos, end - pos);
    pos = end;
    line.resize(std::strlen(line.c_str()));
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' ')) line.pop_back();
    const size_t eq = line.find('=');
    if (eq == std::string::npos || eq == 0) continue;
    map[line.substr(0, eq)] = line.substr(eq + 1);
  }
}

double nowMs() { return platform::steadyNowNs() / 1e6; }

double mb(int64_t bytes) { return bytes / 1048576.0; }

}  // namespace

LiveInstanceCounts& liveInstanceCounts() {
  static LiveInstanceCounts counts;
  return counts;
}

const DebugSwitches& debugSwitches() {
  SwitchState& st = *g_switchState;
  std::call_once(st.once, [&st] {
    DebugSwitches s;
    if (auto file = platform::readPrivateFile(kSwitchFile, kSwitchTextLimit)) s.text = std::move(file->bytes);
    s.wait = readSwitch("wait", s);
    s.camroi = readSwitch("camroi", s);
    s.diag = readSwitch("diag", s);
    s.ranges = readSwitch("ranges", s);
    s.timing = readSwitch("timing", s);
    s.mem = readSwitch("mem", s);
    s.house = readSwitch("house", s);
    s.robot = readSwitch("robot", s);
    s.shots = readSwitch("shots", s);
    st.switches = std::move(s);
  });
  return st.switches;
}

std::map<std::string, std::string> debugOptions() {
  std::lock_guard<std::mutex> lock(g_options.mutex);
  const int64_t stamp = platform::privateFileStamp(kSwitchFile);
  if (stamp != g_options.stamp) {
    g_options.stamp = stamp;
    g_options.map.clear();
    const auto file = platform::readPrivateFile(kSwitchFile, kOptionsFileLimit);
    if (file && file->complete) {
      // The stamp of the text actually read, should the file have changed since.
      g_options.stamp = file->stamp;
      parseOptions(file->bytes, g_options.map);
    }
  }
  return g_options.map;
}

void diagLog(const char* format, ...) {
  if (!debugSwitches().diag) return;
  if (g_diagLines.load(std::memory_order_relaxed) > kDiagLineLimit) return;
  g_diagLines.fetch_add(1, std::memory_order_relaxed);
  char buf[4096];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(buf, sizeof buf, format, ap);
  va_end(ap);
  std::string line = buf;
  line += '\n';
  std::lock_guard<std::mutex> lock(g_diagMutex);
  platform::appendPrivateFile(kDiagFile, line);
}

void countRender(int index) {
  if (index < 0 || index >= kRenderCounterCount) return;
  renderCounters[index].fetch_add(1);
  const int32_t calls = g_countCalls.fetch_add(1) + 1;
  if (calls % 8 != 0) return;
  // Render threads count concurrently: one writer at a time, reading the
  // counters under the lock so a late writer never puts back older totals;
  // readers of the file see the old or the new statistics, never a torn mix.
  std::lock_guard<std::mutex> lock(g_diagMutex);
  auto c = [](int i) { return long(renderCounters[i].load()); };
  char text[2048];
  std::snprintf(text, sizeof text,
                "element cpu %ld metal %ld held-cache-hits %ld\nbackground cpu %ld metal %ld held-cache-hits %ld\n"
                "camera cpu %ld metal %ld\ncanvasmove cpu %ld metal %ld\nmultiin %ld\n"
                "scene cpu %ld metal %ld held-cache-hits %ld\nscenemulti %ld\nworld %ld\noverlay draws %ld\n"
                "cuda draws %ld held-cache-hits %ld camera %ld canvasmove %ld\n"
                "element outlines made %ld reused %ld\n"
                "metal queues seen %ld\ncross-queue held-cache hits %ld\nswitches [%s]\n",
                c(0), c(1), c(2), c(3), c(4), c(5), c(6), c(7), c(8), c(9), c(10), c(11), c(12), c(13), c(14),
                c(15), c(16), c(17), c(18), c(19), c(20), long(outlinesMade.load()), long(outlinesReused.load()),
                0L, 0L, debugSwitches().text.c_str());
  const std::string folder = platform::privateFolder(true);
  if (folder.empty()) return;
  std::string error;
  platform::writeFileAtomically(platform::joinPath(folder, kStatsFile), text, &error, false, nullptr,
                                platform::WriteName::own);
}

namespace {

std::string fmt3(double v) {
  char b[64];
  std::snprintf(b, sizeof b, "%.3f", v);
  return b;
}

std::string frameRangeText(OFX::Clip* clip, bool unmapped) {
  if (!clip) return "none";
  try {
    OfxRangeD r = unmapped ? clip->getUnmappedFrameRange() : clip->getFrameRange();
    char b[96];
    std::snprintf(b, sizeof b, "%.2f..%.2f", r.min, r.max);
    return b;
  } catch (...) {
    return "-";
  }
}

template <class F>
std::string numberOrDash(F&& f) {
  try {
    return fmt3(f());
  } catch (...) {
    return "-";
  }
}

}  // namespace

void writeRanges(OFX::ImageEffect* effect, const char* renderKey, double time, OFX::Clip* outputClip,
                 OFX::Clip* sourceClip) {
  if (!debugSwitches().ranges) return;
  if (g_rangeLines.fetch_add(1) + 1 > kRangesLineLimit) return;
  const bool haveSource = sourceClip && [&] {
    try {
      return sourceClip->isConnected();
    } catch (...) {
      return false;
    }
  }();
  std::string line = renderKey;
  line += " inst=" + std::to_string(reinterpret_cast<uintptr_t>(effect) & 0xFFFFFFu);
  line += " t=" + fmt3(time);
  line += " out=" + frameRangeText(outputClip, false) + " outU=" + frameRangeText(outputClip, true);
  if (haveSource)
    line += " src=" + frameRangeText(sourceClip, false) + " srcU=" + frameRangeText(sourceClip, true);
  else
    line += " src=none srcU=none";
  line += " dur=" + numberOrDash([&] { return effect->getEffectDuration(); });
  line += " tl=" + numberOrDash([&] { return effect->timeLineGetTime(); });
  try {
    double a = 0, b = 0;
    effect->timeLineGetBounds(a, b);
    char buf[96];
    std::snprintf(buf, sizeof buf, "%.2f..%.2f", a, b);
    line += std::string(" tlBounds=") + buf;
  } catch (...) {
    line += " tlBounds=-";
  }
  line += " fps=" + numberOrDash([&] { return effect->getFrameRate(); });
  line += '/';
  line += outputClip ? numberOrDash([&] { return outputClip->getFrameRate(); }) : fmt3(-1);
  line += '/';
  line += haveSource ? numberOrDash([&] { return sourceClip->getFrameRate(); }) : fmt3(-1);
  line += '\n';
  std::lock_guard<std::mutex> lock(g_diagMutex);
  platform::appendPrivateFile(kRangesFile, line);
}

bool timingSwitch() {
  EnvSwitchState& st = *g_envSwitches;
  std::call_once(st.timingOnce, [&st] { st.timing = envSwitch("VELLORA_SUITE_TIMING", "timing"); });
  return st.timing;
}

bool memorySwitch() {
  EnvSwitchState& st = *g_envSwitches;
  std::call_once(st.memOnce, [&st] { st.mem = envSwitch("VELLORA_SUITE_MEM", "mem"); });
  return st.mem;
}

void timingLine(const char* renderKey, const OFX::RenderArguments& args, double elapsedMs, bool failed) {
  char what[8];
  size_t n = 0;
  const uint32_t flags = renderFlags;
  const char letters[] = {'h', 'd', 'o', 's', 'r'};
  for (int bit = 0; bit < 5; ++bit)
    if (flags & (1u << bit)) what[n++] = letters[bit];
  if (failed) what[n++] = 'f';
  if (n == 0) what[n++] = '-';
  what[n] = 0;
  LineState& st = *g_lines;
  std::lock_guard<std::mutex> lock(st.mutex);
  const int64_t now = platform::steadyNowNs();
  if (!st.timingStarted) {
    st.timingStarted = true;
    st.timingOriginNs = now;
  }
  FILE* out = appendStream(st.timingStream, st.timingTried);
  if (!out) return;
  char buf[512];
  std::snprintf(buf, sizeof buf, "T %.1f %s t=%.1f scale=%.3f %dx%d ms=%.2f cuda=%d what=%s tid=%lu\n",
                (now - st.timingOriginNs) / 1e6, renderKey, args.time, args.renderScale.x,
                args.renderWindow.x2 - args.renderWindow.x1, args.renderWindow.y2 - args.renderWindow.y1, elapsedMs,
                args.isEnabledCudaRender ? 1 : 0, what,
                static_cast<unsigned long>(std::hash<std::thread::id>{}(std::this_thread::get_id())));
  std::fputs(buf, out);
  std::fflush(out);
}

void memoryLine(const char* renderKey, const OFX::RenderArguments& args) {
  deduv::cu::GpuStats s = deduv::cu::snapshotStats(false);
  const int64_t ours = s.holdBytes[0] + s.holdBytes[1] + s.holdBytes[2] + s.uploadBytes + s.sharedBytes +
                       s.textRigBytes;
  LineState& st = *g_lines;
  std::lock_guard<std::mutex> lock(st.mutex);
  const double now = nowMs();
  if (!st.memStarted) {
    st.memStarted = true;
    st.memOriginNs = platform::steadyNowNs();
  }
  if (ours == st.oursTotal && now - st.lastOursMs < 250) return;
  st.oursTotal = ours;
  st.lastOursMs = now;
  s = deduv::cu::snapshotStats(true);
  const int64_t values[5] = {s.storeCount, s.missCount, s.allocCount, s.evictionCount, s.overCapCount};
  double rates[5] = {0, 0, 0, 0, 0};
  if (st.lastLineMs >= 0) {
    const double secs = (now - st.lastLineMs) / 1000.0;
    if (secs > 0)
      for (int i = 0; i < 5; ++i) rates[i] = (values[i] - st.lastValues[i]) / secs;
  }
  st.lastLineMs = now;
  for (int i = 0; i < 5; ++i) st.lastValues[i] = values[i];

  const double sinceMs = (platform::steadyNowNs() - st.memOriginNs) / 1e6;
  const bool haveDevice = s.deviceTotalBytes >= 0;
  const double usedMb = haveDevice ? mb(s.deviceTotalBytes - s.deviceFreeBytes) : -1;
  const double totalMb = haveDevice ? mb(s.deviceTotalBytes) : -1;
  LiveInstanceCounts& live = liveInstanceCounts();
  FILE* out = appendStream(st.memStream, st.memTried);
  if (!out) return;
  char buf[1024];
  std::snprintf(buf, sizeof buf,
                "M %.1f %s t=%.1f %dx%d | elem holds %ld %.1f | bg holds %ld %.1f | other holds %ld %.1f | "
                "uploads %ld %.1f | shared %.1f | text rig %.1f | freed uploads %ld | ours %.1f | "
                "inst e=%ld b=%ld c=%ld m=%ld | card used %.0f of %.0f | evicted %ld cap %.0f | "
                "per s: stores %.1f misses %.1f allocs %.1f released %.1f overcap %.1f | idle %lld ms\n",
                sinceMs, renderKey, args.time, args.renderWindow.x2 - args.renderWindow.x1,
                args.renderWindow.y2 - args.renderWindow.y1, long(s.holdCount[1]), mb(s.holdBytes[1]),
                long(s.holdCount[2]), mb(s.holdBytes[2]), long(s.holdCount[0]), mb(s.holdBytes[0]),
                long(s.uploadCount), mb(s.uploadBytes), mb(s.sharedBytes), mb(s.textRigBytes),
                long(s.freedUploadCount), mb(ours), long(live.e.load()), long(live.b.load()), long(live.c.load()),
                long(live.m.load()), usedMb, totalMb, long(s.evictionCount), mb(s.memoryCapBytes), rates[0],
                rates[1], rates[2], rates[3], rates[4], static_cast<long long>(s.holdIdleMs));
  std::fputs(buf, out);
  std::snprintf(buf, sizeof buf, "R %.1f rig pool %.1f bake %.1f on loan %.1f | trims %ld | text drops %ld | "
                "overcap total %ld\n",
                sinceMs, mb(s.rigPoolBytes), mb(s.bakeBytes), mb(s.textRigBytes) - mb(s.bakeBytes) - mb(s.rigPoolBytes),
                long(s.trimCount), long(s.textDropCount), long(s.overCapCount));
  std::fputs(buf, out);
  std::fflush(out);
}

void resetDiagnosticsForTesting() {
  {
    std::lock_guard<std::mutex> lock(g_diagMutex);
    g_switchState = std::make_unique<SwitchState>();
    g_envSwitches = std::make_unique<EnvSwitchState>();
    g_diagLines = 0;
    g_rangeLines = 0;
    g_countCalls = 0;
    for (auto& c : renderCounters) c = 0;
  }
  {
    std::lock_guard<std::mutex> lock(g_options.mutex);
    g_options.stamp = -2;
    g_options.map.clear();
  }
  g_lines = std::make_unique<LineState>();
}
