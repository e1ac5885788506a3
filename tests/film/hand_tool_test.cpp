// The drawing hand: its tool art, where it is and what it carries at a time,
// and the ops it leaves over the frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "film/frames/hand_tool.h"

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
