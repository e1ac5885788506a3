#pragma once
// Image effects: the descriptor that describe actions fill, the arguments of
// the instance actions, and the instance base class effects derive from.

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "ofxGPURender.h"
#include "ofxImageEffect.h"
#include "ofxsClip.h"
#include "ofxsCore.h"
#include "ofxsHost.h"
#include "ofxsMessage.h"
#include "ofxsParam.h"
#include "ofxsPluginFactory.h"
#include "ofxsPropertySet.h"

namespace OFX {

class EffectOverlayDescriptor;

// The plug-in (describe) or one context of it (describe in context).
class ImageEffectDescriptor {
 public:
  explicit ImageEffectDescriptor(OfxImageEffectHandle handle);
  ~ImageEffectDescriptor();
  ImageEffectDescriptor(const ImageEffectDescriptor&) = delete;
  ImageEffectDescriptor& operator=(const ImageEffectDescriptor&) = delete;

  OfxImageEffectHandle getHandle() const { return handle_; }
  PropertySet& getPropertySet() { return props_; }
  OfxParamSetHandle getParamSetHandle() const { return paramSet_; }

  void setLabel(const std::string& label);
  void setLabels(const std::string& label, const std::string& shortLabel, const std::string& longLabel);
  void setPluginGrouping(const std::string& grouping);
  void setPluginDescription(const std::string& description);
  // The first call of each replaces the host's default list; later ones append.
  void addSupportedContext(ContextEnum context);
  void addSupportedBitDepth(BitDepthEnum depth);
  void setSingleInstance(bool single);
  void setHostFrameThreading(bool hostThreading);
  void setSupportsMultiResolution(bool supports);
  void setSupportsTiles(bool supports);
  void setTemporalClipAccess(bool access);
  void setRenderTwiceAlways(bool always);
  void setSupportsMultipleClipPARs(bool supports);
  void setSupportsMultipleClipDepths(bool supports);
  void setRenderThreadSafety(RenderSafetyEnum safety);
  void setSequentialRender(bool sequential);
  void addClipPreferencesSlaveParam(const ParamDescriptor& param);
  // GPU flags are texts on the host side: "true" or "false".
  void setSupportsOpenGLRender(bool supports);
  void setSupportsCudaRender(bool supports);
  void setSupportsCudaStream(bool supports);
  void setSupportsMetalRender(bool supports);
  // Takes ownership; the host gets the descriptor's main entry.
  void setOverlayInteractDescriptor(EffectOverlayDescriptor* desc);

  // Any property by name, for what has no setter of its own.
  void setProperty(const char* name, const std::string& value, int index = 0);
  void setProperty(const char* name, int value, int index = 0);
  void setProperty(const char* name, double value, int index = 0);

  ClipDescriptor* defineClip(const std::string& name);

  BooleanParamDescriptor* defineBooleanParam(const std::string& name);
  ChoiceParamDescriptor* defineChoiceParam(const std::string& name);
  IntParamDescriptor* defineIntParam(const std::string& name);
  DoubleParamDescriptor* defineDoubleParam(const std::string& name);
  Double2DParamDescriptor* defineDouble2DParam(const std::string& name);
  RGBParamDescriptor* defineRGBParam(const std::string& name);
  RGBAParamDescriptor* defineRGBAParam(const std::string& name);
  StringParamDescriptor* defineStringParam(const std::string& name);
  PushButtonParamDescriptor* definePushButtonParam(const std::string& name);
  GroupParamDescriptor* defineGroupParam(const std::string& name);
  PageParamDescriptor* definePageParam(const std::string& name);

 private:
  template <class T>
  T* defineParam(const std::string& name, ParamTypeEnum type);

  OfxImageEffectHandle handle_;
  PropertySet props_;
  OfxParamSetHandle paramSet_ = nullptr;
  int nContexts_ = 0;
  int nDepths_ = 0;
  int nSlaveParams_ = 0;
  std::map<std::string, std::unique_ptr<ClipDescriptor>> clips_;
  std::map<std::string, std::unique_ptr<ParamDescriptor>> params_;
  std::unique_ptr<EffectOverlayDescriptor> overlay_;
};

struct RenderArguments {
  double time = 0.0;
  OfxPointD renderScale{1.0, 1.0};
  OfxRectI renderWindow{0, 0, 0, 0};
  FieldEnum fieldToRender = eFieldNone;
  bool renderQualityDraft = false;
  bool sequentialRenderStatus = false;
  bool interactiveRenderStatus = false;
  bool isEnabledOpenGLRender = false;
  bool isEnabledCudaRender = false;
  void* pCudaStream = nullptr;
  bool isEnabledMetalRender = false;
  void* pMetalCmdQ = nullptr;
  bool isEnabledOpenCLRender = false;
};

struct BeginSequenceRenderArguments {
  OfxRangeD frameRange{0.0, 0.0};
  double frameStep = 1.0;
  bool isInteractive = false;
  OfxPointD renderScale{1.0, 1.0};
  bool sequentialRenderStatus = false;
  bool interactiveRenderStatus = false;
  bool isEnabledOpenGLRender = false;
  bool isEnabledCudaRender = false;
  void* pCudaStream = nullptr;
  bool isEnabledMetalRender = false;
  void* pMetalCmdQ = nullptr;
};

typedef BeginSequenceRenderArguments EndSequenceRenderArguments;

struct IsIdentityArguments {
  double time = 0.0;
  OfxPointD renderScale{1.0, 1.0};
  OfxRectI renderWindow{0, 0, 0, 0};
  FieldEnum fieldToRender = eFieldNone;
};

struct RegionOfDefinitionArguments {
  double time = 0.0;
  OfxPointD renderScale{1.0, 1.0};
};

struct RegionsOfInterestArguments {
  double time = 0.0;
  OfxPointD renderScale{1.0, 1.0};
  OfxRectD regionOfInterest{0.0, 0.0, 0.0, 0.0};
};

struct FramesNeededArguments {
  double time = 0.0;
};

struct InstanceChangedArgs {
  InstanceChangeReason reason = eChangePluginEdit;
  double time = 0.0;
  OfxPointD renderScale{1.0, 1.0};
};

class RegionOfInterestSetter {
 public:
  virtual ~RegionOfInterestSetter() = default;
  virtual void setRegionOfInterest(const Clip& clip, const OfxRectD& roi) = 0;
};

class FramesNeededSetter {
 public:
  virtual ~FramesNeededSetter() = default;
  // Several calls for one clip add several ranges.
  virtual void setFramesNeeded(const Clip& clip, const OfxRangeD& range) = 0;
};

// Writes the clip preferences into the action's out-arguments.
class ClipPreferencesSetter {
 public:
  explicit ClipPreferencesSetter(OfxPropertySetHandle outArgs) : outArgs_(outArgs) {}

