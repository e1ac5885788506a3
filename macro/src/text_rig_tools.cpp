// The rig's tool operations: what each known tool type reads from the macro
// and the one backend operation it turns into.
#include <algorithm>
#include <cmath>

#include "macro/rig_graph.h"
#include "text_common.h"

namespace macro {

namespace {

// Macro switches arrive as doubles; anything above 0.5 is on, so exactly 0.5 is off.
int32_t flag(double v) { return v > 0.5 ? 1 : 0; }
// Halves go away from zero: 2.5 becomes 3 and -2.5 becomes -3.
int32_t roundAway(double v) { return int32_t(std::lround(v)); }
bool isBlank(const deduv::RImgPtr& img) { return !img || img->empty; }

// The image has the frame as its full size but covers only the box, matching the geometry blank()
// reports.
deduv::RImgPtr boxImage(RigGraph& g) {
  return g.backend.makeImage(g.frameWidth, g.frameHeight, g.boxX0, g.boxY0, g.boxWidth, g.boxHeight, false);
}

// The colour gain's operation over an image already made.
deduv::RImgPtr gainImage(RigGraph& g, const deduv::RImgPtr& in, const pk::RGainU& u, const deduv::RImgPtr& mask) {
  if (isBlank(in)) return g.blank();
  deduv::RImgPtr out = boxImage(g);
  g.backend.gain(u, deduv::rigView(in), deduv::rigView(mask), *out);
  return out;
}

// A merge tool's image; with gain, that gain (no mask) over it in the same
// backend operation.
deduv::RImgPtr mergeTool(RigGraph& g, const std::string& t, const pk::RGainU* gain) {
  const int32_t frameWidth = g.frameWidth, frameHeight = g.frameHeight;
  const deduv::RImgPtr bg = g.evalInput(t, "Background");
  const deduv::RImgPtr fg = g.evalInput(t, "Foreground");
  const std::string op = g.literalText(t, "Operator", "Over");
  // With nothing to lay over it, the background itself is returned, shared rather than copied, and
  // the mask and placement are never evaluated. A requested gain still has to be applied, here as
  // its own operation. Other operators go on to the backend even with an empty foreground.
  if (isBlank(fg) && op == "Over") {
    const deduv::RImgPtr under = bg ? bg : g.blank();
    return gain ? gainImage(g, under, *gain, nullptr) : under;
  }
  const std::string apply = g.literalText(t, "ApplyMode", "Normal");
  double cx = 0.5, cy = 0.5;
  g.point(t, "Center", cx, cy);
  const double size = g.number(t, "Size", 1), angle = g.number(t, "Angle", 0);
  const int32_t flipX = flag(g.number(t, "FlipHoriz", 0)), flipY = flag(g.number(t, "FlipVert", 0));
  pk::RMergeU u{};
  // Center is a fraction of the frame: 0.5 on a 1920 wide frame gives 960 pixels.
  u.centreX = float(frameWidth * cx);
  u.centreY = float(frameHeight * cy);
  // Keeps a zero or negative Size strictly positive.
  u.size = float(std::max(size, 1e-9));
  u.cosA = float(std::cos(angle * kPi / 180));
  u.sinA = float(std::sin(angle * kPi / 180));
  u.fgWidth = float(fg ? fg->fullWidth : frameWidth);
  u.fgHeight = float(fg ? fg->fullHeight : frameHeight);
  u.blend = float(g.number(t, "Blend", 1));
  u.gain = float(g.number(t, "Gain", 1));
  u.flipX = flipX;
  u.flipY = flipY;
  u.edges = int32_t(g.number(t, "Edges", 0));
  // Operator and mode text that matches none of the names falls back to Over and Normal.
  u.op = op == "In" ? pk::kOpIn : op == "Atop" ? pk::kOpAtop : op == "Mask" ? pk::kOpMask : pk::kOpOver;
  u.applyMode = apply == "Soft Light" ? pk::kApplySoftLight
                : apply == "Screen"   ? pk::kApplyScreen
                : apply == "Multiply" ? pk::kApplyMultiply
                                      : pk::kApplyNormal;
  // Set when the foreground needs no placing: not a bitmap, as large as the frame, centred,
  // unscaled, unrotated and unflipped. The tolerances absorb rounding in evaluated expressions. An
  // angle of 360 does not count as unrotated.
  u.identity = fg && !fg->bitmap && fg->fullWidth == frameWidth && fg->fullHeight == frameHeight &&
                       std::fabs(cx - 0.5) < 1e-9 && std::fabs(cy - 0.5) < 1e-9 && std::fabs(size - 1) < 1e-9 &&
                       std::fabs(angle) < 1e-9 && !flipX && !flipY
                   ? 1
                   : 0;
  u.invertMask = flag(g.number(t, "ApplyMaskInverted", 0));
  const deduv::RImgPtr mask = g.evalInput(t, "EffectMask");
  deduv::RImgPtr out = boxImage(g);
  if (gain)
    g.backend.mergeGain(u, deduv::rigView(bg), deduv::rigView(fg), deduv::rigView(mask), *gain, *out);
  else
    g.backend.merge(u, deduv::rigView(bg), deduv::rigView(fg), deduv::rigView(mask), *out);
  return out;
}

// A corner pin tool's image; with gain, as mergeTool.
deduv::RImgPtr cornerTool(RigGraph& g, const std::string& t, const pk::RGainU* gain) {
  const deduv::RImgPtr in = g.evalInput(t, "Input");
  if (!in) return g.blank();
  // The order runs round the quad from bottom left, with y growing upwards, and cornerInverse
  // depends on it. Defaults follow the same order and pin the input to the whole frame.
  const char* names[4] = {"BottomLeft", "BottomRight", "TopRight", "TopLeft"};
  const double defaults[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  double corners[4][2];
  for (int i = 0; i < 4; ++i) {
    double x = defaults[i][0], y = defaults[i][1];
    g.point(t, names[i], x, y);
    corners[i][0] = g.frameWidth * x;
    corners[i][1] = g.frameHeight * y;
  }
  pk::RCornerU u{};
  // When no mapping can be solved, valid is 0 and h is all zeros.
  u.valid = cornerInverse(corners, u.h) ? 1 : 0;
  deduv::RImgPtr out = boxImage(g);
  if (gain)
    g.backend.cornerGain(u, deduv::rigView(in), *gain, *out);
  else
    g.backend.corner(u, deduv::rigView(in), *out);
  return out;
}

// A colour gain without a mask over a merge or a corner pin that no other
// tool reads: the two as one backend operation (one pass over the box, one
// image fewer). Null when the gain's input is anything else.
deduv::RImgPtr fusedGain(RigGraph& g, const std::string& t, const pk::RGainU& u) {
  const auto mask = g.inputSource(t, "EffectMask");
  // An EffectMask input that exists without a source counts as no mask.
  if (mask && !mask->empty()) return nullptr;
  const auto src = g.inputSource(t, "Input");
  // A preset or kept result already holds the source's image, so running the tool again would
  // bypass it. At the depth limit the ordinary path yields the blank.
  if (!src || src->empty() || g.presets.count(*src) || g.results.count(*src) || g.depth >= kRigDepthLimit)
    return nullptr;
  const auto tool = g.tools.find(*src);
  const auto readers = g.consumers.find(*src);
  // With exactly one reader nobody else needs the image without the gain, which this path never
  // produces.
  if (tool == g.tools.end() || readers == g.consumers.end() || readers->second != 1) return nullptr;
  const std::string& type = tool->second.type;
  if (type != "Merge" && type != "CornerPositioner") return nullptr;
  // Counted as evalRigNode counts the tool it runs.
  ++g.depth;
  ++g.dispatches;
  deduv::RImgPtr out = type == "Merge" ? mergeTool(g, *src, &u) : cornerTool(g, *src, &u);
  --g.depth;
  // An empty outcome still returns an image, not null, so colorGain does not start over.
  return isBlank(out) ? g.blank() : out;
}

}  // namespace

deduv::RImgPtr RigGraph::background(const std::string& t) {
  const double useFormat = number(t, "UseFrameFormatSettings", 1);
  const float alpha = float(number(t, "TopLeftAlpha", 1));
  // A fully transparent background, or one that does not use the frame format, needs no backend
  // work.
  if (useFormat < 0.5 || alpha == 0.0f) return blank();
  pk::RBackU u{};
  // Colour is stored multiplied by alpha: red 0.8 at alpha 0.5 becomes 0.4.
  u.red = float(number(t, "TopLeftRed", 0)) * alpha;
  u.green = float(number(t, "TopLeftGreen", 0)) * alpha;
  u.blue = float(number(t, "TopLeftBlue", 0)) * alpha;
  u.alpha = alpha;
  u.invertMask = flag(number(t, "ApplyMaskInverted", 0));
  const deduv::RImgPtr mask = evalInput(t, "EffectMask");
  deduv::RImgPtr out = backend.makeImage(frameWidth, frameHeight, boxX0, boxY0, boxWidth, boxHeight, false);
  backend.back(u, deduv::rigView(mask), *out);
  return out;
}

deduv::RImgPtr RigGraph::rectangleMask(const std::string& t) {
  double cx = 0.5, cy = 0.5;
  point(t, "Center", cx, cy);
  const double w = number(t, "Width", 0.5), h = number(t, "Height", 0.5);
  const double W = frameWidth, H = frameHeight;
  pk::RRectU u{};
  u.centreX = float(W * cx);
  u.centreY = float(H * cy);
  u.halfWidth = float(std::fabs(W * w) / 2);
  u.halfHeight = float(std::fabs(H * h) / 2);
  // The radius is a share of half the shorter side. On a 1000 by 500 frame with Width and Height
  // 0.5 the sides are 500 and 250, so CornerRadius 1 gives 125, fully rounded short ends. SoftEdge
  // below scales with the frame width alone.
  u.cornerRadius = float(std::min(W * w, H * h) * number(t, "CornerRadius", 0) / 2);
  u.softness = float(W * number(t, "SoftEdge", 0));
  u.invert = flag(number(t, "Invert", 0));
  const deduv::RImgPtr mask = evalInput(t, "EffectMask");
  deduv::RImgPtr out = backend.makeImage(frameWidth, frameHeight, boxX0, boxY0, boxWidth, boxHeight, false);
  backend.rect(u, deduv::rigView(mask), *out);
  return out;
}

deduv::RImgPtr RigGraph::bitmapMask(const std::string& t) {
  const deduv::RImgPtr src = evalInput(t, "Image");
  pk::RBitU u{};
  u.invert = flag(number(t, "Invert", 0));
  deduv::RImgPtr out = backend.makeImage(frameWidth, frameHeight, boxX0, boxY0, boxWidth, boxHeight, false);
  backend.bit(u, deduv::rigView(src), *out);
  return out;
}

deduv::RImgPtr RigGraph::merge(const std::string& t) { return mergeTool(*this, t, nullptr); }

deduv::RImgPtr RigGraph::colorGain(const std::string& t) {
  pk::RGainU u{};
  u.red = float(number(t, "GainRed", 1));
  u.green = float(number(t, "GainGreen", 1));
  u.blue = float(number(t, "GainBlue", 1));
  u.alpha = float(number(t, "GainAlpha", 1));
  u.blend = float(number(t, "Blend", 1));
  u.invertMask = flag(number(t, "ApplyMaskInverted", 0));
  // The gain values are gathered first because the fused operation takes them along. It is tried
  // before evalInput, which would already have run the source tool.
  if (deduv::RImgPtr fused = fusedGain(*this, t, u)) return fused;
  const deduv::RImgPtr in = evalInput(t, "Input");
  // An empty input ends here, before the mask is evaluated.
  if (isBlank(in)) return blank();
  return gainImage(*this, in, u, evalInput(t, "EffectMask"));
}

deduv::RImgPtr RigGraph::crop(const std::string& t) {
  const deduv::RImgPtr in = evalInput(t, "Input");
  // The output takes its own size and a zero origin instead of the frame and box, and is at least
  // one pixel each way. Tools reading it see that size as fullWidth and fullHeight.
  const int32_t w = std::max(roundAway(number(t, "XSize", 16)), 1);
  const int32_t h = std::max(roundAway(number(t, "YSize", 16)), 1);
  pk::RCropU u{};
  u.offsetX = roundAway(number(t, "XOffset", 0));
  u.offsetY = roundAway(number(t, "YOffset", 0));
  deduv::RImgPtr out = backend.makeImage(w, h, 0, 0, w, h, false);
  backend.crop(u, deduv::rigView(in), *out);
  return out;
}

deduv::RImgPtr RigGraph::scale(const std::string& t) {
  const deduv::RImgPtr in = evalInput(t, "Input");
  if (!in) return blank();
  const double xf = std::max(number(t, "XSize", 1), 1e-6);
  // With LockXY on, its default, XSize drives both axes and YSize is not read.
  const double yf = number(t, "LockXY", 1) > 0.5 ? xf : std::max(number(t, "YSize", 1), 1e-6);
  // Sizes are rounded but the factors passed on are not: 101 by 51 at 0.5 makes a 51 by 26 image,
  // while scaleX and scaleY stay 0.5.
  const int32_t w = std::max(roundAway(in->fullWidth * xf), 1);
  const int32_t h = std::max(roundAway(in->fullHeight * yf), 1);
  pk::RScaleU u{};
  u.scaleX = float(xf);
  u.scaleY = float(yf);
  deduv::RImgPtr out = backend.makeImage(w, h, 0, 0, w, h, false);
  backend.scale(u, deduv::rigView(in), *out);
  return out;
}

// Builds the matrix a to h, with 1 as its last element, that takes the unit square to the quad,
// then writes its inverse up to a common factor, for mapping frame pixels back to input positions.
// Returns false only when the perspective terms cannot be solved.
bool cornerInverse(const double p[4][2], float hOut[9]) {
  const double x0 = p[0][0], y0 = p[0][1], x1 = p[1][0], y1 = p[1][1];
  const double x2 = p[2][0], y2 = p[2][1], x3 = p[3][0], y3 = p[3][1];
  // Both sums are zero exactly when the quad is a parallelogram. The mapping is then affine, and g
  // and h stay 0.
  const double sx = x0 - x1 + x2 - x3, sy = y0 - y1 + y2 - y3;
  double a, b, c, d, e, f, g = 0, h = 0;
  if (std::fabs(sx) < 1e-9 && std::fabs(sy) < 1e-9) {
    a = x1 - x0;
    b = x2 - x1;
    c = x0;
    d = y1 - y0;
    e = y2 - y1;
    f = y0;
  } else {
    // The denominator vanishes when the edges meeting at the third corner are parallel, as when
    // corners 1, 2 and 3 lie on one line.
    const double den = (y3 - y2) * (x1 - x2) - (y1 - y2) * (x3 - x2);
    if (std::fabs(den) < 1e-12) {
      for (int i = 0; i < 9; ++i) hOut[i] = 0.0f;
      return false;
    }
    g = ((y3 - y2) * sx - (x3 - x2) * sy) / den;
    h = ((x1 - x2) * sy - (y1 - y2) * sx) / den;
    a = x1 - x0 + g * x1;
    b = x3 - x0 + h * x3;
    c = x0;
    d = y1 - y0 + g * y1;
    e = y3 - y0 + h * y3;
    f = y0;
  }
  // This is the adjugate, not divided by the determinant, since the factor cancels in the divide
  // by the third component. For a full 100 by 50 frame the diagonal is 50, 100, 5000 and the rest
  // 0; pixel (50, 25) gives (2500, 2500, 5000), which is (0.5, 0.5).
  const double m[9] = {e - h * f, h * c - b, f * b - e * c, g * f - d, a - g * c,
                       d * c - f * a, h * d - g * e, g * b - h * a, e * a - d * b};
  for (int i = 0; i < 9; ++i) hOut[i] = float(m[i]);
  return true;
}

deduv::RImgPtr RigGraph::cornerPositioner(const std::string& t) { return cornerTool(*this, t, nullptr); }

deduv::RImgPtr RigGraph::blur(const std::string& t) {
  const deduv::RImgPtr in = evalInput(t, "Input");
  if (isBlank(in)) return blank();
  // The blur works in place, and the input may be shared with other tools through results or
  // presets. Unit gains and no mask therefore copy it into a new box image first.
  pk::RGainU copy{};
  copy.red = copy.green = copy.blue = copy.alpha = 1.0f;
  deduv::RImgPtr out = backend.makeImage(frameWidth, frameHeight, boxX0, boxY0, boxWidth, boxHeight, false);
  backend.gain(copy, deduv::rigView(in), pk::RView{}, *out);
  // Half of XBlurSize is turned into three box radii, which the backend receives in a single call.
  const deduv::BlurRadii r = deduv::boxBlurRadii(number(t, "XBlurSize", 1) * 0.5);
  backend.blur(r.r[0], r.r[1], r.r[2], *out);
  return out;
}

}  // namespace macro
