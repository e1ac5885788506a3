// vellora-textrig: the text macro from the command line.
//   --time T --dump NAME,NAME,...   evaluated values (Tool.Input, or a VT control by name;
//                                   "controls" for all 62 published controls)
//   --root TOOL --out FILE.png      the tool graph from TOOL on the CPU rig
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "deduv/rig.h"
#include "deduv/worker_pool.h"
#include "macro/lua_bridge.h"
#include "macro/rig_graph.h"
#include "macro/text_controls.h"
#include "macro/text_rig.h"
#include "platform/picture_codec.h"

namespace {

void usage() {
  std::fprintf(stderr,
               "usage: vellora-textrig [--resources DIR] [--time T] [--size WxH] [--rate FPS] [--end FRAMES]\n"
               "                       [--set CONTROL=VALUE]... [--dump NAME,NAME,...] [--root TOOL --out FILE.png]\n");
}

std::string formatValue(const macro::LuaValue& v) {
  char buf[128];
  switch (v.kind) {
    case 1:
      std::snprintf(buf, sizeof buf, "%.9g", v.x);
      return buf;
    case 2: {
      std::string s = "\"";
      for (char c : v.text) s += c == '\n' ? std::string("\\n") : (unsigned char)c < 32 ? std::string("\\x") + "0123456789abcdef"[c >> 4] + "0123456789abcdef"[c & 15] : std::string(1, c);
      return s + "\"";
    }
    case 3:
      std::snprintf(buf, sizeof buf, "(%.9g, %.9g)", v.x, v.y);
      return buf;
    default:
      return "nil";
  }
}

uint8_t toByte(float v) { return uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

}  // namespace

int main(int argc, char** argv) {
  std::string resources = VELLORA_DEFAULT_RESOURCES, dump, root, out;
  std::vector<std::pair<std::string, std::string>> sets;
  double time = 0, rate = 25, end = 250;
  int width = 1920, height = 1080;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto next = [&]() -> const char* {
      if (i + 1 >= argc) {
        usage();
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--resources") resources = next();
    else if (a == "--time") time = std::atof(next());
    else if (a == "--rate") rate = std::atof(next());
    else if (a == "--end") end = std::atof(next());
    else if (a == "--dump") dump = next();
    else if (a == "--set") {
      const std::string kv = next();
      const size_t eq = kv.find('=');
      if (eq == std::string::npos || eq == 0) {
        std::fprintf(stderr, "vellora-textrig: --set wants CONTROL=VALUE\n");
        return 2;
      }
      sets.emplace_back(kv.substr(0, eq), kv.substr(eq + 1));
    }
    else if (a == "--root") root = next();
    else if (a == "--out") out = next();
    else if (a == "--size") {
      if (std::sscanf(next(), "%dx%d", &width, &height) != 2 || width < 1 || height < 1 || width > 16384 ||
          height > 16384) {
        std::fprintf(stderr, "vellora-textrig: --size wants WxH up to 16384x16384\n");
        return 2;
      }
    } else {
      usage();
      return 2;
    }
  }
  if (!root.empty() && out.empty()) out = root + ".png";

  macro::TextRig rig;
  std::string error;
  if (!rig.load(resources, &error)) {
    std::fprintf(stderr, "vellora-textrig: %s\n", error.c_str());
    return 1;
  }
  return rig.withState([&](macro::TextRigState& s) {
    macro::applyTextControls(s.bridge, macro::TextSettings{});
    // Overrides on top of the defaults: numbers stay numbers, the rest is text.
    for (const auto& [control, value] : sets) {
      char* endp = nullptr;
      const double number = std::strtod(value.c_str(), &endp);
      if (!value.empty() && endp && *endp == '\0') macro::setToolNumber(s.bridge, control, number);
      else macro::setToolText(s.bridge, control, value);
    }
    macro::setExpressionPrefs(s.bridge, width, height, rate, time, end);
    const int32_t failures = macro::runExpressions(s.bridge);
    if (dump == "controls") {  // every published control of "VT"
      dump.clear();
      for (const char* c : macro::kPublishedControls) dump += std::string(c) + ",";
    }
    std::stringstream names(dump);
    std::string name;
    while (std::getline(names, name, ',')) {
      if (name.empty()) continue;
      const size_t dot = name.find('.');
      const std::string tool = dot == std::string::npos ? "VT" : name.substr(0, dot);
      const std::string input = dot == std::string::npos ? name : name.substr(dot + 1);
      macro::LuaValue v;
      macro::readExprValue(s.bridge, tool, input, v);
      std::printf("%s.%s = %s\n", tool.c_str(), input.c_str(), formatValue(v).c_str());
    }
    std::printf("errors: %d\n", failures);
    for (const auto& e : s.bridge.errors) std::printf("  %s\n", e.c_str());
    if (root.empty()) return failures == 0 ? 0 : 1;

    deduv::RigBackend& backend = deduv::cpuRigFor(deduv::workerPool());
    const auto start = std::chrono::steady_clock::now();
    macro::RigGraph graph(s.toolLiterals, s.bridge, width, height, 0, 0, width, height, backend);
    const deduv::RImgPtr img = macro::evalRigNode(graph, root);
    backend.finish();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    // Over a mid grey, so transparency shows; rig rows are bottom-up.
    std::vector<uint8_t> rgb(size_t(width) * height * 3);
    std::vector<float> px(img->pixels ? size_t(img->width) * img->height * 4 : 0);
    if (!px.empty()) backend.download(*img, px.data());
    const pk::RView v = deduv::rigView(img);
    pk::RView local = v;
    local.pixels = px.empty() ? nullptr : px.data();
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        float c[4] = {0, 0, 0, 0};
        if (local.pixels && x >= v.x0 && y >= v.y0 && x < v.x0 + v.width && y < v.y0 + v.height) {
          const float* p = local.pixels + (size_t(y - v.y0) * v.width + (x - v.x0)) * 4;
          for (int k = 0; k < 4; ++k) c[k] = p[k];
        }
        uint8_t* o = &rgb[(size_t(height - 1 - y) * width + x) * 3];
        for (int k = 0; k < 3; ++k) o[k] = toByte(c[k] + 0.45f * (1.0f - c[3]));
      }
    if (!codec::writePngFile(out, rgb.data(), width, height, 3, 8, &error)) {
      std::fprintf(stderr, "vellora-textrig: cannot write %s: %s\n", out.c_str(), error.c_str());
      return 1;
    }
    std::printf("%s: %dx%d from %s, %lld tool evaluations in %.1f ms%s\n", out.c_str(), width, height, root.c_str(),
                (long long)graph.dispatches, ms, img->empty ? " (blank)" : "");
    return failures == 0 ? 0 : 1;
  });
}
