#pragma once
// A loaded plug-in binary and the host it talks to.
//
//   std::string err;
//   auto bundle = vh::Bundle::open("build/tests/VelloraTest.ofx.bundle", &err);
//   const vh::PluginDescription* d = bundle->describe("com.vellora.test.filter", &err);

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "vellora_host/description.h"
#include "vellora_host/property_set.h"
#include "vellora_host/records.h"

namespace vh {

namespace detail {
struct BundleState;
}

// Default: OpenFX 1.4 plus the GPU render properties, the page name and the
// time line suite. Strict: the strictest real hosts, see docs/host.md.
enum class HostProfile { Default, Strict };

struct HostOptions {
  HostProfile profile = HostProfile::Default;
  // Suite names that fetchSuite answers with null, e.g. "OfxTimeLineSuite".
  std::set<std::string> withheldSuites;
  // Descriptor property sets accept properties they do not define (the
  // host then defines them on first set); otherwise kOfxStatErrUnknown.
  bool lenientDescriptors = false;
  // The draw suite without drawText (a null entry), as some viewers give it.
  bool drawSuiteWithoutText = false;
};

struct SuiteRequest {
  std::string name;
  int version = 0;
  bool provided = false;
};

class Bundle {
 public:
  // path: a NAME.ofx.bundle folder or the .ofx binary itself.
  static std::unique_ptr<Bundle> open(const std::string& path, std::string* error, HostOptions options = {});
  ~Bundle();  // unloads every loaded plug-in; instances keep the binary loaded until they go

  const std::string& binaryPath() const;
  const std::vector<PluginInfo>& plugins() const;
  const PluginInfo* find(const std::string& id) const;

  // Sends load and describe once per plug-in; nullptr with a reason when the
  // plug-in is unknown or either action fails.
  const PluginDescription* describe(const std::string& id, std::string* error);
  // Describe-in-context, once per context (short or full name); nullptr
  // with a reason on failure.
  const ContextDescription* describeInContext(const std::string& id, const std::string& context, std::string* error);

  // Questions are answered from the queue first, then by the callback, then
  // with the default answer (kOfxStatReplyYes unless set).
  void queueAnswer(OfxStatus reply);
  void setAnswerCallback(std::function<OfxStatus(const MessageRecord&)> callback);
  void setDefaultAnswer(OfxStatus reply);

  std::vector<MessageRecord> messages() const;  // every message of every instance
  std::vector<ActionRecord> actions() const;    // load, describe, unload
  std::vector<SuiteRequest> suiteRequests() const;
  // Host-side observations: properties the plug-in asked for that a set
  // does not define, images not released, ...
  std::vector<std::string> diagnostics() const;
  // What the strict profile caught: pixels left unwritten, writes outside
  // the render window or the image, images not released, threads alive
  // after unload, the binary still mapped after it was closed. Always empty
  // in the default profile.
  std::vector<std::string> faults() const;

  // Sends unload to every loaded plug-in; a later describe or instance loads
  // it again. Fails while instances are alive. The strict profile then waits
  // briefly for the binary's threads to end and notes the ones left; when
  // none is, it closes the binary (the next use opens it again and describes
  // anew) and notes it when the loader kept it mapped.
  bool unload(std::string* error);
  PropertySet& hostProperties();

  const std::shared_ptr<detail::BundleState>& state() const { return state_; }

 private:
  explicit Bundle(std::shared_ptr<detail::BundleState> s) : state_(std::move(s)) {}
  std::shared_ptr<detail::BundleState> state_;
};

}  // namespace vh
