#pragma once
// The deduv group of the Element and Emoji effects, read at one time. The
// defaults equal the parameters' defaults.
#include <cstdint>

struct ElementSettings {
  double deduvSize = 0.69;
  double positionX = 0.5;
  double positionY = 0.5;
  double deduvAngle = 0;  // degrees
  double edgeThickness = 0.015;
  double edgeRoughness = 0.65;
  double edgeWaviness = 0.22;
  int32_t edgeSeed = 0;  // edgeRandomize x 100, rounded
  int32_t crinkle = 3;   // crinkle level 1..9
  double textureAmount = 0.75;
  double grain = 0.25;
  double textureSize = 2;
  double textureFlicker = 8;
  double shadowStrength = 0.6;
  double shadowAngle = 37.5;  // degrees
  double shadowDistance = 0.015;
  double shadowBlur = 0.4;
  double wiggle = 2;
  double wander = 0.1;
  int32_t variation = 0;
  double deduvStopMotion = 5;  // frames at 30 fps
  double clipStopMotion = 10;  // frames at 30 fps
  bool canvasMode = false;
  bool draft = false;
};
