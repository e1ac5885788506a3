// Draws a text in the built-in lettering: the outline kinds filled, the hand
// kind stroked with its own pen, black on a white picture with a margin.
#include "text_command.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "command_line.h"
#include "film/vector/draw_op.h"
#include "film/vector/text_path.h"
#include "frame_png.h"

namespace sl {
namespace {

constexpr double kMaxSize = 2000;
constexpr double kMaxTextSide = 16384;

const char* const kTextUsage =
    "usage: vellora-film text TEXT [--kind 0|1|2|3] [--size S] [--align left|centre|right] --out FILE.png\n";

int textUsage(const std::string& what) { return usageMistake(what, kTextUsage); }

// Takes the text only when strtod reads at least one character and stops at its end, so "" and
// "64px" fail. The isfinite test turns away "nan". value is written even on failure, so callers
// must return without using it.
bool parseNumber(const char* text, double lo, double hi, double& value) {
  char* end = nullptr;
  value = std::strtod(text, &end);
  return end != text && *end == 0 && std::isfinite(value) && value >= lo && value <= hi;
}

}  // namespace

// Expects the text in argv[2] and name/value pairs from argv[3] on. A repeated option overwrites
// the earlier value.
int textCommand(int argc, char** argv) {
  std::string out;
  double kind = 0, size = 64;
  int align = -1;
  for (int i = 3; i < argc; i += 2) {
    if (i + 1 >= argc) return unknownOption(argv[i], false, kTextUsage);
    const char* value = argv[i + 1];
    if (std::strcmp(argv[i], "--out") == 0) {
      out = value;
    } else if (std::strcmp(argv[i], "--kind") == 0) {
      // kind is parsed as a double, so 1.5 passes the range test and only the floor comparison
      // rejects it.
      if (!parseNumber(value, 0, 3, kind) || kind != std::floor(kind))
        return textUsage(std::string("--kind ") + value + ": 0, 1, 2 or 3");
    } else if (std::strcmp(argv[i], "--size") == 0) {
      if (!parseNumber(value, 1, kMaxSize, size))
        return textUsage(std::string("--size ") + value + ": a number from 1 to " + std::to_string(int(kMaxSize)));
    } else if (std::strcmp(argv[i], "--align") == 0) {
      if (std::strcmp(value, "left") == 0)
        align = -1;
      else if (std::strcmp(value, "centre") == 0 || std::strcmp(value, "center") == 0)
        align = 0;
      else if (std::strcmp(value, "right") == 0)
        align = 1;
      else
        return textUsage(std::string("--align ") + value + ": left, centre or right");
    } else if (std::strcmp(argv[i], "--resources") != 0) {
      // --resources gets here with its value already paired, and both are skipped without effect.
      return unknownOption(argv[i], true, kTextUsage);
    }
  }
  // A negative status means carry on; zero or above ends the command before any text is laid out.
  if (const int status = pngOutStatus(out, kTextUsage); status >= 0) return status;

  const TextShape shape = buildTextPath(argv[2], int(kind), size, align);
  // The block and whatever reaches out of it (descenders, accents), with
  // room for the pen and a margin.
  const PathBounds b = shape.path->bounds();
  const double pad = 0.25 * size + shape.strokeWidth;
  // Taking 0 and the block's size into the box keeps the whole block in view even where the ink is
  // smaller. With size 64, no stroke width and ink inside a 200 x 80 block, x0 and y0 are -16 and
  // the picture is 232 x 112.
  const double x0 = std::min(0.0, b.minX) - pad, y0 = std::min(0.0, b.minY) - pad;
  const double x1 = std::max(shape.width, b.maxX) + pad, y1 = std::max(shape.height, b.maxY) + pad;
  const double width = std::ceil(x1 - x0), height = std::ceil(y1 - y0);
  // Compared as doubles, before the casts to int below, which are undefined for values int cannot
  // hold.
  if (width > kMaxTextSide || height > kMaxTextSide) {
    char why[128];
    std::snprintf(why, sizeof why, "the text is too large for one picture (%.0f x %.0f pixels)", width, height);
    return textUsage(why);
  }

  OpList list;
  DrawOp op;
  op.path = shape.path;
  op.stroke = shape.handDrawn;
  op.width = shape.handDrawn ? shape.strokeWidth : 1.0;
  op.color = {0.08f, 0.08f, 0.1f, 1};
  list.ops.push_back(op);
  std::string error;
  // The translation puts the box's corner (x0, y0) at pixel (0, 0).
  if (!drawListToPng(list, Affine::translation(-x0, -y0), int(width), int(height), 0, out, error))
    return commandFailed(error);
  std::printf("text: kind %d, %d line(s), %.1f x %.1f at size %g\n", int(kind), int(shape.lineCount), shape.width,
              shape.height, size);
  return 0;
}

}  // namespace sl
