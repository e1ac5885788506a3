#pragma once
// An effect's viewer overlay run without a viewer: actions go out as a
// viewer would send them and draw-suite calls are recorded.

#include <memory>
#include <string>
#include <vector>

#include "vellora_host/property_set.h"
#include "vellora_host/records.h"

namespace vh {

namespace detail {
struct InteractState;
}

struct OverlayView {
  double time = 0;
  OfxPointD renderScale{1, 1};
  OfxPointD pixelScale{1, 1};
  OfxPointD viewport{1920, 1080};
};

// Destroy an overlay before the instance it belongs to.
class Overlay {
 public:
  ~Overlay();  // sends destroy-instance to the interact

  // Draw: the recorded calls of this draw replace the previous ones.
  OfxStatus draw(const OverlayView& view = {});
  const std::vector<DrawCall>& drawCalls() const;

  // Canonical coordinates; pressure 1.
  OfxStatus penDown(double x, double y, const OverlayView& view = {});
  OfxStatus penMotion(double x, double y, const OverlayView& view = {});
  OfxStatus penUp(double x, double y, const OverlayView& view = {});
  OfxStatus keyDown(int keySym, const std::string& keyString, const OverlayView& view = {});
  OfxStatus keyUp(int keySym, const std::string& keyString, const OverlayView& view = {});
  OfxStatus gainFocus(const OverlayView& view = {});
  OfxStatus loseFocus(const OverlayView& view = {});

  PropertySet& properties();
  int redrawRequests() const;  // interactRedraw calls so far
  OfxStatus describeStatus() const;

  explicit Overlay(std::unique_ptr<detail::InteractState> s);

 private:
  std::unique_ptr<detail::InteractState> state_;
};

}  // namespace vh
