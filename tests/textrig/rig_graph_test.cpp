// The rig graph evaluator and tool operations, and the authored macro.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <thread>
#include <vector>

#include "assets/font_list.h"
#include "deduv/rig.h"
#include "deduv/worker_pool.h"
#include "macro/rig_graph.h"
#include "macro/text_controls.h"
#include "macro/text_rig.h"
#include "textrig_fixture.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using namespace macro;
using namespace textrig_test;

// Evaluates tool graphs by node name, first with tiny macros written in the tests and then with
// the real text macro. Graph loads one macro text twice, as expressions into the bridge and as
// literals, runs the expressions at time 0 and builds a RigGraph over both. evalRigNode then
// follows the links back from the named tool. The macro tests go through TextRig instead: load a
// folder, then inside withState apply the controls, set the time, run the expressions and evaluate
// a node. The expressions have to run before a node is evaluated, since the graph takes its values
// from the bridge.
struct Graph {
  explicit Graph(const std::string& tools, int w = 64, int h = 32) : file(macroText(tools)), pool(2) {
    std::string error;
    EXPECT_TRUE(loadMacroExpressions(bridge, file.path(), error)) << error;
    EXPECT_TRUE(readMacroLiterals(file.path(), literals, error)) << error;
    setExpressionPrefs(bridge, w, h, 25, 0, 100);
    EXPECT_EQ(runExpressions(bridge), 0);
    graph = std::make_unique<RigGraph>(literals, bridge, w, h, 0, 0, w, h, deduv::cpuRigFor(pool));
  }
  TempFile file;
  LuaBridge bridge;
  ToolLiterals literals;
  deduv::WorkerPool pool;
  // Declared last, so it is destroyed before the bridge, the literals and the pool it was built
  // with.
  std::unique_ptr<RigGraph> graph;
};

TEST(TextRigGraph, SelfLoopEndsAtTheDepthLimit) {
  Graph g(tool("Loop", "ColorGain", linkInput("Input", "Loop", "Output")) +
          tool("Pipe", "PipeRouter", linkInput("Input", "Pipe", "Output")));
  // The tool feeds itself, so each evaluation asks for another until the limit is reached and an
  // empty image comes back. The dispatch count therefore equals the limit, and the depth must be
  // back at 0 or later evaluations would have less room.
  const deduv::RImgPtr a = evalRigNode(*g.graph, "Loop");
  ASSERT_TRUE(a);
  EXPECT_TRUE(a->empty);
  EXPECT_EQ(g.graph->dispatches, kRigDepthLimit);
  EXPECT_EQ(g.graph->depth, 0);
  EXPECT_TRUE(evalRigNode(*g.graph, "Pipe")->empty);
}

