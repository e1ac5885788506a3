#pragma once
// Steps of the camera reader shared by its two files (camera.cpp reads the
// stops and times them, chapters.cpp reads chapters and places overviews).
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

}  // namespace deduv
