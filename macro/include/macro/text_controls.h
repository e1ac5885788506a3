#pragma once
// The text effect's settings as the macro's top tool "VT" publishes them:
// written into the sandbox before every expression run.
#include <string>

#include "macro/lua_bridge.h"

namespace macro {

// Choices and integers carry their value; switches are bools; colours 0..1.
// The defaults are those of the effect's page, so a tool or test that starts
// from a default record draws the card a fresh effect instance draws.
struct TextSettings {
  int type = 0;
  std::string line1 = "Your Name Here", line2 = "Title or subtitle";
  int alignment = 0, textStyle = 0, inkMode = 0;
  double inkColor[3] = {0.1216, 0.2275, 0.5608};
  int deduvType = 0, deduvColor = 0;
  double customDeduvColor[3] = {1.0, 1.0, 1.0};
  int tape = 0, tapeStyle = 0, tailSide = 0;
  double tailPosition = 0.3;
  int positionPreset = 1;
  double deduvSize = 1.0;
  double position[2] = {0.5, 0.5};
  double rotation = 0.0;
  int buildIn = 9;  // "None"
  double buildInLength = 0.6;
  bool writeOn = false;
  double writeSpeed = 16.0, writeDelay = 0.0;
  int buildOut = 7;  // "None"
  double buildOutLength = 0.5;
  int moveIn = 0, moveOut = 0;
  double moveTime = 0.75;
  int moveStopMotion = 5;
  int deduvTexture = 2;
  double textureAmount = 0.75, grain = 0.25, textureSize = 2.0;
  int textureFlicker = 8;
  bool ownEdge = false;
  double edge = 0.5;
  int edgeColor = 0;
  bool dropShadow = true;
  double shadowStrength = 0.802, shadowAngle = 37.5, shadowDistance = 0.015, shadowBlur = 0.364;
  int boxSize = 0;
  double boxWidth = 0.3, boxHeight = 0.12, deduvPadding = 1.0;
  std::string fontOverride, fontOverrideStyle;  // empty: the macro's own font
  double wiggle = 2.0, wander = 0.1;
  int variation = 0, deduvStopMotion = 5, stopMotion = 2;
  bool canvasMode = false;
  double padding = 1.0, mess = 0.0, textSize = 1.0;
  bool draft = false;
  double handJitter = 1.0;  // used by the render directly, not published
};

// Names of the 62 published controls, in the order they are written.
extern const char* const kPublishedControls[62];

// Writes every published control into "VT"; nothing without a state.
void applyTextControls(LuaBridge& bridge, const TextSettings& s);

}  // namespace macro
