/*
 * Decides whether a layer counts as a label: it needs text or the label item mark, and a style
 * exactly equal to one of the listed names.
 */
#include "film/frames/label_layers.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "film/document/layer.h"

namespace sl {

bool isLabelLayer(const Layer& layer) {
  static constexpr std::array<std::string_view, 12> kStyles = {
      "label", "title", "tag", "note", "number", "sign", "banner", "flag", "plaque", "painted", "scroll", "callout"};
  if (layer.text.empty() && !layer.labelItem) return false;
  return std::find(kStyles.begin(), kStyles.end(), layer.style) != kStyles.end();
}

}  // namespace sl
