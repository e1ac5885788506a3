#pragma once
// A green-screen picture made from shapes: a subject (a round head and a
// jacketed body, soft edges, a little green spill at the rim) in front of an
// unevenly lit green field. Used by the element tests, the benchmark and
// the demo, so nothing has to be downloaded.
#include <algorithm>
#include <cmath>

#include "vellora_host/image.h"

namespace greenscreen {

inline float coverEllipse(float x, float y, float cx, float cy, float rx, float ry) {
  const float dx = (x - cx) / rx, dy = (y - cy) / ry;
  const float d = (std::sqrt(dx * dx + dy * dy) - 1.0f) * std::min(rx, ry);  // about pixels outside
  return std::clamp(0.5f - d, 0.0f, 1.0f);
}

inline float coverBox(float x, float y, float x0, float y0, float x1, float y1) {
  const float cx = std::clamp(std::min(x - x0, x1 - x) + 0.5f, 0.0f, 1.0f);
  const float cy = std::clamp(std::min(y - y0, y1 - y) + 0.5f, 0.0f, 1.0f);
  return cx * cy;
}

// shift moves the subject right by that fraction of the width (to make a
// second, different frame of the same clip).
inline vh::Image make(int width, int height, float shift = 0.0f) {
  vh::Image img = vh::Image::make(width, height);
  const float W = float(width), H = float(height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const float px = x + 0.5f, py = y + 0.5f;
      const float u = px / W, v = py / H;
      // The screen: brighter in the middle, a faint ripple of cloth.
      const float light = 0.78f + 0.2f * (1.0f - ((u - 0.5f) * (u - 0.5f) + (v - 0.55f) * (v - 0.55f)) * 2.2f) +
                          0.015f * std::sin(u * 41.0f + v * 17.0f);
      float r = 0.06f * light, g = 0.72f * light, b = 0.16f * light;

      const float sx = px - shift * W;
      const float unit = H;
      // Body: a blue jacket, a red scarf, a face with a darker fringe.
      const float body = std::max(coverEllipse(sx, py, 0.5f * W, -0.05f * unit, 0.2f * unit, 0.42f * unit),
                                  coverBox(sx, py, 0.5f * W - 0.05f * unit, 0.3f * unit, 0.5f * W + 0.05f * unit,
                                           0.42f * unit));
      const float scarf = coverBox(sx, py, 0.5f * W - 0.1f * unit, 0.3f * unit, 0.5f * W + 0.1f * unit, 0.36f * unit);
      const float head = coverEllipse(sx, py, 0.5f * W, 0.57f * unit, 0.14f * unit, 0.17f * unit);
      const float hair = coverEllipse(sx, py, 0.5f * W, 0.65f * unit, 0.15f * unit, 0.11f * unit);
      const float eyeL = coverEllipse(sx, py, 0.5f * W - 0.05f * unit, 0.58f * unit, 0.014f * unit, 0.02f * unit);
      const float eyeR = coverEllipse(sx, py, 0.5f * W + 0.05f * unit, 0.58f * unit, 0.014f * unit, 0.02f * unit);
      const float mouth = coverBox(sx, py, 0.5f * W - 0.04f * unit, 0.485f * unit, 0.5f * W + 0.04f * unit,
                                   0.5f * unit);
      auto over = [&](float a, float cr, float cg, float cb) {
        r = r * (1 - a) + cr * a;
        g = g * (1 - a) + cg * a;
        b = b * (1 - a) + cb * a;
      };
      // A touch of green spill where the subject meets the screen.
      over(body, 0.16f, 0.3f, 0.62f);
      over(scarf, 0.82f, 0.16f, 0.14f);
      over(head, 0.93f, 0.74f, 0.6f);
      over(hair * (py > 0.6f * unit ? 1.0f : 0.0f), 0.32f, 0.2f, 0.12f);
      over(eyeL, 0.1f, 0.08f, 0.08f);
      over(eyeR, 0.1f, 0.08f, 0.08f);
      over(mouth, 0.6f, 0.2f, 0.2f);
      float* p = img.at(x, y);
      p[0] = r;
      p[1] = g;
      p[2] = b;
      p[3] = 1.0f;
    }
  }
  return img;
}

}  // namespace greenscreen
