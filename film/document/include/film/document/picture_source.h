#pragma once
// A layer's picture or frame folder as a drawing of the film: one part whose
// outline is the picture's rectangle or, for a die-cut picture, the traced
// contour of its opaque area, carrying the picture or the frames.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "film/document/world.h"
#include "film/vector/geometry.h"
#include "film/vector/image_rgba.h"
#include "film/vector/path.h"

namespace sl {

// Where a picture or video source is read: as written from the root, else
// in world.folder.
std::string pictureSourcePath(const World& world, const std::string& source);

// The name of the drawing made for source ("picture:" or "video:" and the
// source as written, "#rect" added when noDiecut), stored in world.drawings
// once per film. Empty with errorText set when nothing could be loaded; a
// relative source is read from world.folder.
std::string readPictureSource(World& world, const std::string& source, bool isVideo, bool noDiecut,
                              std::string& errorText);

// The rectangle (0, 0, w, h) when noDiecut, when no pixel's alpha is below
// 250, or when nothing traces; else one closed subpath per contour of the
// alpha at 0.5, sampled on a grid of at most 96 cells on the long side.
std::shared_ptr<const Path> pictureOutline(const ImageRGBA& picture, bool noDiecut);

// Marks, between points a and b (index b taken modulo the count), the point
// farthest from the line a-b when it lies further than tolerance, and does
// the same on both halves; a closed contour's corners are what stays marked.
void simplifyPolyline(const std::vector<V2>& points, std::size_t a, std::size_t b, double tolerance,
                      std::vector<bool>& marked);

}  // namespace sl
