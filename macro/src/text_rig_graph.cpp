// The rig graph evaluator: dispatch by tool type, routing tools, reuse of
// results with several consumers, the depth limit and the timing line.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "macro/rig_graph.h"
#include "text_common.h"

namespace macro {

RigGraph::RigGraph(const ToolLiterals& t, LuaBridge& b, int32_t fw, int32_t fh, int32_t bx, int32_t by, int32_t bw,
                   int32_t bh, deduv::RigBackend& be)
    : tools(t), bridge(b), frameWidth(fw), frameHeight(fh), boxX0(bx), boxY0(by), boxWidth(bw), boxHeight(bh),
      backend(be) {
  // Counts connected inputs, not distinct tools: a merge reading one source as both Background and
  // Foreground adds 2. evalRigNode uses the count to decide what to keep, fusedGain to see whether
  // a tool has a single reader.
  for (const auto& [name, tool] : tools)
    for (const auto& [inputName, input] : tool.inputs)
      if (!input.sourceTool.empty()) ++consumers[input.sourceTool];
}

// Two kinds of absence: nullopt when the tool or input is not in the macro, an empty string when
// the input exists but has no source tool. Callers test for both.
std::optional<std::string> RigGraph::inputSource(const std::string& tool, const std::string& input) const {
  const auto t = tools.find(tool);
  if (t == tools.end()) return std::nullopt;
  const auto i = t->second.inputs.find(input);
  if (i == t->second.inputs.end()) return std::nullopt;
  return i->second.sourceTool;
}

deduv::RImgPtr RigGraph::evalInput(const std::string& tool, const std::string& input) {
  const auto source = inputSource(tool, input);
  if (!source || source->empty()) return nullptr;
  return evalRigNode(*this, *source);
}

double RigGraph::number(const std::string& tool, const std::string& input, double fallback) {
  return exprNumber(bridge, tool, input, fallback);
}

void RigGraph::point(const std::string& tool, const std::string& input, double& x, double& y) {
  exprPoint(bridge, tool, input, x, y);
}

// Returns what stands between the first two double quotes of the literal, so a literal holding
// "Soft Light" in quotes gives Soft Light. Without a complete pair the fallback is used; an empty
// pair gives an empty string.
std::string RigGraph::literalText(const std::string& tool, const std::string& input,
                                  const std::string& fallback) const {
  const auto t = tools.find(tool);
  if (t == tools.end()) return fallback;
  const auto i = t->second.inputs.find(input);
  if (i == t->second.inputs.end()) return fallback;
  const std::string& lit = i->second.literal;
  const size_t a = lit.find('"');
  if (a == std::string::npos) return fallback;
  const size_t b = lit.find('"', a + 1);
  if (b == std::string::npos) return fallback;
  return lit.substr(a + 1, b - a - 1);
}

// Carries the frame and box geometry but makes no backend image. The empty flag is what isBlank
// tests.
deduv::RImgPtr RigGraph::blank() const {
  auto img = std::make_shared<deduv::RImg>();
  img->fullWidth = frameWidth;
  img->fullHeight = frameHeight;
  img->x0 = boxX0;
  img->y0 = boxY0;
  img->width = boxWidth;
  img->height = boxHeight;
  img->empty = true;
  return img;
}

namespace {

bool rigProfiling() {
  // The environment is read once, on first use; later changes to the variable have no effect.
  static const bool on = std::getenv("VTX8_RIGPROF") != nullptr;
  return on;
}

deduv::RImgPtr dispatch(RigGraph& g, const std::string& name, const std::string& type) {
  if (type == "Switch") {
    // The number is rounded to pick the input name, so 1.6 reads Input2. Only that branch is
    // evaluated; an unconnected one gives a blank.
    const long n = std::lround(g.number(name, "Source", 0.0));
    deduv::RImgPtr img = g.evalInput(name, "Input" + std::to_string(n));
    return img ? img : g.blank();
  }
  if (type == "Background") return g.background(name);
  if (type == "RectangleMask") return g.rectangleMask(name);
  if (type == "BitmapMask") return g.bitmapMask(name);
  if (type == "Merge") return g.merge(name);
  if (type == "ColorGain") return g.colorGain(name);
  if (type == "Crop") return g.crop(name);
  if (type == "Scale") return g.scale(name);
  if (type == "CornerPositioner") return g.cornerPositioner(name);
  if (type == "Blur") return g.blur(name);
  // These types hand on the input's own image, not a copy, so one image can stand as the result of
  // several tools.
  if (type == "ChangeDepth" || type == "PipeRouter" || type == "TimeStretcher") {
    deduv::RImgPtr img = g.evalInput(name, "Input");
    return img ? img : g.blank();
  }
  return g.blank();
}

}  // namespace

// Looks in presets, then in kept results, and only then runs the tool. Recursion goes through
// evalInput, back into this function.
deduv::RImgPtr evalRigNode(RigGraph& g, const std::string& name) {
  if (const auto p = g.presets.find(name); p != g.presets.end()) return p->second;
  if (const auto r = g.results.find(name); r != g.results.end()) return r->second;
  const bool prof = rigProfiling();
  const auto start = std::chrono::steady_clock::now();
  // childMs gathers the time of the tools run beneath the current one. The caller's sum is set
  // aside here and must be restored on each path out.
  const double savedChild = g.childMs;
  g.childMs = 0.0;
  const auto tool = g.tools.find(name);
  // The depth limit also ends a loop in the connections. This blank is not stored in results, so a
  // later, shallower request can still run the tool.
  if (tool == g.tools.end() || g.depth >= kRigDepthLimit) {
    g.childMs = savedChild;
    return g.blank();
  }
  ++g.depth;
  ++g.dispatches;
  deduv::RImgPtr result = dispatch(g, name, tool->second.type);
  --g.depth;
  if (!result) result = g.blank();
  // Only a tool with several reading inputs is kept; an image with a single reader can be released
  // once that reader is done with it.
  if (const auto c = g.consumers.find(name); c != g.consumers.end() && c->second > 1) g.results[name] = result;
  if (prof) {
    // The backend is finished before the clock is read, so that its pending work counts towards
    // this tool. With 5 ms in total and 3 ms in children, own is 2, and the caller's childMs grows
    // by 5.
    g.backend.finish();
    const double total = msSince(start);
    std::fprintf(stderr, "    rig %-12s %-16s %7.2f ms (own %.2f)\n", name.c_str(), tool->second.type.c_str(),
                 total, total - g.childMs);
    g.childMs = savedChild + total;
  } else {
    g.childMs = savedChild;
  }
  return result;
}

}  // namespace macro
