#pragma once
// The JSON form of a display list that `vellora-film draw` reads: the
// background, an optional view and deduv stand-in, named pictures and the
// ops with their path data, transforms, paints, strokes and clips.
#include <functional>
#include <memory>
#include <string>

#include "film/document/json.h"
#include "film/vector/draw_op.h"

namespace sl {

struct DrawListFile {
  OpList list;
  Affine view;
};

// Loads the picture named in a list; false with error when it can't.
using PictureLoader = std::function<bool(const std::string& name, ImageRGBA& out, std::string& error)>;

// Caps on what one list may ask for.
constexpr std::size_t kDrawListMaxOps = 200000;
constexpr std::size_t kDrawListMaxPictures = 64;
constexpr int kDrawListMaxDeduv = 1024;

// False with error ("ops[3]: ...") at the first fault.
bool readDrawList(const Json& doc, const PictureLoader& loadPicture, DrawListFile& out, std::string& error);

// The deduv stand-in: size² grain texels around 170, then size² crease texels around 128.
std::shared_ptr<const std::vector<std::uint8_t>> deduvStandIn(int size, int seed);

// A picture name is a plain file name beside the list: no folders, no "..".
bool isPlainPictureName(const std::string& name);

// The file name a picture op refers to; the caller writes the picture beside
// the list. An empty name leaves the op out.
using PictureNamer = std::function<std::string(const ImageRGBA& picture)>;

// A list in the form readDrawList reads, every op field that form carries
// (fields at their defaults left out). A deduv texture becomes the form's
// stand-in of the same size.
Json drawListJson(const OpList& list, const Affine& view, const PictureNamer& namePicture);

// SVG path data of the path's verbs, one to one, numbers in their shortest
// exact form; "M0 0" for an empty path.
std::string pathDataText(const Path& path);

}  // namespace sl
