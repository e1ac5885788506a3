#pragma once
// An effect instance driven the way an editing application drives it.
//
//   vh::InstanceSettings s;
//   s.context = "filter";
//   auto inst = vh::Instance::create(*bundle, "com.vellora.test.filter", s, &err);
//   inst->setClipImage("Source", picture);
//   inst->setParam("invert", true);
//   vh::RenderResult r = inst->render({});

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "vellora_host/bundle.h"
#include "vellora_host/image.h"
#include "vellora_host/param_value.h"
#include "vellora_host/records.h"

namespace vh {

namespace detail {
struct InstanceState;
}
class Overlay;

struct ClipSettings {
  std::optional<OfxRangeD> frameRange;
  std::optional<double> frameRate;
  std::optional<OfxRectD> regionOfDefinition;  // default: the clip's picture, else the project
  std::optional<std::string> premultiplication;  // default kOfxImagePreMultiplied
  std::optional<bool> connected;                 // default: input clips with a picture, and Output
  std::optional<double> pixelAspectRatio;
  // What the clip's images say they hold instead of float RGBA (say
  // kOfxBitDepthByte or kOfxImageComponentNone), as a host that hands out
  // something else would. The pixels stay float RGBA.
  std::optional<std::string> imagePixelDepth;
  std::optional<std::string> imageComponents;
};

struct InstanceSettings {
  std::string context;  // short or full name; empty: the plug-in's first context

  // The create-instance in-arguments: "OfxImageEffectPropResolvePage" holds
  // resolvePage; nullopt leaves the property out; nullCreateArgs passes
  // NULL in-arguments.
  std::optional<std::string> resolvePage = std::string("Edit");
  bool nullCreateArgs = false;

  double width = 1920, height = 1080;  // project size
  OfxPointD offset{0, 0};
  std::optional<OfxPointD> extent;  // default offset + size
  double pixelAspectRatio = 1.0;
  double frameRate = 24.0;
  double duration = 120.0;  // frames
  bool interactive = false;
  std::map<std::string, ClipSettings> clips;

  // Time line suite answers.
  double timeLineFirst = 0, timeLineLast = 119;
  double currentTime = 0;

  // Failing host queries. A key names a property ("OfxImageEffectPropFrameRate",
  // failing its read on every set of the instance, or "Source:OfxImageEffectPropFrameRate"
  // for one clip) or a suite function ("clipGetImage", "Source:clipGetImage",
  // "clipGetRegionOfDefinition", "getTimeBounds", "getTime", "gotoTime",
  // "paramGetValue", "paramGetValueAtTime", "paramSetValue", "clipGetHandle",
  // "paramGetHandle", "imageMemoryAlloc", "memoryAlloc", "multiThread",
  // "progressStart", "progressUpdate", "message"). The value is the status returned.
  std::map<std::string, OfxStatus> failures;
  void fail(const std::string& key, OfxStatus status = kOfxStatFailed) { failures[key] = status; }
};

struct RenderRequest {
  double time = 0;
  OfxPointD scale{1, 1};
  std::optional<OfxRectI> window;  // pixels; default the whole frame at this scale
  bool fullFrameOutput = false;    // output bounds = whole frame instead of the window
  std::string field = "OfxFieldNone";
  bool cudaEnabled = false;
  void* cudaStream = nullptr;
  bool metalEnabled = false;
  bool draft = false;
  bool sequential = false;
  bool interactive = false;
  // Send clip preferences, region of definition, regions of interest and
  // frames needed before rendering.
  bool preActions = true;
};

struct RenderResult {
  OfxStatus status = kOfxStatOK;
  std::string failedAction;  // the action whose status stopped the render
  // Why the host did not render at all (kOfxStatErrUnsupported), see refusalFor.
  std::string refusal;
  Image image;               // the output picture (alpha as the output clip declares)
  OfxRectD regionOfDefinition{0, 0, 0, 0};
  int imagesNotReleased = 0;
  // Strict profile: pixels of the window left as handed out, and pixels
  // changed outside the window or around the image.
  long pixelsUnwritten = 0;
  long writesOutside = 0;
};

class Instance {
 public:
  // Describes the plug-in in the context, then sends create-instance.
  // nullptr with a reason (including the status name) on failure.
  static std::unique_ptr<Instance> create(Bundle& bundle, const std::string& id, InstanceSettings settings,
                                          std::string* error, OfxStatus* status = nullptr);
  ~Instance();  // sends destroy-instance

