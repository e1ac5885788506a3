// The text painter: the "write" and "type" reveals by UTF-8 character,
// placement, capitals, the colour chain against the page, the label card,
// the hand mode's pen and sign lettering finishes; text layer boxes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "film/document/world.h"
#include "film/frames/layer_transform.h"
#include "film/frames/text_painter.h"
#include "film/vector/text_path.h"
#include "painter_fixture.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using filmtest::addLayer;
using filmtest::PaintFrame;

// A lettered layer; titles get no card and no label scaling.
sl::Layer& addText(sl::World& w, const std::string& id, const std::string& text, const std::string& style = "title",
                   double size = 40) {
  sl::Layer& l = addLayer(w, id, 960, 540, size);
  l.text = text;
  l.style = style;
  return l;
}

bool samePoints(const sl::Path& a, const sl::Path& b) {
  // Exact equality works because both paths come from the same builder with the same arguments;
  // any difference in size, kind or capitals shows. Verbs are compared by their number, points by
  // their values.
  if (a.points.size() != b.points.size() || a.verbs.size() != b.verbs.size()) return false;
  for (std::size_t k = 0; k < a.points.size(); ++k)
    if (a.points[k].x != b.points[k].x || a.points[k].y != b.points[k].y) return false;
  return true;
}

// The lettering of text as the painter lays it out.
sl::TextShape lettered(const std::string& text, double size = 40, bool capitals = false, int kind = 0) {
  // The fixed arguments have to match what the painter passes, since the tests compare the points
  // exactly.
  return sl::buildTextPath(text, kind, size, 0, capitals, 0.55);
}

std::vector<const sl::DrawOp*> opsOf(const PaintFrame& f, int layer) {
  // The ops come in drawing order, which the tests rely on when they index them. The pointers lead
  // into f.list.ops, so collect them again after another paint.
  std::vector<const sl::DrawOp*> out;
  for (const sl::DrawOp& op : f.list.ops)
    if (op.tag == layer) out.push_back(&op);
  return out;
}

double dashLength(const sl::Path& path) {
  // The stroke's whole outline, as the painter measures it.
  double length = 0;
  std::vector<std::vector<sl::V2>> lines;
  std::vector<bool> closed;
  // The tolerance of 0.25 is part of the result: a curve cut into other chords has another length,
  // and the dash checks allow only a millionth of it.
  path.flatten(sl::Affine{}, 0.25, lines, &closed);
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const auto& p = lines[k];
    for (std::size_t j = 1; j < p.size(); ++j) length += std::hypot(p[j].x - p[j - 1].x, p[j].y - p[j - 1].y);
    // A closed outline also counts the edge back to its start. If the last point already repeats
    // the first, this adds 0.
    if (closed[k] && p.size() > 1) length += std::hypot(p.front().x - p.back().x, p.front().y - p.back().y);
  }
  return length;
}

