#pragma once
// The lettering of text layers (labels, tags, notes, titles, sign text): its
// "write" and "type" reveals, placement, colour against the page, the
// backing card and the finish of sign lettering. The layer painter calls
// drawTextLayer (layer_paint_hooks.h) for a layer with neither a drawing nor
// a component.
#include <string_view>
#include <vector>

#include "film/vector/geometry.h"

namespace sl {

struct PaintContext;

// WCAG 2 relative luminance of the colour's red, green and blue; alpha is
// ignored.
double relativeLuminance(const RGBA& color);

struct Kit;

// The colour for words and lines a component draws straight on the page: the
// kit's ink, or its text colour where the ink is lost on the page (under 3:1
// against it) and the text colour reads better there.
RGBA pageInk(const Kit& kit);

// The pace a hand writes a letter at: x clamped to 0..1, then 0.6 of
// smoothstep and 0.4 of the straight line.
double writeEase(double x);

// The card behind a label or tag: the text box (x0, y0)-(x1, y1) in text
// units, padded by 0.55 size across and 0.45 size down, with corners of
// radius 0.5 size; one fill op under transform.
void drawLabelCard(const PaintContext& context, const Affine& transform, double x0, double y0, double x1, double y1,
                   double size, double opacity, int layer, const RGBA& color);

// Byte offsets where the UTF-8 characters of text start: every byte that is
// not a continuation byte (10xxxxxx).
std::vector<std::size_t> characterStarts(std::string_view text);

}  // namespace sl
