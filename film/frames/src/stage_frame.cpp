// The stage pass of one frame: a layout run of the flat frame, its ops
// grouped by the layer (link, flow) that drew them and re-drawn on that
// layer's plane through the shot camera, over the sky and set, painted far to
// near.
#include "film/frames/stage_frame.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <map>
#include <numeric>
#include <queue>
#include <set>
#include <utility>
#include <vector>

#include "film/document/world.h"
#include "film/frames/stage_reach.h"
#include "film/frames/frame_builder.h"
#include "film/frames/layer_transform.h"
#include "film/frames/pass_hooks.h"
#include "film/frames/position_expr.h"
#include "film/frames/render_state.h"
#include "film/frames/stage_labels.h"
#include "film/frames/stage_later_hooks.h"
#include "film/frames/stage_material.h"
#include "film/frames/still_life.h"
#include "film/frames/stage_shot_camera.h"
#include "stage_frame_set.h"
#include "frame_math.h"
#include "film_lookups.h"

namespace sl {

namespace {

using deduv::V3;

using frame_helpers::layerZ;

// The layout run's ops by the tag that drew them, in layout order.
struct Layout {
  DrawList flat;
  std::map<int, std::vector<const DrawOp*>> byTag;
  std::vector<int> tags;        // in order of first appearance
  std::map<int, int> firstSeen;  // tag -> place in tags
};

void runLayout(const World& film, double t, int w, int h, Layout& layout) {
  buildFrameOps(film, t, w, h, layout.flat, 1);
  for (const DrawOp& op : layout.flat.ops) {
    auto [it, added] = layout.firstSeen.emplace(op.tag, int(layout.tags.size()));
    if (added) layout.tags.push_back(op.tag);
    layout.byTag[op.tag].push_back(&op);
  }
}

// A screen rectangle; empty when min > max.
struct Rect {
  double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
  bool valid() const { return maxX > minX && maxY > minY; }
  void add(double x, double y) {
    minX = std::min(minX, x), minY = std::min(minY, y);
    maxX = std::max(maxX, x), maxY = std::max(maxY, y);
  }
};

using frame_helpers::overlap;

// A standing layer's group as its curl is settled: where the sheet reaches
// across its plane, how wide it is, and its key without its own curl.
struct SheetKey {
  std::size_t group = 0;  // in Frame::groups
  double lo = 0, hi = 0, halfWidth = 0;
  double top = 0, bottom = 0;
  double flatKey = 0;
  double span = 0;  // how far its curl takes its sides back
  double bend = 0;  // its placement's
};

// Everything one frame's layers share.
struct Frame {
  Frame(const World& f, double time, int width, int height, const StageFigureLookups& lookups)
      : film(f), t(time), w(width), h(height), figures(lookups),
        filmFigures(lookups.holder == &holderOf && lookups.leader == &leaderOf) {}

  const World& film;
  double t;
  int w, h;
  const StageFigureLookups& figures;
  bool filmFigures;  // the film's own holding and leading
  ShotCamera camera;
  CameraView view;
  StageLight light;
  double bookAngle = 90;
  int page = 1;
  double strokeScale = 1;
  double edgeScale = 1;
  StageProjector projector;
  Rect subjectBox;
  std::set<int> subject;
  double damping = 1;
  std::vector<StageGroup> groups, floorGroups;
  std::vector<SheetKey> sheets;  // the standing layers' groups, for their curl

