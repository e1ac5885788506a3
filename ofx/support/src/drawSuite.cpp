// The draw suite helper.

#include "ofxsDrawSuite.h"
#include "ofxsHost.h"

namespace OFX {

// Wraps the host's draw suite so that each drawing call reports success as a bool instead of a
// status code. Each DrawContext method tests isValid() first and stops there if it fails, so
// suite_ is not touched in that case; a status other than kOfxStatOK also comes back as false.
const OfxDrawSuiteV1* getDrawSuite() { return getHostSuites().draw; }

bool DrawContext::getColour(OfxStandardColour which, OfxRGBAColourF& colour) const {
  return isValid() && suite_->getColour(context_, which, &colour) == kOfxStatOK;
}

bool DrawContext::setColour(float r, float g, float b, float a) const {
  const OfxRGBAColourF colour{r, g, b, a};
  return isValid() && suite_->setColour(context_, &colour) == kOfxStatOK;
}

bool DrawContext::setLineWidth(float width) const {
  return isValid() && suite_->setLineWidth(context_, width) == kOfxStatOK;
}

bool DrawContext::setLineStipple(OfxDrawLineStipplePattern pattern) const {
  return isValid() && suite_->setLineStipple(context_, pattern) == kOfxStatOK;
}

bool DrawContext::draw(OfxDrawPrimitive primitive, const OfxPointD* points, int count) const {
  // A null array or a count of zero or less returns false without reaching the host.
  return isValid() && points && count > 0 && suite_->draw(context_, primitive, points, count) == kOfxStatOK;
}

bool DrawContext::drawText(const std::string& text, const OfxPointD& position, int alignment) const {
  return isValid() && suite_->drawText(context_, text.c_str(), &position, alignment) == kOfxStatOK;
}

}  // namespace OFX