  const std::string& context() const;
  const PluginDescription& plugin() const;
  const ContextDescription& description() const;
  // Live settings: read by every later host query.
  InstanceSettings& settings();

  // Live property sets of the instance (nullptr for unknown names).
  PropertySet& properties();
  PropertySet* clipProperties(const std::string& clip);
  PropertySet* paramProperties(const std::string& param);
  std::vector<std::string> paramNames() const;
  std::vector<std::string> clipNames() const;

  // Parameter values. kOfxStatErrUnknown for an unknown name, kOfxStatErrValue
  // for a value of the wrong shape or outside the range (choices: outside the
  // options), kOfxStatErrUnsupported for types without a value.
  OfxStatus getParam(const std::string& name, ParamValue& out) const;  // at the current time
  OfxStatus getParamAtTime(const std::string& name, double time, ParamValue& out) const;
  // User edits: the value is stored, then begin-instance-changed,
  // instance-changed and end-instance-changed go out with OfxChangeUserEdited.
  OfxStatus setParam(const std::string& name, const ParamValue& value);
  OfxStatus setParamAtTime(const std::string& name, double time, const ParamValue& value);  // sets a key
  std::vector<double> keyTimes(const std::string& name) const;
  OfxStatus deleteKey(const std::string& name, double time);
  OfxStatus deleteAllKeys(const std::string& name);
  // Presses a push button as the user would. Returns the instance-changed status.
  OfxStatus pressButton(const std::string& name);

  std::vector<UndoStep> undoSteps() const;
  std::vector<MessageRecord> messages() const;  // this instance's
  std::vector<ProgressEvent> progress() const;
  std::vector<double> gotoTimeRequests() const;
  void clearRecords();  // actions, messages, undo steps, progress

  // Input pictures: for every time, or for one time (preferred when given).
  OfxStatus setClipImage(const std::string& clip, Image image, std::optional<double> time = std::nullopt);
  OfxStatus clearClipImages(const std::string& clip);

  // Single actions.
  OfxStatus beginEdit();
  OfxStatus endEdit();
  OfxStatus clipPreferences();
  OfxStatus regionOfDefinition(double time, OfxPointD scale, OfxRectD& rod);
  // The regions of interest of every input clip for a render window (pixels),
  // as the effect answers them (the window itself where it keeps the default).
  OfxStatus regionsOfInterest(double time, OfxPointD scale, const OfxRectI& window,
                              std::map<std::string, OfxRectD>& rois);
  OfxStatus purgeCaches();
  OfxStatus syncPrivateData();

  // Begin-sequence, the frame, end-sequence (and the pre-actions).
  RenderResult render(const RenderRequest& request);
  // Pre-actions and begin-sequence once, then n renders of the same frame
  // on n threads at once (each with its own output), then end-sequence.
  std::vector<RenderResult> renderConcurrent(const RenderRequest& request, int n);
  // Gives a result's picture back once the caller is done with it; a later
  // render of the same size writes into it instead of a new zeroed image,
  // as hosts pool their frame buffers. Pixels of a reused buffer outside the
  // render window are zeroed again; the pool holds a few buffers at most.
  void recycle(Image&& image);
  // A sequence: begin once, each frame first..last, end once. onFrame gets
  // every result; rendering stops at the first failure.
  OfxStatus renderSequence(double first, double last, const RenderRequest& request,
                           const std::function<void(double, RenderResult&)>& onFrame);

  std::vector<ActionRecord> actions() const;
  // Status of the most recent action of that name; kOfxStatErrUnknown when never sent.
  OfxStatus lastStatus(const std::string& action) const;

  // The effect's overlay interact (from OfxImageEffectPluginPropOverlayInteractV1),
  // described and created; nullptr with a reason when there is none.
  std::unique_ptr<Overlay> createOverlay(std::string* error);

  void requestAbort(bool abort);

  detail::InstanceState& state() { return *state_; }

 private:
  explicit Instance(std::unique_ptr<detail::InstanceState> s);
  std::unique_ptr<detail::InstanceState> state_;
};

}  // namespace vh
