// The text card's body plane: shape, tail, rim and torn edge (cached by
// key), then the ruled lines and the margin on every render.
#include "macro/text_body.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "macro/text_card_rows.h"
#include "macro/text_textures.h"
#include "switch_value.h"
#include "text_common.h"

namespace macro {

namespace {

struct Pt {
  double x, y;
};

Pt pointOrDefault(LuaBridge& b, const char* tool, const char* input, double dx, double dy) {
  double x = dx, y = dy;
  if (!exprPoint(b, tool, input, x, y)) return {dx, dy};
  return {x, y};
}

// The numbers and points the body depends on, in key order.
const char* const kBodyNumbers[32][2] = {
    {"BodySw", "Source"},          {"DeduvBox", "Level4"},           {"DeduvBox", "Round4"},
    {"RectMask", "Width"},         {"RectMask", "Height"},           {"RectMask", "CornerRadius"},
    {"RectFixed", "Width"},        {"RectFixed", "Height"},          {"RectFixed", "CornerRadius"},
    {"DeduvFill", "Source"},       {"FillTail", "Size"},             {"FillTail", "Angle"},
    {"FillTail", "FlipHoriz"},     {"FillTail", "FlipVert"},         {"TailInk", "GainRed"},
    {"TailInk", "GainGreen"},      {"TailInk", "GainBlue"},          {"EdgeNoiseSw", "Source"},
    {"EdgeNoise", "Detail"},       {"EdgeNoise", "Contrast"},        {"EdgeNoise", "XScale"},
    {"DeduvTorn", "RefractionStrength"}, {"DeduvTorn", "Offset"},    {"RimTorn", "RefractionStrength"},
    {"RimTorn", "Offset"},         {"RimDilate", "XAmount"},         {"RimColor", "TopLeftRed"},
    {"RimColor", "TopLeftGreen"},  {"RimColor", "TopLeftBlue"},      {"Anim", "PR"},
    {"Anim", "PG"},                {"Anim", "PB"}};
const char* const kBodyPoints[11][2] = {{"RectMask", "Center"}, {"RectFixed", "Center"}, {"FillTail", "Center"},
                                        {"EdgeNoise", "Center"}, {"DeduvTorn", "Center"}, {"Geo", "BLB"},
                                        {"Geo", "BRT"},          {"Geo", "LN1"},          {"Geo", "LN2"},
                                        {"Geo", "LHN"},          {"Geo", "SC"}};

std::string bodyKeyFor(LuaBridge& b, int32_t W, int32_t H, const CardBox& box) {
  char buf[160];
  std::snprintf(buf, sizeof buf, "%d %d %d %d %d %d|", W, H, box.x0, box.y0, box.width(), box.height());
  std::string key = buf;
  for (const auto& n : kBodyNumbers) {
    std::snprintf(buf, sizeof buf, "%.9g;", exprNumber(b, n[0], n[1], -999));
    key += buf;
  }
  for (const auto& p : kBodyPoints) {
    const Pt v = pointOrDefault(b, p[0], p[1], -999, -999);
    std::snprintf(buf, sizeof buf, "%.9g,%.9g;", v.x, v.y);
    key += buf;
  }
  return key;
}

std::vector<CardRect> cardShape(LuaBridge& b, int32_t W, int32_t H, const CardGeometry& g) {
  std::vector<CardRect> rects;
  const int32_t body = truncSwitch(exprNumber(b, "BodySw", "Source", 0));
  if (body == 0) {
    const double round4 = exprNumber(b, "DeduvBox", "Round4", 0);
    if (exprNumber(b, "DeduvBox", "Level4", 0) >= 0.5) {
      const double n = roundHalfAway(g.lhnY);
      for (int i = 0; i < 2 && n >= 1 && (i == 0 || n >= 2); ++i) {
        const double top = g.brtY - 0.8 * i * (g.scX * W / H);
        const double left = i == 0 ? g.ln1X : g.ln2X, right = i == 0 ? g.ln1Y : g.ln2Y;
        CardRect r;
        r.cx = (left + right) / 2 * W;
        r.cy = (top - g.lhnX / 2) * H;
        r.halfWidth = (right - left) / 2 * W;
        r.halfHeight = g.lhnX / 2 * H;
        r.radius = round4 * std::min(r.halfWidth, r.halfHeight);
        rects.push_back(r);
      }
    } else {
      CardRect r;
      r.cx = (g.blbX + g.brtX) / 2 * W;
      r.cy = (g.blbY + g.brtY) / 2 * H;
      r.halfWidth = 0.5 * W * (g.brtX - g.blbX);
      r.halfHeight = 0.5 * H * (g.brtY - g.blbY);
      r.radius = round4 * std::min(r.halfWidth, r.halfHeight);
      rects.push_back(r);
    }
  } else {
    const char* tool = body == 1 ? "RectMask" : "RectFixed";
    const Pt c = pointOrDefault(b, tool, "Center", 0.5, 0.5);
    const double w = exprNumber(b, tool, "Width", 0.3), h = exprNumber(b, tool, "Height", 0.2);
    CardRect r;
    r.cx = W * c.x;
    r.cy = H * c.y;
    r.halfWidth = W * w / 2;
    r.halfHeight = H * h / 2;
    r.radius = exprNumber(b, tool, "CornerRadius", 0.02) * std::min(W * w, H * h);
    rects.push_back(r);
  }
  return rects;
}

void drawTail(LuaBridge& b, const std::string& folder, int32_t W, int32_t H, const CardBox& box,
              const double colour[3], RgbaPlane& mask, deduv::WorkerPool& pool) {
  if (truncSwitch(exprNumber(b, "DeduvFill", "Source", 0)) != 1) return;
  const CardTexturePtr tex = loadCardTexture(cardTexturePath(folder, "tail.png"));
  if (tex->width < 1) return;
  const Pt c = pointOrDefault(b, "FillTail", "Center", 0.5, 0.5);
  const double angle = exprNumber(b, "FillTail", "Angle", 0) * kPi / 180;
  TailPlacement p;
  p.cx = W * c.x;
  p.cy = H * c.y;
  p.size = std::max(exprNumber(b, "FillTail", "Size", 0.5), 1e-9);
  p.cosA = std::cos(angle);
  p.sinA = std::sin(angle);
  p.flipX = exprNumber(b, "FillTail", "FlipHoriz", 0) > 0.5;
  p.flipY = exprNumber(b, "FillTail", "FlipVert", 0) > 0.5;
  p.width = tex->width;
  p.height = tex->height;
  const double gr = exprNumber(b, "TailInk", "GainRed", colour[0]);
  const double gg = exprNumber(b, "TailInk", "GainGreen", colour[1]);
  const double gb = exprNumber(b, "TailInk", "GainBlue", colour[2]);
  pool.parallelFor(box.y0, box.y1, [&](int32_t lo, int32_t hi) {
    tailRows(mask, p, *tex, gr, gg, gb, lo, hi, box.x0, box.x1);
  });
}

// Mask and rim torn into the body plane.
void drawTornEdge(LuaBridge& b, int32_t W, int32_t H, const CardBox& box, const double colour[3], const RgbaPlane& mask,
                  deduv::WorkerPool& pool, RgbaPlane& body) {
  TornEdgeParams p;
  p.noiseOff = truncSwitch(exprNumber(b, "EdgeNoiseSw", "Source", 0)) == 1;
  const Pt nc = pointOrDefault(b, "EdgeNoise", "Center", 0.4639, 0.6379);
  p.noiseX = nc.x;
  p.noiseY = nc.y;
  p.detail = exprNumber(b, "EdgeNoise", "Detail", 10);
  p.contrast = exprNumber(b, "EdgeNoise", "Contrast", 2.46);
  p.xScale = exprNumber(b, "EdgeNoise", "XScale", 3.2);
  const Pt tc = pointOrDefault(b, "DeduvTorn", "Center", 0.5, 0.5);
  p.cardStrength = exprNumber(b, "DeduvTorn", "RefractionStrength", 0);
  p.cardOffset = exprNumber(b, "DeduvTorn", "Offset", -0.5);
  p.rimStrength = exprNumber(b, "RimTorn", "RefractionStrength", 0);
  p.rimOffset = exprNumber(b, "RimTorn", "Offset", -0.5);
  const double r = exprNumber(b, "RimDilate", "XAmount", 0) * W;
  const double rimColour[3] = {exprNumber(b, "RimColor", "TopLeftRed", colour[0]),
                               exprNumber(b, "RimColor", "TopLeftGreen", colour[1]),
                               exprNumber(b, "RimColor", "TopLeftBlue", colour[2])};
  p.frameWidth = W;
  p.cx = W * tc.x;
  p.cy = H * tc.y;

  CoverageSums maskSums = coverageSums(mask, pool);
  RgbaPlane rim;
  CoverageSums rimSums;
  const bool rimOn = r > 0.05 && std::isfinite(r);
  if (rimOn) {
    // The disc's offsets grow with its area: a rim is bounded to kMaxRimRadius.
    const double radius = std::min(r, kMaxRimRadius);
    const auto offsets = discOffsets(radius);
    const int32_t R = int32_t(std::ceil(radius));
    takePlane(rim, box.x0, box.y0, box.width(), box.height());  // every pixel written below
    pool.parallelFor(box.y0, box.y1, [&](int32_t lo, int32_t hi) {
      rimDilateRows(mask, maskSums, R, offsets, box.y0, box.y1, rimColour[0], rimColour[1], rimColour[2], rim, lo,
                    hi, box.x0, box.x1);
    });
    rimSums = coverageSums(rim, pool);
  }
  const double k = 1 - p.contrast * 4 * 0.2574999928474426;
  p.cardReach = std::max(std::fabs(p.cardOffset + 1), std::fabs(p.cardOffset + k)) * std::fabs(p.cardStrength) * 0.5;
  p.rimReach = std::max(std::fabs(p.rimOffset + 1), std::fabs(p.rimOffset + k)) * std::fabs(p.rimStrength) * 0.5;
  if (!std::isfinite(p.cardReach)) p.cardReach = 1e9;
  if (!std::isfinite(p.rimReach)) p.rimReach = 1e9;
  // Every pixel written by the torn edge (+0 where nothing reaches).
  takePlane(body, box.x0, box.y0, box.width(), box.height());
  pool.parallelFor(box.y0, box.y1, [&](int32_t lo, int32_t hi) {
    tornEdgeRows(mask, maskSums, rimOn ? &rim : nullptr, rimOn ? &rimSums : nullptr, p, body, lo, hi, box.x0,
                 box.x1);
  });
  shelveSums(maskSums);
  shelveSums(rimSums);
  shelvePlane(rim);
}

}  // namespace

CardGeometry readCardGeometry(LuaBridge& bridge) {
  CardGeometry g;
  auto read = [&](const char* input, double& x, double& y) {
    double px = x, py = y;
    if (exprPoint(bridge, "Geo", input, px, py)) {
      x = px;
      y = py;
    }
  };
  read("BLB", g.blbX, g.blbY);
  read("BRT", g.brtX, g.brtY);
  read("SC", g.scX, g.scY);
  g.ln1X = g.ln2X = g.blbX;
  g.ln1Y = g.ln2Y = g.brtX;
  read("LN1", g.ln1X, g.ln1Y);
  read("LN2", g.ln2X, g.ln2Y);
  read("LHN", g.lhnX, g.lhnY);
  return g;
}

void drawLinesLayer(LuaBridge& bridge, const std::string& macroFolder, int32_t frameWidth, int32_t frameHeight,
                    const std::string& tool, const std::string& file, double red, double green, double blue,
                    RgbaPlane& card, deduv::WorkerPool& pool) {
  const CardTexturePtr tex = loadCardTexture(cardTexturePath(macroFolder, file));
  if (tex->width == 0) return;
  double cx = 0.5, cy = 0.5;
  if (!exprPoint(bridge, tool, "Center", cx, cy)) cx = cy = 0.5;
  const double angle = exprNumber(bridge, tool, "Angle", 0) * kPi / 180;
  TailPlacement p;
  p.cx = frameWidth * cx;
  p.cy = frameHeight * cy;
  p.size = std::max(exprNumber(bridge, tool, "Size", 1), 1e-9);
  p.cosA = std::cos(angle);
  p.sinA = std::sin(angle);
  p.width = tex->width;
  p.height = tex->height;
  const double blend = exprNumber(bridge, tool, "Blend", 1);
  const double e = exprNumber(bridge, tool, "Edges", 1);
  const int32_t edges = std::isfinite(e) ? int32_t(std::clamp(e, -1e9, 1e9)) : 1;
  pool.parallelFor(card.y0, card.y0 + card.height, [&](int32_t lo, int32_t hi) {
    textureOverRows(card, p, *tex, edges, blend, red, green, blue, lo, hi, card.x0, card.x0 + card.width);
  });
}

std::string drawCardBody(TextRigState& state, int32_t W, int32_t H, const CardBox& box, const CardGeometry& g,
                         deduv::WorkerPool& pool, RgbaPlane& body, const PhaseMark& phase, bool share) {
  LuaBridge& b = state.bridge;
  W = std::max(W, 1);
  H = std::max(H, 1);
  const std::string key = bodyKeyFor(b, W, H, box);
  const int32_t margin = truncSwitch(exprNumber(b, "MarginSwitch", "Source", 0));
  const int32_t lines = truncSwitch(exprNumber(b, "LinesSwitch", "Source", 0));
  const bool linesOn = margin >= 1 && ((lines >= 1 && lines <= 3) || margin == 2);
  const bool shared = share && !linesOn;
  if (key == state.bodyKey && state.bodyPlane.sameBox(box.x0, box.y0, box.width(), box.height())) {
    if (shared)
      shelvePlane(body);
    else
      copyPlane(state.bodyPlane, body, pool);
  } else {
    const double colour[3] = {exprNumber(b, "Anim", "PR", 1), exprNumber(b, "Anim", "PG", 1),
                              exprNumber(b, "Anim", "PB", 1)};
    RgbaPlane mask;
    takePlane(mask, box.x0, box.y0, box.width(), box.height());
    const std::vector<CardRect> rects = cardShape(b, W, H, g);
    const CardBox reach = cardRectReach(rects, box);
    // The rectangles fill their reach (+0 where uncovered); the rest is cleared.
    pool.parallelFor(box.y0, box.y1, [&](int32_t lo, int32_t hi) {
      clearPlaneOutside(mask, reach, lo, hi);
      lo = std::max(lo, reach.y0);
      hi = std::min(hi, reach.y1);
      if (lo < hi) cardRectFillRows(mask, rects, colour[0], colour[1], colour[2], lo, hi, reach.x0, reach.x1);
    });
    drawTail(b, state.macroFolder, W, H, box, colour, mask, pool);
    if (phase) phase("body");
    drawTornEdge(b, W, H, box, colour, mask, pool, body);
    shelvePlane(mask);
    if (shared) {
      shelvePlane(state.bodyPlane);
      std::swap(state.bodyPlane, body);
    } else {
      copyPlane(body, state.bodyPlane, pool);
    }
    state.bodyKey = key;
  }
  if (phase) phase("tear");

  if (margin >= 1) {
    static const char* const kLineFiles[3] = {"lines_ruled.png", "lines_bluelined.png", "lines_grid.png"};
    if (lines >= 1 && lines <= 3)
      drawLinesLayer(b, state.macroFolder, W, H, "LinesMerge", kLineFiles[lines - 1],
                     exprNumber(b, "LinesInk", "GainRed", 1), exprNumber(b, "LinesInk", "GainGreen", 1),
                     exprNumber(b, "LinesInk", "GainBlue", 1), body, pool);
    if (margin == 2)
      drawLinesLayer(b, state.macroFolder, W, H, "MarginMerge", "lines_margin.png",
                     exprNumber(b, "MarginInk", "GainRed", 0.86), exprNumber(b, "MarginInk", "GainGreen", 0.36),
                     exprNumber(b, "MarginInk", "GainBlue", 0.36), body, pool);
  }
  if (phase) phase("papers");
  return key;
}

}  // namespace macro
