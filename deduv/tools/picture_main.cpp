// vellora-picture: writes one of the procedural scene pictures (hand, glow
// dot, mark, shape, strokes, tape, stamp, kit lettering) to a PNG, laid over a checkerboard so its
// alpha shows. Strokes show their draw-on position as a colour ramp (blue
// first, red last) shaded by the ink.

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "deduv/asset_root.h"
#include "deduv/kit_lettering.h"
#include "deduv/scene_pictures.h"
#include "deduv/stamp_picture.h"
#include "platform/command_line.h"
#include "platform/picture_codec.h"

namespace {

// Help was asked for, so the text goes to stdout and the status is 0; mistakes in the arguments go
// through refuse instead.
int usage() {
  std::fprintf(stdout,
               "usage: vellora-picture hand [left|right] | glow R G B | mark KIND VARIANT |\n"
               "                       shape star|ring|wide|triangle [--size N] |\n"
               "                       strokes scribble|spiral|fill|fillnow|dots [--scale S] |\n"
               "                       tape clear|masking [--resources DIR] |\n"
               "                       stamp TEXT [--round] | lettering TEXT [--scale S]\n"
               "                       [--back dark|light] [--out FILE.png]\n"
               "  KIND: dash, dot, foot, foot-mirrored, arrow (or 0..4); VARIANT: 0, 1 or 2\n");
  return 0;
}

// One line saying what is wrong; the usage mistake's exit status.
__attribute__((format(printf, 1, 2))) int refuse(const char* format, ...) {
  // vsnprintf cuts the message at 511 characters plus the terminator, so a very long argument
  // quoted back is shortened, never overrun.
  char what[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(what, sizeof what, format, args);
  va_end(args);
  return platform::cli::usageMistake("vellora-picture", what, nullptr);
}

// For files and pictures that let the run down, where refuse is for arguments that make no sense.
int failed(const std::string& what) { return platform::cli::failed("vellora-picture", what); }

// Its pictures say they are its own (platform/written_by.h).
constexpr const char* kWriter = "vellora-picture";

// The whole text is one finite number.
bool readNumber(const std::string& text, double& out) {
  // strtod leaves end at the first character it could not use, so "12px" stops at "p" and is
  // refused. Empty text also ends on '\0', hence the separate test, and isfinite turns away "inf",
  // "nan" and overflows such as "1e999". out is overwritten even when the answer is false.
  char* end = nullptr;
  out = std::strtod(text.c_str(), &end);
  return !text.empty() && end && *end == '\0' && std::isfinite(out);
}

// A mark kind by name or by its number 0..4.
bool markKindNamed(const std::string& name, int32_t& kind) {
  // The position in this list is the kind's number: "foot-mirrored" and "3" both give 3. kind
  // keeps its old value when nothing matches.
  static const char* const kNames[] = {"dash", "dot", "foot", "foot-mirrored", "arrow"};
  for (int32_t k = 0; k < 5; ++k)
    if (name == kNames[k] || name == std::to_string(k)) {
      kind = k;
      return true;
    }
  return false;
}

// Drawings narrower than this (on their longer side) show nothing to look at.
constexpr double kMinStrokesPixels = 16;

using deduv::ShapePoint;
using deduv::ShapePolygon;

// Walks 2 * points corners, outer and inner radius in turn, starting straight up at 90 degrees.
// With 5 points the step is 36 degrees and there are 10 corners. The first corner isn't repeated
// at the end, so a caller that wants a closed line must add it.
ShapePolygon star(double cx, double cy, double outer, double inner, int points) {
  ShapePolygon p;
  for (int i = 0; i < 2 * points; ++i) {
    const double a = M_PI / 2 + i * M_PI / points, r = i % 2 ? inner : outer;
    p.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
  }
  return p;
}

ShapePolygon circle(double cx, double cy, double r, int n) {
  ShapePolygon p;
  for (int i = 0; i < n; ++i) p.push_back({cx + r * std::cos(2 * M_PI * i / n), cy + r * std::sin(2 * M_PI * i / n)});
  return p;
}

// Replaces polys on a match and leaves it alone on an unknown name.
bool shapeNamed(const std::string& name, std::vector<ShapePolygon>& polys) {
  if (name == "star") {
    polys = {star(0, 0, 1, 0.42, 5)};
  } else if (name == "ring") {  // a hole by the even-odd rule
    polys = {circle(0, 0, 1, 96), circle(0, 0, 0.55, 64)};
  } else if (name == "wide") {  // a 16:9 frame
    polys = {{{0, 0}, {16, 0}, {16, 9}, {0, 9}}};
  } else if (name == "triangle") {
    polys = {{{0, 0}, {1, 0}, {0.35, 0.9}}};
  } else {
    return false;
  }
  return true;
}

// widths is either empty, as for the scribble, or runs parallel to strokes, one entry per stroke.
// width is the single value handed over beside them.
struct Drawing {
  std::vector<std::vector<ShapePoint>> strokes;
  std::vector<double> widths;
  double width = 0.04;
};

bool drawingNamed(const std::string& name, Drawing& d) {
  if (name == "scribble") {  // a wavy underline, a loop and a tick
    std::vector<ShapePoint> wave, loop, tick;
    // 81 points from x = 0 to 4.
    for (int i = 0; i <= 80; ++i) wave.push_back({i / 20.0, 0.15 * std::sin(i * 0.35)});
    // The angle reaches 12.6, about two full turns, while the centre drifts right by about 1 unit,
    // so the turns don't lie on top of each other.
    for (int i = 0; i <= 90; ++i) {
      const double a = i * 0.14;
      loop.push_back({1.2 + 0.08 * a + 0.5 * std::cos(a), 1.0 + 0.5 * std::sin(a)});
    }
    tick = {{2.9, 1.0}, {3.2, 0.7}, {3.9, 1.6}};
    d.strokes = {wave, loop, tick};
  } else if (name == "spiral") {
    std::vector<ShapePoint> s;
    // The angle runs to 20 radians, a little over three turns, as the radius grows from 0.1 to
    // 1.7.
    for (int i = 0; i <= 400; ++i) {
      const double a = i * 0.05;
      s.push_back({(0.1 + 0.08 * a) * std::cos(a), (0.1 + 0.08 * a) * std::sin(a)});
    }
    d.strokes = {s};
  } else if (name == "fill" || name == "fillnow") {  // an outlined star filled as group 0 or 500
    const ShapePolygon st = star(0, 0, 1, 0.45, 5);
    std::vector<ShapePoint> outline(st.begin(), st.end());
    // A stroke is an open line, so the first corner is added again to close the outline; the
    // filling stroke below goes without it.
    outline.push_back(st.front());
    d.strokes = {outline, std::vector<ShapePoint>(st.begin(), st.end())};
    // One entry per stroke: 0 for the outline, then a negative value that marks the filling and
    // carries its group as -100 minus the group, so group 500 becomes -600.
    d.widths = {0, name == "fill" ? -100.0 : -600.0};
  } else if (name == "dots") {  // single points and ever thinner lines
    for (int i = 0; i < 5; ++i) d.strokes.push_back({{i * 0.5, 1.0}});
    for (int i = 0; i < 5; ++i) {
      d.strokes.push_back({{i * 0.5, 0}, {i * 0.5 + 0.3, 0.6}});
      // The first pass grows widths from empty to 6 entries, which gives the five single points a
      // 0; later passes add one each. This keeps widths in step with strokes.
      d.widths.resize(d.strokes.size(), 0);
      // Each line is a quarter as wide as the one before: 0.08, 0.02, 0.005, 0.00125, 0.0003125.
      d.widths.back() = 0.08 / (1 << (2 * i));
    }
  } else {
    return false;
  }
  return true;
}

// Adding 0.5 rounds to the nearest byte instead of cutting down: 0.5 gives 128. The clamp keeps
// the result inside 0..255.
uint8_t toByte(double v) { return uint8_t(std::clamp(v, 0.0, 1.0) * 255.0 + 0.5); }

// Blue, cyan, green, yellow, red along t in 0..1.
void ramp(double t, double rgb[3]) {
  // Three clamped slopes overlap to make the colours: t = 0 gives (0, 0, 1), 0.5 gives (0.5, 1,
  // 0.5), 0.75 gives (1, 0.5, 0) and 1 gives (1, 0, 0).
  t = std::clamp(t, 0.0, 1.0);
  rgb[0] = std::clamp(2.0 * t - 0.5, 0.0, 1.0);
  rgb[1] = std::clamp(1.5 - std::fabs(4.0 * t - 2.0), 0.0, 1.0);
  rgb[2] = std::clamp(1.5 - 2.0 * t, 0.0, 1.0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return refuse("no picture named");
  // Help is looked for in all arguments before any is parsed, so it wins over mistakes elsewhere
  // on the line.
  for (int i = 1; i < argc; ++i)
    if (platform::cli::isHelp(argv[i])) return usage();
  // The picture's name has to come first; options and further words may then follow in any order.
  const std::string kind = argv[1];
  std::vector<std::string> args;
  std::string out = "picture.png", resources = VELLORA_DEFAULT_RESOURCES, back;
  int size = 640;
  double scale = 200;
  bool round = false, outGiven = false;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    // An option that needs a value but stands last matches none of the value branches and falls
    // through to the "--" branch below. The value itself is taken whatever it looks like.
    const bool hasValue = i + 1 < argc;
    double number = 0;
    if (a == "--out" && hasValue) {
      out = argv[++i];
      outGiven = true;
    } else if (a == "--size" && hasValue) {
      const std::string text = argv[++i];
      // The range is checked while the number is still a double, so the cast to int below can't
      // overflow.
      if (!readNumber(text, number) || number != std::floor(number) || number < deduv::kShapeMinSize ||
          number > deduv::kShapeMaxSize)
        return refuse("--size wants a whole number of pixels from %d to %d, not \"%s\"", deduv::kShapeMinSize,
                      deduv::kShapeMaxSize, text.c_str());
      size = int(number);
    } else if (a == "--scale" && hasValue) {
      const std::string text = argv[++i];
      if (!readNumber(text, scale) || scale <= 0)
        return refuse("--scale wants pixels per unit above 0, not \"%s\"", text.c_str());
    } else if (a == "--resources" && hasValue) {
      resources = argv[++i];
    } else if (a == "--back" && hasValue) {
      back = argv[++i];
      if (back != "dark" && back != "light") return refuse("--back is dark or light, not \"%s\"", back.c_str());
    } else if (a == "--round") {
      // Options are accepted for every kind, though only some kinds read them: round matters to
      // stamp, size to shape, scale to strokes and lettering.
      round = true;
    } else if (a.rfind("--", 0) == 0) {
      // Known options with a value were handled above, so hasValue here means the name is unknown.
      // A trailing "--size" gets "wants a value", a trailing "--foo" gets "unknown option".
      return hasValue || (a != "--out" && a != "--size" && a != "--scale" && a != "--resources" && a != "--back")
                 ? refuse("unknown option %s", a.c_str())
                 : refuse("%s wants a value", a.c_str());
    } else {
      // Only a double dash makes an option, so a negative number such as -1 arrives here as a
      // plain word.
      args.push_back(a);
    }
  }

  // The output path is checked before any drawing, so a bad one costs no work.
  if (const std::string why = platform::cli::outputMistake(out); !why.empty()) return failed(why);
  // picture.png is the tool's own name: it replaces only a picture it wrote.
  if (!outGiven)
    if (const std::string why = platform::cli::ownFileMistake(out, kWriter, "name the picture with --out"); !why.empty())
      return failed(why);

  deduv::PicturePtr pic;
  double total = 0;
  if (kind == "hand") {
    if (args.size() > 1 || (args.size() == 1 && args[0] != "left" && args[0] != "right"))
      return refuse("hand is left or right, not \"%s\"", args.empty() ? "" : args[0].c_str());
    // With no word given this passes false, the same as "right".
    pic = deduv::makeHandPicture(!args.empty() && args[0] == "left");
  } else if (kind == "glow") {
    double rgb[3];
    if (args.size() != 3) return refuse("glow wants three numbers R G B");
    for (int k = 0; k < 3; ++k)
      if (!readNumber(args[k], rgb[k])) return refuse("glow wants numbers, not \"%s\"", args[k].c_str());
    pic = deduv::makeGlowDotPicture(rgb[0], rgb[1], rgb[2]);
  } else if (kind == "mark") {
    int32_t markKind = 0;
    if (args.size() != 2) return refuse("mark wants KIND VARIANT");
    if (!markKindNamed(args[0], markKind))
      return refuse("unknown mark kind \"%s\" (dash, dot, foot, foot-mirrored, arrow or 0..4)", args[0].c_str());
    if (args[1] != "0" && args[1] != "1" && args[1] != "2")
      return refuse("unknown mark variant \"%s\" (0, 1 or 2)", args[1].c_str());
    // The test above leaves just one digit, so the subtraction gives 0, 1 or 2.
    pic = deduv::makeMarkPicture(markKind, args[1][0] - '0');
  } else if (kind == "shape") {
    std::vector<ShapePolygon> polys;
    if (args.size() != 1) return refuse("shape wants one name (star, ring, wide or triangle)");
    if (!shapeNamed(args[0], polys))
      return refuse("unknown shape \"%s\" (star, ring, wide or triangle)", args[0].c_str());
    pic = deduv::makeShapePicture(polys, size, true);
  } else if (kind == "strokes") {
    Drawing d;
    if (args.size() != 1) return refuse("strokes wants one name (scribble, spiral, fill, fillnow or dots)");
    if (!drawingNamed(args[0], d))
      return refuse("unknown strokes \"%s\" (scribble, spiral, fill, fillnow or dots)", args[0].c_str());
    double wu = 0, hu = 0;
    pic = deduv::makeStrokesPicture(d.strokes, d.widths, d.width, scale, 0.02, 7, wu, hu, total);
    const double longer = std::max(wu, hu);
    // The extent is known only after drawing, so the check comes here. A drawing 2 units long at
    // scale 5 would be 10 pixels, and the message suggests ceil(16 / 2) = 8. The 1e-9 floor avoids
    // dividing by zero.
    if (longer * scale < kMinStrokesPixels)
      return refuse("--scale %g draws %s %.1f pixels across; use at least %g", scale, args[0].c_str(),
                    longer * scale, std::ceil(kMinStrokesPixels / std::max(longer, 1e-9)));
    std::printf("strokes: %.3f x %.3f units, draw-on length %.3f\n", wu, hu, total);
    if (back.empty()) back = "light";
  } else if (kind == "tape") {
    if (args.size() != 1 || (args[0] != "clear" && args[0] != "masking"))
      return refuse("tape is clear or masking, not \"%s\"", args.empty() ? "" : args[0].c_str());
    if (const std::string why = platform::cli::inputFolderMistake(resources); !why.empty()) return failed(why);
    // The asset root has to be set before the tape picture is asked for.
    deduv::setAssetRoot(resources + "/tiles");
    pic = deduv::tapePicture(args[0] == "masking" ? 1 : 0);
  } else if (kind == "stamp" && args.size() == 1) {
    // The seed a scene's stamp of this word gets (FNV-1a of its bytes).
    uint32_t seed = 2166136261u;
    // Reading the bytes as unsigned char matters for non-ASCII text: a negative char would flip
    // the upper bits of the seed too. The multiplication wraps at 32 bits, as the hash expects.
    for (unsigned char c : args[0]) seed = (seed ^ c) * 16777619u;
    pic = deduv::makeStampPicture(args[0], round, {0.78, 0.17, 0.15}, seed);
    if (back.empty()) back = "light";
  } else if (kind == "lettering" && args.size() == 1) {
    Drawing d;
    for (const deduv::LetterStroke& line : deduv::kitLetteringStrokes(args[0], 1.0, false)) {
      // The reference is good only until the next emplace_back, which may move the strokes.
      auto& stroke = d.strokes.emplace_back();
      for (const auto& p : line) stroke.push_back({p[0], p[1]});
    }
    d.width = 0.12;
    double wu = 0, hu = 0;
    pic = deduv::makeStrokesPicture(d.strokes, d.widths, d.width, scale, 0.02, 7, wu, hu, total);
    std::printf("lettering: %zu strokes, %.3f x %.3f units\n", d.strokes.size(), wu, hu);
    if (back.empty()) back = "light";
  } else if (kind == "stamp" || kind == "lettering") {
    return refuse("%s wants one TEXT", kind.c_str());
  } else {
    return refuse("unknown picture \"%s\" (hand, glow, mark, shape, strokes, tape, stamp or lettering)", kind.c_str());
  }
  if (!pic && kind == "tape")
    return failed("the tape picture can't be read from " + resources + "/tiles");
  if (!pic) return failed("no picture for these arguments");

  // An empty back counts as dark, which is what kinds that set no default of their own get.
  const bool light = back == "light";
  const int w = pic->width, h = pic->height;
  std::vector<uint8_t> rgb(size_t(w) * size_t(h) * 3);
  for (int r = 0; r < h; ++r) {
    // Picture row 0 is the bottom one, so it lands in the last row of the buffer.
    uint8_t* row = rgb.data() + size_t(h - 1 - r) * size_t(w) * 3;  // the file starts at the top
    for (int c = 0; c < w; ++c) {
      const bool odd = ((c / 16) + (r / 16)) % 2;
      const double bg = light ? (odd ? 0.93 : 0.85) : (odd ? 0.30 : 0.22);
      double colour[3], alpha;
      if (pic->isFloat) {
        // stride counts floats here and bytes in the 8-bit branch. Channel 0 is the draw-on
        // position, 1 the ink and 3 the alpha.
        const float* p = reinterpret_cast<const float*>(pic->pixels.data()) + size_t(r) * size_t(pic->stride) + 4 * c;
        // Dividing by the whole draw-on length brings the position to 0..1; a length of 0 shows as
        // blue.
        ramp(total > 0 ? p[0] / total : 0.0, colour);
        // Even without ink 35% of the colour stays, so the ramp can still be read.
        for (double& v : colour) v *= 0.35 + 0.65 * p[1];
        alpha = p[3];
        for (double& v : colour) v *= alpha;  // premultiply like the 8-bit pictures
      } else {
        const uint8_t* p = pic->pixels.data() + size_t(r) * size_t(pic->stride) + 4 * c;
        for (int k = 0; k < 3; ++k) colour[k] = p[k] / 255.0;
        alpha = p[3] / 255.0;
      }
      // The colour already carries its alpha, so only the background is weighted: 0.2 at alpha
      // 0.25 over 0.93 gives 0.8975, byte 229.
      for (int k = 0; k < 3; ++k) row[3 * c + k] = toByte(colour[k] + bg * (1 - alpha));
    }
  }
  std::string error;
  // The writer's message names the file.
  if (!codec::writeOwnPngFile(kWriter, out, rgb.data(), w, h, 3, 8, &error)) return failed(error);
  platform::cli::printLine(stdout, "", out + ": " + std::to_string(w) + "x" + std::to_string(h) + " \"" + pic->source + "\"");
  return 0;
}
