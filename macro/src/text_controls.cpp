// The published controls of the text macro.
#include "macro/text_controls.h"

namespace macro {

const char* const kPublishedControls[62] = {
    "Type",           "Line1",         "Line2",          "Alignment",        "TextStyle",      "InkMode",
    "InkColorRed",    "InkColorGreen", "InkColorBlue",   "DeduvType",        "DeduvColor",     "CustomDeduvRed",
    "CustomDeduvGreen", "CustomDeduvBlue", "Tape",       "TapeStyle",        "TailSide",       "TailPosition",
    "PositionPreset", "DeduvSize",     "Position",       "Rotation",         "BuildIn",        "BuildInLength",
    "WriteOn",        "WriteSpeed",    "WriteDelay",     "BuildOut",         "BuildOutLength", "MoveIn",
    "MoveOut",        "MoveTime",      "MoveStopMotion", "DeduvTexture",     "TextureAmount",  "Grain",
    "TextureSize",    "TextureFlicker", "OwnEdge",       "Edge",             "EdgeColor",      "DropShadow",
    "ShadowStrength", "ShadowAngle",   "ShadowDistance", "ShadowBlur",       "BoxSize",        "BoxWidth",
    "BoxHeight",      "DeduvPadding",  "FontOverride",   "FontOverrideStyle", "Wiggle",        "Wander",
    "Variation",      "DeduvStopMotion", "StopMotion",   "CanvasMode",       "Padding",        "Mess",
    "TextSize",       "Draft"};

void applyTextControls(LuaBridge& b, const TextSettings& s) {
  if (!b.state) return;
  const char* const* n = kPublishedControls;
  int i = 0;
  auto num = [&](double v) { setToolNumber(b, n[i++], v); };
  auto text = [&](const std::string& v) { setToolText(b, n[i++], v); };
  auto flag = [&](bool v) { num(v ? 1.0 : 0.0); };
  num(s.type);
  text(s.line1);
  text(s.line2);
  num(s.alignment);
  num(s.textStyle);
  num(s.inkMode);
  for (double c : s.inkColor) num(c);
  num(s.deduvType);
  num(s.deduvColor);
  for (double c : s.customDeduvColor) num(c);
  num(s.tape);
  num(s.tapeStyle);
  num(s.tailSide);
  num(s.tailPosition);
  num(s.positionPreset);
  num(s.deduvSize);
  setToolPoint(b, n[i++], s.position[0], s.position[1]);
  num(s.rotation);
  num(s.buildIn);
  num(s.buildInLength);
  flag(s.writeOn);
  num(s.writeSpeed);
  num(s.writeDelay);
  num(s.buildOut);
  num(s.buildOutLength);
  num(s.moveIn);
  num(s.moveOut);
  num(s.moveTime);
  num(s.moveStopMotion);
  num(s.deduvTexture);
  num(s.textureAmount);
  num(s.grain);
  num(s.textureSize);
  num(s.textureFlicker);
  flag(s.ownEdge);
  num(s.edge);
  num(s.edgeColor);
  flag(s.dropShadow);
  num(s.shadowStrength);
  num(s.shadowAngle);
  num(s.shadowDistance);
  num(s.shadowBlur);
  num(s.boxSize);
  num(s.boxWidth);
  num(s.boxHeight);
  num(s.deduvPadding);
  text(s.fontOverride);
  text(s.fontOverrideStyle);
  num(s.wiggle);
  num(s.wander);
  num(s.variation);
  num(s.deduvStopMotion);
  num(s.stopMotion);
  flag(s.canvasMode);
  num(s.padding);
  num(s.mess);
  num(s.textSize);
  flag(s.draft);
}

}  // namespace macro
