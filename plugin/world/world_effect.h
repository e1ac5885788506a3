#pragma once
// Vellora World: a whole explainer video from a scene file on disk.
#include <cstdint>
#include <map>
#include <string>

#include "ofxsImageEffect.h"

void describeWorld(OFX::ImageEffectDescriptor& desc, OFX::ContextEnum context);
OFX::ImageEffect* createWorldInstance(OfxImageEffectHandle handle);

namespace world {
// Undo and redo notes show in the viewer for this long after they are set.
inline constexpr int64_t kNoteShowNs = 8'000'000'000;
inline bool noteShows(int64_t setNs, int64_t nowNs) { return nowNs - setNs < kNoteShowNs; }
// The overlay frame width for a height: the project's aspect when known, else 16:9.
int overlayWidth(int height, double projectWidth, double projectHeight);
// The "worldoffset" debug option (seconds) in frames at fps; 0 without it.
double timeOffsetFrames(const std::map<std::string, std::string>& options, double fps);
}  // namespace world
