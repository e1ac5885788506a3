// vellora-scene drawing: a scene's drawings drawn whole, in their places,
// each stroke in its part's ink on white, written to a PNG to look at what
// the reader made.
#include "drawing_picture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "command_line.h"
#include "deduv/scene_pictures.h"
#include "platform/command_line.h"
#include "platform/picture_codec.h"
#include "scene/fields.h"
#include "picture_bytes.h"

namespace vellora_scene_tool {

namespace {

// A part faded to nothing before the scene starts is never seen (the line
// of a flow that shows only its marks).
bool hiddenFromStart(const deduv::Drawing& d, int32_t part) {
  if (part < 0 || std::size_t(part) >= d.parts.size()) return false;
  for (const deduv::PartChange& c : d.parts[std::size_t(part)].changes)
    if (c.kind == 1 && c.value <= 0 && c.at + c.seconds < 0) return true;
  return false;
}

}  // namespace

int writeDrawingPicture(const deduv::World& world, const std::string& name, const std::string& out) {
  std::vector<std::vector<deduv::ShapePoint>> strokes;
  std::vector<double> widths;
  std::vector<std::array<double, 3>> inks;  // one per stroke
  std::array<double, 3> ink{0.1, 0.1, 0.11};
  double width = 0.006;
  int shown = 0;
  for (const deduv::Drawing& d : world.drawings) {
    if (!name.empty() && deduv::lowerCase(d.name) != deduv::lowerCase(name)) continue;
    if (shown++ == 0) {
      ink = d.colour;
      width = d.lineWidth;
    }
    for (std::size_t i = 0; i < d.strokes.size(); ++i) {
      const int32_t part = i < d.strokePart.size() ? d.strokePart[i] : 0;
      if (hiddenFromStart(d, part)) continue;
      auto& stroke = strokes.emplace_back();
      for (const auto& p : d.strokes[i]) stroke.push_back({p[0] + d.x, p[1] + d.y});
      // Fill groups are outlines filled together; plain lines keep their pen.
      const int32_t group = i < d.strokeGroup.size() ? d.strokeGroup[i] : -1;
      const double own = i < d.strokeWidths.size() ? d.strokeWidths[i] : -1;
      widths.push_back(group >= 0 ? -(double(group) + 100) : own > 0 ? own : d.lineWidth);
      const bool coloured = part >= 0 && std::size_t(part) < d.parts.size() && d.parts[std::size_t(part)].hasColour;
      inks.push_back(coloured ? d.parts[std::size_t(part)].colour : d.colour);
    }
  }
  // A NAME that names no drawing is the command line's mistake.
  if (shown == 0 && !name.empty()) return usageMistake("no drawing named \"" + name + "\" in the scene");
  if (shown == 0) return platform::cli::failed("vellora-scene", "no drawing in the scene");
  double minX = 1e30, maxX = -1e30, minY = 1e30, maxY = -1e30;
  for (const auto& s : strokes)
    for (const auto& p : s) {
      minX = std::min(minX, p.x);
      maxX = std::max(maxX, p.x);
      minY = std::min(minY, p.y);
      maxY = std::max(maxY, p.y);
    }
  const double longer = std::max({maxX - minX, maxY - minY, 1e-6});
  const double scale = std::min(1600.0 / longer, 1e6);
  // Each stroke starts its pen path a whole "span" after the one before, so
  // a pixel's draw-on position names the stroke (and so the ink) it shows.
  double span = 1;
  for (const auto& s : strokes)
    for (std::size_t k = 1; k < s.size(); ++k) span += std::hypot(s[k].x - s[k - 1].x, s[k].y - s[k - 1].y);
  std::vector<double> starts(strokes.size());
  for (std::size_t i = 0; i < starts.size(); ++i) starts[i] = double(i) * span;
  double wu = 0, hu = 0, total = 0;
  const deduv::PicturePtr pic =
      deduv::makeStrokesPicture(strokes, widths, width, scale, 0.02, 7, wu, hu, total, &starts);
  if (!pic || !pic->isFloat) return platform::cli::failed("vellora-scene", "the drawings have no points to draw");
  const int w = pic->width, h = pic->height;
  std::vector<uint8_t> rgb(std::size_t(w) * std::size_t(h) * 3);
  for (int r = 0; r < h; ++r) {
    uint8_t* row = rgb.data() + std::size_t(h - 1 - r) * std::size_t(w) * 3;  // the file starts at the top
    for (int c = 0; c < w; ++c) {
      const float* p = reinterpret_cast<const float*>(pic->pixels.data()) + std::size_t(r) * std::size_t(pic->stride) +
                       4 * std::size_t(c);
      const double alpha = std::clamp(double(p[3]), 0.0, 1.0);
      const double at = std::floor(double(p[0]) / span + 1e-6);
      const std::array<double, 3>& here =
          at >= 0 && at < double(inks.size()) ? inks[std::size_t(at)] : ink;
      for (int k = 0; k < 3; ++k) row[3 * c + k] = toByte(here[k] * (0.6 + 0.4 * p[1]) * alpha + 0.97 * (1 - alpha));
    }
  }
  std::string error;
  // The writer's message names the file.
  if (!codec::writePngFile(out, rgb.data(), w, h, 3, 8, &error)) return platform::cli::failed("vellora-scene", error);
  char what[160];
  std::snprintf(what, sizeof what, ": %dx%d, %d drawing%s, %zu strokes, %.3f x %.3f screen widths", w, h, shown,
                shown == 1 ? "" : "s", strokes.size(), wu, hu);
  platform::cli::printLine(stdout, "", out + what);
  return 0;
}

}  // namespace vellora_scene_tool
