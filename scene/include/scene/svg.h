#pragma once
// SVG path data (M, L, H, V, C, Q, Z) flattened into polylines: the outlines
// of shapes, drawn objects, figures, drawings and depth scenes.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace deduv {

struct SvgPoint {
  double x = 0, y = 0;
};
using SvgPolyline = std::vector<SvgPoint>;

// Where a path reader stands in its text.
struct SvgCursor {
  std::string_view text;
  std::size_t pos = 0;
};

// Moves past white space and commas.
void skipSvgSeparators(SvgCursor& cursor);

// Appends the text's polylines to `out` (curves as 16 segments each) and
// turns them y-up. True when `out` then holds at least one polyline. On
// false `message` says why ("svg: ..."), or stays empty when the text held
// no drawing command at all. Numbers use '.' whatever the locale, and must
// be finite.
bool parseSvgPath(std::string_view text, std::vector<SvgPolyline>& out, std::string& message);

}  // namespace deduv
