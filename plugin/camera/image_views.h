#pragma once
// Host images as the CPU rows and the launchers read them, and the window a
// render writes: the output's bounds cut to the render window.
#include <algorithm>

#include "deduv/camera.h"
#include "ofxsImageEffect.h"

inline pk::ImgDesc imageDesc(const OFX::Image& image) {
  const OfxRectI b = image.getBounds();
  pk::ImgDesc d{};
  d.x0 = b.x1;
  d.y0 = b.y1;
  d.x1 = b.x2;
  d.y1 = b.y2;
  d.stride = image.getRowBytes() / 4;
  return d;
}

inline deduv::SourceView sourceView(const OFX::Image& image) {
  return deduv::SourceView{static_cast<const float*>(image.getPixelData()), imageDesc(image)};
}

inline deduv::ImageWindow outputView(OFX::Image& image) {
  const pk::ImgDesc d = imageDesc(image);
  return deduv::ImageWindow{static_cast<float*>(image.getPixelData()), d.x0, d.y0, d.x1, d.y1, d.stride};
}

inline deduv::RenderRect renderRect(const OFX::Image& output, const OFX::RenderArguments& args) {
  const OfxRectI b = output.getBounds();
  return deduv::RenderRect{std::max(b.x1, args.renderWindow.x1), std::max(b.y1, args.renderWindow.y1),
                           std::min(b.x2, args.renderWindow.x2), std::min(b.y2, args.renderWindow.y2)};
}
