// The drawing hand: its tool art, where it is and what it carries at a time,
// and the ops it leaves over the frame.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "film/document/draw_plans.h"
#include "film/document/film_reader.h"
#include "film/frames/draw_list.h"
#include "film/frames/hand_pose.h"
#include "film/frames/hand_tool.h"
#include "film/frames/pass_hooks.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

TEST(HandToolArt, PieceCountsAndInkColouredShapes) {
  struct Case {
    const char* tool;
    std::size_t pieces;
  };
  const sl::RGBA red{1, 0, 0, 1};
  for (const Case& c : {Case{"pencil", 11}, Case{"brush", 4}, Case{"marker", 24}, Case{"chalk", 18},
                        Case{"felt-tip", 24}}) {
    const auto art = sl::handToolArt(c.tool, red, false);
    EXPECT_EQ(art.size(), c.pieces) << c.tool;
    for (const sl::ToolPiece& p : art) {
      ASSERT_TRUE(p.path) << c.tool;
      EXPECT_EQ(p.width == 0, !p.stroke) << c.tool;
    }
  }
  // The marker's nib and the chalk stick carry the ink.
  EXPECT_EQ(sl::handToolArt("marker", red, false)[0].color.r, 1.0f);
  EXPECT_EQ(sl::handToolArt("chalk", red, false)[0].color.g, 0.0f);
}

TEST(HandToolArt, PencilBandsFollowInkOrGraphite) {
  const sl::RGBA red{1, 0, 0, 1};
  const auto coloured = sl::handToolArt("pencil", red, false);
  EXPECT_FLOAT_EQ(coloured[1].color.r, 0.8f);  // lead: ink × 0.8
  EXPECT_FLOAT_EQ(coloured[2].color.r, 0.82f);
  EXPECT_FLOAT_EQ(coloured[3].color.r, 1.0f);  // × 1.12, capped
  EXPECT_FLOAT_EQ(coloured[4].color.r, 0.66f);
  EXPECT_FLOAT_EQ(coloured[4].color.g, 0.0f);
  // Graphite ignores the ink it is given.
  const auto graphite = sl::handToolArt("pencil", red, true);
  EXPECT_FLOAT_EQ(graphite[1].color.r, float(0x2C) / 255.0f);
  EXPECT_FLOAT_EQ(graphite[3].color.g, std::min(1.0f, float(0x52) / 255.0f * 1.12f));
}

}  // namespace

namespace {

std::shared_ptr<sl::World> handFilm(const std::string& kitExtra, const std::string& actions) {
  const std::string text = R"({"format": "storyloom/1", "meta": {"duration": 20}, "kit": "whiteboard",)" + kitExtra +
                           R"("layers": [{"id": "cup", "draw": "crate", "at": [400, 400], "size": 100}],
    "actions": [)" + actions + "]}";
  sl::Json json;
  std::string error;
  EXPECT_TRUE(sl::parseJson(text, json, error)) << error;
  auto w = sl::buildWorld(json, "/no/such/folder/film.json", "");
  EXPECT_TRUE(w->errors.empty()) << (w->errors.empty() ? "" : w->errors[0]);
  return w;
}

// One drawing step from 1 s to 2 s on the only layer.
void oneStep(sl::World& w, int kind = 9) {
  auto plans = std::make_shared<sl::DrawPlans>();
  sl::DrawStep s;
  s.start = 1;
  s.end = 2;
  s.layer = 0;
  s.kind = kind;
  plans->steps = {s};
  w.drawPlans = plans;
}

std::size_t fills(const std::vector<sl::ToolPiece>& art) {
  std::size_t n = 0;
  for (const auto& p : art) n += p.stroke ? 0 : 1;
  return n;
}