TEST(TextPainter, WriteRevealsOneCharacterAtATime) {
  // pos = 5 x appear: 2.5 writes the third letter half way, 2.8 at 0.8.
  struct Case {
    double appear;
    double frac;
    bool fill;
  };
  for (const Case c : {Case{0.5, 0.5, false}, Case{0.56, 0.8, true}}) {
    SCOPED_TRACE(c.appear);
    sl::World w;
    addText(w, "word", "Hello");
    PaintFrame f(w, 0);
    f.states[0].appearHow = "write";
    f.states[0].appear = c.appear;
    f.states[0].dim = 0.8;
    f.paint(0);
    const auto ops = opsOf(f, 0);
    // The fill copy appears only late in a letter: none at 0.5, one at 0.8. The weight stroke
    // comes last in both cases, so it is read from the back of the list.
    ASSERT_EQ(ops.size(), c.fill ? 4u : 3u);  // text, pen, (fill), weight
    const sl::DrawOp& text = *ops[0];
    const sl::DrawOp& pen = *ops[1];
    EXPECT_TRUE(samePoints(*text.path, *lettered("He").path));
    EXPECT_TRUE(text.glyph);
    EXPECT_FALSE(text.stroke);
    EXPECT_NEAR(text.opacity, 0.8, 1e-12);

    // Written text keeps its left edge: the whole word's box starts where
    // the text op does.
    const sl::Affine m = f.transforms[0];
    EXPECT_NEAR(text.xf.e, m.e, 1e-9);
    EXPECT_TRUE(samePoints(*pen.path, *lettered("l").path));
    EXPECT_TRUE(pen.stroke);
    EXPECT_TRUE(pen.glyph);
    EXPECT_NEAR(pen.width, 40 * 0.05, 1e-12);
    // The letter being written starts where "Hel" ends, less the width of "l" itself.
    const double penX = lettered("Hel").width - lettered("l").width;
    EXPECT_NEAR(pen.xf.e, m.apply({penX, 0}).x, 1e-9);
    const double length = dashLength(*pen.path);
    // The outline runs ahead of the letter's time by 1.4: at 0.5 it is 0.7 drawn, and at 0.8 the
    // product 1.12 is held at 1. The gap below is over twice the outline, so no second dash can
    // begin on it.
    EXPECT_NEAR(pen.dashOn, std::min(c.frac * 1.4, 1.0) * length, 1e-6 * length);
    EXPECT_NEAR(pen.dashOff, 2 * length + 10, 1e-6 * length);
    if (c.fill) {
      EXPECT_TRUE(samePoints(*ops[2]->path, *lettered("l").path));
      EXPECT_FALSE(ops[2]->stroke);
      // The fill fades in over the last 0.35 of the letter: at 0.8 it is (0.8 - 0.65) / 0.35,
      // about 0.43, and the layer's dim of 0.8 brings it to about 0.34.
      EXPECT_NEAR(ops[2]->opacity, 0.15 / 0.35 * 0.8, 1e-9);
    }
    // The default kind's weight stroke follows the text.
    EXPECT_TRUE(ops.back()->stroke);
    EXPECT_NEAR(ops.back()->width, 40 * 0.035, 1e-12);
    EXPECT_TRUE(samePoints(*ops.back()->path, *text.path));
  }
}

TEST(TextPainter, RevealsCountCharactersNotBytes) {
  // "Müde" is four characters in five bytes: at 0.6 (pos 2.4) "Mü" shows and
  // the "d" is being written; counted in bytes it would cut the "ü" in two.
  sl::World w;
  // The literal is split because a hex escape takes in every hex digit after it: unsplit, the "d"
  // and "e" would join the \xBC.
  addText(w, "word", "M\xC3\xBC" "de");
  PaintFrame f(w, 0);
  f.states[0].appearHow = "write";
  f.states[0].appear = 0.6;
  f.paint(0);
  const auto ops = opsOf(f, 0);
  ASSERT_GE(ops.size(), 2u);
  EXPECT_TRUE(samePoints(*ops[0]->path, *lettered("M\xC3\xBC").path));
  EXPECT_TRUE(samePoints(*ops[1]->path, *lettered("d").path));

  EXPECT_EQ(sl::characterStarts("M\xC3\xBC" "de"), (std::vector<std::size_t>{0, 1, 3, 4}));
  EXPECT_TRUE(sl::characterStarts("").empty());
}

TEST(TextPainter, TypedTextStaysCentredInItsWholeBox) {
  sl::World w;
  addText(w, "word", "Type");
  PaintFrame f(w, 0);
  f.states[0].appearHow = "type";
  // Four characters times 0.999 is 3.996, and typing shows whole characters only, so the last one
  // is still missing.
  f.states[0].appear = 0.999;
  f.paint(0);
  const auto ops = opsOf(f, 0);
  ASSERT_EQ(ops.size(), 2u) << "text and weight, no pen";
  EXPECT_TRUE(samePoints(*ops[0]->path, *lettered("Typ").path));
  const double whole = sl::measureTextWidth("Type", 0, 40);
  // The shorter text is laid out from its own left edge and moved by half the missing width. The
  // check that this is more than 1 keeps the placement test from passing with no shift at all.
  const double shift = (whole - lettered("Typ").width) / 2;
  EXPECT_GT(shift, 1);
  EXPECT_NEAR(ops[0]->xf.e, f.transforms[0].apply({shift, 0}).x, 1e-9);
}

