#pragma once
// Steps of the camera reader shared by its two files (camera.cpp reads the
// stops and times them, chapters.cpp reads chapters and places overviews),
// and the lookups that keep them linear in the scene's size.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "nearest_points.h"
#include "scene/camera.h"

namespace deduv {

// "arrive", "hold" and "travel" of a stop or overview object, at e.path.
void readStopTimes(World& world, const JsonValue& object, StopEntry& e);
// "ease": "smooth" or "linear" (exact).
void readEase(World& world, const JsonValue& object, const std::string& path, bool& smooth);

// "camera.overview" (camera may be null).
void readOverview(World& world, const JsonValue* camera, CameraReading& cam);
// "chapters": the kept chapters into cam.chapters.
void readChapters(World& world, const JsonValue& root, CameraReading& cam);
// Reorders cam.entries chapter by chapter, with each chapter's overview.
void orderByChapter(World& world, CameraReading& cam);
// Chapter overview boxes and title cards, then the whole-scene overview.
void placeOverviews(World& world, CameraReading& cam);

// Pieces by lower-cased name, sorted (one name's pieces in piece order).
struct PieceNames {
  std::vector<std::pair<std::string, int32_t>> sorted;
  // Drawings of pieces by their exact name, in drawing order.
  std::vector<std::pair<std::string, int32_t>> drawings;
  explicit PieceNames(const World& world);
};
void fitSubjectTo(World& world, const JsonValue& stopObject, const std::string& path, const std::string& subject,
                  CameraStop& stop, const PieceNames& names);

inline double straightDistance(double dx, double dy) { return std::hypot(dx, dy); }
// Height weighs as in a 16:9 frame.
inline double frameDistance(double dx, double dy) { return std::max(std::fabs(dx), std::fabs(dy) * 16.0 / 9.0); }

NearestPoints stopPoints(const std::vector<StopPlace>& table);

// The box of each chapter 0..count-1 in one pass over the pieces; a chapter
// nothing belongs to keeps an inverted box (min 1e30, max -1e30).
std::vector<SceneBox> chapterBoxes(const World& world, const std::vector<StopPlace>& table,
                                   const std::vector<int32_t>& chapters, std::size_t count);

}  // namespace deduv
