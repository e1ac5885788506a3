#pragma once
// The effects this bundle builds: identifiers, labels, contexts and keys.
#include <string>
#include <vector>

#include "ofxsCore.h"

struct EffectEntry {
  const char* key;        // identifier key: "com.tolvane.vellora." + key
  const char* label;
  const char* description;
  const char* renderKey;  // written in every diagnostics line
  std::vector<OFX::ContextEnum> contexts;
  bool listed;            // offered to the host
  bool cuda;              // declares CUDA render and stream support
};

constexpr const char* kIdentifierPrefix = "com.tolvane.vellora.";

// In host list order, then the unlisted effects.
const std::vector<EffectEntry>& effectTable();
const EffectEntry& effectEntry(const std::string& key);
std::string effectIdentifier(const EffectEntry& entry);
