// The problem panel; see problem_panel.h.
#include "film/frames/problem_panel.h"

#include <algorithm>
#include <string>

#include "film/document/world.h"
#include "film/vector/text_path.h"
#include "platform/printable.h"

namespace sl {

namespace {

constexpr std::size_t kShownProblems = 12;
constexpr std::size_t kLongestMessage = 150;
constexpr RGBA kPanel{0.13f, 0.14f, 0.17f, 1};
constexpr RGBA kTitle{1.0f, 0.75f, 0.4f, 1};
constexpr RGBA kPath{0.7f, 0.74f, 0.8f, 1};
constexpr RGBA kMessage{0.95f, 0.95f, 0.97f, 1};
constexpr RGBA kOverflow{0.9f, 0.9f, 0.9f, 1};

}  // namespace

std::string panelMessage(std::string_view text) {
  // The lettering starts a new line at a newline: a name's control bytes are
  // written out, so one message stays one line.
  const std::string written = platform::printable(text);
  const std::string_view message = written;
  if (message.size() <= kLongestMessage) return written;
  // A cut inside a character would leave a lead byte that swallows the dots.
  std::size_t end = kLongestMessage - 3;
  while (end > 0 && (static_cast<unsigned char>(message[end]) & 0xC0u) == 0x80u) --end;
  return std::string(message.substr(0, end)).append("...");
}

void addPanelLine(PanelCursor& cursor, std::string_view text, const RGBA& color, double size) {
  const TextShape shape = buildTextPath(text, 0, size, -1, false, 0.55);
  DrawOp op;
  op.path = shape.path;
  op.xf = Affine::translation(1.5 * cursor.u, cursor.y);
  op.color = color;
  cursor.list.ops.push_back(std::move(op));
  cursor.y += 0.9 * size + shape.height;
}

void drawProblemPanel(const World& film, int, int height, DrawList& list) {
  list = DrawList{};
  list.background = kPanel;
  list.view = Affine{};
  const double u = std::max(height, 1) / 30.0;
  PanelCursor cursor{u, 2 * u, list};
  addPanelLine(cursor, "Storyloom: this file has problems", kTitle, 1.1 * u);
  addPanelLine(cursor, platform::printable(film.path), kPath, 0.6 * u);
  const std::size_t count = film.errors.size();
  for (std::size_t k = 0; k < std::min(count, kShownProblems); ++k)
    addPanelLine(cursor, panelMessage(film.errors[k]), kMessage, 0.7 * u);
  if (count > kShownProblems)
    addPanelLine(cursor, std::string("... and ").append(std::to_string(count - kShownProblems)).append(" more"),
                 kOverflow, 0.7 * u);
}

}  // namespace sl
