#include "frame_png.h"

#include <cstdint>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "film/vector/tile_frame.h"
#include "platform/picture_codec.h"

namespace sl {

bool drawListToRgba(const OpList& list, const Affine& view, int width, int height, int threads,
                    std::vector<std::uint8_t>& rgba, std::string& error, FramePngStats* stats,
                    const PrepRunner& runPrep, const OpNamer& whose) {
  std::vector<float> pixels;
  try {
    pixels.assign(static_cast<std::size_t>(width) * height * 4, 0.0f);
    TileFrame frame;
    const auto prep = [&] { prepDrawItems(list, view, width, height, frame); };
    if (runPrep)
      runPrep(prep);
    else
      prep();
    RasterWindow window;
    window.rowStride = width * 4;
    window.toX = width;
    window.toY = height;
    RasterThreads rt;
    rt.count = threads;
    // A frame drawn without some of its shapes is no picture of the film.
    const FrameBudgetTally tally{frame.opsOverBudget, frame.opsOverTileBudget, frame.firstOverTag};
    if (const std::string left = frameBudgetProblem(tally, whose); !left.empty()) {
      error = left + ", no picture written";
      return false;
    }
    frame.rasterize(pixels.data(), window, rt);
    if (stats) *stats = {frame.cmdCount, frame.prepMs};
    // Output rows count upward; the PNG runs top-down, straight alpha.
    rgba.assign(pixels.size(), 0);
  } catch (const std::bad_alloc&) {
    // The size of the frame and of its list is all there is to say: each
    // budget of the engine held, and yet there was no room.
    const std::uint64_t mb = (std::uint64_t(width) * std::uint64_t(height) * 20 + 999999) / 1000000;
    error = "the frame of " + std::to_string(width) + " x " + std::to_string(height) + " pixels (" +
            std::to_string(list.ops.size()) + " shapes) ran out of memory being drawn; its pictures alone take " +
            std::to_string(mb) + " MB";
    return false;
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
  for (int r = 0; r < height; ++r) {
    const float* src = &pixels[static_cast<std::size_t>(r) * width * 4];
    std::uint8_t* dst = &rgba[static_cast<std::size_t>(height - 1 - r) * width * 4];
    for (int x = 0; x < width; ++x) {
      const float a = src[x * 4 + 3];
      for (int c = 0; c < 4; ++c) {
        float v = c == 3 ? a : (a > 1e-6f ? src[x * 4 + c] / a : 0.0f);
        if (!(v >= 0)) v = 0;
        // lround of the same float product: adding the half in double is
        // exact there, so the bytes do not change, only the cost.
        const float p = (v < 1.0f ? v : 1.0f) * 255.0f;
        dst[x * 4 + c] = static_cast<std::uint8_t>(double(p) + 0.5);
      }
    }
  }
  return true;
}

bool drawListToPng(const OpList& list, const Affine& view, int width, int height, int threads,
                   const std::string& path, std::string& error, FramePngStats* stats, std::string_view writer) {
  std::vector<std::uint8_t> rgba;
  if (!drawListToRgba(list, view, width, height, threads, rgba, error, stats)) return false;
  if (writer.empty()) return codec::writePngFile(path, rgba.data(), width, height, 4, 8, &error);
  return codec::writeOwnPngFile(writer, path, rgba.data(), width, height, 4, 8, &error);
}

}  // namespace sl
