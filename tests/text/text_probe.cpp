// A test bundle: the text effect as the suite builds it, plus a control effect
// through which a host test sets this module's steady clock, so that the idle
// sweep sees an instance idle without the test waiting (and however slowly a
// busy machine renders).
#include <atomic>
#include <cstring>
#include <sstream>
#include <string>

#include "platform/clock.h"
#include "probe_control.h"

namespace {

std::atomic<int64_t> g_nowMs{0};

class ClockControl : public OFX::ImageEffect {
 public:
  using OFX::ImageEffect::ImageEffect;
  static constexpr const char* kLabel = "Clock Control";
  // "at N": the module's clock reads N ms, and stays there until the next command.
  void render(const OFX::RenderArguments&) override {
    std::string command;
    fetchStringParam("command")->getValue(command);
    std::istringstream in(command);
    std::string verb;
    int64_t ms = 0;
    in >> verb >> ms;
    if (verb != "at") throw OFX::Exception::Suite(kOfxStatErrValue, "unknown command");
    g_nowMs.store(ms);
    static const bool installed = [] {
      platform::setSteadyClockForTesting([] { return g_nowMs.load() * 1000000; });
      return true;
    }();
    (void)installed;
  }
};

}  // namespace

void OFX::Plugin::getPluginIDs(OFX::PluginFactoryArray& ids) {
  static ProbeControlFactory<ClockControl> control("com.vellora.probe.clock", 1, 0);
  addProbePlugins(ids, "text", &control);
}
