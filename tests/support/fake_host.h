#pragma once
// A tiny in-memory stand-in for an OpenFX host: typed property sets, effect
// handles with clips and parameter descriptors, and switchable optional
// suites. Enough to drive the Support layer's actions without a real host.

#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "ofxsHost.h"

namespace fake {

struct Props {
  using Value = std::variant<int, double, std::string, void*>;
  std::map<std::string, std::vector<Value>> values;

  OfxPropertySetHandle handle() { return reinterpret_cast<OfxPropertySetHandle>(this); }
  bool has(const std::string& name) const { return values.count(name) != 0; }
  int dim(const std::string& name) const;
  int getInt(const std::string& name, int index = 0) const;
  double getDouble(const std::string& name, int index = 0) const;
  std::string getString(const std::string& name, int index = 0) const;
  void* getPointer(const std::string& name, int index = 0) const;
  void set(const std::string& name, Value value, int index = 0);
};

struct Param {
  std::string type;
  Props props;
};

struct Clip {
  Props props;
  Props image;                    // what clipGetImage hands out
  OfxStatus imageStatus = kOfxStatOK;
  int released = 0;
};

struct Effect {
  Props props;
  std::map<std::string, std::unique_ptr<Param>> params;
  std::vector<std::string> paramOrder;
  std::map<std::string, std::unique_ptr<Clip>> clips;
  std::vector<std::string> edits;  // "begin:<name>" and "end"

  OfxImageEffectHandle handle() { return reinterpret_cast<OfxImageEffectHandle>(this); }
  Clip& clip(const std::string& name);
};

struct Interact {
  Props props;
  OfxInteractHandle handle() { return reinterpret_cast<OfxInteractHandle>(this); }
};

struct Host {
  bool offerProperty = true, offerImageEffect = true, offerParameter = true;
  bool offerMessageV1 = false, offerMessageV2 = false;
  bool offerProgressV1 = false, offerProgressV2 = false;
  bool offerTimeLine = false, offerInteract = false;

  // What the message suites saw and answer.
  std::string messageSuiteUsed, messageType, messageId, messageText;
  OfxStatus messageReply = kOfxStatOK;
  std::string progressSuiteUsed;
  double timeLineTime = 0.0;

  Props hostProps;
  OfxHost ofxHost{};

  Host();
  ~Host();
  // Hands this host to a plug-in's setHost (re-run after changing offers).
  void install(void (*setHost)(OfxHost*));
};

// The host currently installed.
Host& current();

}  // namespace fake
