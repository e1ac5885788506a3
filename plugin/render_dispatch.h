#pragma once
// The one road of every render action: timing, entry and failure lines, the
// idle GPU sweep, and small host queries with safe fallbacks.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "ofxsImageEffect.h"

using RenderBody = std::function<void()>;

void timedRender(const char* renderKey, const OFX::RenderArguments& args, const RenderBody& body);
void guardedRender(const char* renderKey, const OFX::RenderArguments& args, const RenderBody& body);
void exitStep(const char* renderKey, const OFX::RenderArguments& args, int64_t startNs, bool failed);

// A live text instance as the idle sweep sees it.
struct TextInstanceEntry {
  std::atomic<bool> parked{false};
  std::atomic<int64_t> lastRenderMs{0};
  std::mutex renderMutex;
  virtual ~TextInstanceEntry() = default;
  // Gives back the instance's GPU memory (text rig and device buffers).
  virtual void releaseGpu() = 0;
};

struct TextInstanceList {
  std::mutex mutex;
  std::vector<TextInstanceEntry*> instances;
};
TextInstanceList& textInstanceList();

void trimGpuPool();

bool checkRgbaFloat(const OFX::Image* image);
void renderPixelSize(OFX::Clip* clip, const OFX::RenderArguments& args, const OFX::Image* image, int& width,
                     int& height);
double clipFrameRate(OFX::Clip* clip, OFX::ImageEffect* effect);
double clampToClipRange(OFX::Clip* clip, double t);
void clipTimeSpan(OFX::ImageEffect* effect, OFX::Clip* clip, double& first, double& last);

// A generator's output for one render: the image (float RGBA, or the render
// fails), the clip's start and length, its rate and the frame's pixel size.
// The ranges line, when that switch is on, is written first.
struct GeneratorOutput {
  std::unique_ptr<OFX::Image> image;
  double start = 0, duration = 0, fps = 0;
  int width = 0, height = 0;
};
GeneratorOutput fetchGeneratorOutput(OFX::ImageEffect* effect, const char* renderKey, OFX::Clip* output,
                                     const OFX::RenderArguments& args);

// The Multi-Input row job: layers composited in order with premultiplied over.
struct MultiInLayer {
  const float* pixels = nullptr;
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // x1, y1 exclusive
  int stride = 0;                      // floats per row
  bool used = false;
};
struct MultiInJob {
  float* out = nullptr;
  int x0 = 0, x1 = 0;  // the window's columns
  int y0 = 0;          // the output's first row
  int stride = 0;      // floats per output row
  MultiInLayer layers[5];  // Source, Element2 .. Element5
};
void composeMultiInRows(const MultiInJob& job, int first, int end);
