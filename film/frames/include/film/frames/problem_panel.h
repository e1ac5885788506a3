#pragma once
// What a film that cannot render shows instead of its frames: a dark panel
// naming the film's file and listing its problems in the built-in lettering,
// in output pixels.
#include <string>
#include <string_view>

#include "film/frames/draw_list.h"

namespace sl {

struct World;

// Where the next panel line goes: u is a thirtieth of the output height, y
// the top of the next line in pixels.
struct PanelCursor {
  double u = 0;
  double y = 0;
  DrawList& list;
};

// Resets list to the panel: the title, the film's path and the first 12
// problems (each cut to 150 bytes), then "... and N more" for the rest. The
// width is not used: lines are not wrapped. The path and each problem are
// one line each: their control bytes are written out.
void drawProblemPanel(const World& film, int width, int height, DrawList& list);

// Appends one lettered line at (1.5 u, y) and moves y below it by its block
// height and 0.9 size.
void addPanelLine(PanelCursor& cursor, std::string_view text, const RGBA& color, double size);

// A message as the panel shows it: its control bytes written out
// (platform::printable), then whole up to 150 bytes, else cut to at most 147
// bytes at a character boundary and ended with "...".
std::string panelMessage(std::string_view message);

}  // namespace sl
