#pragma once
// Snapshots of what a plug-in declared in its describe actions.

#include <string>
#include <vector>

#include "vellora_host/param_value.h"
#include "vellora_host/property_set.h"

namespace vh {

// As the binary lists it, before any action.
struct PluginInfo {
  int index = 0;
  std::string id;
  std::string api;  // "OfxImageEffectPluginAPI"
  int apiVersion = 0;
  unsigned major = 0, minor = 0;
  bool supported = false;  // an image effect of API version 1
};

struct ClipDescription {
  std::string name, label;
  bool optional = false, isMask = false, temporalAccess = false, supportsTiles = true;
  std::vector<std::string> components;
  std::string fieldExtraction;
  PropertySet props;
};

struct ParamDescription {
  std::string name, type, shortType;
  std::string label, shortLabel, longLabel, hint, scriptName, parent;
  std::vector<std::string> pages;  // pages that list it as a child
  std::string page;                // first of pages, else its parent group's page
  bool secret = false, enabled = true, animates = false, evaluateOnChange = true;
  bool hasValue = false;
  ParamValue defaultValue;
  std::vector<double> min, max, displayMin, displayMax;  // numeric types only
  std::vector<std::string> options;                      // choices
  std::vector<std::string> children;                     // page children, or the group's members
  PropertySet props;
};

struct ContextDescription {
  std::string context;  // full name
  OfxStatus status = kOfxStatOK;
  PropertySet props;  // the effect descriptor after describe-in-context
  std::vector<ClipDescription> clips;
  std::vector<ParamDescription> params;  // definition order
  std::vector<std::string> pageOrder;
  const ParamDescription* param(const std::string& name) const;
  const ClipDescription* clip(const std::string& name) const;
};

struct PluginDescription {
  PluginInfo info;
  OfxStatus loadStatus = kOfxStatOK, describeStatus = kOfxStatOK;
  std::string label, shortLabel, longLabel, description, grouping;
  std::vector<std::string> contexts;  // full names, in the plug-in's order
  std::string renderThreadSafety;
  bool overlay = false;
  PropertySet props;
};

// "filter" or "OfxImageEffectContextFilter" -> "OfxImageEffectContextFilter";
// empty for an unknown name.
std::string contextFromName(const std::string& name);
// "OfxImageEffectContextFilter" -> "filter"
std::string shortContextName(const std::string& full);

}  // namespace vh
