#pragma once
// Routes between camera stops and pieces that travel them: reading a route
// and settling its marks, timing it against the camera, a piece's "travel",
// and where a travelling piece is at a time.
#include <cstdint>
#include <string>
#include <vector>

#include "scene/camera.h"
#include "scene/json.h"
#include "scene/world.h"

namespace deduv {

// The scene's limits on routes: point ends within this many screens (as a
// piece's "x" and "y"), this many marks on one route and this many routes.
inline constexpr double kMaxPathReach = 1000;
inline constexpr std::size_t kMaxPathMarks = 4000;
inline constexpr std::size_t kMaxPaths = 2000;
// All routes of a scene together hold at most this many marks.
inline constexpr std::size_t kMaxSceneMarks = 200000;

// The memory one route holds (its points, marks and name).
std::uint64_t pathBytes(const PathPiece& path);

// The 32-bit hash behind every random choice of a route.
uint32_t mixHash(uint32_t x);

// What may hide a route's ends: the box of every piece and of every
// drawing that belongs to a piece, grown by the 0.02 screens kept clear.
struct PathCover {
  double minX, maxX, minY, maxY;
};
std::vector<PathCover> pathCovers(const World& world);

// Appends one route read from piece (at piecePath) to world.paths; stop
// numbers are places in `stops`. Problems go to the World's lists; the
// record stays whatever is reported. covers: pathCovers(world), made once
// for many routes (made here when null).
void readPathPieces(World& world, const std::vector<StopPlace>& stops, const JsonValue& piece,
                    const std::string& piecePath, int32_t pieceIndex, const std::string& name,
                    const std::vector<PathCover>* covers = nullptr);

// Resolves "from" or "to" of piece into a stop number and a point; true
// when the end is usable. Outputs are written only as far as resolved.
bool resolvePathEnd(World& world, const std::vector<StopPlace>& stops, const JsonValue& piece,
                    const std::string& key, const std::string& piecePath, int32_t& stop, double& x, double& y);

// Settles when the route is drawn (appear, finish, disappear) and turns
// each mark's place along it into the time it is drawn. Its stops must
// already be places in world.stops.
void lintPathTiming(World& world, const JsonValue& piece, const std::string& piecePath, PathPiece& path);

// Reads the piece's "travel": the stop it leaves, the one it lands at and
// when, into every piece of that index.
void readTravel(World& world, const JsonValue& piece, const std::string& piecePath, int32_t pieceIndex);

// The whiteboard's drawing of a route: dashes (or dots) of marker along its
// line, with an arrow head.
Drawing pathToDrawing(const World& world, const PathPiece& path);

// A polyline with its running lengths.
struct Route {
  std::vector<double> x, y;
  std::vector<double> at;  // cumulative length, 0 at the first point
  void add(double px, double py);
  double total() const { return at.empty() ? 0 : at.back(); }
};

struct RoutePoint {
  double x = 0, y = 0;
};
struct WalkStep {
  double x = 0, y = 0;
  double height = 0;
  double turn = 0;  // degrees
};

// The point at share c (clamped to 0..1) of the route's length.
RoutePoint pointAtFraction(const Route& route, double c);
// A walk in whole steps of about 0.07 screens at progress c over the stretch
// a..b of the route.
WalkStep walkStepAt(const Route& route, double a, double b, double c);

}  // namespace deduv
