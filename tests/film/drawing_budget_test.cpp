// What a film's outlines may flatten into: the count that stands in for
// flattening, degenerate arcs, the drawing and film budgets with their
// messages, and hostile films and path data run through the tool under an
// address-space limit.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

#include "film/document/drawing_budget.h"
#include "film/document/film_cache.h"
#include "film/document/film_reader.h"
#include "film/vector/path_data.h"
#include "film/vector/tile_frame.h"
#include "limited_run.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

namespace fs = std::filesystem;
using filmtest::runLimited;

// Flattens for real and adds up the points of all the lines, which gives the true number that the
// cheaper flattenedPoints has to match.
std::uint64_t flattenedCount(const sl::Path& p, const sl::Affine& xf, double tolerance) {
  std::vector<std::vector<sl::V2>> lines;
  p.flatten(xf, tolerance, lines);
  std::uint64_t n = 0;
  for (const auto& line : lines) n += line.size();
  return n;
}

// Uses EXPECT rather than ASSERT because a function that returns a value cannot use gtest's fatal
// checks. After a parse error the test goes on with whatever was read.
sl::Path pathOf(const std::string& data) {
  sl::Path p;
  std::string error;
  EXPECT_TRUE(sl::parsePathData(data, p, &error)) << error;
  return p;
}

TEST(PathPointCount, IsWhatFlatteningMakes) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  sl::Path notNumbers;
  notNumbers.moveTo(0, 0);
  notNumbers.cubicTo(nan, 0, 1, nan, 2, 2);
  notNumbers.quadTo(nan, nan, 3, 3);
  sl::Path shortOfPoints = pathOf("M0 0 C 10 0 20 10 30 30");
  // The cubic verb is now one point short, so counting and flattening must both cope with it and
  // still agree.
  shortOfPoints.points.pop_back();
  struct Case {
    const char* what;
    sl::Path path;
  } cases[] = {
      {"lines and a close", pathOf("M0 0 L10 0 L10 10 Z L5 5")},
      {"begins with a line", pathOf("L5 5 L6 6")},
      {"curves", pathOf("M0 0 C 30 -40 70 40 100 0 Q 150 80 200 0 Z")},
      {"a curve right after a close", pathOf("M0 0 L1 1 Z C 5 5 9 9 20 0")},
      {"two moves", pathOf("M0 0 M5 5")},
      {"far-flung control points", pathOf("M0 0 C 1e300 1e300 -1e300 0 1 1 Q 1e200 0 2 2")},
      {"arcs", pathOf("M0 0 A 25 25 0 1 0 50 50 a 10 20 30 0 1 40 -10")},
      {"points that are not numbers", notNumbers},
      {"fewer points than its verbs say", shortOfPoints},
      {"empty", sl::Path{}},
  };
  const sl::Affine transforms[] = {sl::Affine{}, sl::Affine::scaling(40, 25), sl::Affine::rotation(30),
                                   sl::Affine::scaling(1e-3, 1e-3)};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The ceiling takes neither transform nor tolerance, so one value per path has to bound all
    // twelve combinations below.
    const std::uint64_t ceiling = c.path.flattenedPointsCeiling();
    for (const sl::Affine& xf : transforms)
      for (const double tolerance : {0.2, 0.01, 1e-9}) {
        // The finest tolerance, 1e-9, pushes curves towards their cap on points, while the coarse
        // one and the shrinking transform leave them with few.
        const std::uint64_t made = flattenedCount(c.path, xf, tolerance);
        EXPECT_EQ(c.path.flattenedPoints(xf, tolerance), made) << "tolerance " << tolerance;
        EXPECT_LE(made, ceiling);
      }
  }
  // A cubic at its cap is the ceiling exactly.
  EXPECT_EQ(pathOf("M0 0 C 1e300 0 0 1e300 1 1").flattenedPointsCeiling(), 513u);
  EXPECT_EQ(flattenedCount(pathOf("M0 0 C 1e300 0 0 1e300 1 1"), sl::Affine{}, 0.2), 513u);
}

// Radii whose squares overflow or vanish leave only the chord.
TEST(PathPointCount, DegenerateArcsAreTheirChord) {
  // A double ends near 1.8e308, so 1e308 squared is infinity, and 1e-308 squared is 0. The pairs
  // put each extreme on either axis, on both axes, and once with a negative radius.
  const double cases[][2] = {{1e308, 1e-308}, {1e-308, 1e308}, {1e308, 1e308}, {-1e308, 1e-300}};
  for (const auto& r : cases) {
    SCOPED_TRACE(std::to_string(r[0]) + " " + std::to_string(r[1]));
    sl::Path p;
    p.arcTo(0, 0, r[0], r[1], 0, false, true, 7, 3);
    // arcTo is given its start point and adds no move for it, so the chord is a single line verb
    // whose only point is the end, (7, 3).
    ASSERT_EQ(p.verbs, std::vector<sl::PathVerb>{sl::PathVerb::Line});
    EXPECT_EQ(p.points[0].x, 7);
    EXPECT_EQ(p.points[0].y, 3);
  }
  sl::Path fine;
  // The chord from (0, 0) to (50, 50) is about 70.7 long, more than the diameter of 50. By the SVG
  // rule the radii grow until they just span it, about 35.4, which leaves exactly a half turn.
  fine.arcTo(0, 0, 25, 25, 0, true, false, 50, 50);
  EXPECT_EQ(fine.verbs, std::vector<sl::PathVerb>(2, sl::PathVerb::Cubic));  // a half circle
}

