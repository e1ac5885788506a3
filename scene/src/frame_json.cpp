// The flat frame written as JSON: one line per item, numbers to six
// significant digits, so goldens stay short and readable in a diff.
#include <cmath>
#include <cstdio>

#include "scene/json_text.h"
#include "scene/world_frame.h"

namespace deduv {
namespace {

std::string num(double x) {
  if (!std::isfinite(x)) return "null";
  if (x == 0) x = 0;  // no "-0"
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.6g", x);
  return buf;
}

std::string list(std::initializer_list<double> values) {
  std::string out = "[";
  for (const double v : values) out += (out.size() > 1 ? ", " : "") + num(v);
  return out + "]";
}

std::string view(const std::array<double, 4>& v) { return list({v[0], v[1], v[2], v[3]}); }

std::string pictureName(const PicturePtr& p) {
  if (!p) return "null";
  std::string name = p->source;
  const std::size_t cut = name.find_last_of("/\\");
  if (cut != std::string::npos) name = name.substr(cut + 1);
  return quoteJsonString(name);
}

std::string itemJson(const FlatItem& it) {
  std::string s = "{\"picture\": " + pictureName(it.picture);
  if (it.picture) s += ", \"pixels\": " + list({double(it.picture->width), double(it.picture->height)});
  s += ", \"x\": " + num(it.x) + ", \"y\": " + num(it.y) + ", \"size\": " + num(it.size);
  s += ", \"rotation\": " + num(it.rotation) + ", \"lift\": " + num(it.lift);
  s += ", \"cut\": " + std::to_string(it.kind) + ", \"opacity\": " + num(it.opacity);
  s += ", \"seed\": " + std::to_string(it.seed);
  s += ", \"enter\": " + list({double(it.enter), it.enterAt, it.enterFrames});
  s += ", \"exit\": " + list({double(it.exit), it.exitAt, it.exitFrames});
  if (it.foldIn >= 0 || it.foldOut >= 0) s += ", \"folds\": " + list({double(it.foldIn), double(it.foldOut)});
  if (it.edgeScale != 1) s += ", \"border\": " + num(it.edgeScale);
  if (it.shapeOnly)
    s += ", \"inked\": " + list({it.deduvColor[0], it.deduvColor[1], it.deduvColor[2]});
  if (it.writeOn) s += ", \"drawOn\": " + list({it.revealAt, it.revealSoftness});
  if (it.penRadius > 0) s += ", \"pen\": " + list({it.penX, it.penY, it.penRadius});
  if (it.depth != 0) s += ", \"depth\": " + num(it.depth);
  if (it.linkId > 0) s += ", \"holder\": " + std::to_string(it.linkId);
  if (it.parentId > 0) {
    s += ", \"restsOn\": " + std::to_string(it.parentId);
    s += ", \"offset\": " + list({it.parentOffsetX, it.parentOffsetY, it.parentRotation});
    s += ", \"tape\": " + num(it.attachAlpha);
  }
  if (it.wiggle == 0 && it.wander == 0) s += ", \"steady\": true";
  if (it.bare) s += ", \"bare\": true";
  return s + "}";
}

}  // namespace

std::string flatFrameJson(const FlatFrame& f, int width, int height) {
  std::string s = "{\n";
  s += "  \"size\": " + list({double(width), double(height)}) + ",\n";
  s += "  \"view\": {\"from\": " + view(f.viewFrom) + ", \"to\": " + view(f.viewTo) +
       ", \"start\": " + num(f.viewStart) + ", \"end\": " + num(f.viewEnd) + "},\n";
  s += "  \"duration\": " + num(f.duration) + ",\n";
  s += "  \"transition\": {\"kind\": " + std::to_string(f.transition) + ", \"progress\": " +
       num(f.transitionProgress) + ", \"view\": " + view(f.transitionView) + "},\n";
  s += "  \"vignette\": " + num(f.vignette) + ",\n";
  s += "  \"edge\": " + num(f.edgeThickness) + ",\n";
  if (f.lightStrength > 0) s += "  \"lamp\": " + list({f.lightX, f.lightY, f.lightStrength}) + ",\n";
  if (f.depthBlur > 0) s += "  \"focus\": " + num(f.focusDepth) + ",\n";
  s += "  \"items\": [";
  for (std::size_t i = 0; i < f.items.size(); ++i) s += (i ? ",\n    " : "\n    ") + itemJson(f.items[i]);
  s += f.items.empty() ? "]\n" : "\n  ]\n";
  return s + "}\n";
}

}  // namespace deduv