TEST(TextRigGraph, SharedToolsAreEvaluatedOnceAndPresetsStandIn) {
  Graph g(tool("Col", "Background", valueInput("TopLeftRed", "1") + valueInput("TopLeftAlpha", "0.5")) +
          tool("A", "ColorGain", linkInput("Input", "Col", "Output")) +
          tool("B", "ColorGain", linkInput("Input", "Col", "Output") + valueInput("GainRed", "0.5")) +
          tool("M", "Merge", linkInput("Background", "A", "Output") + linkInput("Foreground", "B", "Output") +
                                 valueInput("Operator", "FuID { \"Mask\" }")) +
          tool("Sw", "Switch", valueInput("Source", "1.5") + linkInput("Input2", "Col", "Output")) +
          tool("SwNeg", "Switch", valueInput("Source", "-0.5") + linkInput("Input0", "Col", "Output")) +
          tool("Odd", "Transform", linkInput("Input", "Col", "Output")) +
          tool("Over", "Merge", linkInput("Background", "A", "Output")));
  RigGraph& graph = *g.graph;
  // Five inputs link straight to Col: those of A, B, Sw, SwNeg and Odd. Links count even when the
  // tool that holds them is not evaluated.
  EXPECT_EQ(graph.consumers["Col"], 5);
  const deduv::RImgPtr m = evalRigNode(graph, "M");
  EXPECT_EQ(graph.dispatches, 4);  // M, A, Col, B: Col once
  ASSERT_TRUE(graph.results.count("Col"));
  // Col's red is multiplied by its alpha, 1 * 0.5 = 0.5. B halves the red but leaves the alpha at
  // 0.5, and that alpha is what the mask uses.
  ASSERT_TRUE(m->pixels);
  // Mask: b * f.a = (0.5, 0, 0, 0.5) * 0.5
  EXPECT_FLOAT_EQ(m->pixels[0], 0.25f);
  EXPECT_FLOAT_EQ(m->pixels[3], 0.25f);
  // The stored image itself comes back, not a copy. SwNeg has Input0 linked on purpose: if -0.5
  // rounded to 0 it would show Col instead of nothing.
  EXPECT_EQ(evalRigNode(graph, "Sw"), graph.results["Col"]);  // 1.5 rounds to Input2
  EXPECT_TRUE(evalRigNode(graph, "SwNeg")->empty);          // Input-1: none
  // A Transform gives an empty image here although its input has a picture. The image still
  // carries the frame's width, so its size can be read.
  const deduv::RImgPtr odd = evalRigNode(graph, "Odd");
  EXPECT_TRUE(odd->empty);
  EXPECT_EQ(odd->width, 64);
  EXPECT_EQ(evalRigNode(graph, "Over"), evalRigNode(graph, "A"));  // no foreground: the background itself
  auto preset = graph.blank();
  // A preset wins over evaluation even though M has already been worked out above. An unknown name
  // gives an empty image and not a null pointer, so the result can be read directly.
  graph.presets["M"] = preset;
  EXPECT_EQ(evalRigNode(graph, "M"), preset);
  EXPECT_EQ(evalRigNode(graph, "Nothing")->empty, true);
}

TEST(TextRigGraph, ToolOperationBlocks) {
  Graph g(tool("Clear", "Background", valueInput("TopLeftRed", "1") + valueInput("TopLeftAlpha", "0")) +
              tool("Col", "Background", valueInput("TopLeftGreen", "1")) +
              tool("Sc", "Scale", linkInput("Input", "Col", "Output") + valueInput("XSize", "0.5")) +
              tool("Sc0", "Scale", linkInput("Input", "Col", "Output") + valueInput("XSize", "0")) +
              tool("Cr", "Crop", linkInput("Input", "Col", "Output") + valueInput("XSize", "0") +
                                     valueInput("YSize", "5.5")) +
              tool("In", "Merge", linkInput("Background", "Col", "Output") + valueInput("Operator", "FuID { \"In\" }")),
          1920, 1080);
  RigGraph& graph = *g.graph;
  EXPECT_TRUE(evalRigNode(graph, "Clear")->empty);
  // XSize alone sets both dimensions: 1920 * 0.5 = 960 and 1080 * 0.5 = 540. A factor of 0 still
  // leaves one pixel each way.
  const auto sc = evalRigNode(graph, "Sc");
  EXPECT_EQ(sc->fullWidth, 960);
  EXPECT_EQ(sc->fullHeight, 540);
  const auto sc0 = evalRigNode(graph, "Sc0");
  EXPECT_EQ(sc0->fullWidth, 1);
  EXPECT_EQ(sc0->fullHeight, 1);
  // Crop takes sizes in pixels. A width of 0 is raised to 1, and 5.5 rounds up to 6.
  const auto cr = evalRigNode(graph, "Cr");
  EXPECT_EQ(cr->width, 1);
  EXPECT_EQ(cr->height, 6);
  const auto in = evalRigNode(graph, "In");  // no foreground, In: still a merge
  ASSERT_TRUE(in->pixels);
  EXPECT_FLOAT_EQ(in->pixels[3], 0.0f);
  // The result isn't normalised, which is harmless because the common factor cancels in the
  // division: x * 1080 / (1920 * 1080) = x / 1920.
  double corners[4][2] = {{0, 0}, {1920, 0}, {1920, 1080}, {0, 1080}};
  float h[9];
  ASSERT_TRUE(cornerInverse(corners, h));
  // Adjugate of diag(W, H, 1): (H, 0, 0; 0, W, 0; 0, 0, W H).
  EXPECT_FLOAT_EQ(h[0], 1080);
  EXPECT_FLOAT_EQ(h[4], 1920);
  EXPECT_FLOAT_EQ(h[8], 1920.0f * 1080);
  double flat[4][2] = {{0, 0}, {1, 1}, {2, 2}, {1, 1.5}};
  EXPECT_TRUE(cornerInverse(flat, h));  // a skewed quad is still a map
  // Three corners on one line still pass, as above, but four don't. The return value has to be
  // checked before the matrix is used.
  double line[4][2] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}};
  EXPECT_FALSE(cornerInverse(line, h));
}