  LayerPlacement placementOf(int i) const {
    return filmFigures ? layerPlacementAt(film, i, t, bookAngle)
                       : layerPlacementAt(film, i, t, bookAngle, figures.holder);
  }
  int holder(int i) const { return figures.holder ? figures.holder(film, i, t) : -1; }
  int leader(int i) const { return figures.leader ? figures.leader(film, i, t) : -1; }
  double cameraDepth(const V3& p) const { return toCamera(view, p).z; }
};

// Sticker edges thin out as more people crowd the frame.
double frameEdgeScale(const Frame& f) {
  const World& film = f.film;
  if (film.lookEdge >= 0) return film.lookEdge;
  double people = 0;
  for (std::size_t k = 0; k < film.layers.size(); ++k) {
    const Layer& l = film.layers[k];
    const int i = int(k);
    const bool crowd = l.component == "crowd";
    if (!(layerHasRig(film, l) || crowd) || l.parentIndex >= 0 || l.hidden || !film.layerShownAt(i, f.t)) continue;
    const FilmBox box = layerWorldBoxAt(film, i, f.t);
    if (!box.valid) continue;
    int inside = 0;
    for (const double sx : {0.1, 0.5, 0.9})
      for (const double sy : {0.2, 0.8}) {
        const V2 p{box.minX + sx * (box.maxX - box.minX), box.minY + sy * (box.maxY - box.minY)};
        double x = 0, y = 0;
        if (projectStagePoint(f.camera, f.w, f.h, stagePointOnLayer(film, i, f.t, p), x, y) && x >= 0 && x <= f.w &&
            y >= 0 && y <= f.h)
          ++inside;
      }
    double count = 1;
    if (crowd) {
      const Json* c = l.dials.find("count");
      count = c && c->isNumber() ? c->number : 12;
    }
    people += inside / 6.0 * count;
  }
  return people <= 5 ? 1 : std::max(1 - (people - 5) * 0.055, 0.45);
}

// The current shot's subject on screen and the layers that belong to it.
void findSubject(Frame& f) {
  const World& film = f.film;
  if (!(film.kit.minDistance > 0)) return;
  const Shot* shot = nullptr;
  for (const Shot& s : film.shots)
    if (s.start - 0.5 <= f.t) shot = &s;
  if (!shot) return;
  std::vector<V3> points;
  shotSubjectPoints(film, *shot, f.t, f.bookAngle, f.page, points);
  Rect box;
  for (const V3& p : points) {
    const V3 c = toCamera(f.view, p);
    if (!(c.z > kStageNear)) continue;
    const V2 s = projectCamera(f.view, f.w, f.h, c);
    box.add(s.x, s.y);
  }
  if (box.valid()) f.subjectBox = box;
  for (const std::string& name : shot->subject) {
    const auto it = film.layerIndex.find(baseLayerId(name));
    if (it != film.layerIndex.end()) f.subject.insert(it->second);
  }
  std::set<int> named = f.subject;
  for (std::size_t k = 0; k < film.layers.size(); ++k) {
    const int i = int(k);
    if (named.count(f.holder(i)) || named.count(rootLayer(film, i))) f.subject.insert(i);
  }
}

// 1 while the camera stands still, 0 in a fast move.
double cameraDamping(const Frame& f) {
  const World& film = f.film;
  const ShotCamera c0 = shotCameraAt(film, std::max(f.t - 0.2, 0.0), f.w, f.h);
  const ShotCamera c1 = shotCameraAt(film, std::min(f.t + 0.2, film.duration), f.w, f.h);
  const double m = std::fabs(c1.yaw - c0.yaw) / 60 +
                   std::hypot(c1.targetX - c0.targetX, c1.targetY - c0.targetY) / std::max(f.camera.distance, 1.0) +
                   std::fabs(std::log(std::max(c1.distance, 1.0) / std::max(c0.distance, 1.0)));
  return clamp01(1.5 - m / 0.12);
}

bool isPersonIndex(const World& film, int i) {
  if (i < 0 || std::size_t(i) >= film.layers.size()) return false;
  const Layer& l = film.layers[std::size_t(i)];
  return layerHasRig(film, l) || l.component == "crowd";
}

// How much of a layer standing in front of the subject is left: 1 when it
// does not hide the subject, down to 0 for a sheet that covers it.
double occluderFade(const Frame& f, int i, const LayerPlacement& P, const V3& centre,
                    const std::vector<DrawOp>& ops) {
  if (!f.subjectBox.valid()) return 1;
  const World& film = f.film;
  const Layer& l = film.layers[std::size_t(i)];
  const bool person = isPersonIndex(film, i);
  if (useChange48()) {
    const int h = f.holder(i);
    const int figure = h >= 0 ? h : f.leader(i);
    const Layer& root = film.layers[std::size_t(rootLayer(film, i))];
    if (person || isPersonIndex(film, figure) || layerHasRig(film, root)) return 1;
  }
  if (P.fixedYSet || f.subject.count(i) || !l.text.empty()) return 1;
  const double F = f.camera.subjectDepth > 0 ? f.camera.subjectDepth : f.camera.distance;
  const double u = film.kit.depthUnit;
  const double T = person ? std::min(F - 3 * u, 0.8 * F) : std::max(F - 2.5 * u, 0.85 * F);
  if (!(f.cameraDepth(centre) < T)) return 1;
  Rect box;
  for (const DrawOp& op : ops) {
    const PathBounds b = op.path->bounds(op.xf);
    box.add(b.minX, b.minY);
    box.add(b.maxX, b.maxY);
  }
  const Rect& s = f.subjectBox;
  const double subjectArea = (s.maxX - s.minX) * (s.maxY - s.minY);
  const double a = overlap(box.minX, box.maxX, s.minX, s.maxX) * overlap(box.minY, box.maxY, s.minY, s.maxY) /
                   std::max(subjectArea, 1.0);
  const double visW = overlap(box.minX, box.maxX, 0, f.w), visH = overlap(box.minY, box.maxY, 0, f.h);
  const double g1 = clamp01((a - 0.12) / 0.23);
  const double g2 = clamp01((visH * visW / (double(f.w) * f.h) - 0.12) / 0.13);
  const double g3 = person ? clamp01((visH / f.h - 0.55) / 0.2) : 0;
  const double g = std::max({g1, g2, g3}) * f.damping;
  return 1 - (3 - 2 * g) * g * g;
}

// The layer's box at t; the bounds of what it drew when it has none.
FilmBox layerBoxOf(const Frame& f, int i, const std::vector<const DrawOp*>& ops) {
  FilmBox box = layerWorldBoxAt(f.film, i, f.t);
  if (box.valid && box.maxX >= box.minX && box.maxY >= box.minY) return box;
  box = FilmBox{};
  for (const DrawOp* op : ops) {
    if (!op->path) continue;
    const PathBounds b = op->path->bounds(op->xf);
    box.minX = std::min(box.minX, b.minX), box.minY = std::min(box.minY, b.minY);
    box.maxX = std::max(box.maxX, b.maxX), box.maxY = std::max(box.maxY, b.maxY);
    box.valid = true;
  }
  return box;
}

// The point of a sheet's plane that its paint order is read at: x on the
// line the camera looks along. A curling sheet bows back only across its
// own width: past its sides the bow is read at the side it ends at. Read
// on, it grew without end past a small sheet and sent a person standing
// beside a wide hill behind the hill.
V3 depthKeyPoint(const LayerPlacement& P, double x, double y) {
  LayerPlacement flat = P;
  flat.bend = 0;
  V3 p = layerToStage(flat, x, y);
  if (P.bend == 0) return p;
  const double scaled = P.scale != 1 ? (x - P.scalePivotX) * P.scale + P.scalePivotX : x;
  const double dx = std::clamp(scaled - P.pivotX, -P.bendHalfWidth, P.bendHalfWidth);
  p.z += layerBow(P, dx);
  return p;
}

double layerDepthKey(const Frame& f, int i, const LayerPlacement& P) {
  if (P.fixedYSet) return kFloorLayerDepth;
  const World& film = f.film;
  const double xr = P.turn != 0 ? P.pivotX : f.camera.targetX;
  const double depth = f.cameraDepth(depthKeyPoint(P, xr, std::max(heldGround(film), P.baseY)));
  // Held in a figure's hand: just in front of the figure.
  if (f.holder(i) >= 0) return depth - 0.5;
  const Layer& root = film.layers[std::size_t(rootLayer(film, i))];
  if (film.book && !root.popup && !root.lie)
    return f.cameraDepth(depthKeyPoint(P, xr, P.baseY)) + 0.01 * layerZ(film, root) + 1;
  return depth;
}

// A sheet at least this share of an overlapping sheet's width, at about its
// depth, is as wide as it for the curl.
constexpr double kSimilarWidth = 0.75;

// How much farther from the camera a sheet's curl sets it at stage x.
double curlDepthAt(const Frame& f, const SheetKey& s, double x) {
  if (s.bend == 0) return 0;
  LayerPlacement bow;
  bow.bend = s.bend;
  bow.bendHalfWidth = s.halfWidth;
  const double pivot = (s.lo + s.hi) / 2;
  return f.view.forward.z * layerBow(bow, std::clamp(x - pivot, -s.halfWidth, s.halfWidth));
}

// A sheet before the curled surface it stands across by less than a depth
// bucket is set this much nearer than that sheet, so it is painted over it.
constexpr double kBeforeCurl = kDepthBucket * 1.001;

// A sheet that stands across another (their boxes on their planes overlap)
// at about its depth, one at least about as wide, leaves its own curl out of
// its paint order. Read where the camera looks, a small sheet's curl swings
// from none to its edge's as it passes that line, and one moving over a
// wider sheet went behind it and back in a few frames.
//
// Nor is the wider sheet's curl read where the camera looks, against it: a
// camera gliding towards that sheet's middle took its curl away and the
// sheet before it fell behind it at once. The sheet's key is read off the
// narrowest wider sheet it stands across, at its own side farthest from that
// sheet's middle, where the wider one curls back most behind it: in front
// wherever its plane stands before that surface, whatever the camera does,
// so one moving over it keeps its side until it goes behind the surface.
// Against a wider sheet that is itself settled (its curl left out) the two
// planes alone count, as on a flat frame; a far backdrop, or a sky above the
// hill, changes nothing.
void settleSheetCurls(Frame& f) {
  const std::vector<SheetKey>& sheets = f.sheets;
  const std::size_t n = sheets.size();
  constexpr std::size_t kNone = std::size_t(-1);
  // Wider sheets first (then the earlier), so a sheet's reference is settled
  // before it.
  const auto ranksBefore = [&sheets](std::size_t a, std::size_t b) {
    return sheets[a].halfWidth > sheets[b].halfWidth || (sheets[a].halfWidth == sheets[b].halfWidth && a < b);
  };
  double widestSpan = 0;
  for (const SheetKey& s : sheets) widestSpan = std::max(widestSpan, s.span);
  std::vector<std::size_t> byLo(n);
  std::iota(byLo.begin(), byLo.end(), std::size_t{0});
  std::sort(byLo.begin(), byLo.end(), [&sheets](std::size_t a, std::size_t b) { return sheets[a].lo < sheets[b].lo; });
  std::vector<bool> covered(n, false);
  std::vector<std::size_t> reference(n, kNone);
  // wide stands across narrow's width: narrow leaves its curl out and reads
  // its key off the narrowest such sheet that ranks before it.
  const auto standsAcross = [&](std::size_t narrow, std::size_t wide) {
    if (!(sheets[wide].halfWidth >= kSimilarWidth * sheets[narrow].halfWidth)) return;
    covered[narrow] = true;
    if (!ranksBefore(wide, narrow)) return;
    std::size_t& r = reference[narrow];
    if (r == kNone || ranksBefore(r, wide)) r = wide;
  };
  // Sweep along x: the sheets met so far, by depth, and when each ends.
  std::multimap<double, std::size_t> open;
  using Ending = std::pair<double, std::multimap<double, std::size_t>::iterator>;
  const auto later = [](const Ending& a, const Ending& b) { return a.first > b.first; };
  std::priority_queue<Ending, std::vector<Ending>, decltype(later)> endings(later);
  for (const std::size_t k : byLo) {
    const SheetKey& s = sheets[k];
    while (!endings.empty() && endings.top().first <= s.lo) {
      open.erase(endings.top().second);
      endings.pop();
    }
    const double reach = s.span + widestSpan + kDepthBucket;
    for (auto it = open.lower_bound(s.flatKey - reach); it != open.end() && it->first <= s.flatKey + reach; ++it) {
      const SheetKey& o = sheets[it->second];
      if (!(o.top < s.bottom && s.top < o.bottom)) continue;
      if (!(std::fabs(o.flatKey - s.flatKey) <= s.span + o.span + kDepthBucket)) continue;
      standsAcross(k, it->second);
      standsAcross(it->second, k);
    }
    endings.emplace(s.hi, open.emplace(s.flatKey, k));
  }
  std::vector<std::size_t> order(n);
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::sort(order.begin(), order.end(), ranksBefore);
  std::vector<double> key(n);
  for (const std::size_t k : order) {
    const SheetKey& s = sheets[k];
    const std::size_t r = reference[k];
    if (!covered[k]) {
      key[k] = f.groups[s.group].depth;
    } else if (r == kNone) {
      key[k] = s.flatKey;
    } else if (covered[r]) {
      key[k] = key[r] + (s.flatKey - sheets[r].flatKey);
    } else {
      const SheetKey& o = sheets[r];
      const double middle = (o.lo + o.hi) / 2;
      const double side = std::fabs(s.lo - middle) > std::fabs(s.hi - middle) ? s.lo : s.hi;
      const double ahead = s.flatKey - o.flatKey - curlDepthAt(f, o, side);
      key[k] = key[r] + ahead;
      if (ahead < 0 && o.bend != 0) key[k] = std::min(key[k], key[r] - kBeforeCurl);
    }
    f.groups[s.group].depth = key[k];
  }
}

void addLayerGroup(Frame& f, int i, const std::vector<const DrawOp*>& source, int order, DrawList& list) {
  const World& film = f.film;
  const Layer& l = film.layers[std::size_t(i)];
  const LayerPlacement P = f.placementOf(i);
  const FilmBox box = layerBoxOf(f, i, source);
  if (!box.valid) return;
  const V3 c = layerToStage(P, (box.minX + box.maxX) / 2, (box.minY + box.maxY) / 2);

  // Culling: a layer whose centre and corners all lie behind the near plane
  // is left out before any op is mapped.
  const double sc = pixelScaleAt(f.view, c);
  double m = sc;
  for (const double x : {box.minX, box.maxX})
    for (const double y : {box.minY, box.maxY}) m = std::max(m, pixelScaleAt(f.view, layerToStage(P, x, y)));
  if (!(m > 0)) return;
  const double s = std::max(sc > 0 ? sc : m, 1e-6);
  const double tolerance = 0.25 / m;

  const V3 n = layerNormal(P);
  const double shade = shadeFactor(n, f.view.forward, f.light, film.kit.lightShade);
  const bool crowd = useChange48() && l.component == "crowd" && !P.fixedYSet;

  const std::vector<CrowdSpot> spots = crowd ? crowdLayout(film, i, f.t) : std::vector<CrowdSpot>{};

  std::vector<DrawOp> projected;
  std::vector<StagePolyline> outlines;
  double opacity = 0;
  for (const DrawOp* op : source) {
    DrawOp lit = *op;
    lit.color = litColor(op->color, shade, f.light.tint);
    lit.color2 = litColor(op->color2, shade, f.light.tint);
    opacity = std::max(opacity, op->opacity);
    LayerPlacement person;
    const bool inCrowd = crowd && crowdPersonPlacement(film, i, spots, P, *op, person);
    // Lettering is printed on the sheet: its letters are no solids of their own.
    mapOpToStage(f.projector, lit, inCrowd ? person : P, nullptr, {}, {}, tolerance, s, projected,
                 op->glyph ? nullptr : &outlines);
  }
  if (projected.empty()) return;

  const double fade = occluderFade(f, i, P, c, projected);
  if (fade < 0.02) return;

  if (!l.text.empty() && list.textSizes.size() == film.layers.size()) {
    const bool signLabel = !l.signStyle.empty() && (l.style == "label" || l.style == "tag");
    const double k = signLabel ? std::max(30.0, l.size) * film.kit.labelsScale / std::max(l.size, 1e-6) : 1;
    list.textSizes[std::size_t(i)] = k * l.size * s;
  }

  StageGroup group;
  group.depth = layerDepthKey(f, i, P);
  if (!std::isfinite(group.depth)) return;
  if (!P.fixedYSet) {
    LayerPlacement flat = P;
    flat.bend = 0;
    const double top = layerToStage(flat, P.pivotX, box.minY).y, bottom = layerToStage(flat, P.pivotX, box.maxY).y;
    const SheetKey sheet{f.groups.size(),
                         P.pivotX - P.bendHalfWidth,
                         P.pivotX + P.bendHalfWidth,
                         P.bendHalfWidth,
                         std::min(top, bottom),
                         std::max(top, bottom),
                         P.bend != 0 ? layerDepthKey(f, i, flat) : group.depth,
                         std::fabs(layerBow(P, P.bendHalfWidth)),
                         P.bend};
    if (std::isfinite(sheet.lo + sheet.hi + sheet.top + sheet.bottom + sheet.flatKey + sheet.span + sheet.bend))
      f.sheets.push_back(sheet);
  }
  group.order = order;
  group.tag = i;
  group.ops = std::move(projected);

  StageLayerContext context;
  context.film = &film;
  context.centre = c;
  context.box = box;
  context.focusDepth = f.camera.subjectDepth > 0 ? f.camera.subjectDepth : f.camera.distance;
  context.order = order;
  context.source = &source;
  context.layer = i;
  context.t = f.t;
  context.w = f.w;
  context.h = f.h;
  context.projector = &f.projector;
  context.light = &f.light;
  context.placement = P;
  context.normal = n;
  context.shade = shade;
  context.pixelScale = s;
  context.tolerance = tolerance;
  context.strokeScale = f.strokeScale;
  context.edgeScale = f.edgeScale;
  context.alpha = fade * opacity;
  context.outlines = &outlines;
  context.list = &list;
  applyStageMaterial(context, group, f.floorGroups);

  if (fade < 1)
    for (DrawOp& op : group.ops) op.opacity *= fade;
  f.groups.push_back(std::move(group));
}

// A link or flow drawn from the plane of the layer at its start to the plane
// of the layer at its end.
void addRouteGroup(Frame& f, int tag, const std::vector<const DrawOp*>& source, int order) {
  const World& film = f.film;
  std::string from, to;
  bool over = false;
  if (tag <= -1000) {
    const int k = -tag - 1000;
    if (std::size_t(k) >= film.flows.size()) return;
    const Flow& flow = film.flows[std::size_t(k)];
    if (flow.along.empty()) return;
    const auto first = film.linkIndex.find(flow.along.front());
    const auto last = film.linkIndex.find(flow.along.back());
    if (first == film.linkIndex.end() || last == film.linkIndex.end()) return;
    from = film.links[std::size_t(first->second)].from;
    to = film.links[std::size_t(last->second)].to;
    over = flow.over;
  } else {
    const int k = -tag - 2;
    if (k < 0 || std::size_t(k) >= film.links.size()) return;
    const Link& link = film.links[std::size_t(k)];
    from = link.from;
    to = link.to;
    over = link.over;
  }
  LayerPlacement A, B;
  placementById(film, f.t, f.bookAngle, from, A);
  placementById(film, f.t, f.bookAngle, to, B);
  if (!layerVisibleById(film, f.page, from) || !layerVisibleById(film, f.page, to)) return;
  V2 a{0, 0}, b;
  if (!evalPositionExpr(film, from, f.t, a)) a = V2{0, 0};
  if (!evalPositionExpr(film, to, f.t, b)) b = a;
  const V3 mid = (layerToStage(A, a.x, a.y) + layerToStage(B, b.x, b.y)) * 0.5;
  const double ms = pixelScaleAt(f.view, mid);
  if (!(ms > 0)) return;
  StageGroup group;
  group.depth = f.cameraDepth(mid) + (over ? -0.5 : 0.5) + 0.001;
  if (!std::isfinite(group.depth)) return;
  group.order = order;
  group.tag = tag;
  for (const DrawOp* op : source) {
    DrawOp lit = *op;
    lit.color = litColor(op->color, f.light.intensity, f.light.tint);
    mapOpToStage(f.projector, lit, A, &B, a, b, 0.25 / ms, ms, group.ops);
  }
  f.groups.push_back(std::move(group));
}

// Lying layers are laid on the floor only while the frame is composed on the stage.
class StageModeOn {
 public:
  StageModeOn() : saved_(renderState().stageMode) { renderState().stageMode = true; }
  ~StageModeOn() { renderState().stageMode = saved_; }
  StageModeOn(const StageModeOn&) = delete;
  StageModeOn& operator=(const StageModeOn&) = delete;

