/*
 * Turns the errors of a world that failed to read into a frame of plain text strips.
 * buildProblemCard wraps each error into short lines, then lays a title, the scene's file name and
 * those lines down the frame. Each strip is made into a picture and appended to the frame's items,
 * so the order of the calls is the order of the items. A world without a path gets fixed help text
 * instead.
 */
#include "scene/problem_card.h"

#include <algorithm>

#include "deduv/text_picture.h"
#include "platform/printable.h"

namespace deduv {

// Breaks at spaces, at 70 bytes a line: 65 bytes and a word of 4 make 70 and stay together, 66 and
// 4 make 71 and split. Later lines start with four spaces, which count too. A longer word is kept
// whole.
void wrapProblemText(std::vector<std::string>& lines, const std::string& text) {
  if (text.empty()) return;
  std::string cur;
  size_t start = 0;
  // The last word leaves start at size + 1, which ends the loop; a text ending in a space gives
  // one empty last word.
  while (start <= text.size()) {
    size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(start, end - start);
    if (!cur.empty() && cur.size() + 1 + word.size() > 70) {
      lines.push_back(cur);
      cur = "    ";
    }
    if (!cur.empty() && cur != "    ") cur += ' ';
    cur += word;
    start = end + 1;
  }
  if (!cur.empty()) lines.push_back(cur);
}

void addCardLine(FlatFrame& frame, int width, int height, const std::string& text, double y, double size, double r,
                 double g, double b) {
  if (width <= 0 || height <= 0) return;
  PicturePtr pic = makeTextPicture(text, std::max(height * size, 4.0), r, g, b, 0);
  if (!pic) return;
  FlatItem item;
  item.picture = pic;
  item.size = double(std::max(pic->width, pic->height)) / height;
  // Half the strip's own width is added to the margin, so strips of different lengths share a left
  // edge: 960 pixels in a 1920 frame give 0.25 + 0.06 = 0.31.
  item.x = pic->width * 0.5 / width + 0.06;
  item.y = y;
  item.lift = 0;
  item.kind = 1;
  item.seed = int32_t(frame.items.size()) * 7 + 1;
  // The paper margin grows with a piece's longer side: held to what a short
  // line gets, so a long line's strip doesn't cover the line above it.
  if (pic->width > 0) item.edgeScale = std::min(1.0, 6.0 * pic->height / pic->width);
  frame.items.push_back(std::move(item));
}

FlatFrame buildProblemCard(const World& world, int width, int height) {
  FlatFrame frame;
  frame.style.textureAmount = 0.2;
  frame.style.mottle = 0.1;
  frame.wiggle = 0;
  frame.wander = 0;
  frame.vignette = 0;
  frame.style.wiggle = 0;
  frame.style.wander = 0;
  frame.style.vignette = 0;

  std::vector<std::string> lines;
  for (const std::string& error : world.errors) {
    if (lines.size() >= 14) break;
    // The reader writes out the names it quotes; anything left is written out here.
    wrapProblemText(lines, platform::printableMessage(error));
  }
  if (world.errors.size() >= 2) lines.push_back(std::to_string(world.errors.size()) + " problems in all.");

  const std::string& path = world.path;
  // Either kind of slash ends the folder part; a path with neither is shown whole.
  const size_t cut = path.find_last_of("/\\");
  const std::string name = platform::printable(cut == std::string::npos ? path : path.substr(cut + 1));

  if (path.empty()) {
    addCardLine(frame, width, height, "Vellora World: no scene file", 0.88, 0.045, 0.6, 0.08, 0.08);
    addCardLine(frame, width, height, "No scene file: paste the path of world.json into Scene File.", 0.72, 0.034, 0.1,
                0.1, 0.1);
    addCardLine(frame, width, height,
                "(In the Inspector, Vellora World > Scene File. The editor's Send to Resolve fills it in for you.)",
                0.64, 0.026, 0.25, 0.25, 0.25);
    return frame;
  }
  addCardLine(frame, width, height, "Vellora World: the scene file has a problem", 0.88, 0.045, 0.6, 0.08, 0.08);
  addCardLine(frame, width, height, name, 0.81, 0.03, 0.25, 0.25, 0.25);
  for (size_t i = 0; i < lines.size(); ++i) {
    // Row 13 lands at 0.07 and row 14 would be at 0.02, so fourteen rows are drawn at most.
    const double y = 0.72 - 0.05 * double(i);
    if (y < 0.05) break;
    addCardLine(frame, width, height, lines[i], y, 0.026, 0.1, 0.1, 0.1);
  }
  return frame;
}

}  // namespace deduv