// Lays out a folder the way TextRig::load expects it, with the macro inside its versioned
// subfolder, and returns the folder above that. The copy may overwrite, since copy_file would
// otherwise fail on a second call for the same folder. The folder lies inside the scratch
// directory, so `dir` has to outlive its use.
std::string resourcesWithMacro(const TempFile& dir) {
  const std::filesystem::path target = dir.dir() / "res" / "vellora-text-1.1.1";
  std::filesystem::create_directories(target);
  std::filesystem::copy_file(VELLORA_TEXT_MACRO, target / "Vellora Text.setting",
                             std::filesystem::copy_options::overwrite_existing);
  return (dir.dir() / "res").string();
}

TEST(TextRigMacro, AuthoredMacroEvaluatesWithoutErrors) {
  TempFile scratch("");
  TextRig rig;
  std::string error;
  ASSERT_TRUE(rig.load(resourcesWithMacro(scratch), &error)) << error;
  rig.withState([&](TextRigState& s) {
    EXPECT_TRUE(s.loaded);
    for (const char* spline : {"JitX", "JitY", "PalR", "PalG", "PalB"}) {
      // Checked first because a missing spline would give the fallback 0 at both times, and the
      // comparison below would then pass for nothing.
      ASSERT_GE(s.splineKeys[spline].size(), 2u) << spline;
      // Flat within each 2000-frame period.
      EXPECT_DOUBLE_EQ(splineValue(s.splineKeys, spline, 10, 0), splineValue(s.splineKeys, spline, 1990, 0));
    }
    EXPECT_EQ(s.toolLiterals.at("BAFade").type, "ColorGain");
    TextSettings settings;
    settings.line1 = "Vellora";
    settings.line2 = "second";
    settings.positionPreset = 0;  // the frame's middle
    settings.writeOn = true;
    settings.buildIn = 1;
    settings.buildOut = 1;
    settings.tape = 1;
    // Two times near the start, one near the end at 250 and one between two frames. The bridge
    // keeps the results of the last run, so the order of this list decides what is drawn.
    for (double t : {0.0, 12.0, 240.0, 99.5}) {  // settled last: the graph below draws the whole card
      applyTextControls(s.bridge, settings);
      setExpressionPrefs(s.bridge, 1920, 1080, 25, t, 250);
      EXPECT_EQ(runExpressions(s.bridge), 0) << t << ": " << (s.bridge.errors.empty() ? "" : s.bridge.errors[0]);
    }
    EXPECT_EQ(exprText(s.bridge, "PubTXT", "Value"), "Vellora\nsecond");
    EXPECT_DOUBLE_EQ(exprNumber(s.bridge, "VT", "WriteOn", -1), 1);
    EXPECT_DOUBLE_EQ(exprNumber(s.bridge, "VT", "Draft", -1), 0);
    double x = 0, y = 0;
    EXPECT_TRUE(exprPoint(s.bridge, "Geo", "BLB", x, y));
    deduv::WorkerPool pool(2);
    // The graph is a tenth of the 1920 x 1080 that the expressions ran with, so the card has to
    // land in the middle regardless of the picture's size.
    RigGraph graph(s.toolLiterals, s.bridge, 192, 108, 0, 0, 192, 108, deduv::cpuRigFor(pool));
    const deduv::RImgPtr card = evalRigNode(graph, "BAFade");
    ASSERT_TRUE(card && card->pixels);
    // Row 54, column 96, channel 3: the alpha of the middle pixel of 192 x 108.
    EXPECT_GT(card->pixels[(54 * 192 + 96) * 4 + 3], 0.0f);  // the card at the centre
    EXPECT_EQ(card->pixels[(2 * 192 + 2) * 4 + 3], 0.0f);    // nothing at the corner
  });
  rig.withState([&](TextRigState& s) { EXPECT_EQ(s.fontEntries.size(), assets::fontList().size()); });
}

