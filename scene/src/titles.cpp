/*
 * Works out which chapter titles and texts the camera shows at a time, how strongly, and turns the
 * titles into frame items. Everything starts from the stops around the time: a equals b while the
 * camera holds, otherwise results blend from a to b by p. One test decides whether a title belongs
 * to a stop, and the weights and the look-back are built on it. A lettered title's age is found by
 * stepping back through earlier times, so it needs nothing remembered from earlier frames.
 */
#include "scene/titles.h"

#include <algorithm>
#include <cmath>

#include "deduv/cutout_letters.h"
#include "deduv/text_picture.h"
#include "deduv/worker_pool.h"
#include "scene/camera_view.h"
#include "world_frame_steps.h"
#include "shared_helpers.h"

namespace deduv {

namespace {

// The look-back of a lettered title never runs longer than this, whatever
// the frame rate.
constexpr int kMaxLookBackSteps = 4 * 1000;

// The title's weight at the stops around, 0 where it is not shown.
double weightAt(const World& world, const ChapterTitle& title, const StopsAround& s) {
  if (s.a == s.b) return titleShowsAt(world, title, s.a) ? 1.0 : 0.0;
  const double w = (titleShowsAt(world, title, s.a) ? 1 - s.p : 0.0) + (titleShowsAt(world, title, s.b) ? s.p : 0.0);
  // Traces of a fade become exactly 0, so callers can test for "not shown" with <= 0. When both
  // stops show the title the two shares add up to 1 and it stays steady through the move.
  return w > 0.01 ? w : 0.0;
}

struct TitleBox {
  double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  // The defaults stand for a point at the origin, not an empty box, so a first box has to be
  // stored as it is and only later ones merged.
  void merge(const TitleBox& o) {
    x0 = std::min(x0, o.x0);
    x1 = std::max(x1, o.x1);
    y0 = std::min(y0, o.y0);
    y1 = std::max(y1, o.y1);
  }
};

double visibleAt(const World& world, const TitleBox& box, int32_t stop, double aspect) {
  // The stop is not checked here: the caller must have made sure that the world has stops.
  const CameraStop& s = world.stops[size_t(stop)];
  return boxInView(box.x0, box.x1, box.y0, box.y1, s, stopView(s, aspect, 0).zoom, aspect, true) ? 1.0 : 0.0;
}

}  // namespace

bool titleShowsAt(const World& world, const ChapterTitle& title, int32_t stop) {
  if (stop < 0 || size_t(stop) >= world.stops.size()) return false;
  const CameraStop& s = world.stops[size_t(stop)];
  if (!s.overview) return false;
  const int32_t c = s.chapter, n = title.chapter;
  // A stop's chapter may hold the title's number or that number coded as -2 - n: title 3 shows at
  // chapters 3 and -5. Chapter -1 shows every title, but only when the world ends on the whole of
  // itself.
  return c == n || c == -2 - n || (c == -1 && world.endsOnWholeWorld);
}

bool World::stopShowsTitle(int32_t stop) const {
  for (const ChapterTitle& title : chapterTitles)
    if (titleShowsAt(*this, title, stop)) return true;
  return false;
}

double chapterTitleWeight(const World& world, double t) {
  if (world.chapterTitles.empty() || world.stops.empty()) return 0;
  const StopsAround s = world.stopsAround(t);
  if (s.a == s.b) return world.stopShowsTitle(s.a) ? 1.0 : 0.0;
  return (world.stopShowsTitle(s.a) ? 1 - s.p : 0.0) + (world.stopShowsTitle(s.b) ? s.p : 0.0);
}

std::map<int32_t, double> cutTextVisibility(const World& world, double t, int width, int height) {
  std::map<int32_t, double> out;
  if (world.stops.empty() || width <= 0) return out;
  const double aspect = double(width) / std::max(height, 1);
  // The plain texts' pictures first, side by side on the pool: drawing them
  // is most of the time here (the frame's pieces then find them cached).
  // Only their sizes are kept, so a scene of many texts holds no more
  // pictures at once than before.
  struct Size {
    bool made = false;
    int32_t width = 0, height = 0;
  };
  std::vector<const Piece*> plain;
  for (const Piece& piece : world.pieces)
    if (!piece.text.empty() && piece.captionStyle == 0) plain.push_back(&piece);
  std::vector<Size> sizes(plain.size());
  workerPool().forEach(int32_t(plain.size()), [&](int32_t i) {
    const Piece& piece = *plain[std::size_t(i)];
    const PicturePtr pic = makeTextPicture(piece.text, std::max(width * piece.textSize, 4.0), piece.color[0],
                                           piece.color[1], piece.color[2], piece.font);
    // Each task writes only its own slot, so the workers need no lock.
    if (pic) sizes[std::size_t(i)] = {true, pic->width, pic->height};
  });
  std::map<int32_t, TitleBox> boxes;
  std::size_t next = 0;
  for (const Piece& piece : world.pieces) {
    if (piece.text.empty()) continue;
    if (piece.captionStyle != 0) {
      // A card covers its whole card, whichever line this is.
      double cx = 0, cy = 0, hw = 0, hh = 0;
      piece.footprint(cx, cy, hw, hh);
      // Assigned rather than merged: merging into a fresh default box would stretch it to the
      // origin.
      boxes[piece.index] = {cx - hw, cx + hw, cy - hh, cy + hh};
      continue;
    }
    // The sizes lie in the order of the plain texts, so the counter must move on even when no
    // picture was made; otherwise every later text would take its neighbour's size.
    const Size& size = sizes[next++];
    if (!size.made) continue;
    // Half sizes in frame widths, the height too: a picture 480 pixels wide in a 1920 frame gives
    // 480 * 0.5 / 1920 = 0.125.
    const double hw = size.width * 0.5 / width, hh = size.height * 0.5 / width;
    const double r = piece.flat.rotation * kPi14 / 180;
    // Half sizes of the upright box around the turned picture; at 90 degrees width and height
    // change places.
    const double ex = std::fabs(std::sin(r)) * hh + std::fabs(std::cos(r)) * hw;
    const double ey = std::fabs(std::cos(r)) * hh + std::fabs(std::sin(r)) * hw;
    const int32_t n = piece.lineCount;
    // Lines are spread evenly about the piece's own place: of three lines, 0, 1 and 2 get +1.35, 0
    // and -1.35 text sizes. The offset then turns with the text.
    const double d = n > 1 ? ((n - 1) * 0.5 - piece.line) * 1.35 * piece.textSize : 0.0;
    const double cx = piece.x - d * std::sin(r), cy = piece.y + d * std::cos(r);
    const TitleBox box{cx - ex, cx + ex, cy - ey, cy + ey};
    auto found = boxes.find(piece.index);
    if (found == boxes.end())
      boxes.emplace(piece.index, box);
    else
      found->second.merge(box);
  }
  const StopsAround s = world.stopsAround(t);
  for (const auto& [index, box] : boxes) {
    const double vA = visibleAt(world, box, s.a, aspect);
    // A text in view at a but not at b, with p at 0.25, gets 0.75.
    out[index] = s.a == s.b ? vA : vA + (visibleAt(world, box, s.b, aspect) - vA) * s.p;
  }
  return out;
}

double titleShownSeconds(const World& world, const ChapterTitle& title, double t, double fps) {
  if (!(fps > 0) || !std::isfinite(fps)) return 0;
  // At 24 frames a second this is 96 steps, four seconds; above 1000 the cap shortens the
  // look-back. Below 0.25 there are no steps, and the title counts as long shown.
  const int steps = int(std::min(std::floor(fps * 4), double(kMaxLookBackSteps)));
  for (int j = 1; j <= steps; ++j) {
    const double back = t - j / fps;
    // The first step back without the title ends the count, and the step before it still counts:
    // missing at j = 13 with 24 frames a second gives 12 / 24 = 0.5 seconds. Reaching time 0 ends
    // it too.
    if (back <= 0 || weightAt(world, title, world.stopsAround(std::max(back, 0.0))) <= 0) return (j - 1) / fps;
  }
  // Shown through the whole look-back: a number large enough to mean "long ago".
  return 1e9;
}

std::vector<FlatItem> chapterTitleItems(const World& world, double t, double fps, int width, int height) {
  std::vector<FlatItem> items;
  if (world.chapterTitles.empty() || world.stops.empty() || width <= 0) return items;
  const double aspect = double(width) / std::max(height, 1);
  const double frameHeight = std::max(height, 1);
  const bool deduvLook = world.look == "deduv";
  const bool letters = deduvLook && world.letterTitles;
  const StopsAround s = world.stopsAround(t);
  for (const ChapterTitle& title : world.chapterTitles) {
    const double weight = weightAt(world, title, s);
    if (weight <= 0) continue;
    const double px = std::max(width * title.size, 4.0);
    // Made from the chapter alone, so a title keeps the same seed in every frame.
    const int32_t seed = title.chapter * 13 + 7001;
    PicturePtr pic;
    if (letters) {
      const double shown = titleShownSeconds(world, title, t, fps);
      pic = makeCutoutLettersPicture(title.text, px, seed, shown, fps, letterStyle(Piece{}));
      // No letter has arrived yet.
      if (!pic || !pic->outline || pic->outline->valid == 0 || pic->outline->field.empty()) continue;
    } else {
      pic = makeTextPicture(title.text, px, 0.08, 0.08, 0.08, 0);
      if (!pic) continue;
    }
    FlatItem item;
    item.picture = pic;
    item.size = std::max(pic->width, pic->height) / frameHeight;
    if (letters) {
      // Keep a long title inside the frame's width.
      const double L = std::max(px / 0.62, 4.0) / 1.043 * 1.2, o = pic->width - L;
      // At a width of 1920 the limit is 1728, so a title measuring 2160 is scaled by 0.8.
      if (o > 0.9 * width) item.size *= 0.9 * width / o;
    }
    item.x = title.x + 0.5;
    // Title places are in frame widths from the middle, item places have the middle at 0.5 and y
    // in frame heights, hence the aspect on y only.
    item.y = aspect * title.y + 0.5;
    item.lift = deduvLook ? 0.35 : 0;
    item.kind = deduvLook ? 0 : 1;
    if (letters) {
      item.kind = 1;
      item.edgeScale = 0;
      item.bare = true;  // the letters carry their own paper look
    }
    item.opacity = weight;
    item.seed = seed;
    items.push_back(std::move(item));
  }
  return items;
}

}  // namespace deduv
