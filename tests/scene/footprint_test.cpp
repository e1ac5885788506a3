// Piece footprints: the box a piece covers, estimated from its settings.
#include <gtest/gtest.h>

#include <cmath>

#include "scene/world.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using deduv::Piece;

struct Box {
  double cx = 0, cy = 0, hw = 0, hh = 0;
};

Box footprintOf(const Piece& p) {
  Box b;
  const double ret = p.footprint(b.cx, b.cy, b.hw, b.hh);
  EXPECT_EQ(ret, b.cy);
  return b;
}

Piece textPiece(const std::string& text, double size = 0.04) {
  Piece p;
  p.text = text;
  p.textSize = size;
  p.longestLine = static_cast<int32_t>(text.size());
  return p;
}

TEST(Footprint, Pictures) {
  // A square picture of size 0.3 turned by 45 degrees.
  Piece sq;
  sq.x = 0.1;
  sq.y = -0.2;
  sq.size = 0.3;
  sq.pictureWidth = sq.pictureHeight = 500;
  sq.flat.rotation = 45;
  Box b = footprintOf(sq);
  EXPECT_NEAR(b.hw, 0.3 * std::sqrt(0.5), 1e-9);
  EXPECT_NEAR(b.hh, 0.3 * std::sqrt(0.5), 1e-9);
  EXPECT_DOUBLE_EQ(b.cx, 0.1);
  EXPECT_DOUBLE_EQ(b.cy, -0.2);

  // The longer side is the size, whichever side it is.
  Piece wide;
  wide.size = 0.3;
  wide.pictureWidth = 200;
  wide.pictureHeight = 100;
  b = footprintOf(wide);
  EXPECT_NEAR(b.hw, 0.15, 1e-12);
  EXPECT_NEAR(b.hh, 0.075, 1e-12);
  wide.flat.rotation = 90;
  b = footprintOf(wide);
  EXPECT_NEAR(b.hw, 0.075, 1e-12);
  EXPECT_NEAR(b.hh, 0.15, 1e-12);
  Piece tall = wide;
  tall.flat.rotation = 0;
  std::swap(tall.pictureWidth, tall.pictureHeight);
  b = footprintOf(tall);
  EXPECT_NEAR(b.hw, 0.075, 1e-12);
  EXPECT_NEAR(b.hh, 0.15, 1e-12);

  // An unmeasured picture (either side 0) counts as a square of the size.
  for (const auto& [pw, ph] : {std::pair{0, 0}, std::pair{300, 0}, std::pair{0, 300}}) {
    Piece p;
    p.size = 0.4;
    p.pictureWidth = pw;
    p.pictureHeight = ph;
    b = footprintOf(p);
    EXPECT_DOUBLE_EQ(b.hw, 0.2) << pw << "x" << ph;
    EXPECT_DOUBLE_EQ(b.hh, 0.2) << pw << "x" << ph;
  }
}

TEST(Footprint, TextWidthByFont) {
  Piece serif = textPiece("hello");
  Box b = footprintOf(serif);
  EXPECT_NEAR(b.hw, 0.72 * 0.5 * 0.04 * 5, 1e-12);
  EXPECT_NEAR(b.hh, 0.75 * 0.04, 1e-12);

  Piece sans = serif, mono = serif;
  sans.font = 1;
  mono.font = 2;
  EXPECT_NEAR(footprintOf(sans).hw / b.hw, 0.75 / 0.72, 1e-12);
  EXPECT_NEAR(footprintOf(mono).hw / b.hw, 0.95 / 0.72, 1e-12);
  EXPECT_DOUBLE_EQ(footprintOf(mono).hh, b.hh);

  // Length counts bytes: a two-byte letter is two characters wide.
  EXPECT_NEAR(footprintOf(textPiece("\xc3\xa9")).hw, 0.72 * 0.5 * 0.04 * 2, 1e-12);

  // Cut-out letters are laid out on their own measure.
  Piece cut = textPiece("abc");
  cut.letters = true;
  b = footprintOf(cut);
  EXPECT_NEAR(b.hw, (0.8 * 3 + 1) * 0.5 * 0.04 / 0.62, 1e-12);
  EXPECT_NEAR(b.hh, 0.675 * 0.04 / 0.62, 1e-12);
}

TEST(Footprint, LinesOfOneTextStackAroundItsCentre) {
  Piece l0 = textPiece("first");
  l0.x = 0.2;
  l0.y = 0.1;
  l0.lineCount = 2;
  Piece l1 = l0;
  l1.text = "second";
  l1.line = 1;
  EXPECT_NEAR(footprintOf(l0).cy, 0.1 + 0.027, 1e-12);
  EXPECT_NEAR(footprintOf(l1).cy, 0.1 - 0.027, 1e-12);
  EXPECT_DOUBLE_EQ(footprintOf(l0).cx, 0.2);

  // Three lines: the middle one sits on the centre.
  Piece mid = l0;
  mid.lineCount = 3;
  mid.line = 1;
  EXPECT_NEAR(footprintOf(mid).cy, 0.1, 1e-12);

  // Turned a quarter to the left, the stack runs along -x.
  l0.flat.rotation = 90;
  const Box b = footprintOf(l0);
  EXPECT_NEAR(b.cx, 0.2 - 0.027, 1e-12);
  EXPECT_NEAR(b.cy, 0.1, 1e-12);

  // Cut-out letters space their lines wider.
  Piece cut = textPiece("a");
  cut.letters = true;
  cut.lineCount = 2;
  EXPECT_NEAR(footprintOf(cut).cy, 0.027 / 0.62, 1e-12);
}

TEST(Footprint, CaptionCardIsTheWholeCard) {
  Piece a = textPiece("one");
  a.captionStyle = 3;
  a.x = -0.3;
  a.y = 0.2;
  a.lineCount = 2;
  a.longestLine = 10;
  Piece b = a;
  b.text = "two lines";
  b.line = 1;
  const Box fa = footprintOf(a), fb = footprintOf(b);
  const double s = 0.04;
  EXPECT_NEAR(fa.hh, (1.35 * s + 1.45 * s + 1.1 * s) / 2, 1e-12);
  EXPECT_NEAR(fa.hw, (s * 0.72 * 10 + 1.4 * s) / 2, 1e-12);
  EXPECT_DOUBLE_EQ(fa.cx, -0.3);
  EXPECT_DOUBLE_EQ(fa.cy, 0.2);
  EXPECT_EQ(fa.cx, fb.cx);
  EXPECT_EQ(fa.cy, fb.cy);
  EXPECT_EQ(fa.hw, fb.hw);
  EXPECT_EQ(fa.hh, fb.hh);

  // Turned a quarter, the card's sides swap.
  a.flat.rotation = -90;
  const Box turned = footprintOf(a);
  EXPECT_NEAR(turned.hw, fa.hh, 1e-12);
  EXPECT_NEAR(turned.hh, fa.hw, 1e-12);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
