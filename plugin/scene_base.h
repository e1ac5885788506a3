#pragma once
// The base of the effects that draw a flat scene of deduv pieces, and the
// one render routine they share: bake, hold, draw.
#include <array>
#include <cstdint>
#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "deduv/flat_frame.h"
#include "deduv/frame_hold.h"
#include "deduv/scene_frame.h"
#include "gpu/scene_draw.h"
#include "ofxDrawSuite.h"
#include "ofxsImageEffect.h"

class SceneBase : public OFX::ImageEffect {
 public:
  explicit SceneBase(OfxImageEffectHandle handle, int holdKind = 0);
  ~SceneBase() override;

  virtual deduv::FlatFrame buildScene(double time, int frameHeight) = 0;
  virtual std::string statusText(int item) = 0;
  virtual bool overlayActive(const OFX::InteractArgs& args) { return true; }
  virtual bool showsCameraMarkers() { return true; }
  virtual bool dragsPieces() { return false; }
  virtual bool grabPiece(int item, double& x, double& y) { return false; }
  virtual void dropPiece(int item, double x, double y, bool final) {}
  virtual void notePieceDrag(int item, double x, double y) {}
  virtual std::vector<std::string> sceneFileText() { return {}; }
  virtual bool isFilm() { return false; }
  virtual bool drawOverlay(const OFX::DrawArgs& args, const OfxDrawSuiteV1* suite, OfxDrawContextHandle context) {
    return false;
  }
  virtual bool pickOverlay(const OFX::PenArgs& args) { return false; }
  virtual bool dragFilmItem(const OFX::PenArgs& args) { return false; }
  virtual bool dropFilmItem(const OFX::PenArgs& args) { return false; }
  // The position parameter the overlay drags for a selection index (pieces
  // 0..2, the text 3, the camera frames 4 and 5); null when it has none.
  virtual OFX::Double2DParam* positionParam(int index) { return nullptr; }
  // The effect's length: the output clip's frame count, else 120.
  virtual double durationFrames();

  OFX::Clip* outputClip() const { return outputClip_; }
  deduv::FrameHold& frameHold() { return frameHold_; }
  deduv::cu::HoldSlot& gpuHold() { return gpuHold_; }
  // Set while the host shows this instance's last GPU failure.
  std::atomic<bool>& gpuFailureShown() { return gpuFailureShown_; }
  // The overlay's selection (-1: nothing); only the overlay, on the host's
  // interface thread, reads and sets it.
  int32_t selectedIndex() const { return selectedIndex_; }
  void setSelectedIndex(int32_t index) { selectedIndex_ = index; }

 protected:
  OFX::Clip* outputClip_ = nullptr;

 private:
  deduv::FrameHold frameHold_;
  deduv::cu::HoldSlot gpuHold_;
  std::atomic<bool> gpuFailureShown_{false};
  int32_t selectedIndex_ = -1;
};

// Returns false to fail the render; sees the baked frame before it is drawn.
using FrameHook = std::function<bool(deduv::SceneFrame&)>;

// The hold key of a baked frame drawn over rect into an output of that layout.
deduv::FrameHoldKey sceneHoldKey(const deduv::SceneFrame& frame, const deduv::RenderRect& rect, int strideFloats,
                                 int boundsY1);

// Draws the flat frame into the output for the render window. sceneTime below
// -1e29 means the render time. The flat frame's items are released on return.
// With reads, the caller reads only that part of the window: the CPU draw may
// leave the rest as it is, and when into covers the part drawn, it draws there
// instead of the output. True when the frame went into into. With handOver,
// a frame drawn afresh into the whole of into (its packed rows) is not copied
// for the hold: handOver names it, and the caller hands into's rows to the
// hold (FrameHold::swapIn) once it has done with them.
bool renderFlatFrame(SceneBase& instance, const OFX::RenderArguments& args, OFX::Image& output,
                     deduv::FlatFrame& flat, int sceneIndex, double sceneTime, const FrameHook& frameHook = {},
                     const OfxRectI* reads = nullptr, const deduv::ImageWindow* into = nullptr,
                     deduv::FrameHoldPending* handOver = nullptr);
