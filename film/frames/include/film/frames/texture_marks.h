#pragma once
// Procedural texture marks inside a part's shape (leaves, bark, grain, hatch,
// stipple, moss, grass, stone, rivets, tiles, brick) and the process-wide
// cache they are generated through. Marks are deterministic per shape and
// parameters, so they hold still from frame to frame.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "film/vector/geometry.h"
#include "film/vector/path.h"

namespace sl {

// Open polylines to stroke and closed ellipses to fill, in the shape's own
// coordinates. Both are always present (maybe empty) and never change once made.
struct TextureMarks {
  std::shared_ptr<const Path> lines;
  std::shared_ptr<const Path> dots;
};

// A shape flattened into rings, each treated as closed, and the box of the rings.
struct FlatShape {
  std::vector<std::vector<V2>> rings;
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;

  // Rings of at least three points of path flattened at tolerance.
  static FlatShape of(const Path& path, double tolerance);
  // Even-odd over all rings.
  bool contains(V2 p) const;
  // Smallest distance to any ring edge, closing edges included.
  double edgeDistance(V2 p) const;
  // contains, and when margin > 0 at least margin from every edge.
  bool inside(V2 p, double margin) const;
};

// The generator state of one fill: the random state, the marks left and the
// work done. Every candidate position a generator visits is one step; past
// kTextureStepLimit steps a fill stops as if its marks were spent, so a shape
// far larger than its mark size cannot run away.
constexpr std::uint64_t kTextureStepLimit = 400000;
struct TextureRun {
  std::uint32_t state = 0;
  double budget = 900;
  std::uint64_t steps = 0;

  double next();  // in [0, 1)
  bool spent() const { return steps >= kTextureStepLimit; }
  // Counts one step; false, counting nothing, once the limit is reached.
  bool step() { return spent() ? false : (++steps, true); }
};

// Splits points into runs that stay inside shape with margin; a run longer
// than maxRun (> 0) ends, dropping the point that made it too long. Runs of
// two or more points are added to path as polylines.
void clipPolyline(const FlatShape& shape, const std::vector<V2>& points, double margin, Path& path, double maxRun);

// A jittered grid over the shape's box at spacing (grown so that the grid has
// at most 20,000 cells), calling mark(point, third draw) per cell until the
// budget falls below 1.
void scatterJittered(const FlatShape& shape, double spacing, TextureRun& run,
                     const std::function<void(V2, double)>& mark);

// The marks of kind for shape; light is the direction towards the light,
// angle the hatch direction in degrees. An unknown kind gives no marks.
// steps, when given, receives the number of generator steps taken.
TextureMarks textureFill(const Path& shape, const std::string& kind, double size, double density,
                         std::uint32_t seed, V2 light, double angle, std::uint64_t* steps = nullptr);

// textureFill through the process-wide cache keyed by the shape's content and
// the parameters (rounded as the key text writes them).
TextureMarks cachedTextureFill(const Path& shape, const std::string& kind, double size, double density,
                               std::uint32_t seed, V2 light, double angle);
// Entries the cache holds now; it never holds more than kTextureCacheLimit.
std::size_t textureCacheEntries();
constexpr std::size_t kTextureCacheLimit = 20000;

}  // namespace sl
