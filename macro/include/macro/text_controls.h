#pragma once
// The text effect's settings as the macro's top tool "VT" publishes them:
// written into the sandbox before every expression run.
#include <string>

#include "macro/lua_bridge.h"

namespace macro {

// Choices and integers carry their value; switches are bools; colours 0..1.
struct TextSettings {
  int type = 0;
  std::string line1 = "Vellora", line2;
  int alignment = 0, textStyle = 0, inkMode = 0;
  double inkColor[3] = {0.1, 0.1, 0.1};
  int deduvType = 0, deduvColor = 0;
  double customDeduvColor[3] = {0.95, 0.92, 0.85};
  int tape = 0, tapeStyle = 0, tailSide = 0;
  double tailPosition = 0.5;
  int positionPreset = 0;
  double deduvSize = 1.0;
  double position[2] = {0.5, 0.5};
  double rotation = 0.0;
  int buildIn = 0;
  double buildInLength = 12;
  bool writeOn = false;
  double writeSpeed = 1.0, writeDelay = 0.0;
  int buildOut = 0;
  double buildOutLength = 12;
  int moveIn = 0, moveOut = 0;
  double moveTime = 12;
  int moveStopMotion = 0;
  int deduvTexture = 0;
  double textureAmount = 0.5, grain = 0.3, textureSize = 1.0;
  int textureFlicker = 0;
  bool ownEdge = false;
  double edge = 0.5;
  int edgeColor = 0;
  bool dropShadow = true;
  double shadowStrength = 0.5, shadowAngle = 135, shadowDistance = 10, shadowBlur = 8;
  int boxSize = 0;
  double boxWidth = 0.5, boxHeight = 0.2, deduvPadding = 0.05;
  std::string fontOverride, fontOverrideStyle;  // empty: the macro's own font
  double wiggle = 0.0, wander = 0.0;
  int variation = 0, deduvStopMotion = 0, stopMotion = 0;
  bool canvasMode = false;
  double padding = 0.0, mess = 0.0, textSize = 1.0;
  bool draft = false;
  double handJitter = 0.0;  // used by the render directly, not published
};

// Names of the 62 published controls, in the order they are written.
extern const char* const kPublishedControls[62];

// Writes every published control into "VT"; nothing without a state.
void applyTextControls(LuaBridge& bridge, const TextSettings& s);

}  // namespace macro
