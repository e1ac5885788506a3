// vellora-sheet: bakes the background block of a named sheet style and shades
// it into an 8-bit PNG, the way the scene draw will shade the sheet.

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "deduv/asset_root.h"
#include "deduv/background.h"
#include "deduv/flat_frame.h"
#include "deduv/shading.h"
#include "deduv/tiles.h"
#include "deduv/worker_pool.h"
#include "platform/command_line.h"
#include "platform/picture_codec.h"

namespace {

int usage() {
  std::fprintf(stdout,
               "usage: vellora-sheet [--style plain|ruled|kraft|grid|canvas] [--type 0..7] [--overlay 0..2]\n"
               "                     [--texture 0..2] [--size WxH] [--resources DIR] [--out FILE.png]\n");
  return 0;
}

// Styles as the Background effect would set them.
bool styleNamed(const std::string& name, deduv::SceneStyle& s) {
  s = deduv::SceneStyle{};
  s.fromBackground = true;
  if (name == "plain") {
    s.textureAmount = 0.3;
  } else if (name == "ruled") {  // a school notebook
    s.lineKind = 2;
    s.textureAmount = 0.15;
    s.dust = 0.05;
  } else if (name == "kraft") {
    s.deduvType = 6;
    s.textureAmount = 0.6;
    s.dust = 0.1;
  } else if (name == "grid") {  // graph paper
    s.lineKind = 5;
    s.lineSpacing = 0.05;
    s.lineColor = {0.55, 0.75, 0.92};
    s.textureAmount = 0.15;
    s.dust = 0.05;
  } else if (name == "canvas") {  // one seamless, worn canvas
    s.canvasMode = true;
    s.deduvType = 1;
    s.deduvColor = {0.98, 0.96, 0.92};
    s.textureAmount = 0.5;
    s.stains = 0.6;
    s.scratches = 1;
    s.dust = 1;
    s.mottle = 0.6;
  } else {
    return false;
  }
  return true;
}

// One line saying what is wrong; the usage mistake's exit status.
__attribute__((format(printf, 1, 2))) int refuse(const char* format, ...) {
  char what[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(what, sizeof what, format, args);
  va_end(args);
  return platform::cli::usageMistake("vellora-sheet", what, nullptr);
}

int failed(const std::string& what) { return platform::cli::failed("vellora-sheet", what); }

// The whole text is a whole number from lo to hi.
bool readWhole(const char* text, int lo, int hi, int& out) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || v < lo || v > hi) return false;
  out = int(v);
  return true;
}

bool parseSize(const char* text, int& w, int& h) {
  char tail = 0;
  return std::sscanf(text, "%dx%d%c", &w, &h, &tail) == 2 && w > 0 && h > 0 && w <= 16384 && h <= 16384;
}

// Its sheets say they are its own (platform/written_by.h).
constexpr const char* kWriter = "vellora-sheet";

