// The flat frame written as JSON: one line per item, numbers to six
// significant digits, so goldens stay short and readable in a diff.
#include <cmath>
#include <cstdio>

#include "scene/json_text.h"
#include "scene/world_frame.h"

namespace deduv {
namespace {

// Infinity and NaN have no JSON form, so they come out as null. Other values keep six significant
// digits: 0.1234567 gives 0.123457, and 1234567 gives 1.23457e+06, which is still a valid JSON
// number.
std::string jsonNumber(double x) {
  if (!std::isfinite(x)) return "null";
  if (x == 0) x = 0;  // no "-0"
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.6g", x);
  return buf;
}

std::string numberList(std::initializer_list<double> values) {
  std::string out = "[";
  // The opening bracket is already one character, so a size above 1 means a number has been
  // written and a comma is due. An empty list gives [].
  for (const double v : values) out += (out.size() > 1 ? ", " : "") + jsonNumber(v);
  return out + "]";
}

std::string view(const std::array<double, 4>& v) { return numberList({v[0], v[1], v[2], v[3]}); }

// Keeps only what follows the last slash or backslash, so the output doesn't depend on the folder
// a picture was loaded from. Without a picture it returns a bare null, not a quoted name.
std::string pictureName(const PicturePtr& p) {
  if (!p) return "null";
  std::string name = p->source;
  const std::size_t cut = name.find_last_of("/\\");
  if (cut != std::string::npos) name = name.substr(cut + 1);
  return quoteJsonString(name);
}

// Builds one item on a single line in a fixed key order; reordering the appends would change every
// golden. Keys behind a condition are left out when it fails, so a missing key stands for the
// neutral value, as a missing "border" means an edgeScale of 1.
std::string itemJson(const FlatItem& it) {
  std::string s = "{\"picture\": " + pictureName(it.picture);
  if (it.picture) s += ", \"pixels\": " + numberList({double(it.picture->width), double(it.picture->height)});
  s += ", \"x\": " + jsonNumber(it.x) + ", \"y\": " + jsonNumber(it.y) + ", \"size\": " + jsonNumber(it.size);
  s += ", \"rotation\": " + jsonNumber(it.rotation) + ", \"lift\": " + jsonNumber(it.lift);
  s += ", \"cut\": " + std::to_string(it.kind) + ", \"opacity\": " + jsonNumber(it.opacity);
  s += ", \"seed\": " + std::to_string(it.seed);
  s += ", \"enter\": " + numberList({double(it.enter), it.enterAt, it.enterFrames});
  s += ", \"exit\": " + numberList({double(it.exit), it.exitAt, it.exitFrames});
  // One fold at 0 or above writes both, so the other may appear as a negative number.
  if (it.foldIn >= 0 || it.foldOut >= 0) s += ", \"folds\": " + numberList({double(it.foldIn), double(it.foldOut)});
  if (it.edgeScale != 1) s += ", \"border\": " + jsonNumber(it.edgeScale);
  if (it.shapeOnly)
    s += ", \"inked\": " + numberList({it.deduvColor[0], it.deduvColor[1], it.deduvColor[2]});
  if (it.writeOn) s += ", \"drawOn\": " + numberList({it.revealAt, it.revealSoftness});
  if (it.penRadius > 0) s += ", \"pen\": " + numberList({it.penX, it.penY, it.penRadius});
  if (it.depth != 0) s += ", \"depth\": " + jsonNumber(it.depth);
  if (it.linkId > 0) s += ", \"holder\": " + std::to_string(it.linkId);
  if (it.parentId > 0) {
    s += ", \"restsOn\": " + std::to_string(it.parentId);
    s += ", \"offset\": " + numberList({it.parentOffsetX, it.parentOffsetY, it.parentRotation});
    s += ", \"tape\": " + jsonNumber(it.attachAlpha);
  }
  // Written only when both movements are zero; either one alone drops the key.
  if (it.wiggle == 0 && it.wander == 0) s += ", \"steady\": true";
  if (it.bare) s += ", \"bare\": true";
  return s + "}";
}

}  // namespace

std::string flatFrameJson(const FlatFrame& f, int width, int height) {
  std::string s = "{\n";
  // The casts are needed because a braced list of doubles refuses a narrowing int variable.
  s += "  \"size\": " + numberList({double(width), double(height)}) + ",\n";
  s += "  \"view\": {\"from\": " + view(f.viewFrom) + ", \"to\": " + view(f.viewTo) +
       ", \"start\": " + jsonNumber(f.viewStart) + ", \"end\": " + jsonNumber(f.viewEnd) + "},\n";
  s += "  \"duration\": " + jsonNumber(f.duration) + ",\n";
  s += "  \"transition\": {\"kind\": " + std::to_string(f.transition) + ", \"progress\": " +
       jsonNumber(f.transitionProgress) + ", \"view\": " + view(f.transitionView) + "},\n";
  s += "  \"vignette\": " + jsonNumber(f.vignette) + ",\n";
  s += "  \"edge\": " + jsonNumber(f.edgeThickness) + ",\n";
  if (f.lightStrength > 0) s += "  \"lamp\": " + numberList({f.lightX, f.lightY, f.lightStrength}) + ",\n";
  if (f.depthBlur > 0) s += "  \"focus\": " + jsonNumber(f.focusDepth) + ",\n";
  s += "  \"items\": [";
  for (std::size_t i = 0; i < f.items.size(); ++i) s += (i ? ",\n    " : "\n    ") + itemJson(f.items[i]);
  // With no items the bracket closes on the same line, giving "items": [].
  s += f.items.empty() ? "]\n" : "\n  ]\n";
  return s + "}\n";
}

}  // namespace deduv
