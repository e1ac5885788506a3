#pragma once
// What the text card composite is built from: the placement of a macro
// Transform tool and the screen-aligned label layers drawn over the card.
// The composite itself is TextFrame::composeParams / compositeOnto
// (macro/text_rig.h) on the CPU and launchVelloraText (macro/text_gpu.h).
#include <array>
#include <cstdint>
#include <string>

#include "macro/text_rig.h"

namespace macro {

// m00, m01, m10, m11, tx, ty: turns by angleDegrees and scales by size about
// the pivot (fractions of the W x H frame), then moves by the centre's offset
// from the frame's middle. X = m00 x + m01 y + tx, Y = m10 x + m11 y + ty.
using Placement = std::array<double, 6>;
Placement placementMatrix(int32_t W, int32_t H, double centerX, double centerY, double pivotX, double pivotY,
                          double sizeX, double sizeY, double angleDegrees);
// a after b: the 2 x 2 parts multiplied a * b, b's translation moved by a.
Placement composePlacement(const Placement& a, const Placement& b);

struct LabelStyle {
  double textHeight = 0;             // pixels (cap height)
  double xFraction = 0, yFraction = 0;  // of the frame: the text's centre, or its left end
  float red = 1, green = 1, blue = 1;
  bool leftAligned = false;
};

// One line of text in Arial Bold (else Vellora Neat Regular) into layer, rows
// bottom-up; an empty layer when neither face is listed.
void drawLabelLayer(int32_t W, int32_t H, const std::string& text, const LabelStyle& style, TextLayer& layer);

// The process-wide serial of frame pictures and layers; the first take is 1.
uint64_t nextTextSerial();

}  // namespace macro
