// Die-cut outlines traced on a picture's alpha, and pictures and frame
// folders made into one-part drawings of a film.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "film/document/frame_folder.h"
#include "film/document/picture_cache.h"
#include "film/document/picture_source.h"
#include "film_pictures.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using filmtest::ScratchFolder;

struct Contours {
  std::vector<std::vector<sl::V2>> list;
};

// The closed subpaths of an outline of moves, lines and closes.
Contours contoursOf(const sl::Path& p) {
  Contours c;
  std::size_t k = 0;
  for (sl::PathVerb v : p.verbs) {
    if (v == sl::PathVerb::Move) c.list.emplace_back();
    if (v == sl::PathVerb::Move || v == sl::PathVerb::Line) c.list.back().push_back(p.points[k++]);
    EXPECT_TRUE(v == sl::PathVerb::Move || v == sl::PathVerb::Line || v == sl::PathVerb::Close);
  }
  return c;
}

bool isRectangle(const sl::Path& p, int w, int h) {
  const sl::PathBounds b = p.bounds();
  return p.verbs.size() == 5 && b.minX == 0 && b.minY == 0 && b.maxX == w && b.maxY == h;
}

double signedArea(const std::vector<sl::V2>& c) {
  double a = 0;
  for (std::size_t i = 0; i < c.size(); ++i) {
    const sl::V2 p = c[i], q = c[(i + 1) % c.size()];
    a += p.x * q.y - q.x * p.y;
  }
  return a / 2;
}

sl::ImageRGBA disc(int size, double cx, double cy, double r, double hole = 0) {
  return filmtest::picture(size, size, [&](int x, int y, std::uint8_t* px) {
    const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
    const bool in = d <= r && d >= hole;
    px[0] = 200, px[1] = 60, px[2] = 40, px[3] = in ? 255 : 0;
  });
}

TEST(PictureOutline, OpaqueOrNotDiecutIsTheRectangle) {
  const sl::ImageRGBA opaque = filmtest::picture(30, 20, [](int, int, std::uint8_t* px) { px[3] = 250; });
  EXPECT_TRUE(isRectangle(*sl::pictureOutline(opaque, false), 30, 20));
  const sl::ImageRGBA round = disc(64, 32, 32, 20);
  EXPECT_TRUE(isRectangle(*sl::pictureOutline(round, true), 64, 64));
  // Nothing opaque enough to trace: the rectangle too.
  const sl::ImageRGBA faint = filmtest::picture(40, 40, [](int, int, std::uint8_t* px) { px[3] = 100; });
  EXPECT_TRUE(isRectangle(*sl::pictureOutline(faint, false), 40, 40));
}

TEST(PictureOutline, RoundStickerIsOneContourHuggingIt) {
  const std::string sticker = std::string(VELLORA_FILM_TEST_DATA) + "/pictures/sticker.png";
  const auto picture = sl::loadImageCached(sticker, sl::kPictureLongSide);
  ASSERT_TRUE(picture);
  const Contours c = contoursOf(*sl::pictureOutline(*picture, false));
  ASSERT_EQ(c.list.size(), 1u);
  EXPECT_GE(c.list[0].size(), 12u);
  // The sticker is a disc of radius 136 about (156, 152); its soft shadow
  // is too faint to count. The cell is 320 / 96 pixels.
  const double cell = 320.0 / 96;
  for (const sl::V2& p : c.list[0]) EXPECT_NEAR(std::hypot(p.x - 156, p.y - 152), 136, 1.5 * cell) << p.x << "," << p.y;
}

TEST(PictureOutline, RingIsTwoContoursTurningApart) {
  const sl::ImageRGBA ring = disc(100, 50, 50, 40, 15);
  const Contours c = contoursOf(*sl::pictureOutline(ring, false));
  ASSERT_EQ(c.list.size(), 2u);
  // Outer and inner edges run in opposite senses, so even-odd and non-zero
  // both leave the hole open.
  EXPECT_LT(signedArea(c.list[0]) * signedArea(c.list[1]), 0);
  const double big = std::max(std::fabs(signedArea(c.list[0])), std::fabs(signedArea(c.list[1])));
  const double small = std::min(std::fabs(signedArea(c.list[0])), std::fabs(signedArea(c.list[1])));
  EXPECT_NEAR(big, M_PI * 40 * 40, 0.08 * M_PI * 40 * 40);
  EXPECT_NEAR(small, M_PI * 15 * 15, 0.2 * M_PI * 15 * 15);
}

TEST(PictureOutline, TinyPictureUsesHalfPixelCells) {
  // 4 x 4 with the middle 2 x 2 opaque: cells of half a pixel, one contour
  // around the square.
  const sl::ImageRGBA tiny = filmtest::picture(4, 4, [](int x, int y, std::uint8_t* px) {
    px[3] = (x == 1 || x == 2) && (y == 1 || y == 2) ? 255 : 0;
  });
  const Contours c = contoursOf(*sl::pictureOutline(tiny, false));
  ASSERT_EQ(c.list.size(), 1u);
  for (const sl::V2& p : c.list[0]) {
    EXPECT_GE(p.x, 0.5);
    EXPECT_LE(p.x, 3.5);
    EXPECT_GE(p.y, 0.5);
    EXPECT_LE(p.y, 3.5);
  }
  EXPECT_NEAR(std::fabs(signedArea(c.list[0])), 4, 1.5);
}

