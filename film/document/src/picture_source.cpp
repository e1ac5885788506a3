// Pictures and frame folders as one-part drawings, and the die-cut outline
// traced on a picture's alpha; see picture_source.h.
#include "film/document/picture_source.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <utility>

#include "film/document/frame_folder.h"
#include "film/document/picture_cache.h"

namespace sl {

namespace {

// Pictures with every alpha at or above this are cut as rectangles.
constexpr int kOpaqueAlpha = 250;
constexpr int kMaxOutlineCells = 96;

std::shared_ptr<const Path> rectangle(const ImageRGBA& picture) {
  auto p = std::make_shared<Path>();
  p->addRect(0, 0, picture.width, picture.height);
  return p;
}

double distanceToLine(V2 p, V2 a, V2 b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  return std::fabs(dx * (p.y - a.y) - dy * (p.x - a.x)) / std::max(std::hypot(dx, dy), 1e-9);
}

// The alpha sampled at the cell centres, inside a ring of zeros.
struct AlphaGrid {
  int cols = 0, rows = 0;
  double cell = 1;
  std::vector<double> v;
  double at(int j, int i) const { return v[std::size_t(i) * cols + j]; }
};

AlphaGrid sampleAlpha(const ImageRGBA& picture) {
  const int w = picture.width, h = picture.height;
  const int S = std::max(w, h);
  AlphaGrid g;
  g.cell = double(S) / std::max(std::min(S, kMaxOutlineCells), 8);
  g.cols = int(std::ceil(w / g.cell)) + 2;
  g.rows = int(std::ceil(h / g.cell)) + 2;
  g.v.assign(std::size_t(g.cols) * g.rows, 0.0);
  for (int i = 1; i <= g.rows - 2; ++i) {
    const int y = std::clamp(int(std::floor((i - 1 + 0.5) * g.cell)), 0, h - 1);
    for (int j = 1; j <= g.cols - 2; ++j) {
      const int x = std::clamp(int(std::floor((j - 1 + 0.5) * g.cell)), 0, w - 1);
      g.v[std::size_t(i) * g.cols + j] = picture.pixels[(std::size_t(y) * w + x) * 4 + 3] / 255.0;
    }
  }
  return g;
}

struct Segment {
  V2 from, to;
};

// Marching squares at 0.5; every segment has the inside on the same side
// (turning from it towards the inside is a negative cross product, y down).
std::vector<Segment> traceSegments(const AlphaGrid& g) {
  enum Edge { kTop, kRight, kBottom, kLeft };
  std::vector<Segment> out;
  auto pixel = [&](double gx, double gy) { return V2{(gx - 1 + 0.5) * g.cell, (gy - 1 + 0.5) * g.cell}; };
  // Shared edges are cut from the same two values in the same order, so
  // neighbouring cells meet at exactly the same point.
  auto cut = [](double a, double b) { return std::fabs(b - a) <= 1e-9 ? 0.5 : (0.5 - a) / (b - a); };
  for (int i = 0; i + 1 < g.rows; ++i) {
    for (int j = 0; j + 1 < g.cols; ++j) {
      const double tl = g.at(j, i), tr = g.at(j + 1, i), br = g.at(j + 1, i + 1), bl = g.at(j, i + 1);
      const int mask = (tl >= 0.5 ? 8 : 0) | (tr >= 0.5 ? 4 : 0) | (br >= 0.5 ? 2 : 0) | (bl >= 0.5 ? 1 : 0);
      if (mask == 0 || mask == 15) continue;
      auto edgePoint = [&](Edge e) {
        switch (e) {
          case kTop: return pixel(j + cut(tl, tr), i);
          case kRight: return pixel(j + 1, i + cut(tr, br));
          case kBottom: return pixel(j + cut(bl, br), i + 1);
          default: return pixel(j, i + cut(tl, bl));
        }
      };
      const V2 corners[4] = {pixel(j, i), pixel(j + 1, i), pixel(j + 1, i + 1), pixel(j, i + 1)};
      const int cornerBits[4] = {8, 4, 2, 1};
      // One segment between two edges, turned so that `inside` lies on its inner side.
      auto emit = [&](Edge e0, Edge e1, V2 inside) {
        V2 a = edgePoint(e0), b = edgePoint(e1);
        const double cross = (b.x - a.x) * (inside.y - a.y) - (b.y - a.y) * (inside.x - a.x);
        if (cross > 0) std::swap(a, b);
        out.push_back({a, b});
      };
      V2 anyInside{};
      for (int c = 0; c < 4; ++c)
        if (mask & cornerBits[c]) {
          anyInside = corners[c];
          break;
        }
      switch (mask) {
        case 1: case 14: emit(kBottom, kLeft, anyInside); break;
        case 2: case 13: emit(kRight, kBottom, anyInside); break;
        case 3: case 12: emit(kLeft, kRight, anyInside); break;
        case 4: case 11: emit(kTop, kRight, anyInside); break;
        case 6: case 9: emit(kTop, kBottom, anyInside); break;
        case 7: case 8: emit(kLeft, kTop, anyInside); break;
        case 5:  // top-right and bottom-left: each corner cut off alone
          emit(kTop, kRight, corners[1]);
          emit(kBottom, kLeft, corners[3]);
          break;
        case 10:  // top-left and bottom-right
          emit(kLeft, kTop, corners[0]);
          emit(kRight, kBottom, corners[2]);
          break;
        default: break;
      }
    }
  }
  return out;
}

// Contours from segments joined end to start, found by start point on a
// 1/64 pixel lattice.
std::vector<std::vector<V2>> chain(const std::vector<Segment>& segments) {
  auto key = [](V2 p) { return std::make_pair(std::llround(p.x * 64), std::llround(p.y * 64)); };
  std::map<std::pair<long long, long long>, std::vector<std::size_t>> byStart;
  for (std::size_t s = 0; s < segments.size(); ++s) byStart[key(segments[s].from)].push_back(s);
  std::vector<bool> used(segments.size(), false);
  std::vector<std::vector<V2>> contours;
  for (std::size_t first = 0; first < segments.size(); ++first) {
    if (used[first]) continue;
    std::vector<V2> contour;
    std::size_t s = first;
    for (;;) {
      contour.push_back(segments[s].from);
      used[s] = true;
      const auto found = byStart.find(key(segments[s].to));
      if (found == byStart.end()) break;
      const auto next = std::find_if(found->second.begin(), found->second.end(), [&](std::size_t k) { return !used[k]; });
      if (next == found->second.end()) break;
      s = *next;
    }
    contours.push_back(std::move(contour));
  }
  return contours;
}

// Drops the points that lie almost on the line between their neighbours.
std::vector<V2> thin(const std::vector<V2>& c, double tolerance) {
  if (c.size() < 3) return c;
  std::vector<V2> kept;
  for (std::size_t i = 0; i < c.size(); ++i) {
    const V2 before = kept.empty() ? c.back() : kept.back();
    const V2 after = c[(i + 1) % c.size()];
    if (distanceToLine(c[i], before, after) > tolerance) kept.push_back(c[i]);
  }
  return kept;
}

std::vector<V2> simplify(const std::vector<V2>& c, double tolerance) {
  if (c.size() < 3) return c;
  const std::size_t n = c.size();
  std::vector<bool> marked(n, false);
  marked[0] = marked[n / 2] = true;
  simplifyPolyline(c, 0, n / 2, tolerance, marked);
  simplifyPolyline(c, n / 2, n, tolerance, marked);
  std::vector<V2> out;
  for (std::size_t i = 0; i < n; ++i)
    if (marked[i]) out.push_back(c[i]);
  return out.size() >= 3 ? out : c;
}

}  // namespace

void simplifyPolyline(const std::vector<V2>& points, std::size_t a, std::size_t b, double tolerance,
                      std::vector<bool>& marked) {
  // The halves wait on a stack rather than in nested calls: a long contour
  // can split one point at a time.
  std::vector<std::pair<std::size_t, std::size_t>> ranges{{a, b}};
  const std::size_t n = points.size();
  while (!ranges.empty()) {
    const auto [from, to] = ranges.back();
    ranges.pop_back();
    if (n == 0 || to <= from + 1) continue;
    const V2 p0 = points[from % n], p1 = points[to % n];
    double farthest = -1;
    std::size_t at = from;
    for (std::size_t k = from + 1; k < to; ++k) {
      const double d = distanceToLine(points[k % n], p0, p1);
      if (d > farthest) {
        farthest = d;
        at = k;
      }
    }
    if (farthest <= tolerance) continue;
    marked[at % n] = true;
    ranges.emplace_back(at, to);
    ranges.emplace_back(from, at);
  }
}

std::shared_ptr<const Path> pictureOutline(const ImageRGBA& picture, bool noDiecut) {
  if (picture.width <= 0 || picture.height <= 0) return std::make_shared<Path>();
  bool clear = false;
  for (std::size_t k = 3; k < picture.pixels.size() && !clear; k += 4) clear = picture.pixels[k] < kOpaqueAlpha;
  if (noDiecut || !clear) return rectangle(picture);
  const AlphaGrid grid = sampleAlpha(picture);
  auto path = std::make_shared<Path>();
  for (const std::vector<V2>& contour : chain(traceSegments(grid))) {
    const std::vector<V2> c = simplify(thin(contour, 0.1 * grid.cell), 0.5 * grid.cell);
    if (c.size() < 3) continue;
    path->moveTo(c[0].x, c[0].y);
    for (std::size_t k = 1; k < c.size(); ++k) path->lineTo(c[k].x, c[k].y);
    path->close();
  }
  if (path->verbs.empty()) return rectangle(picture);
  return path;
}

std::string pictureSourcePath(const World& world, const std::string& source) {
  // A source from the root is read where it stands; any other is joined to
  // the film's folder (a film without a folder, made in code, reads it as it
  // stands). Only "/" counts as the root here: "C:/a.png" is a name in the
  // film's folder. The readers take regular files within their bounds alone.
  return (!source.empty() && source[0] == '/') || world.folder.empty() ? source : world.folder + "/" + source;
}

std::string readPictureSource(World& world, const std::string& source, bool isVideo, bool noDiecut,
                              std::string& errorText) {
  const std::string path = pictureSourcePath(world, source);
  const std::string name = std::string(isVideo ? "video:" : "picture:").append(source).append(noDiecut ? "#rect" : "");
  if (world.drawings.count(name)) return name;
  std::shared_ptr<const ImageRGBA> picture;
  std::shared_ptr<const FrameFolder> frames;
  if (isVideo) {
    try {
      frames = scanImageFolder(path);
    } catch (const std::filesystem::filesystem_error& e) {
      // The film builder never throws: a folder that breaks off is the layer's error.
      errorText = "can't list the folder \"" + source + "\": " + e.code().message();
      return {};
    }
    // The first frame stands for the video. The listing decoded it; only a
    // file changed since then fails here.
    if (frames) picture = frames->frame(0);
    if (!picture) {
      errorText = "no frames (PNG / JPG) in the folder \"" + source + "\"";
      return {};
    }
  } else {
    picture = loadImageCached(path, kPictureLongSide);
    if (!picture) {
      errorText = "can't read the picture \"" + source + "\" (a PNG or JPG in the film's folder)";
      return {};
    }
  }
  Drawing drawing;
  drawing.name = name;
  drawing.boxWidth = picture->width;
  drawing.boxHeight = picture->height;
  DPart part;
  part.name = isVideo ? "video" : "picture";
  part.stroke = "none";
  part.evenodd = true;
  part.path = pictureOutline(*picture, noDiecut);
  if (isVideo)
    part.frames = frames;
  else
    part.picture = picture;
  drawing.parts.push_back(std::move(part));
  world.drawings[name] = std::move(drawing);
  return name;
}

}  // namespace sl
