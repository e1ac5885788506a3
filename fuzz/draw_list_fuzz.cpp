// Draw lists as `vellora-film draw` reads them: any text is refused with a
// message or read into ops, and a small list is then prepared and shaded at a
// small size without a crash whatever numbers it holds.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "draw_list.h"
#include "film/vector/tile_frame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 64 * 1024) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  sl::Json doc;
  std::string error;
  if (!sl::parseJson(text, doc, error)) return 0;
  // Pictures come from memory: a 2x2 with one clear texel.
  auto load = [](const std::string&, sl::ImageRGBA& image, std::string&) {
    image.width = image.height = 2;
    image.pixels = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 0, 0, 0, 0};
    return true;
  };
  sl::DrawListFile list;
  if (!sl::readDrawList(doc, load, list, error)) {
    if (error.empty()) std::abort();
    return 0;
  }
  if (list.list.ops.size() > 64 || (list.list.deduv && list.list.deduvSize > 64)) return 0;
  for (const sl::DrawOp& op : list.list.ops)
    if (op.path->verbs.size() > 64 || (op.clipPath && op.clipPath->verbs.size() > 64)) return 0;
  sl::TileFrame frame;
  sl::prepDrawItems(list.list, list.view, 64, 48, frame);
  if (frame.cmdCount < 0 || static_cast<size_t>(frame.cmdTags.size()) != static_cast<size_t>(frame.cmdCount)) std::abort();
  std::vector<float> out(64 * 48 * 4);
  sl::RasterWindow win{0, 0, 64 * 4, 0, 0, 64, 48};
  frame.rasterize(out.data(), win, {1, {}});
  return 0;
}
