// The layer a refused frame names; see left_out.h.
#include "film/frames/left_out.h"

#include <algorithm>

#include "film/document/world.h"
#include "film/frames/compose_frame.h"
#include "film/frames/line_boil.h"
#include "film/vector/tile_frame.h"

namespace sl {

int opOriginLayer(const World& film, const std::vector<DrawOp>& ops, std::size_t k) {
  if (k >= ops.size()) return -1;
  const DrawOp& op = ops[k];
  const int tag = op.tag;
  if (tag < 0 || std::size_t(tag) >= film.layers.size()) return -1;
  // A lens shows the ops below it through its disc: each copy keeps its
  // source's path, and is the only op of the lens with a clip.
  if (!op.clipPath || !op.path || !(film.layers[std::size_t(tag)].magnifyZoom > 1)) return tag;
  const std::shared_ptr<const Path> boiledFrom = boilSourceOf(op.path.get());
  for (const Path* source : {op.path.get(), boiledFrom.get()}) {
    if (!source) continue;
    for (std::size_t j = k; j-- > 0;) {
      const DrawOp& o = ops[j];
      if (o.path.get() == source && o.tag != tag && !o.clipPath && o.tag >= 0 &&
          std::size_t(o.tag) < film.layers.size())
        return o.tag;
    }
  }
  return tag;
}

std::string leftOutLayerName(const World& film, const DrawList& list, int width, int height, std::int32_t tag) {
  std::vector<std::uint8_t> over;
  tallyFrameBudgets(list.ops, list.view, width, height, &over);
  const auto first = std::find(over.begin(), over.end(), std::uint8_t(1));
  if (first == over.end()) return taggedLayerName(film, tag);
  return taggedLayerName(film, opOriginLayer(film, list.ops, std::size_t(first - over.begin())));
}

}  // namespace sl