TEST(PictureOutline, SimplifyMarksOnlyFarPoints) {
  // A square's sides with points along them: only the corners are marked.
  std::vector<sl::V2> pts;
  for (int i = 0; i < 10; ++i) pts.push_back({double(i), 0});
  for (int i = 0; i < 10; ++i) pts.push_back({10, double(i)});
  for (int i = 0; i < 10; ++i) pts.push_back({10.0 - i, 10});
  for (int i = 0; i < 10; ++i) pts.push_back({0, 10.0 - i});
  std::vector<bool> marked(pts.size(), false);
  marked[0] = marked[20] = true;
  sl::simplifyPolyline(pts, 0, 20, 0.5, marked);
  sl::simplifyPolyline(pts, 20, 40, 0.5, marked);
  std::vector<std::size_t> at;
  for (std::size_t i = 0; i < marked.size(); ++i)
    if (marked[i]) at.push_back(i);
  EXPECT_EQ(at, (std::vector<std::size_t>{0, 10, 20, 30}));
}

TEST(PictureSource, PictureBecomesAOnePartDrawing) {
  ScratchFolder dir;
  filmtest::writePng(dir / "round.png", disc(64, 32, 32, 20));
  filmtest::writeJpeg(dir / "photo.jpg", 48, 32);
  sl::World world;
  world.folder = dir.path;
  std::string error;
  const std::string name = sl::readPictureSource(world, "round.png", false, false, error);
  EXPECT_EQ(name, "picture:round.png");
  ASSERT_EQ(world.drawings.count(name), 1u);
  const sl::Drawing& d = world.drawings.at(name);
  EXPECT_EQ(d.boxWidth, 64);
  ASSERT_EQ(d.parts.size(), 1u);
  const sl::DPart& part = d.parts[0];
  EXPECT_EQ(part.name, "picture");
  EXPECT_EQ(part.fill, "body");
  EXPECT_EQ(part.stroke, "none");
  EXPECT_TRUE(part.evenodd);
  ASSERT_TRUE(part.picture);
  EXPECT_EQ(contoursOf(*part.path).list.size(), 1u);
  // Once per film; "#rect" is a second drawing with the rectangle.
  EXPECT_EQ(sl::readPictureSource(world, "round.png", false, false, error), name);
  EXPECT_EQ(world.drawings.size(), 1u);
  const std::string rect = sl::readPictureSource(world, "round.png", false, true, error);
  EXPECT_EQ(rect, "picture:round.png#rect");
  EXPECT_TRUE(isRectangle(*world.drawings.at(rect).parts[0].path, 64, 64));
  EXPECT_EQ(world.drawings.at(rect).parts[0].picture, part.picture);
  // An opaque JPG is cut as its rectangle even die-cut; an absolute path is read as it stands.
  sl::World elsewhere;
  elsewhere.folder = "/nonexistent";
  const std::string photo = sl::readPictureSource(elsewhere, dir / "photo.jpg", false, false, error);
  ASSERT_FALSE(photo.empty()) << error;
  EXPECT_TRUE(isRectangle(*elsewhere.drawings.at(photo).parts[0].path, 48, 32));
}

TEST(PictureSource, FailuresSayWhyAndStoreNothing) {
  ScratchFolder dir;
  std::filesystem::create_directory(dir / "empty");
  sl::World world;
  world.folder = dir.path;
  std::string error;
  EXPECT_EQ(sl::readPictureSource(world, "missing.png", false, false, error), "");
  EXPECT_EQ(error, "can't read the picture \"missing.png\" (a PNG or JPG in the film's folder)");
  EXPECT_EQ(sl::readPictureSource(world, "empty", true, false, error), "");
  EXPECT_EQ(error, "no frames (PNG / JPG) in the folder \"empty\"");
  EXPECT_TRUE(world.drawings.empty());
  // The picture appears later: the next layer loads it.
  filmtest::writePng(dir / "missing.png", 4, 4, filmtest::opaqueGrey);
  EXPECT_EQ(sl::readPictureSource(world, "missing.png", false, false, error), "picture:missing.png");
}

TEST(PictureSource, FrameFolderIsAVideo) {
  ScratchFolder dir;
  std::filesystem::create_directory(dir / "clip");
  for (int i = 1; i <= 3; ++i) filmtest::writePng(dir / (std::string("clip/000").append(std::to_string(i)).append(".png")), disc(40, 20, 20, 5 + i));
  sl::World world;
  world.folder = dir.path;
  std::string error;
  const std::string name = sl::readPictureSource(world, "clip", true, false, error);
  ASSERT_EQ(name, "video:clip") << error;
  const sl::Drawing& d = world.drawings.at(name);
  const sl::DPart& part = d.parts.at(0);
  EXPECT_EQ(part.name, "video");
  ASSERT_TRUE(part.frames);
  EXPECT_EQ(part.frames->size(), 3u);
  EXPECT_FALSE(part.picture);
  EXPECT_EQ(d.boxWidth, 40);
  // The first frame gives the outline: a disc of radius 6.
  const sl::PathBounds b = part.path->bounds();
  EXPECT_NEAR(b.maxX - b.minX, 12, 2.5);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
