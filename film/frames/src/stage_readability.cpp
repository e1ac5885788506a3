// Readable words on the stage: signs in front of what covers them, colliding
// sign labels, covered text and text cut by the frame's edge.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <map>
#include <vector>

#include "film/document/world.h"
#include "film/frames/stage_labels.h"
#include "frame_math.h"

namespace sl {

namespace {

// An empty box is inverted: its minimum lies far above its maximum, so the first add sets all four
// edges. Until then width and height are negative, and area gives 0 instead of the product of two
// negatives.
struct Box {
  double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
  double width() const { return maxX - minX; }
  double height() const { return maxY - minY; }
  double area() const { return std::max(width(), 0.0) * std::max(height(), 0.0); }
  void add(const PathBounds& b) {
    minX = std::min(minX, b.minX), minY = std::min(minY, b.minY);
    maxX = std::max(maxX, b.maxX), maxY = std::max(maxY, b.maxY);
  }
};

using frame_helpers::smooth;

bool drawable(const DrawOp& op) { return op.path && !op.path->verbs.empty(); }
PathBounds opBounds(const DrawOp& op) { return op.path->bounds(op.xf); }

using frame_helpers::overlap;
double intersection(const Box& a, const Box& b) {
  return overlap(a.minX, a.maxX, b.minX, b.maxX) * overlap(a.minY, a.maxY, b.minY, b.maxY);
}

// A group's tag is an index into film.layers. A negative tag or one past the end gives null, and
// the passes below leave such groups alone.
const Layer* layerOfGroup(const World& film, const StageGroup& g) {
  if (g.tag < 0 || std::size_t(g.tag) >= film.layers.size()) return nullptr;
  return &film.layers[std::size_t(g.tag)];
}

bool isSign(const World& film, const StageGroup& g) {
  const Layer* l = layerOfGroup(film, g);
  return l && !l->signStyle.empty();
}

// Ops taller than maxHeight are left out. False means nothing was left to measure, and the box is
// then still inverted.
bool groupBounds(const StageGroup& g, Box& box, double maxHeight = 1e300) {
  return opsBounds(g, box.minX, box.minY, box.maxX, box.maxY, maxHeight);
}

int holderOfLayer(const StageReadability& r, int layer) { return r.holder ? r.holder(*r.film, layer, r.t) : -1; }

bool isPerson(const World& film, const Layer& l) { return layerHasRig(film, l) || l.component == "crowd"; }

// The boxes of a group's lettering, one per run of ops sharing one path.
std::vector<Box> textBoxes(const StageGroup& g) {
  std::vector<Box> boxes;
  const Path* last = nullptr;
  for (const DrawOp& op : g.ops) {
    // Lettering fainter than 0.3 is passed over without ending the run, since last stays as it
    // was.
    if (!op.glyph || !drawable(op) || op.opacity < 0.3) continue;
    if (op.path.get() != last || boxes.empty()) boxes.emplace_back();
    last = op.path.get();
    boxes.back().add(opBounds(op));
  }
  return boxes;
}

double insideShare(const Box& b, int w, int h) {
  const double area = b.area();
  // Written as a negation so that a NaN area gives 0 as well as an empty one.
  if (!(area > 0)) return 0;
  return overlap(b.minX, b.maxX, 0, w) * overlap(b.minY, b.maxY, 0, h) / area;
}

}  // namespace

bool opsBounds(const StageGroup& group, double& minX, double& minY, double& maxX, double& maxY, double maxHeight) {
  Box box;
  bool any = false;
  for (const DrawOp& op : group.ops) {
    if (!drawable(op)) continue;
    const PathBounds b = opBounds(op);
    // Callers pass half the full height to measure a sign's letters without its board: with a
    // board 100 high and letters 40 high, the limit of 50 drops the board and keeps the letters.
    if (b.maxY - b.minY > maxHeight) continue;
    box.add(b);
    any = true;
  }
  minX = box.minX, minY = box.minY, maxX = box.maxX, maxY = box.maxY;
  return any;
}

bool labelNamesSubject(const World& film, const std::set<int>& subject, const StageGroup& group) {
  const Layer* l = layerOfGroup(film, group);
  if (!l) return false;
  const int named = l->leaderTarget;
  if (named < 0 || std::size_t(named) >= film.layers.size()) return false;
  // The leader target is taken to its root layer before the lookup, so the set matches only where
  // it holds root indexes.
  return subject.count(rootLayer(film, named)) > 0;
}

void bringSignsForward(const StageReadability& r, std::vector<StageGroup>& groups) {
  const World& film = *r.film;
  for (StageGroup& g : groups) {
    if (!isSign(film, g)) continue;
    Box full, letters;
    if (!groupBounds(g, full)) continue;
    // With no op at most half as high as the whole, the full box stands in for the letters.
    if (!groupBounds(g, letters, full.height() / 2)) letters = full;
    for (const StageGroup& y : groups) {
      // A smaller depth is nearer the viewer. g.depth drops as covers are found, so later groups
      // are compared with the new depth and the sign ends in front of each group that covers its
      // letters.
      if (&y == &g || !layerOfGroup(film, y) || !(y.depth < g.depth) || !(y.depth < 1e8) || isSign(film, y)) continue;
      // What the sign itself holds may stay in front of it.
      if (holderOfLayer(r, y.tag) == g.tag) continue;
      for (const DrawOp& op : y.ops) {
        if (!drawable(op) || op.opacity < 0.05) continue;
        const PathBounds b = opBounds(op);
        if (b.maxX > letters.minX && b.minX < letters.maxX && b.maxY > letters.minY && b.minY < letters.maxY) {
          // One covering op settles this group: a sign at depth 5 under a cover at 2 moves to 1.7.
          g.depth = y.depth - 0.3;
          break;
        }
      }
    }
  }
}

void fadeCollidingLabels(const StageReadability& r, std::vector<StageGroup>& groups) {
  const World& film = *r.film;
  std::vector<std::size_t> signs;
  for (std::size_t k = 0; k < groups.size(); ++k)
    if (isSign(film, groups[k])) signs.push_back(k);
  // Fade per losing sign, keyed by its index in groups. Opacity is changed only after all pairs
  // are done, so a sign that loses several times is multiplied once.
  std::map<std::size_t, double> factor;
  const std::set<int> none;
  const std::set<int>& subject = r.subject ? *r.subject : none;
  for (std::size_t i = 0; i < signs.size(); ++i)
    for (std::size_t j = i + 1; j < signs.size(); ++j) {
      StageGroup& a = groups[signs[i]];
      StageGroup& b = groups[signs[j]];
      Box aFull, aText, bFull, bText;
      if (!groupBounds(a, aFull) || !groupBounds(b, bFull)) continue;
      if (!groupBounds(a, aText, aFull.height() / 2) || !groupBounds(b, bText, bFull.height() / 2)) continue;
      // The share of a's letters under b's whole box, board included. The floor of 1 keeps a tiny
      // area from blowing up the quotient.
      const double sa = intersection(bFull, aText) / std::max(aText.area(), 1.0);
      const double sb = intersection(aFull, bText) / std::max(bText.area(), 1.0);
      if (sa == 0 && sb == 0) continue;
      const bool aNames = labelNamesSubject(film, subject, a), bNames = labelNamesSubject(film, subject, b);
      // If just one of the two names the subject, that one wins. Otherwise the deeper one loses,
      // and at equal depth a does.
      const bool bLoses = aNames == bNames ? b.depth > a.depth : aNames;
      const std::size_t loser = bLoses ? signs[j] : signs[i];
      StageGroup& lose = bLoses ? b : a;
      StageGroup& win = bLoses ? a : b;
      // k is 0.5 when 3% of the letters are covered and reaches 1 from 6% up.
      const double k = clamp01(std::max(sa, sb) / 0.06);
      auto [it, added] = factor.emplace(loser, 1.0);
      // The strongest collision counts, not the product of them all.
      it->second = std::min(it->second, 1 - smooth(k));
      // The winner goes at least 0.2 in front of the loser. Later pairs already see this depth.
      win.depth = std::min(lose.depth - 0.2, win.depth);
    }
  for (const auto& [k, f] : factor)
    if (f < 1)
      for (DrawOp& op : groups[k].ops) op.opacity *= f;
}

void uncoverText(const StageReadability& r, std::vector<StageGroup>& groups) {
  const World& film = *r.film;
  const std::set<int> none;
  const std::set<int>& subject = r.subject ? *r.subject : none;
  for (StageGroup& g : groups) {
    const Layer* gl = layerOfGroup(film, g);
    // Signs are left to bringSignsForward and fadeCollidingLabels.
    if (!gl || !gl->signStyle.empty()) continue;
    std::vector<Box> boxes = textBoxes(g);
    if (boxes.empty()) continue;
    // Only lettering mostly inside the frame counts.
    boxes.erase(std::remove_if(boxes.begin(), boxes.end(),
                               [&r](const Box& b) { return insideShare(b, r.w, r.h) < 0.5; }),
                boxes.end());
    const int gRoot = rootLayer(film, g.tag);
    for (StageGroup& s : groups) {
      const Layer* sLayer = layerOfGroup(film, s);
      if (&s == &g || !sLayer || !(s.depth < g.depth) || !(s.depth < 1e8) || !sLayer->signStyle.empty()) continue;
      // A layer and its holder belong together, whichever of them carries the words.
      if (holderOfLayer(r, s.tag) == g.tag || holderOfLayer(r, g.tag) == s.tag) continue;
      const int sRoot = rootLayer(film, s.tag);
      if (sRoot == gRoot) continue;
      const bool person = isPerson(film, *sLayer);
      if (!person) {
        // Only plain scenery may be faded for the sake of words: the subject, components and
        // layers with text of their own keep their opacity.
        if (subject.count(s.tag) || subject.count(sRoot) || !sLayer->component.empty() || !sLayer->text.empty()) continue;
        if (std::any_of(s.ops.begin(), s.ops.end(), [](const DrawOp& op) { return op.glyph; })) continue;
      }
      double c = 0;
      for (const Box& box : boxes)
        for (const DrawOp& op : s.ops) {
          // Nearly invisible ops and softly feathered ones do not count as cover.
          if (!drawable(op) || op.opacity < 0.05 || op.feather > 2) continue;
          const PathBounds b = opBounds(op);
          const double ox = overlap(b.minX, b.maxX, box.minX, box.maxX);
          const double oy = overlap(b.minY, b.maxY, box.minY, box.maxY);
          // The worst single op over a single text box decides; shares of several ops are not
          // added up.
          if (ox > 0.5 && oy > 0.5) c = std::max(c, ox * oy / std::max(box.area(), 1.0));
        }
      if (!(c > 0.01)) continue;
      // A person is never faded here. The text layer moves instead, and its new depth holds for
      // the groups still to be compared.
      if (person) {
        // The words come in front of the figure.
        if (!gl->text.empty()) g.depth = std::min(s.depth - 0.3, g.depth);
        continue;
      }
      // Fading starts at 1% covered and the ramp ends at 9%: c = 0.05 gives 0.5 before smoothing.
      // A layer covering several text groups is multiplied once for each.
      const double f = 1 - smooth(clamp01((c - 0.01) / 0.08));
      for (DrawOp& op : s.ops) op.opacity *= f;
    }
  }
}

void fadeTextAtFrameEdge(const StageReadability& r, std::vector<StageGroup>& groups) {
  const World& film = *r.film;
  for (StageGroup& g : groups) {
    if (!layerOfGroup(film, g)) continue;
    // Unlike textBoxes, this joins all glyph ops of one path, even when other ops stand between
    // them.
    std::map<const Path*, Box> boxes;
    for (const DrawOp& op : g.ops)
      if (op.glyph && drawable(op)) boxes[op.path.get()].add(opBounds(op));
    if (boxes.empty()) continue;
    const bool sign = isSign(film, g);
    double groupFactor = 1;
    for (const auto& [path, box] : boxes) {
      if (!(box.area() > 1)) continue;
      const double v = insideShare(box, r.w, r.h);
      // Text wholly outside the frame or at least 99.5% inside it is left as it is.
      if (!(v > 0 && v < 0.995)) continue;
      // The ramp runs from 97% inside to 99.5%: v = 0.98 gives 0.4 before smoothing, and at 97% or
      // less the ramp is at 0.
      const double f = smooth(clamp01((v - 0.97) / 0.025));
      // A sign fades as a whole, board and letters, by its most cut label. In other groups only
      // the cut path fades.
      if (sign) {
        groupFactor = std::min(groupFactor, f);
        continue;
      }
      for (DrawOp& op : g.ops)
        if (op.glyph && op.path.get() == path) op.opacity *= f;
    }
    if (groupFactor < 1)
      for (DrawOp& op : g.ops) op.opacity *= groupFactor;
  }
}

// The order matters. Depths set by the first pass help decide which label loses in the second. The
// edge fade comes last because uncoverText ignores lettering fainter than 0.3, so words already
// faded at the edge would no longer be uncovered. r.film must not be null.
void adjustStageReadability(const StageReadability& r, std::vector<StageGroup>& groups) {
  bringSignsForward(r, groups);
  fadeCollidingLabels(r, groups);
  uncoverText(r, groups);
  fadeTextAtFrameEdge(r, groups);
}

}  // namespace sl
