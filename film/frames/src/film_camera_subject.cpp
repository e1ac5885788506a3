// What a shot looks at, as a box on the film at a time.
#include <algorithm>
#include <string>

#include "film/document/film_small.h"
#include "film/document/world.h"
#include "film/frames/film_camera.h"
#include "film/frames/frame_hooks.h"
#include "film/frames/layer_transform.h"
#include "film/frames/position_expr.h"
#include "film/frames/render_state.h"
#include "film/frames/stage_reach.h"
#include "film_lookups.h"

namespace sl {

namespace {

// Grows one box from a shot's area, or from its subjects at time t, by taking the minimum and
// maximum of the corners fed to it. subjectBounds sends each subject to the stage box, to the
// stage layers, to widenByLink or to widenByLayer. A subject that resolves to nothing adds
// nothing, and the result fails only when nothing at all has marked the box valid.
void widen(FilmBox& box, double x, double y) {
  box.minX = std::min(box.minX, x);
  box.minY = std::min(box.minY, y);
  box.maxX = std::max(box.maxX, x);
  box.maxY = std::max(box.maxY, y);
  box.valid = true;
}

void widen(FilmBox& box, const FilmBox& other) {
  if (!other.valid) return;
  widen(box, other.minX, other.minY);
  widen(box, other.maxX, other.maxY);
}

void widenByLink(const World& film, int index, double t, FilmBox& box) {
  const Link& link = film.links[std::size_t(index)];
  V2 from, to;
  // Both ends must resolve, or the link adds nothing, not even its route.
  if (!evalPositionExpr(film, link.from, t, from) || !evalPositionExpr(film, link.to, t, to)) return;
  widen(box, from.x, from.y);
  widen(box, to.x, to.y);
  for (const V2& p : linkRouteAt(film, index, t)) widen(box, p.x, p.y);
}

void widenByLayer(const World& film, const std::string& subject, double t, FilmBox& box) {
  const auto it = film.layerIndex.find(refHead(subject));
  if (it == film.layerIndex.end()) return;
  const int layer = it->second;
  // Text after the slash names an anchor in the layer's drawing. Without a drawing, or when the
  // anchor isn't found, control falls through to the box of the whole layer.
  const std::size_t slash = subject.find('/');
  if (slash != std::string::npos) {
    const auto drawing = film.drawings.find(film.layers[std::size_t(layer)].draw);
    if (drawing != film.drawings.end()) {
      FilmBox parts;
      bool found = false;
      resolveAnchor(drawing->second.parts, layerTransformAt(film, layer, t, true, nullptr),
                    std::string_view(subject).substr(slash + 1), parts, found);
      if (found) {  // the anchor widens the box without marking it valid
        // The point form of widen sets box.valid, so a found anchor is enough for subjectBounds to
        // succeed.
        widen(box, parts.minX, parts.minY);
        widen(box, parts.maxX, parts.maxY);
        return;
      }
    }
  }
  widen(box, layerWorldBoxAt(film, layer, t));
}

}  // namespace

bool subjectBounds(const World& film, const Shot& shot, double t, double& minX, double& minY, double& maxX,
                   double& maxY) {
  DepthRaise nested(renderState().evalDepth);
  FilmBox box;
  if (shot.areaGiven) {
    // An area replaces the subjects.
    widen(box, shot.areaLeft, shot.areaTop);
    // The corners may come in either order: with left 100 and right 20, minX still ends at 20 or
    // less and maxX at 100 or more.
    widen(box, shot.areaRight, shot.areaBottom);
  } else {
    // The order of the tests decides name clashes: the words book, set and all come before link
    // ids, and a link id comes before a layer's.
    for (const std::string& subject : shot.subject) {
      if (subject == "book" || subject == "set") {
        const StageBox stage = cameraStageBox(film);
        widen(box, stage.x0, stage.y0);
        widen(box, stage.x1, stage.y1);
      } else if (subject == "all") {
        // A layer pinned to the screen (or riding one) has no place on the stage to frame.
        for (std::size_t i = 0; i < film.layers.size(); ++i)
          if (!(film.layers[i].depth < 0) && !frame_helpers::movesWithScreen(film, int(i)))
            widen(box, layerWorldBoxAt(film, int(i), t));
      } else if (const auto link = film.linkIndex.find(subject);
                 link != film.linkIndex.end() && link->second >= 0 && std::size_t(link->second) < film.links.size()) {
        widenByLink(film, link->second, t, box);
      } else {
        widenByLayer(film, subject, t, box);
      }
    }
  }
  // On failure the four outputs are left unwritten, so a caller must test the result before
  // reading them.
  if (!box.valid) return false;
  minX = box.minX;
  minY = box.minY;
  maxX = box.maxX;
  maxY = box.maxY;
  return true;
}

bool bookCameraAt(const World& film, const Shot& shot, double t, double& minX, double& minY, double& maxX,
                  double& maxY) {
  return subjectBounds(film, shot, t, minX, minY, maxX, maxY);
}

}  // namespace sl
