#pragma once
// Diagnostics switches and files in the per-user folder (platform::privateFolder).
// Everything is off unless VelloraSuite-debug.txt (or the two environment
// switches) turn it on.
#include <atomic>
#include <cstdint>
#include <map>
#include <string>

namespace OFX {
class ImageEffect;
class Clip;
struct RenderArguments;
}  // namespace OFX

struct DebugSwitches {
  std::string text;  // the first 511 bytes of the switch file
  bool wait = false;
  bool camroi = false;
  bool diag = false;
  bool ranges = false;
  bool timing = false;
  bool mem = false;
  bool house = false;
  bool robot = false;
  bool shots = false;
};

// Render event bits of the calling host thread, printed by timingLine.
enum RenderFlagBits : uint32_t {
  kFlagHeld = 1,
  kFlagDrawn = 2,
  kFlagOutlineMade = 4,
  kFlagSourceFetched = 8,
  kFlagOutlineReused = 16,
};
extern thread_local uint32_t renderFlags;

constexpr int kRenderCounterCount = 21;
extern std::atomic<int32_t> renderCounters[kRenderCounterCount];

struct LiveInstanceCounts {
  std::atomic<int32_t> e{0}, b{0}, c{0}, m{0};
};
LiveInstanceCounts& liveInstanceCounts();

// Element outline counters, kept by the element outline and printed here.
extern std::atomic<int32_t> outlinesMade;
extern std::atomic<int32_t> outlinesReused;

const DebugSwitches& debugSwitches();
std::map<std::string, std::string> debugOptions();
void diagLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
void countRender(int index);
void writeRanges(OFX::ImageEffect* effect, const char* renderKey, double time, OFX::Clip* outputClip,
                 OFX::Clip* sourceClip);
bool timingSwitch();
bool memorySwitch();
void timingLine(const char* renderKey, const OFX::RenderArguments& args, double elapsedMs, bool failed);
void memoryLine(const char* renderKey, const OFX::RenderArguments& args);

// Tests start each case from a fresh process-wide state.
void resetDiagnosticsForTesting();