uint8_t toByte(float v) { return uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (platform::cli::isHelp(argv[i])) return usage();
  std::string styleName = "plain", resources = VELLORA_DEFAULT_RESOURCES, out = "sheet.png";
  int width = 960, height = 540, type = -1, overlay = -1;
  double textureAmount = -1;
  bool outGiven = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool hasValue = i + 1 < argc;
    if (a == "--style" && hasValue) {
      styleName = argv[++i];
    } else if (a == "--size" && hasValue) {
      if (!parseSize(argv[++i], width, height))
        return refuse("--size wants WxH up to 16384x16384, not \"%s\"", argv[i]);
    } else if (a == "--type" && hasValue) {
      if (!readWhole(argv[++i], 0, 7, type)) return refuse("--type is 0..7, not \"%s\"", argv[i]);
    } else if (a == "--overlay" && hasValue) {
      if (!readWhole(argv[++i], 0, 2, overlay)) return refuse("--overlay is 0..2, not \"%s\"", argv[i]);
    } else if (a == "--texture" && hasValue) {
      char* end = nullptr;
      textureAmount = std::strtod(argv[++i], &end);
      if (end == argv[i] || *end != '\0' || !(textureAmount >= 0 && textureAmount <= 2))
        return refuse("--texture is an amount from 0 to 2, not \"%s\"", argv[i]);
    } else if (a == "--resources" && hasValue) {
      resources = argv[++i];
    } else if (a == "--out" && hasValue) {
      out = argv[++i];
      outGiven = true;
    } else if (platform::cli::isHelp(argv[i])) {
      return usage();
    } else {
      for (const char* option : {"--style", "--size", "--type", "--overlay", "--texture", "--resources", "--out"})
        if (a == option) return refuse("%s wants a value", option);
      return refuse("unknown argument %s", a.c_str());
    }
  }
  deduv::SceneStyle style;
  if (!styleNamed(styleName, style))
    return refuse("unknown style \"%s\" (plain, ruled, kraft, grid or canvas)", styleName.c_str());
  if (type >= 0) style.deduvType = type;
  if (overlay >= 0) style.deduvTexture = overlay;
  if (textureAmount >= 0) style.textureAmount = textureAmount;
  if (const std::string why = platform::cli::outputMistake(out); !why.empty()) return failed(why);
  // sheet.png is the tool's own name: it replaces only a sheet it wrote.
  if (!outGiven)
    if (const std::string why = platform::cli::ownFileMistake(out, kWriter, "name the sheet with --out"); !why.empty())
      return failed(why);
  if (const std::string why = platform::cli::inputFolderMistake(resources); !why.empty()) return failed(why);

  deduv::setAssetRoot(resources + "/tiles");
  const auto start = std::chrono::steady_clock::now();
  const deduv::TileLibrary& lib = deduv::tileLibrary();
  // A tile the sheet needs is a file to read: without it, no sheet.
  if (!lib.allLoaded) return failed(lib.error);

  const deduv::FlatFrame frame = deduv::backgroundFlatFrame(style);
  std::array<deduv::PicturePtr, 256> slots;
  int32_t slotCount = 0;
  pk::BackgroundU bg;
  deduv::bakeBackground(bg, slots, slotCount, frame, deduv::BackgroundView{}, 0, 24, width, height);
  // Said once the sheet is written: a failed write is its one line.
  std::string slotLines;
  for (int i = 0; i < slotCount; ++i)
    slotLines += "slot " + std::to_string(i + 1) + ": " + slots[std::size_t(i)]->source + "\n";

  // Slot k of the block (1-based) as pixels and descriptor; none when unused.
  const auto slot = [&](int32_t k) -> std::pair<const void*, pk::PicDesc> {
    if (k < 1 || k > slotCount) return {nullptr, pk::PicDesc{1, 1, 4, 0}};
    const deduv::Picture& p = *slots[std::size_t(k - 1)];
    return {p.data(), p.desc()};
  };
  const auto tex = slot(bg.textureSlot), ovl = slot(bg.overlaySlot);
  const auto st = slot(bg.wearSlots[0]), sc = slot(bg.wearSlots[1]), du = slot(bg.wearSlots[2]),
             mo = slot(bg.wearSlots[3]);
  const uint8_t* texels = lib.texels.data();
  const pk::TileDesc deduvTile = lib.tiles[std::size_t(bg.deduvTile)];
  const pk::TileDesc crinkleTile = lib.tiles[std::size_t(bg.crinkleTile)];

  std::vector<uint8_t> rgb(std::size_t(width) * height * 3);
  deduv::workerPool().parallelFor(0, height, [&](int32_t lo, int32_t hi) {
    for (int32_t y = lo; y < hi; ++y) {
      // Row 0 is the bottom of the sheet; the file starts with the top row.
      uint8_t* row = rgb.data() + std::size_t(height - 1 - y) * width * 3;
      for (int32_t x = 0; x < width; ++x) {
        const deduv::Rgba c = deduv::shadeDeduv(bg, x + 0.5f, y + 0.5f, texels, deduvTile, crinkleTile, tex.first,
                                                tex.second, ovl.first, ovl.second, st.first, st.second, sc.first,
                                                sc.second, du.first, du.second, mo.first, mo.second);
        row[x * 3 + 0] = toByte(c.r);
        row[x * 3 + 1] = toByte(c.g);
        row[x * 3 + 2] = toByte(c.b);
      }
    }
  });
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();

  std::string error;
  // The writer's message names the file.
  if (!codec::writeOwnPngFile(kWriter, out, rgb.data(), width, height, 3, 8, &error)) return failed(error);
  std::fputs(slotLines.c_str(), stdout);
  char what[96];
  std::snprintf(what, sizeof what, ": %dx%d \"%s\" in %.0f ms", width, height, styleName.c_str(), ms);
  platform::cli::printLine(stdout, "", out + what);
  return 0;
}
