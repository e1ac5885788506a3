// Cards that show a drawing of the scene, measured from its strokes.
#include <algorithm>
#include <unordered_map>

#include "stage_card_steps.h"

namespace deduv {
namespace {

struct Extent {
  double minX = 1e300, maxX = -1e300, minY = 1e300, maxY = -1e300;
  void add(double x, double y) {
    minX = std::min(minX, x), maxX = std::max(maxX, x);
    minY = std::min(minY, y), maxY = std::max(maxY, y);
  }
  bool empty() const { return !(minX <= maxX); }
};

int32_t partOf(const Drawing& d, std::size_t stroke) { return stroke < d.strokePart.size() ? d.strokePart[stroke] : 0; }

}  // namespace

void readDrawingContent(const World& target, int32_t found, const JsonValue& card, StageCard& c) {
  const Drawing& d = target.drawings[std::size_t(found)];
  c.drawing = found;
  double pad = d.lineWidth;
  for (const double width : d.strokeWidths) pad = std::max(pad, width);
  // The box of every stroke; a part that slides out (and draws no flow) is
  // covered where it ends up too.
  Extent box;
  for (std::size_t s = 0; s < d.strokes.size(); ++s) {
    const int32_t part = partOf(d, s);
    const DrawingPart* moving = nullptr;
    if (part > 0 && std::size_t(part) < d.parts.size()) {
      const DrawingPart& dp = d.parts[std::size_t(part)];
      const bool flow = dp.flowStroke >= 0 && std::size_t(dp.flowStroke) < d.strokes.size();
      if (!flow && dp.openAt >= 0) moving = &dp;
    }
    for (const DrawingPoint& p : d.strokes[s]) {
      box.add(p[0], p[1]);
      if (moving) box.add(p[0] + moving->openByX, p[1] + moving->openByY);
    }
  }
  if (box.empty()) {
    c.boundsCentreX = d.x, c.boundsCentreY = d.y;
    c.boundsHalfWidth = c.boundsHalfHeight = 0.001;
  } else {
    c.boundsCentreX = (box.minX + box.maxX) / 2 + d.x;
    c.boundsCentreY = (box.minY + box.maxY) / 2 + d.y;
    c.boundsHalfWidth = std::max((box.maxX - box.minX) / 2 + pad, 0.001);
    c.boundsHalfHeight = std::max((box.maxY - box.minY) / 2 + pad, 0.001);
  }
  if (!card.find("deduv")) c.deduv = "flat";
  if (!card.find("appear") && d.appear >= 0) c.appear = d.appear;
  if (!card.find("disappear") && d.disappear >= 0) c.disappear = d.disappear;
  c.showsDrawingWithParts = !d.parts.empty();
  // Parts that a shot may frame: the box of each named part's strokes.
  std::unordered_map<std::string, std::size_t> byName;
  for (std::size_t s = 0; s < d.strokes.size(); ++s) {
    const int32_t part = partOf(d, s);
    if (part <= 0 || std::size_t(part) >= d.parts.size() || d.parts[std::size_t(part)].name.empty()) continue;
    const std::string& name = d.parts[std::size_t(part)].name;
    auto [it, added] = byName.try_emplace(name, c.partBoxes.size());
    if (added) c.partBoxes.push_back(CardPartBox{name});
    CardPartBox& b = c.partBoxes[it->second];
    for (const DrawingPoint& p : d.strokes[s]) {
      const double x = p[0] + d.x - c.boundsCentreX, y = p[1] + d.y - c.boundsCentreY;
      b.minX = std::min(b.minX, x), b.maxX = std::max(b.maxX, x);
      b.minY = std::min(b.minY, y), b.maxY = std::max(b.maxY, y);
    }
  }
  // Flows a shot can ride: the stroke a part's marks run along is its
  // outline, kept in card units beside a copy of the part for its timing.
  const std::string marks = " marks";
  for (const DrawingPart& part : d.parts) {
    if (part.flowStroke < 0 || std::size_t(part.flowStroke) >= d.strokes.size()) continue;
    CardPart cp;
    cp.name = part.name;
    if (cp.name.size() > marks.size() && cp.name.ends_with(marks)) cp.name.resize(cp.name.size() - marks.size());
    for (const DrawingPoint& p : d.strokes[std::size_t(part.flowStroke)])
      cp.outline.push_back({p[0] + d.x - c.boundsCentreX, p[1] + d.y - c.boundsCentreY});
    cp.part = part;
    c.drawingParts.push_back(std::move(cp));
  }
}

}  // namespace deduv
