// A test bundle: the Background effect as the suite builds it, plus a control
// effect through which a host test drives this module's GPU backend (execution
// mode, injected failures, shutdown) and reads its figures back as pixels.
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>

#include "gpu/cuda_services.h"
#include "gpu/device.h"
#include "gpu/memory.h"
#include "probe_control.h"

namespace {

namespace cu = deduv::cu;

// Pixel floats the control effect writes, in order.
enum Figure {
  // These are positions in the output row. The figures array in render must list its values in the
  // same order, and host tests read them by plain index, so a new figure belongs just before
  // kFigureCount.
  kCalls, kLiveBytes, kLaunches, kHoldBytesBg, kHoldCountBg, kHoldStores, kHoldMisses, kHoldAllocs,
  kTrackedBytes, kTrackedCount, kSharedBytes, kHoldEvictions, kTrackedEvictions, kOverCap, kFigureCount
};
// Must stay at or above kFigureCount, or the text would overwrite figures. A frame 40 pixels wide
// has 160 floats, which leaves 128 for the text.
constexpr int kErrorAt = 32;  // the last GPU error, one char a float from here

// Runs one command of the form "verb arguments" and returns false only for an unknown verb. An
// empty command and "read" change nothing, so a render can just report the figures.
bool runCommand(const std::string& command) {
  std::istringstream in(command);
  std::string verb;
  in >> verb;
  if (verb == "cpu") {
    cu::setExecutionForTesting(cu::ExecutionMode::cpu);
  } else if (verb == "cuda") {
    cu::setExecutionForTesting(cu::ExecutionMode::cuda);
  } else if (verb == "fail") {
    std::string step;
    // Numbers left out at the end keep these values: "fail launch" fails the next launch once,
    // while "fail upload 1 2" lets one upload pass and fails the two after it.
    int after = 0, times = 1;
    in >> step >> after >> times;
    // Any step word other than the first three selects sync.
    const cu::FailStep s = step == "alloc" ? cu::FailStep::alloc
                           : step == "upload" ? cu::FailStep::upload
                           : step == "launch" ? cu::FailStep::launch
                                              : cu::FailStep::sync;
    cu::cpuDevice().injectFailure(s, after, times);
  } else if (verb == "clear") {
    cu::cpuDevice().clearFailures();
  } else if (verb == "shutdown") {
    cu::beginShutdown();
  } else if (verb == "settings") {
    cu::resetMemorySettingsForTesting();
  } else if (!verb.empty() && verb != "read") {
    return false;
  }
  return true;
}

class GpuControl : public OFX::ImageEffect {
 public:
  using OFX::ImageEffect::ImageEffect;
  static constexpr const char* kLabel = "GPU Control";
  void render(const OFX::RenderArguments& args) override {
    std::string command;
    fetchStringParam("command")->getValue(command);
    // The command runs before the figures are gathered, so the row shows the state after it.
    if (!runCommand(command)) throw OFX::Exception::Suite(kOfxStatErrValue, "unknown command");
    std::unique_ptr<OFX::Image> out(fetchClip(kOfxImageEffectOutputClipName)->fetchImage(args.time));
    if (!out) throw OFX::Exception::Suite(kOfxStatFailed);
    const OfxRectI b = out->getBounds();
    float* p = static_cast<float*>(out->getPixelAddress(b.x1, b.y1));
    // Four floats a pixel, first row only; both loops below stop at this count, so a narrow frame
    // cuts the output short.
    const int floats = (b.x2 - b.x1) * 4;
    cu::CpuDevice& dev = cu::cpuDevice();
    const cu::Accounts& a = cu::accounts();
    // Index 2 is the account that a HoldSlot built with 2 adds to. The values end up as floats,
    // which hold whole numbers exactly up to 16777216.
    const double figures[kFigureCount] = {
        double(dev.callCount()),       double(dev.liveBytes()),         double(dev.launchCount()),
        double(a.holdBytes[2].load()), double(a.holdCount[2].load()),   double(a.holdStores.load()),
        double(a.holdMisses.load()),   double(a.holdAllocs.load()),     double(a.trackedBytes.load()),
        double(a.trackedCount.load()), double(a.sharedBytes.load()),    double(a.holdEvictions.load()),
        double(a.trackedEvictions.load()), double(a.overCap.load())};
    for (int i = 0; i < kFigureCount && i < floats; ++i) p[i] = float(figures[i]);
    const std::string error = cu::lastError();
    // The unsigned cast keeps bytes above 127 positive.
    for (size_t i = 0; i < error.size() && kErrorAt + int(i) < floats; ++i)
      p[kErrorAt + i] = static_cast<unsigned char>(error[i]);
  }
};

}  // namespace

void OFX::Plugin::getPluginIDs(OFX::PluginFactoryArray& ids) {
  // Static, because its address is handed on and must stay valid after this call returns.
  static ProbeControlFactory<GpuControl> control("com.vellora.probe.gpucontrol", 1, 0);
  addProbePlugins(ids, "background", &control);
}
