#pragma once
// Helpers of the text card tests: a scratch Resources folder holding a small
// macro beside the bundle's card pictures, macro text builders, and PNG
// dumps of planes (set VELLORA_TEXT_CARD_DUMP to a folder to look at them).
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "macro/lua_bridge.h"
#include "macro/text_plane.h"
#include "macro/text_rig.h"
#include "platform/picture_codec.h"
#include "textrig_fixture.h"

namespace textcard_test {

inline std::string bundleResources() { return VELLORA_RESOURCES_DIR; }

class ScratchDir {
 public:
  ScratchDir() {
    static int serial = 0;
    dir_ = std::filesystem::temp_directory_path() /
           ("textcard_" + std::to_string(::getpid()) + "_" + std::to_string(++serial));
    std::filesystem::create_directories(dir_);
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  std::string path() const { return dir_.string(); }
  std::string write(const std::string& name, const std::string& bytes) const {
    const std::filesystem::path p = dir_ / name;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
    return p.string();
  }

 private:
  std::filesystem::path dir_;
};

// The macro text builders are the text rig tests' own.
using textrig_test::macroText;
using textrig_test::tool;
inline constexpr auto& value = textrig_test::valueInput;
inline constexpr auto& expr = textrig_test::exprInput;

// A rig state over a scratch Resources folder whose macro is `macro` and
// whose card pictures are the bundle's; expressions already run once.
struct MacroCard {
  ScratchDir dir;
  std::unique_ptr<macro::TextRigState> state = std::make_unique<macro::TextRigState>();
  std::string error;
  bool ok = false;

  MacroCard(const std::string& macroBody, int32_t w, int32_t h, double time = 0) {
    const std::string path = dir.write("vellora-text-1.1.1/Vellora Text.setting", macroText(macroBody));
    std::error_code ec;
    std::filesystem::create_directory_symlink(bundleResources() + "/vellora-text-1.1.1/vellora_text",
                                              dir.path() + "/vellora-text-1.1.1/vellora_text", ec);
    state->macroFolder = dir.path();
    ok = macro::loadMacroExpressions(state->bridge, path, error);
    macro::scanMacroSplines(path, state->splineKeys);
    run(w, h, time);
  }
  void run(int32_t w, int32_t h, double time) {
    macro::setExpressionPrefs(state->bridge, w, h, 25, time, 100);
    macro::runExpressions(state->bridge);
  }
};

// The plane over a grey ground as 8-bit RGBA, top row first.
inline std::vector<uint8_t> planePreview(const macro::RgbaPlane& p, float ground = 0.35f) {
  std::vector<uint8_t> out(size_t(p.width) * size_t(p.height) * 4);
  for (int32_t r = 0; r < p.height; ++r)
    for (int32_t x = 0; x < p.width; ++x) {
      const float* q = p.rgba.data() + (size_t(r) * size_t(p.width) + size_t(x)) * 4;
      uint8_t* o = out.data() + (size_t(p.height - 1 - r) * size_t(p.width) + size_t(x)) * 4;
      for (int c = 0; c < 3; ++c)
        o[c] = uint8_t(std::clamp(q[c] + (1 - q[3]) * ground, 0.0f, 1.0f) * 255.0f + 0.5f);
      o[3] = 255;
    }
  return out;
}

// Writes the plane when VELLORA_TEXT_CARD_DUMP names a folder.
inline void dumpPlane(const macro::RgbaPlane& p, const std::string& name) {
  const char* dir = std::getenv("VELLORA_TEXT_CARD_DUMP");
  if (!dir || p.width <= 0 || p.height <= 0) return;
  std::string error;
  codec::writePngFile(std::string(dir) + "/" + name + ".png", planePreview(p).data(), p.width, p.height, 4, 8,
                      &error);
}

// Alpha of the plane at a frame position (0 outside).
inline float alphaAt(const macro::RgbaPlane& p, int32_t x, int32_t y) {
  return p.contains(x, y) ? p.at(x, y)[3] : 0.0f;
}

}  // namespace textcard_test