 private:
  bool saved_;
};

}  // namespace

void drawStageFrame(const World& film, double t, int width, int height, DrawList& list,
                    const StageFigureLookups& figures) {
  const StageModeOn stageMode;
  const int w = std::max(width, 1), h = std::max(height, 1);
  Layout layout;
  runLayout(film, t, w, h, layout);

  Frame f(film, t, w, h, figures);
  f.camera = shotCameraAt(film, t, w, h);
  list = DrawList{};
  list.layersLeftOut = layout.flat.layersLeftOut;
  list.stage = true;
  list.camera = Camera{{w / 2.0, h / 2.0}, double(h), 0};
  list.view = Affine{};
  list.shotCamera = f.camera;
  list.frameCamera.height = 2 * f.camera.distance * std::tan(f.camera.fov * M_PI / 360);
  list.frameCamera.center = {f.camera.targetX, f.camera.targetY};
  f.view = cameraView(f.camera, h);
  f.light = stageLightAt(film, t);
  f.bookAngle = bookOpenAngleAt(film, t, f.page);
  f.strokeScale = std::min(w, h) / 1080.0;
  list.layerBoxes.assign(film.layers.size(), LayerBox{});
  list.textSizes.assign(film.layers.size(), 0.0);
  f.edgeScale = frameEdgeScale(f);

  stageBackground(film, f.light, w, h, list);
  f.projector.view = f.view;
  f.projector.w = w;
  f.projector.h = h;
  if (!film.kit.setKind.empty()) {
    StageFocus focus;
    focus.kit = &film.kit;
    focus.view = f.view;
    focus.strokeScale = f.strokeScale;
    focus.focusDepth = f.camera.subjectDepth > 0 ? f.camera.subjectDepth : f.camera.distance;
    focus.h = h;
    arrangeStillLife(film, w, h, f.view, f.light.direction, f.light.tint, f.light.intensity, focus, list.ops);
  }

  StageSetContext set;
  set.film = &film;
  set.projector = &f.projector;
  set.light = &f.light;
  set.floorShade = shadeFactor({0, -1, 0}, f.view.forward, f.light, film.kit.lightShade);
  set.bookAngle = f.bookAngle;
  set.targetX = f.camera.targetX;
  f.groups.push_back(stageSetGroup(set));

  const bool hasFloor = film.book || film.bookLook || !film.kit.floor.empty() || !film.kit.setKind.empty();
  f.projector.floorCut = useChange48() && hasFloor;
  f.projector.floorCutY = heldGround(film) + 1;

  findSubject(f);
  if (f.subjectBox.valid()) f.damping = cameraDamping(f);

  for (std::size_t k = 0; k < film.layers.size(); ++k) {
    const int i = int(k);
    const auto ops = layout.byTag.find(i);
    if (ops == layout.byTag.end()) continue;
    // Floating labels and what is pinned to the screen are drawn over the stage, at the end.
    if (isFloatingLabel(film.layers[k]) || frame_helpers::movesWithScreen(film, i)) continue;
    if (!layerOnCurrentPage(film, f.page, i)) continue;
    addLayerGroup(f, i, ops->second, layout.firstSeen.at(i), list);
  }
  settleSheetCurls(f);
  for (const int tag : layout.tags)
    if (tag < -1) addRouteGroup(f, tag, layout.byTag.at(tag), layout.firstSeen.at(tag));

  StageReadability readability;
  readability.film = &film;
  readability.t = t;
  readability.w = w;
  readability.h = h;
  readability.subject = &f.subject;
  readability.holder = figures.holder;
  adjustStageReadability(readability, f.groups);
  sortStageGroups(f.groups);

  emitStageGroups(list, f.groups, f.floorGroups);

  stageVignette(film, w, h, list);
  FloatingLabelFrame labels;
  labels.film = &film;
  labels.t = t;
  labels.w = w;
  labels.h = h;
  labels.view = f.view;
  labels.bookAngle = f.bookAngle;
  labels.page = f.page;
  labels.strokeScale = f.strokeScale;
  labels.layout = &layout.byTag;
  drawFloatingLabels(labels, list);
  drawScreenPinnedLayers(labels, list);
}

void drawStageFrame(const World& film, double t, int width, int height, DrawList& list) {
  drawStageFrame(film, t, width, height, list, StageFigureLookups{});
}

}  // namespace sl
