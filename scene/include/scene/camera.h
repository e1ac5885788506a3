#pragma once
// The scene's camera: its stops read and fitted to their subjects, the
// chapters that reorder them, the generated overview stops, the captions
// tied to their pictures, and every stop's arrival and leaving time with the
// video's duration. Runs once per read, inside parseWorld, after the pieces.
#include <cstdint>
#include <string>
#include <vector>

#include "scene/json.h"
#include "scene/pieces.h"
#include "scene/world.h"

namespace deduv {

// One camera stop while it is read.
struct StopEntry {
  CameraStop stop;
  bool arriveGiven = false;
  bool holdGiven = false;
  double hold = 0;
  double travel = 1.0;  // seconds to fly here from the previous stop
  std::string path;     // message path
  const JsonValue* depthSceneJson = nullptr;  // lives as long as the parsed root
  std::string stageName;
};

// One chapter while it is read.
struct ChapterRecord {
  std::string name, title, path;
  int32_t start = 0;
  bool hasOverview = false;
  StopEntry overview;
  double overviewMargin = 0.08;
  int32_t transition = -1;          // -1: not given
  double transitionSeconds = -1;    // -1: not given
};

// A stop of the stop table: the non-overview stops by name and place.
struct StopPlace {
  std::string name;
  double x = 0, y = 0;
};

struct SceneBox {
  double minX = 0, maxX = 0, minY = 0, maxY = 0;
};

// What the camera step hands the end steps (stages, depth scenes, the
// chapter list, path pieces).
struct CameraReading {
  std::vector<StopEntry> entries;  // parallel to World::stops
  std::vector<ChapterRecord> chapters;
  std::vector<StopPlace> table;
  std::vector<int32_t> tableChapters;  // parallel to table
  // "camera.overview": the whole-scene overview stop.
  bool wholeOverview = false;
  StopEntry whole;
  double overviewMargin = 0.08;
  bool overviewChapters = false;  // "chapters": true, end on the whole world
};

// Camera steps: "aperture" and "stops", chapters and overviews, caption
// links, overview boxes and title cards, timing and "duration"; fills
// world.stops, chapterTitles, endsOnWholeWorld, wholeWorldShare, duration
// and the caption fields of the text pieces.
CameraReading readCamera(World& world, const JsonValue& root, const PieceReading& pieces);

// The World's chapter list, from the chapters kept while reading.
void buildChapterList(World& world, const CameraReading& camera);

// Index of the stop nearest (x, y) by straight-line distance, the first on
// ties; -1 for an empty table.
int32_t nearestStop(const std::vector<StopPlace>& table, double x, double y);

// The box of what belongs to chapter c (everything for c < 0): a thing
// belongs to the chapter of its nearest stop, measured as max(|dx|, |dy|·16/9).
// An empty result is the box -0.5..0.5 by -0.28..0.28.
SceneBox stopPieceBounds(const World& world, const std::vector<StopPlace>& table,
                         const std::vector<int32_t>& chapters, int32_t c);

// Ties every caption to its picture (by its "caption" name, else the nearest
// picture at the same stop) and raises its appear time to the picture's.
void linkPieces(World& world, const std::vector<StopPlace>& table, const std::vector<CaptionLink>& links);

// Fits a stop's x, y and zoom to its "subject" (a piece name, or a name and
// "/" and a part); files the message at path + ".subject" when nothing fits.
// The stop object is read for "fill" and for which of "x", "y", "zoom" it
// sets itself.
void fitSubject(World& world, const JsonValue& stopObject, const std::string& path, const std::string& subject,
                CameraStop& stop);

// The chapter transition named (lower-cased, blanks and "_" as "-"): 0 move,
// 1 curtain, 2 edge-wipe, 3 cut, 4 wipe, 5 center-punch, 6 edge-roll,
// 7 fly-through; -1 for no transition.
int32_t chapterTransitionId(const std::string& name);

}  // namespace deduv