TEST(TextRigMacro, MissingMacroAndReset) {
  TempFile scratch("");
  TextRig rig;
  std::string error;
  EXPECT_FALSE(rig.load(scratch.dir().string(), &error));
  EXPECT_EQ(error, "can't read " + scratch.dir().string() + "/vellora-text-1.1.1/Vellora Text.setting");
  rig.withState([&](TextRigState& s) {
    EXPECT_TRUE(s.splineKeys.empty());
    EXPECT_TRUE(s.toolLiterals.empty());
    EXPECT_EQ(s.lastLoadError, error);
    applyTextControls(s.bridge, TextSettings{});  // no state: writes nothing
    // Planted values that show what a reset drops. The first reset releases the held body but
    // leaves the key, as there is no rig image.
    s.frameKey = "k";
    s.heldBody = std::make_shared<deduv::RImg>();
  });
  rig.reset();
  rig.withState([&](TextRigState& s) {
    EXPECT_EQ(s.frameKey, "k");  // no rig image: the frame stays
    EXPECT_FALSE(s.heldBody);
    s.frame.rigImage = std::make_shared<deduv::RImg>();
    s.frame.frameWidth = 10;
  });
  // With a rig image present, the key and the image go together while the frame's width stays.
  rig.reset();
  rig.withState([&](TextRigState& s) {
    EXPECT_TRUE(s.frameKey.empty());
    EXPECT_FALSE(s.frame.rigImage);
    EXPECT_EQ(s.frame.frameWidth, 10);
  });
}

TEST(TextRigMacro, InstancesRenderInParallelAlike) {
  // Each instance has its own sandbox; all share the process pool's CPU rig.
  TempFile scratch("");
  // The folder is prepared before any thread starts, so the threads just read it.
  const std::string folder = resourcesWithMacro(scratch);
  constexpr int kThreads = 4;
  // Sized in advance, with each thread writing to its own slot, so the vector doesn't move and
  // needs no lock.
  std::vector<std::vector<float>> pictures(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i)
    threads.emplace_back([&, i] {
      TextRig rig;
      std::string error;
      // A failure in a thread just returns. If that happens before the first picture, the slot
      // stays empty and the checks after the join notice it.
      if (!rig.load(folder, &error)) return;
      rig.withState([&](TextRigState& s) {
        // All three rounds use time 12 and the last picture is kept, so anything carried over from
        // one round to the next would have to be alike in every thread.
        for (int frame = 0; frame < 3; ++frame) {
          applyTextControls(s.bridge, TextSettings{});
          setExpressionPrefs(s.bridge, 96, 54, 25, 12, 250);
          if (runExpressions(s.bridge) != 0) return;
          RigGraph graph(s.toolLiterals, s.bridge, 96, 54, 0, 0, 96, 54, deduv::cpuRigFor(deduv::workerPool()));
          const deduv::RImgPtr img = evalRigNode(graph, "BAFade");
          if (img->pixels) pictures[i].assign(img->pixels, img->pixels + size_t(img->width) * img->height * 4);
        }
      });
    });
  for (auto& t : threads) t.join();
  // 96 * 54 * 4 = 20736 floats. Without this check, four empty pictures would count as equal.
  ASSERT_EQ(pictures[0].size(), size_t(96 * 54 * 4));
  for (int i = 1; i < kThreads; ++i) EXPECT_EQ(pictures[i], pictures[0]) << i;
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