TEST(TextPainter, NotesKeepLowerCase) {
  sl::World w;
  w.kit.upperCase = true;
  // Without its backing the label has no card, so the first op of both layers is the text.
  w.kit.labelBacking = false;
  addText(w, "note", "low", "note");
  addText(w, "label", "low", "label");
  PaintFrame f(w, 0);
  f.paintAll();
  EXPECT_TRUE(samePoints(*opsOf(f, 0)[0]->path, *lettered("low", 40, false).path));
  EXPECT_TRUE(samePoints(*opsOf(f, 1)[0]->path, *lettered("low", 40, true).path));
  // This guards the two checks above: if capitals made no difference to the path, both would pass
  // for either layer.
  EXPECT_FALSE(samePoints(*opsOf(f, 0)[0]->path, *opsOf(f, 1)[0]->path));
}

TEST(TextPainter, LightLetteringOnALightPageFallsBack) {
  const sl::RGBA white{1, 1, 1, 1};
  const sl::RGBA ink{0.1f, 0.12f, 0.16f, 1};
  struct Case {
    const char* name;
    std::string role;
    sl::RGBA shade;
    sl::RGBA expected;
  };
  // Against white, the WCAG ratio is 1.05 / (luminance + 0.05): about 16 for the dark shade and
  // 2.1 for the grey, on either side of the 2.5 limit.
  const sl::RGBA dark{0.2f, 0.1f, 0.1f, 1}, grey{0.7f, 0.7f, 0.7f, 1};
  const std::vector<Case> cases = {
      {"no role: the ink", "", {}, ink},
      {"a dark shade gives contrast above 2.5", "pale", dark, dark},
      {"a light shade does not: the ink", "pale", grey, ink},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sl::World w;
    w.kit.backgroundTop = white;
    w.kit.text = white;
    w.kit.ink = ink;
    // The role's other two colours are as white as the page, so the shade is the only one of the
    // three that can be read on it.
    w.kit.roles["pale"] = sl::KitRole{white, c.shade, white};
    addText(w, "t", "Hi").role = c.role;
    PaintFrame f(w, 0);
    f.paint(0);
    const sl::RGBA got = opsOf(f, 0)[0]->color;
    EXPECT_FLOAT_EQ(got.r, c.expected.r);
    EXPECT_FLOAT_EQ(got.g, c.expected.g);
    EXPECT_FLOAT_EQ(got.b, c.expected.b);
  }

  // Enough contrast, or a dark page, keeps the colour.
  sl::World w;
  w.kit.backgroundGradient = 1;
  w.kit.backgroundTop = {0, 0, 0, 1};
  w.kit.backgroundBottom = {0.2f, 0.2f, 0.2f, 1};
  // This text is nearly as dark as the page behind it, yet it is kept: low contrast alone does not
  // bring in the ink, the page must be light too.
  w.kit.text = {0.1f, 0.1f, 0.1f, 1};
  addText(w, "t", "Hi");
  PaintFrame f(w, 0);
  f.paint(0);
  EXPECT_FLOAT_EQ(opsOf(f, 0)[0]->color.r, 0.1f);

  EXPECT_NEAR(sl::relativeLuminance(white), 1, 1e-12);
  EXPECT_NEAR(sl::relativeLuminance({0, 0, 0, 0.5f}), 0, 1e-12);
  // Channels are made linear by the sRGB curve before they are weighted, so middle grey gives
  // ((0.5 + 0.055) / 1.055)^2.4, about 0.214, and not 0.5. The case above shows that alpha plays
  // no part.
  EXPECT_NEAR(sl::relativeLuminance({0.5f, 0.5f, 0.5f, 1}), 0.21404, 1e-5);
}

