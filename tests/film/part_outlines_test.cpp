// Part outlines: which parts are collected, their box, pen travel and
// subpaths under the placement, and the part number and spin walks.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "film/document/frame_folder.h"
#include "film/frames/part_outlines.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

// Checks the records collectPartOutlines makes while walking a part tree, and the helpers
// splitSubpaths, maxPartNumber and firstPartSpin. Small named parts with square paths keep the
// expected boxes and lengths easy to work out by hand. The collector multiplies placements down
// the tree and gives centre, area and pen length in film units, while subpaths stay in the part's
// own coordinates, to be used with the record's xf. Records point into the part list, which has to
// outlive them.
std::shared_ptr<sl::Path> square(double x, double y, double s) {
  auto p = std::make_shared<sl::Path>();
  p->addRect(x, y, s, s);
  return p;
}

sl::DPart part(const std::string& name, std::shared_ptr<const sl::Path> path, int index = -1) {
  sl::DPart p;
  p.name = name;
  p.path = std::move(path);
  p.index = index;
  return p;
}

// Follows each record's part pointer, so the list collected from must still exist when this is
// called.
std::vector<std::string> names(const std::vector<sl::PartOutline>& out) {
  std::vector<std::string> n;
  for (const auto& r : out) n.push_back(r.part->name);
  return n;
}

TEST(PartOutlines, WhichPartsAreCollected) {
  std::vector<sl::DPart> parts;
  sl::DPart lantern = part("lantern", square(0, 0, 10));
  // A wheel part gets no record of its own, yet the walk still goes into its children, so the pin
  // is collected.
  lantern.wheelKind = 1;
  lantern.children.push_back(part("lantern/pin", square(0, 0, 2)));
  parts.push_back(lantern);
  sl::DPart crown = part("crown", square(0, 0, 10));
  crown.wheelKind = 2;
  parts.push_back(crown);
  sl::DPart disc = part("disc", square(0, 0, 10));
  // It takes both tilt and thickness to leave a disc out; the same tilt without thickness, as in
  // flat below, is kept.
  disc.tilt = 0.5;
  disc.thick = 4;
  parts.push_back(disc);
  sl::DPart flat = part("flat", square(0, 0, 10));
  flat.tilt = 0.5;  // tilted but thin: still drawn stroke by stroke
  parts.push_back(flat);
  sl::DPart picture = part("picture", square(0, 0, 10));
  picture.picture = std::make_shared<sl::ImageRGBA>();
  parts.push_back(picture);
  sl::DPart movie = part("movie", square(0, 0, 10));
  movie.frames = std::make_shared<sl::FrameFolder>(sl::ImageFrames{});
  parts.push_back(movie);
  // An empty path is treated like a null one: no record for the part, but its child is still
  // visited.
  sl::DPart empty = part("empty", std::make_shared<sl::Path>());
  empty.children.push_back(part("empty/child", square(0, 0, 3)));
  parts.push_back(empty);
  sl::DPart none = part("none", nullptr);
  none.children.push_back(part("none/child", square(0, 0, 3)));
  parts.push_back(none);

  std::vector<sl::PartOutline> out;
  sl::collectPartOutlines(parts, sl::Affine{}, out);
  EXPECT_EQ(names(out), (std::vector<std::string>{"lantern/pin", "flat", "empty/child", "none/child"}));

  const std::vector<sl::DPart> alone = {lantern};  // records point into it
  std::vector<sl::PartOutline> only;
  sl::collectPartOutlines(alone, sl::Affine{}, only);
  EXPECT_EQ(names(only), (std::vector<std::string>{"lantern/pin"})) << "a lone lantern: only its child";
}

TEST(PartOutlines, BoxLengthAndSubpathsUnderThePlacement) {
  // Two closed squares of side 10 whose first corners lie 100 apart.
  auto two = std::make_shared<sl::Path>();
  two->addRect(0, 0, 10, 10);
  two->addRect(100, 0, 10, 10);
  sl::DPart p = part("two", two, 0);
  p.fill = "none";
  std::vector<sl::PartOutline> out;
  // The braces make a temporary list that is gone after the call, so the record's part pointer
  // must not be followed here; the checks below do not use it.
  sl::collectPartOutlines({p}, sl::Affine{}, out);
  ASSERT_EQ(out.size(), 1u);
  // 40 + 100 + 40: closing brings the pen back to (0, 0), and the next square starts at (100, 0).
  EXPECT_NEAR(out[0].length, 180, 1e-9) << "two perimeters and the pen's jump";
  // One box round both squares, 110 x 10, not the sum of their own areas, 200.
  EXPECT_DOUBLE_EQ(out[0].area, 1100);
  EXPECT_DOUBLE_EQ(out[0].center.x, 55);
  EXPECT_DOUBLE_EQ(out[0].center.y, 5);
  EXPECT_TRUE(out[0].noFill);
  ASSERT_EQ(out[0].subpaths.size(), 2u);
  EXPECT_EQ(out[0].subpaths[1]->points[0].x, 100) << "subpaths keep their own coordinates";
  EXPECT_EQ(out[0].subpaths[0]->verbs.back(), sl::PathVerb::Close);

  // Placements compose: the parent's, then the part's own; children inherit.
  sl::DPart parent = part("parent", square(0, 0, 10), 0);
  parent.xform = sl::Affine::scaling(2, 2);
  parent.children.push_back(part("parent/child", square(0, 0, 10), 1));
  parent.children.back().xform = sl::Affine::translation(10, 0);
  std::vector<sl::PartOutline> placed;
  sl::collectPartOutlines({parent}, sl::Affine::translation(1000, 0), placed);
  ASSERT_EQ(placed.size(), 2u);
  EXPECT_DOUBLE_EQ(placed[0].area, 400);
  EXPECT_NEAR(placed[0].length, 80, 1e-9) << "in film units";
  // The parent's scale doubles the child's shift of 10 before the outer 1000 is added, so its
  // origin is 1020 and its centre 10 further on.
  EXPECT_DOUBLE_EQ(placed[1].center.x, 1000 + 2 * (10 + 5));
  EXPECT_DOUBLE_EQ(placed[1].xf.e, 1020);
  EXPECT_FALSE(placed[1].noFill);
  EXPECT_EQ(placed[1].subpaths[0]->points[0].x, 0);

  // A mirrored placement still gives a positive area.
  std::vector<sl::PartOutline> mirrored;
  // Mirroring sends x = 10 to -10, so the box needs the smaller and larger corner sorted out, or
  // its width would be -10.
  sl::collectPartOutlines({part("m", square(0, 0, 10))}, sl::Affine::scaling(-1, 1), mirrored);
  EXPECT_DOUBLE_EQ(mirrored[0].area, 100);
}

