#pragma once
// Which film layers are labels: the lettered layers (and label items) whose
// style is one of the label styles. A drawing or component keeps the default
// style "label" without being one.
namespace sl {

struct Layer;

bool isLabelLayer(const Layer& layer);

}  // namespace sl