TEST(TextPainter, CardsForLabelsAndTags) {
  // A tag in a tint kit keeps its card, see-through, and its ink; without
  // the tint it letters in the deduv colour on its role's card; a label's
  // card is the deduv colour.
  struct Case {
    const char* name;
    std::string style;
    int fill;
    std::string role;
    double cardOpacity;
    bool inkLetters;
  };
  const std::vector<Case> cases = {
      {"tag, tint", "tag", 1, "", 0, true},
      {"tag, solid, role", "tag", 0, "red", 1, false},
      {"label", "label", 0, "", 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sl::World w;
    filmtest::paintRoles(w);
    w.kit.fillMode = c.fill;
    w.kit.deduv = {0.95f, 0.9f, 0.8f, 1};
    addText(w, "t", "Tag", c.style, 30).role = c.role;
    PaintFrame f(w, 0);
    f.paint(0);
    const auto ops = opsOf(f, 0);
    // The card is an op even at opacity 0, so the text is at index 1 in all three cases.
    ASSERT_EQ(ops.size(), 3u) << "card, text, weight";
    const sl::DrawOp& card = *ops[0];
    EXPECT_FALSE(card.stroke);
    EXPECT_FALSE(card.glyph);
    EXPECT_NEAR(card.opacity, c.cardOpacity, 1e-12);
    const sl::RGBA cardColor = c.style == "label" ? w.kit.deduv
                               : c.role.empty()   ? w.kit.accent
                                                  : w.kit.roles["red"].base;
    EXPECT_FLOAT_EQ(card.color.r, cardColor.r);
    EXPECT_FLOAT_EQ(card.color.b, cardColor.b);
    const sl::RGBA letters = ops[1]->color;
    const sl::RGBA expected = c.inkLetters ? w.kit.ink : w.kit.deduv;
    EXPECT_FLOAT_EQ(letters.r, expected.r);
    EXPECT_FLOAT_EQ(letters.g, expected.g);

    // The card pads the text box by 0.55 and 0.45 of the size.
    const sl::TextShape shape = lettered(w.kit.upperCase ? "TAG" : "Tag", 30);
    const sl::PathBounds b = card.path->bounds();
    EXPECT_NEAR(b.minX, -0.55 * 30, 1e-9);
    EXPECT_NEAR(b.minY, -0.45 * 30, 1e-9);
    EXPECT_NEAR(b.maxX, shape.width + 0.55 * 30, 1e-9);
    EXPECT_NEAR(b.maxY, shape.height + 0.45 * 30, 1e-9);
  }
}

TEST(TextPainter, HandLetteringInTheHandDrawnMode) {
  sl::World w;
  w.kit.bodyFont = 1;
  w.kit.drawing.on = true;
  w.kit.pencilWobble = 2;
  w.kit.pencilVary = 0.4;
  addText(w, "hand", "ABCD");
  PaintFrame f(w, 0);
  f.states[0].appearHow = "write";
  f.states[0].appear = 0.7;  // pos 2.8: "C" at 0.8
  f.paint(0);
  const auto ops = opsOf(f, 0);
  // The letter is at 0.8, where the default lettering would already have its fill copy. Here the
  // letters are strokes themselves, so there is nothing to fill or thicken.
  ASSERT_EQ(ops.size(), 2u) << "text and pen: no fill copy, no weight stroke";
  const sl::DrawOp& text = *ops[0];
  EXPECT_TRUE(text.stroke);
  EXPECT_NEAR(text.width, 4, 1e-12);
  // The cast makes the test of the lowest bit independent of the seed's sign.
  EXPECT_EQ(std::uint32_t(text.seed) & 1u, 1u);
  // The stage height cancels out, leaving 0.9: the kit's wobble of 2 times 0.45.
  EXPECT_NEAR(text.pen, 1080 * 2 * 0.45 / 1080, 1e-6);
  EXPECT_NEAR(text.penB, 0.2, 1e-6);
  const sl::DrawOp& pen = *ops[1];
  EXPECT_EQ(pen.seed, text.seed);
  EXPECT_NEAR(pen.width, 4, 1e-12);
  const double length = dashLength(*pen.path);
  // The hand's pen follows the ease, not the 1.4 lead of the default lettering, so at 0.8 it is
  // still short of the whole outline.
  EXPECT_NEAR(pen.dashOn, sl::writeEase(0.8) * length, 1e-6 * length);

  EXPECT_NEAR(sl::writeEase(0.5), 0.5, 1e-12);
  EXPECT_NEAR(sl::writeEase(0.25), 0.6 * 2.5 * 0.0625 + 0.1, 1e-12);
  EXPECT_EQ(sl::writeEase(-1), 0);
  EXPECT_EQ(sl::writeEase(3), 1);
}

TEST(TextPainter, SignLetteringFinishes) {
  sl::World w;
  filmtest::paintRoles(w);
  w.kit.labelLetters = "carved";
  w.kit.board = "red";
  // This layer names no letters of its own, so it takes the kit's "carved"; the second layer's own
  // "painted" wins over the kit.
  addText(w, "carved", "Inn", "sign").signStyle = "painted";
  sl::Layer& painted = addText(w, "painted", "Inn", "sign");
  painted.signStyle = "sign";
  painted.letters = "painted";
  PaintFrame f(w, 0);
  f.paintAll();
  // The lettering's ops, after the sign's own.
  const auto letteringOf = [&f](int layer) {
    std::vector<const sl::DrawOp*> out;
    // The sign's board has the same tag as its lettering, and only the lettering's ops are glyphs.
    for (const sl::DrawOp* op : opsOf(f, layer))
      if (op->glyph) out.push_back(op);
    return out;
  };

  const auto carved = letteringOf(0);
  ASSERT_EQ(carved.size(), 3u) << "highlight, text, weight";
  EXPECT_EQ(carved[1]->paintClass, sl::kPaintSignLetters);
  // The highlight is drawn first and lies 2.4 further along y, so the text covers all of it but a
  // rim.
  EXPECT_NEAR(carved[0]->xf.f - carved[1]->xf.f, 0.06 * 40, 1e-9);
  EXPECT_NEAR(carved[0]->opacity, 0.9, 1e-12);
  const sl::RGBA light = w.kit.roles["red"].lighter;
  // The board's role gives both colours: the highlight is its lighter tone moved a quarter of the
  // way to white, the letters its darker tone at 0.65.
  EXPECT_NEAR(carved[0]->color.r, light.r + (1 - light.r) * 0.25, 1e-6);
  EXPECT_NEAR(carved[1]->color.g, w.kit.roles["red"].darker.g * 0.65, 1e-6);

  const auto edged = letteringOf(1);
  ASSERT_EQ(edged.size(), 3u) << "edge, text, weight";
  EXPECT_TRUE(edged[0]->stroke);
  // The stroke is centred on the outline and drawn under the text, so about half of its 5.2 shows
  // as an edge outside the letters.
  EXPECT_NEAR(edged[0]->width, 40 * 0.13, 1e-12);
  EXPECT_FLOAT_EQ(edged[1]->color.r, w.kit.deduv.r);
}

TEST(TextPainter, TextBoxesAndSizesAreMeasured) {
  sl::World w;
  addText(w, "two", "Two\nlines", "title", 50);
  PaintFrame f(w, 0);
  const sl::LocalBox b = sl::layerBounds(w, w.layers[0], &f.states[0]);
  EXPECT_NEAR(b.w, sl::measureTextWidth("Two\nlines", 0, 50), 1e-9);
  // One line step of 1.55 sizes plus one size for the last line: 77.5 + 50 = 127.5.
  EXPECT_NEAR(b.h, 1.55 * 50 + 50, 1e-9);
  EXPECT_NEAR(b.h, lettered("Two\nlines", 50).height, 1e-9);

  f.list.camera.height = 540;  // the camera shows half the stage: twice the pixels
  f.paint(0);
  // The size is in output pixels: 1080 * 50 / 540 is 100, times the layer's scale.
  EXPECT_NEAR(f.list.textSizes[0], 1080.0 * f.transforms[0].scaleFactor() * 50 / 540, 1e-9);
  // Set back to 0 so that a size written by the layout run would be seen.
  f.list.textSizes[0] = 0;
  f.layout = 1;
  f.paint(0);
  EXPECT_EQ(f.list.textSizes[0], 0) << "not in the layout run";
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