TEST(PartOutlines, SplitSubpaths) {
  sl::Path p;
  p.lineTo(5, 0);  // no move: starts at the pen, the origin
  p.moveTo(10, 10);
  p.quadTo(15, 5, 20, 10);
  p.cubicTo(21, 11, 22, 12, 23, 13);
  p.close();
  p.lineTo(30, 10);  // after a close the pen is back at the subpath's start
  p.close();
  p.close();          // nothing left to close
  p.moveTo(40, 40);   // a lone move is a path of its own
  const auto parts = sl::splitSubpaths(p);
  ASSERT_EQ(parts.size(), 4u);
  EXPECT_EQ(parts[0]->verbs, (std::vector<sl::PathVerb>{sl::PathVerb::Move, sl::PathVerb::Line}));
  EXPECT_EQ(parts[0]->points[0].x, 0);
  EXPECT_EQ(parts[1]->verbs, (std::vector<sl::PathVerb>{sl::PathVerb::Move, sl::PathVerb::Quad, sl::PathVerb::Cubic,
                                                          sl::PathVerb::Close}));
  // One point for the Move, two for the Quad and three for the Cubic; Close carries none.
  EXPECT_EQ(parts[1]->points.size(), 6u);
  // The new piece starts at (10, 10), where the closed one began, and not at its last drawn point
  // (23, 13).
  EXPECT_EQ(parts[2]->points[0].x, 10);
  EXPECT_EQ(parts[2]->points[0].y, 10);
  EXPECT_EQ(parts[2]->verbs.back(), sl::PathVerb::Close);
  EXPECT_EQ(parts[3]->points.size(), 1u);

  // Verbs that promise more points than there are end the path there.
  sl::Path cut;
  cut.moveTo(0, 0);
  cut.lineTo(1, 1);
  cut.verbs.push_back(sl::PathVerb::Cubic);
  // A Cubic needs three points and only this one is left. Verb and point are pushed straight into
  // the arrays, since cubicTo would add all three.
  cut.points.push_back({2, 2});
  const auto short_ = sl::splitSubpaths(cut);
  ASSERT_EQ(short_.size(), 1u);
  EXPECT_EQ(short_[0]->points.size(), 2u);
  EXPECT_TRUE(sl::splitSubpaths(sl::Path{}).empty());
}

TEST(PartOutlines, NumberAndSpinWalks) {
  std::vector<sl::DPart> parts = {part("a", nullptr, 0), part("b", nullptr, 1)};
  parts[0].children.push_back(part("a/x", nullptr, 5));
  parts[1].spin = 30;
  parts[0].children[0].spin = 12;  // depth first: the child comes before b
  // The caller's value is where the maximum starts. The 5 sits on a child, so looking at the top
  // level alone would give 1.
  int n = -1;
  sl::maxPartNumber(parts, n);
  EXPECT_EQ(n, 5);
  // 0 stands for no spin chosen yet. The first nonzero spin in walk order wins, not the largest:
  // 12 is taken although b has 30.
  double spin = 0;
  sl::firstPartSpin(parts, spin);
  EXPECT_EQ(spin, 12);
  parts[0].children[0].spin = 0;
  spin = 0;
  sl::firstPartSpin(parts, spin);
  EXPECT_EQ(spin, 30);
  spin = -4;
  sl::firstPartSpin(parts, spin);
  EXPECT_EQ(spin, -4) << "a spin already chosen stays";
  parts[1].spin = 0;
  spin = 0;
  sl::firstPartSpin(parts, spin);
  EXPECT_EQ(spin, 0) << "no spin: the caller's default";

  std::vector<sl::DPart> unnumbered = {part("a", nullptr), part("b", nullptr)};
  // Both parts have index -1, which must not pull down the 3 passed in.
  int kept = 3;
  sl::maxPartNumber(unnumbered, kept);
  EXPECT_EQ(kept, 3);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