  void setClipComponents(const Clip& clip, PixelComponentEnum components);
  void setClipBitDepth(const Clip& clip, BitDepthEnum depth);
  void setPixelAspectRatio(const Clip& clip, double par);
  void setOutputFrameRate(double fps);
  void setOutputPremultiplication(PreMultiplicationEnum premult);
  void setOutputFielding(FieldEnum field);
  void setOutputFrameVarying(bool varying);
  void setOutputHasContinousSamples(bool continuous);
  void setOutputHasContinuousSamples(bool continuous) { setOutputHasContinousSamples(continuous); }

  bool didSomething() const { return didSomething_; }

 private:
  PropertySet outArgs_;
  bool didSomething_ = false;
};

// Base of every effect instance. The dispatcher owns instances: it creates
// them through the factory and deletes them on the destroy action.
class ImageEffect : public ParamSet {
 public:
  explicit ImageEffect(OfxImageEffectHandle handle);
  ~ImageEffect() override;

  OfxImageEffectHandle getHandle() const { return handle_; }
  PropertySet& getPropertySet() { return props_; }
  const PropertySet& getPropertySet() const { return props_; }
  ContextEnum getContext() const { return context_; }

  // Cached per name and owned by the instance; safe from any thread.
  Clip* fetchClip(const std::string& name);

  OfxPointD getProjectSize() const;
  OfxPointD getProjectOffset() const;
  OfxPointD getProjectExtent() const;
  double getProjectPixelAspectRatio() const;
  double getEffectDuration() const;
  double getFrameRate() const;
  bool isInteractive() const;
  void setSequentialRender(bool sequential);

  // Message suite V2 when the host has it, else V1. Without either the reply
  // is eMessageReplyFailed, or Exception::HostInadequate when asked to throw.
  Message::MessageReplyEnum sendMessage(Message::MessageTypeEnum type, const std::string& id,
                                        const std::string& message, bool throwIfMissing = false);
  Message::MessageReplyEnum setPersistentMessage(Message::MessageTypeEnum type, const std::string& id,
                                                 const std::string& message, bool throwIfMissing = false);
  Message::MessageReplyEnum clearPersistentMessage(bool throwIfMissing = false);

  // Progress suite V2 when present, else V1, else nothing happens.
  void progressStart(const std::string& message, const std::string& messageId = std::string());
  // False when the user asked to stop.
  bool progressUpdate(double t);
  void progressEnd();

  // Throw Exception::Suite(kOfxStatErrMissingHostFeature) without a time line suite.
  double timeLineGetTime();
  void timeLineGotoTime(double t);
  void timeLineGetBounds(double& t1, double& t2);

  bool abort() const;

  // Actions; the defaults do nothing and let the host use its defaults.
  virtual void render(const RenderArguments& args);
  virtual void beginSequenceRender(const BeginSequenceRenderArguments& args);
  virtual void endSequenceRender(const EndSequenceRenderArguments& args);
  virtual bool isIdentity(const IsIdentityArguments& args, Clip*& identityClip, double& identityTime);
  virtual bool getRegionOfDefinition(const RegionOfDefinitionArguments& args, OfxRectD& rod);
  virtual void getRegionsOfInterest(const RegionsOfInterestArguments& args, RegionOfInterestSetter& rois);
  virtual void getFramesNeeded(const FramesNeededArguments& args, FramesNeededSetter& frames);
  virtual void getClipPreferences(ClipPreferencesSetter& prefs);
  virtual bool getTimeDomain(OfxRangeD& range);
  virtual void changedParam(const InstanceChangedArgs& args, const std::string& paramName);
  virtual void changedClip(const InstanceChangedArgs& args, const std::string& clipName);
  virtual void beginChanged(InstanceChangeReason reason);
  virtual void endChanged(InstanceChangeReason reason);
  virtual void beginEdit();
  virtual void endEdit();
  virtual void purgeCaches();
  virtual void syncPrivateData();

 private:
  OfxImageEffectHandle handle_;
  PropertySet props_;
  ContextEnum context_ = eContextNone;
  std::mutex clipsMutex_;
  std::map<std::string, std::unique_ptr<Clip>> clips_;
};

// The instance stored on an effect handle, or null.
ImageEffect* retrieveImageEffectPointer(OfxImageEffectHandle handle);

}  // namespace OFX

#include "ofxsInteract.h"