// The single layer draws "a", so the text passed in has to define a drawing of that name or the
// film gets an error of its own.
std::string film(const std::string& drawings) {
  return R"({"format": "storyloom/1", "meta": {"size": [640, 360], "duration": 2}, "drawings": {)" + drawings +
         R"(}, "layers": [{"id": "a", "draw": "a", "at": [320, 180], "size": 200}]})";
}

// A drawing of one outline: a move and `cubics` cubics, 1 + 512 x cubics points at most.
std::string cubicDrawing(const std::string& name, int cubics) {
  std::string d = "M0 0";
  for (int i = 0; i < cubics; ++i) d += " c1 2 3 4 5 6";
  return "\"" + name + R"(": {"box": [0, 0, 100, 100], "parts": [{"name": "p", "d": ")" + d + "\"}]}";
}

// Problems in the film do not fail here: they come back in the world's errors for the caller to
// examine. Only text that isn't JSON is reported at once.
std::shared_ptr<sl::World> readText(const std::string& text) {
  sl::Json json;
  std::string error;
  EXPECT_TRUE(sl::parseJson(text, json, error)) << error;
  return sl::buildWorld(json, "/no/such/folder/film.json", "");
}

TEST(DrawingBudget, RefusesOutlinesPastTheBudget) {
  // The largest count that fits: one cubic more gives 1 + 3907 * 512 = 2000385, just past 2000000.
  constexpr int kFull = 3906;  // 1 + 3906 * 512 = 1999873 points
  std::string rings;
  // Each circle comes to 2049 points, a move and four curves at their cap of 512, so 20000 of them
  // make the 40980000 in the expected message.
  for (int i = 0; i < 20000; ++i) rings += std::string(i ? "," : "") + R"({"circle": [0, 0, 1e300]})";
  std::string fourFull, fiveFull;
  // Drawings "a" to "d" go into the first string and "e", with its leading comma, into the second,
  // so that joining them gives valid JSON. Four come to 4 * 1999873 = 7999492 points, under
  // 8000000, and the fifth passes it.
  for (int i = 0; i < 5; ++i) (i < 4 ? fourFull : fiveFull) += (i ? "," : "") + cubicDrawing(std::string(1, char('a' + i)), kFull);
  fiveFull = fourFull + fiveFull;
  const std::string tail = "; use fewer or simpler curves";
  struct Case {
    const char* what;
    std::string drawings;
    std::string error;     // empty: none
    std::string refused;   // the drawing left without parts
  } cases[] = {
      {"a full drawing", cubicDrawing("a", kFull), "", ""},
      {"one cubic more", cubicDrawing("a", kFull + 1),
       "drawing \"a\": its outlines come to 2000385 points, more than the 2000000 one drawing may have" + tail, "a"},
      {"circles of a huge radius",
       R"("a": {"box": [0, 0, 100, 100], "parts": [)" + rings + "]}",
       "drawing \"a\": its outlines come to 40980000 points, more than the 2000000 one drawing may have" + tail, "a"},
      {"four full drawings", fourFull, "", ""},
      {"a fifth passes the film's budget", fiveFull,
       "drawing \"e\": its outlines come to 1999873 points, and the drawings before it to 7999492, more than the "
       "8000000 all the drawings of a film may have" + tail,
       "e"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto w = readText(film(c.drawings));
    std::vector<std::string> budget;
    for (const std::string& e : w->errors)
      if (e.find("outlines come to") != std::string::npos) budget.push_back(e);
    if (c.error.empty()) {
      // The streamed budget[0] is evaluated only when the check fails, and then the list has at
      // least one entry.
      EXPECT_TRUE(budget.empty()) << budget[0];
    } else {
      ASSERT_EQ(budget.size(), 1u);
      EXPECT_EQ(budget[0], c.error);
    }
    // Exactly the refused drawing may lack parts. Where the case expects no error, the refused
    // name is empty and matches no drawing, so all must keep theirs; when "e" is refused, "a" to
    // "d" stay whole.
    for (const auto& [name, d] : w->drawings) EXPECT_EQ(d.parts.empty(), name == c.refused) << name;
  }
}

// A rigged figure's front view holds the same outlines as its parts: they count once.
TEST(DrawingBudget, SharedOutlinesCountOnce) {
  const auto w = readText(film(R"("a": {"box": [0, 0, 100, 100], "rig": "person", "joints": {"neck": [0, 0]},
    "parts": [{"name": "body", "d": "M0 0 C 1 2 3 4 5 6 Z", "bone": "torso"}]})"));
  const sl::Drawing& d = w->drawings.at("a");
  ASSERT_EQ(d.views.count("front"), 1u);
  // 513 is the move plus one cubic at its cap; counting the front view again would give 1026.
  EXPECT_EQ(sl::drawingPoints(d), 513u);
}

// The second argument is only ever raised, so one variable can carry the largest drawing across
// many films. The caller starts it at 0.
std::uint64_t filmPoints(const sl::World& w, std::uint64_t& most) {
  std::uint64_t total = 0;
  for (const auto& [name, d] : w.drawings) {
    const std::uint64_t n = sl::drawingPoints(d);
    most = std::max(most, n);
    total += n;
  }
  return total;
}

// The budget counts a curve at its most; real films must stay far inside it.
TEST(DrawingBudget, RealFilmsStayWellInside) {
  std::vector<fs::path> films;
  for (const auto& e : fs::directory_iterator(VELLORA_FILMS_DIR))
    if (e.path().extension() == ".json" && e.path().string().find(".words.") == std::string::npos &&
        e.path().string().find(".kit.") == std::string::npos)
      films.push_back(e.path());
  for (const auto& e : fs::directory_iterator(VELLORA_EXAMPLES_DIR))
    if (fs::exists(e.path() / "world.json")) films.push_back(e.path() / "world.json");
  // Without this the loop below would pass without checking anything if the folders held no films.
  ASSERT_GT(films.size(), 40u);
  std::uint64_t mostDrawing = 0, mostFilm = 0;
  for (const fs::path& f : films) {
    SCOPED_TRACE(f.string());
    const auto w = sl::loadWorldCached(f.string(), "", nullptr);
    for (const std::string& e : w->errors) EXPECT_EQ(e.find("outlines come to"), std::string::npos) << e;
    mostFilm = std::max(mostFilm, filmPoints(*w, mostDrawing));
  }
  // A quarter is the margin kept in hand: going by the limits in the messages above, 500000 points
  // for a drawing and 2000000 for a film.
  EXPECT_LT(mostDrawing, sl::kMaxDrawingPoints / 4);
  EXPECT_LT(mostFilm, sl::kMaxFilmDrawingPoints / 4);
  std::printf("most points: %llu in one drawing, %llu in one film\n", (unsigned long long)mostDrawing,
              (unsigned long long)mostFilm);
}

// Outlines of 512001 points each whatever the scale: a frame takes seven.
TEST(FrameBudget, OpsPastItAreLeftOutInPaintOrder) {
  std::string d = "M0 0";
  for (int i = 0; i < 1000; ++i) d += " c1e9 0 0 1e9 1 1";
  auto huge = std::make_shared<sl::Path>(pathOf(d));
  // 1 + 1000 * 512 = 512001. Seven such outlines come to 3584007 points and an eighth would make
  // 4096008, past the frame's 4000000.
  ASSERT_EQ(huge->flattenedPoints(sl::Affine{}, sl::kFlattenTolerance), 512001u);
  sl::OpList list;
  for (int i = 0; i < 10; ++i) {
    sl::DrawOp op;
    // All ten ops share one path object, yet each is charged in full, since each is flattened
    // under its own transform.
    op.path = huge;
    op.xf = sl::Affine::translation(i, 0);
    list.ops.push_back(op);
  }
  sl::DrawOp box;
  box.path = sl::rectanglePath(0, 0, 10, 10);
  list.ops.push_back(box);
  sl::TileFrame frame;
  sl::prepDrawItems(list, sl::Affine{}, 64, 64, frame);
  // Ten ops less the seven that fit. An op that is left out does not end the list, so the small
  // one after them still finds room.
  EXPECT_EQ(frame.opsOverBudget, 3);
  // The small square after them is still drawn.
  std::vector<float> pixels(64 * 64 * 4);
  sl::RasterWindow window;
  window.rowStride = 64 * 4;
  window.toX = window.toY = 64;
  frame.rasterize(pixels.data(), window);
  // Row 63 - 5 = 58, column 5, channel 3: the alpha at the point (5, 5) inside the square. The
  // subtraction is needed because rows are stored with y turned over.
  EXPECT_GT(pixels[(63 - 5) * 64 * 4 + 5 * 4 + 3], 0.5f);

  list.ops.resize(7);
  // The same frame is prepared again, so this also checks that the count starts afresh and the
  // earlier 3 does not linger.
  sl::prepDrawItems(list, sl::Affine{}, 64, 64, frame);
  EXPECT_EQ(frame.opsOverBudget, 0);
}

// Inputs of under 1 MB, each handled in under 512 MB.
TEST(DrawingBudget, HostileInputsEndInBoundedMemory) {
  constexpr std::size_t kLimit = std::size_t(512) << 20;
  const filmtest::Scratch s("vellora-drawing-budget");
  // The first two strings stop near 60000 characters because they travel as command-line
  // arguments, and Linux caps a single argument at 128 KB. The larger inputs go through files. The
  // cubics loop ends at 3530 curves, which is 1807361 points.
  std::string arcs = "M0 0", cubics = "M0 0", rings;
  while (arcs.size() < 60000) arcs += " a1e308 1e-308 0 0 1 3 4";
  while (cubics.size() < 60000) cubics += " c1e9 0 0 1e9 1 1";
  for (int i = 0; i < 20000; ++i) rings += std::string(i ? "," : "") + R"({"circle": [0, 0, 1e300]})";
  const std::string ringFilm = s.write("rings.json", film(R"("a": {"box": [0, 0, 100, 100], "parts": [)" + rings + "]}"));
  std::string arcDrawing = "M0 0";
  while (arcDrawing.size() < 500000) arcDrawing += " a1e308 1e-308 0 0 1 3 4";
  std::string manyLayers;
  for (int i = 0; i < 100; ++i)
    manyLayers += std::string(i ? "," : "") + R"({"id": "l)" + std::to_string(i) + R"(", "draw": "a", "at": [320, 180], "size": 200})";
  std::string hugeCurves = "M0 0";
  // 1 + 3900 * 512 = 1996801 points stay within one drawing's budget. Drawn by two layers they
  // still fit a frame's 4000000, at 3993602, and the third layer passes it.
  for (int i = 0; i < 3900; ++i) hugeCurves += " c1e9 0 0 1e9 1 1";
  std::string manyFilm = film(R"("a": {"box": [0, 0, 100, 100], "parts": [{"name": "p", "d": ")" + hugeCurves + "\"}]}");
  // film() always writes its single layer, so its text is cut just before that key and the hundred
  // layers are put in its place.
  manyFilm = manyFilm.substr(0, manyFilm.find("\"layers\"")) + "\"layers\": [" + manyLayers + "]}";
  const std::string layersFilm = s.write("layers.json", manyFilm);
  const std::string arcFilm =
      s.write("arcs.json", film(R"("a": {"box": [0, 0, 100, 100], "parts": [{"name": "p", "d": ")" + arcDrawing + "\"}]}"));
  // The code is the tool's expected exit status. The message need only appear somewhere in its
  // standard error, and an empty one means the text is not checked. In the count for huge cubics,
  // 4 is the length of "M0 0" and 17 that of one curve's text.
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int code;
    std::string message;  // in standard error
  } cases[] = {
      // Degenerate arcs are straight lines: nothing to refuse.
      {"path data of degenerate arcs", {"path", arcs, "--svg", s.file("arcs.svg")}, 0, ""},
      {"path data of huge cubics", {"path", cubics, "--svg", s.file("cubics.svg")}, 1,
       "vellora-film: the path comes to " + std::to_string(1 + (cubics.size() - 4) / 17 * 512) +
           " points, more than the 500000 one path may have"},
      {"a film of huge circles", {"render", ringFilm, "--time", "0.5", "--out", s.file("rings.png")}, 1,
       "E: drawing \"a\": its outlines come to 40980000 points"},
      {"a film of degenerate arcs", {"render", arcFilm, "--time", "0.5", "--out", s.file("arcs.png")}, 0, ""},
      // Within the drawing budget, but drawn a hundred times.
      {"one drawing in a hundred layers", {"render", layersFilm, "--time", "0.5", "--out", s.file("layers.png")}, 1,
       "layers.png: the frame's outlines come to more than 4000000 points: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto r = runLimited(VELLORA_FILM_TOOL, c.args, kLimit, s.file("run"));
    EXPECT_EQ(r.code, c.code) << r.err;
    if (!c.message.empty()) {
      EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    // Sanitizers' shadow memory swells the resident size; only the outcome counts there.
    if (filmtest::kAddressLimit) {
      // The peak is in kilobytes, so the limit of 536870912 bytes becomes 524288.
      EXPECT_LT(r.peakKb, long(kLimit / 1024));
    }
    std::printf("%s: peak %ld MB\n", c.what, r.peakKb / 1024);
  }
  // The path of about 60000 characters must not swell when written out: as straight lines its arcs
  // stay under 1 MB of SVG.
  EXPECT_LT(fs::file_size(s.file("arcs.svg")), 1u << 20);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
