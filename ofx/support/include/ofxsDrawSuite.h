#pragma once
// The host's draw suite for overlays, when it has one.

#include <string>

#include "ofxDrawSuite.h"

namespace OFX {

// Null when the host gave no "OfxDrawSuite" version 1.
const OfxDrawSuiteV1* getDrawSuite();

// Draws into the context of one draw action. Calls return false when the
// context or the suite is missing or the host refuses.
class DrawContext {
 public:
  explicit DrawContext(OfxDrawContextHandle context, const OfxDrawSuiteV1* suite = getDrawSuite())
      : context_(context), suite_(suite) {}

  bool isValid() const { return context_ != nullptr && suite_ != nullptr; }
  OfxDrawContextHandle getHandle() const { return context_; }

  bool getColour(OfxStandardColour which, OfxRGBAColourF& colour) const;
  bool setColour(float r, float g, float b, float a = 1.0f) const;
  bool setLineWidth(float width) const;
  bool setLineStipple(OfxDrawLineStipplePattern pattern) const;
  bool draw(OfxDrawPrimitive primitive, const OfxPointD* points, int count) const;
  bool drawText(const std::string& text, const OfxPointD& position, int alignment) const;

 private:
  OfxDrawContextHandle context_;
  const OfxDrawSuiteV1* suite_;
};

}  // namespace OFX