TEST(DrawHandTool, OpsOfTheToolAndItsShadow) {
  auto w = handFilm("", "");
  oneStep(*w);
  sl::DrawList list;
  sl::drawHandTool(*w, 1.5, 1920, 1080, list);
  const auto art = sl::handToolArt("marker", sl::RGBA{}, false);
  ASSERT_EQ(list.ops.size(), art.size() + fills(art));
  for (const sl::DrawOp& op : list.ops) {
    EXPECT_EQ(op.tag, -1);
    EXPECT_EQ(op.paintClass, sl::kPaintHand);
  }
  EXPECT_NEAR(list.ops[0].opacity, 0.2, 1e-12);  // shadow on the page
  EXPECT_EQ(list.ops.back().opacity, 1.0);
  // The tool's tip (art origin) sits on the point being drawn.
  const sl::HandPose pose = sl::handPoseAt(*w, 1.5, &list);
  const sl::V2 tip = list.ops[fills(art)].xf.apply({0, 0});
  EXPECT_NEAR(tip.x, pose.tip.x, 1e-6);
  EXPECT_NEAR(tip.y, pose.tip.y, 1e-6);

  // Nothing with the tool "none", with the drawing look off, or far from any step.
  sl::DrawList none;
  sl::drawHandTool(*w, 5, 1920, 1080, none);
  EXPECT_TRUE(none.ops.empty());
  w->kit.drawing.tool = "none";
  sl::drawHandTool(*w, 1.5, 1920, 1080, none);
  w->kit.drawing.tool = "marker";
  w->kit.drawing.on = false;
  sl::drawHandTool(*w, 1.5, 1920, 1080, none);
  EXPECT_TRUE(none.ops.empty());
}

TEST(DrawHandTool, SideAndEraseArt) {
  struct Case {
    const char* kit;
    const char* how;
    std::size_t ops;  // pieces + fills
  };
  // The cloth: 3 pieces, 2 fills; the hand: 10 pieces, 5 fills; the eraser: 4 fills.
  for (const Case c : {Case{"chalk", "cloth", 5}, Case{"chalk", "", 15}, Case{"marker", "", 5},
                       Case{"pencil", "", 8}, Case{"pencil", "hand", 15}}) {
    auto w = handFilm("", std::string(R"({"on": {"s": 1}, "do": "erase", "target": "cup")") +
                          (*c.how ? std::string(R"(, "how": ")") + c.how + "\"" : std::string()) + "}");
    w->kit.drawing.tool = c.kit;
    oneStep(*w, 7);
    sl::DrawList list;
    sl::drawHandTool(*w, 1.4, 1920, 1080, list);
    EXPECT_EQ(list.ops.size(), c.ops) << c.kit << " " << c.how;
  }
  // "auto": from the left when the tip is left of 0.4 of the width, mirrored.
  auto w = handFilm("", "");
  oneStep(*w);
  w->kit.drawing.toolSide = "auto";
  const sl::HandPose pose = sl::handPoseAt(*w, 1.5, nullptr);
  for (double frac : {0.39, 0.41}) {
    sl::DrawList list;
    list.view = sl::Affine::translation(frac * 1920 - pose.tip.x, 0);
    sl::drawHandTool(*w, 1.5, 1920, 1080, list);
    ASSERT_FALSE(list.ops.empty());
    const sl::Affine& xf = list.ops.back().xf;
    EXPECT_EQ(xf.a * xf.d - xf.b * xf.c < 0, frac < 0.4) << frac;
  }
}

}  // namespace

namespace {

TEST(DrawHandTool, APencilDrawingGreyLinesIsTheGraphitePencil) {
  struct Case {
    sl::RGBA line;
    bool graphite;
  };
  for (const Case c : {Case{{0.1f, 0.12f, 0.16f, 1}, true}, Case{{0.8f, 0.1f, 0.1f, 1}, false}}) {
    auto w = handFilm("", "");
    oneStep(*w);
    w->kit.drawing.tool = "pencil";
    w->kit.drawing.ink.clear();
    w->kit.lineColor = c.line;
    w->kit.lineTone = 0;
    sl::DrawList list;
    sl::drawHandTool(*w, 1.5, 1920, 1080, list);
    const sl::HandPose pose = sl::handPoseAt(*w, 1.5, &list);
    const auto art = c.graphite ? sl::handToolArt("pencil", sl::RGBA{}, true) : sl::handToolArt("pencil", pose.ink, false);
    ASSERT_EQ(list.ops.size(), art.size() + fills(art));
    const sl::DrawOp& lead = list.ops[fills(art) + 1];
    EXPECT_FLOAT_EQ(lead.color.r, art[1].color.r) << c.graphite;
    EXPECT_FLOAT_EQ(lead.color.g, art[1].color.g) << c.graphite;
  }
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
