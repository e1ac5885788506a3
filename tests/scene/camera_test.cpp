// The camera step of the scene reader: stop timing and duration, subject
// fit, caption links, chapters and overviews, and the two stop helpers.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "scene/camera.h"
#include "scene/scene.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using namespace deduv;

std::shared_ptr<World> scene(const std::string& body, const std::string& look = "deduv") {
  return parseWorld("{\"format\": \"velloraworld/0\", \"look\": \"" + look + "\"" + (body.empty() ? "" : ", " + body) +
                        "}",
                    "/nowhere/world.json");
}

std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return out;
}

// "name arrive-leave" per stop.
std::string timeline(const World& w) {
  std::ostringstream s;
  for (const CameraStop& stop : w.stops) s << stop.name << " " << stop.arrive << "-" << stop.leave << "; ";
  return s.str();
}

TEST(CameraTiming, Table) {
  struct Case {
    const char* body;
    const char* timeline;
    double duration;
    const char* errors;
  };
  const Case cases[] = {
      // No camera: the one stop "start" lasts the video, whose length comes
      // from the words and the entrances.
      {R"("words": [{"word": "hi", "start": 1, "end": 5}])", "start 0-6; ", 6, ""},
      {R"("pieces": [{"picture": "p.png", "appear": 7, "entrance": {"style": "pop", "duration": 2}}])",
       "start 0-10; ", 10, ""},
      {R"("duration": 0.01)", "start 0-0.01; ", 1.0 / 24.0, ""},
      {R"("duration": 0)", "start 0-0; ", 1.0 / 24.0, "duration: should be more than 0\n"},
      // Two stops without times: a 3 s hold, then 1 s of travel.
      {R"("camera": {"stops": [{"name": "a"}, {"name": "b"}]})", "a 0-3; b 4-7; ", 7, ""},
      {R"("camera": {"stops": [{"name": "a"}, {"name": "b", "hold": 1, "travel": 2}]})", "a 0-3; b 5-6; ", 6, ""},
      {R"("camera": {"stops": [{"arrive": 2}, {"arrive": 10, "travel": 3}]})", "stop 1 2-7; stop 2 10-13; ", 13, ""},
      {R"("camera": {"stops": [{"name": "a", "arrive": 5}, {"name": "b", "arrive": 4, "travel": 1}]})",
       "a 5-5; b 4-7; ", 7,
       "camera.stops[0] (\"a\"): arrives at 5.00 s but has to leave at 3.00 s to reach b at 4.00 s (travel 1.00 s): "
       "give it an earlier \"arrive\", or the next stop a later \"arrive\" or a shorter \"travel\"\n"
       "camera.stops[1] (\"b\"): arrives at 4.00 s, before a leaves (5.00 s)\n"},
      {R"("camera": {"stops": [{"name": "a", "hold": 2}, {"name": "b", "arrive": 1}]})", "a 0-2; b 1-4; ", 4,
       "camera.stops[1] (\"b\"): arrives at 1.00 s, before a leaves (2.00 s)\n"},
      // A next stop that would have this one leave before 0 s still counts.
      {R"("camera": {"stops": [{"name": "a"}, {"name": "b", "arrive": 0.5}]})", "a 0-0; b 0.5-3.5; ", 3.5,
       "camera.stops[0] (\"a\"): arrives at 0.00 s but has to leave at -0.50 s to reach b at 0.50 s (travel 1.00 s): "
       "give it an earlier \"arrive\", or the next stop a later \"arrive\" or a shorter \"travel\"\n"},
      {R"("camera": {"stops": [{"name": "a"}]}, "duration": 20)", "a 0-20; ", 20, ""},
      {R"("camera": {"stops": [{"name": "a", "arrive": 30}]}, "duration": 20)", "a 30-30; ", 20, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    const auto w = scene(c.body);
    EXPECT_EQ(timeline(*w), c.timeline);
    EXPECT_DOUBLE_EQ(w->duration, c.duration);
    EXPECT_EQ(joined(w->errors), c.errors);
  }
}

TEST(CameraTiming, TimesStayBounded) {
  // Holds of 100000 s each run past the longest scene time: the stops stop
  // there, the video is no longer, and the reader says so once.
  std::string stops;
  for (int i = 0; i < 15; ++i) stops += std::string(i ? ", " : "") + "{\"hold\": 100000, \"travel\": 600}";
  const auto w = scene("\"camera\": {\"stops\": [" + stops + "]}");
  EXPECT_TRUE(w->errors.empty()) << joined(w->errors);
  ASSERT_EQ(w->warnings.size(), 1u);
  EXPECT_EQ(w->warnings[0], "camera: the stops' times run past 1e+06 s; the camera stops there");
  for (const CameraStop& s : w->stops) {
    EXPECT_LE(s.arrive, kMaxSceneSeconds);
    EXPECT_LE(s.leave, kMaxSceneSeconds);
    EXPECT_GE(s.leave, s.arrive);
  }
  EXPECT_LE(w->duration, kMaxSceneSeconds);

  const auto words = scene(R"("words": [{"word": "late", "start": 1000000}], "camera": {"stops": [{"arrive": 1000000}]})");
  EXPECT_TRUE(std::isfinite(words->duration));
  EXPECT_LE(words->duration, kMaxSceneSeconds);
}

TEST(CameraStops, KeysDefaultsAndMessages) {
  const auto w = scene(R"("camera": {"aperture": 4, "stops": [
      {"name": "a", "x": 1, "y": -2, "zoom": 3, "rotation": 15, "push": 0.2, "drift": [0.1, -0.2], "focus": -1,
       "rack": {"to": -4, "at": 2, "duration": 1.5}, "ease": "linear", "scene": "forest", "stage": "s",
       "depthScene": {}},
      {"drift": [0.5], "rack": 3, "zoom": 0, "ease": "Smooth", "scene": 4},
      7,
      {"name": "", "depthScene": {}}]})");
  EXPECT_EQ(w->frame.depthBlur, 4);
  ASSERT_EQ(w->stops.size(), 3u);
  const CameraStop& a = w->stops[0];
  EXPECT_EQ(a.name, "a");
  EXPECT_EQ(a.x, 1);
  EXPECT_EQ(a.y, -2);
  EXPECT_EQ(a.zoom, 3);
  EXPECT_EQ(a.rotation, 15);
  EXPECT_EQ(a.push, 0.2);
  EXPECT_EQ(a.driftX, 0.1);
  EXPECT_EQ(a.driftY, -0.2);
  EXPECT_EQ(a.focus, -1);
  EXPECT_EQ(a.rackTo, -4);
  EXPECT_EQ(a.rackAt, 2);
  EXPECT_EQ(a.rackSeconds, 1.5);
  EXPECT_FALSE(a.smooth);
  const CameraStop& b = w->stops[1];
  EXPECT_EQ(b.name, "stop 2");
  EXPECT_EQ(b.zoom, 1);
  EXPECT_TRUE(b.smooth);
  EXPECT_EQ(b.driftX, 0);
  EXPECT_TRUE(std::isnan(b.rackTo));
  EXPECT_EQ(w->stops[2].name, "stop 4");
  EXPECT_EQ(joined(w->errors),
            "camera.stops[1].rack: should be { \"to\": 1, \"at\": {\"word\": \"record\"}, \"duration\": 0.8 }\n"
            "camera.stops[1].scene: should be the scene's name (a word, the same on each of its stops)\n"
            "camera.stops[1].drift: should be [x, y]: how far the camera drifts over the hold (screen widths, each "
            "-1 to 1)\n"
            "camera.stops[1].zoom: 0 is out of range (0.01 to 100)\n"
            "camera.stops[1].ease: should be \"smooth\" or \"linear\"\n"
            "camera.stops[2]: should be an object { ... }\n"
            // The end steps look the stage up: the scene has no "stages".
            "camera.stops[0] (\"a\").stage: there's no stage called \"s\" in \"stages\"\n"
            // An empty depth scene has no layers: it is refused at each stop's own path.
            "camera.stops[0] (\"a\").depthScene.layers: should be a list of layers [ { \"shapes\": [ ... ], "
            "\"depth\": -4, \"y\": -0.1, ... } ]\n"
            "camera.stops[3].depthScene.layers: should be a list of layers [ { \"shapes\": [ ... ], \"depth\": -4, "
            "\"y\": -0.1, ... } ]\n");

  EXPECT_EQ(joined(scene(R"("camera": [])")->errors),
            "camera: should be an object { \"stops\": [ ... ], \"overview\": { ... } }\n");
  EXPECT_EQ(joined(scene(R"("camera": {"stops": {}})")->errors), "camera.stops: should be a list [ ... ]\n");
  const auto none = scene(R"("camera": {"stops": []})");
  ASSERT_EQ(none->stops.size(), 1u);
  EXPECT_EQ(none->stops[0].name, "start");
  const auto rack = scene(R"("camera": {"stops": [{"rack": {}}]})");
  EXPECT_EQ(joined(rack->errors),
            "camera.stops[0].rack: needs \"to\": the depth to bring into focus\n"
            "camera.stops[0].rack: needs \"at\": when the focus starts to move\n");
}

TEST(CameraSubject, FitsPiecesByName) {
  // Missing pictures count as squares of their size.
  const auto w = scene(R"("pieces": [
      {"name": "Board", "picture": "b.png", "x": 2, "y": 1, "size": 0.5},
      {"name": "note", "text": "hello", "x": -1, "y": 0}],
    "camera": {"stops": [
      {"subject": "board"},
      {"subject": "board", "zoom": 4, "fill": 0.5},
      {"subject": "board", "x": 9, "zoom": 0},
      {"subject": "board", "fill": 0.35},
      {"subject": "ghost"},
      {"subject": "ghost/arm"}]})");
  ASSERT_EQ(w->stops.size(), 6u);
  // Box 0.5 x 0.5, pad 0.03: the height decides, 0.7 x 0.5625 / 0.56.
  EXPECT_DOUBLE_EQ(w->stops[0].x, 2);
  EXPECT_DOUBLE_EQ(w->stops[0].y, 1);
  EXPECT_DOUBLE_EQ(w->stops[0].zoom, 0.7 * 0.5625 / 0.56);
  // An explicit zoom stays as written; the place still fits.
  EXPECT_EQ(w->stops[1].zoom, 4);
  EXPECT_DOUBLE_EQ(w->stops[1].x, 2);
  // A key counts even when its value was refused.
  EXPECT_EQ(w->stops[2].x, 9);
  EXPECT_DOUBLE_EQ(w->stops[2].y, 1);
  EXPECT_EQ(w->stops[2].zoom, 1);
  EXPECT_DOUBLE_EQ(w->stops[3].zoom, 0.35 * 0.5625 / 0.56);
  EXPECT_EQ(joined(w->errors),
            "camera.stops[2].zoom: 0 is out of range (0.01 to 100)\n"
            "camera.stops[4].subject: there's no piece called \"ghost\"\n"
            "camera.stops[5].subject: there's no piece called \"ghost\"\n");
}

TEST(CameraSubject, TakesInChildPieces) {
  World w;
  auto add = [&](const std::string& name, double x, int32_t part) {
    Piece p;
    p.name = name;
    p.picture = "drawing part";
    p.x = x;
    p.size = 0.2;
    p.part = part;
    w.pieces.push_back(p);
  };
  add("robot/arm", 1, 0);
  add("robot/leg", 3, 1);
  add("robot/stray", 10, -1);  // named like a child but not a part of anything
  JsonValue stop(std::vector<std::pair<std::string, JsonValue>>{{"y", JsonValue(0.5)}});
  CameraStop s;
  fitSubject(w, stop, "camera.stops[0]", "robot", s);
  EXPECT_TRUE(w.errors.empty()) << joined(w.errors);
  EXPECT_DOUBLE_EQ(s.x, 2);  // 0.9 .. 3.1
  EXPECT_EQ(s.y, 0);          // the stop has "y": it is the stop's own to set
  // Box 2.2 x 0.2, pad 0.132: the width decides.
  EXPECT_DOUBLE_EQ(s.zoom, 0.7 / (2.2 + 0.264));
}

TEST(CaptionLinks, ByNameAndAutomatic) {
  const auto w = scene(R"("pieces": [
      {"name": "photo", "picture": "p.png", "x": 0, "y": 0, "appear": 2},
      {"name": "poster", "picture": "q.png", "x": 0.5, "y": 0, "appear": 4},
      {"text": "auto\ntwo", "x": 0.1, "y": -0.2},
      {"text": "named", "caption": "POSTER", "x": 5, "y": 5},
      {"text": "later own", "caption": "photo", "appear": 3},
      {"text": "own entrance", "caption": "photo", "entrance": "drop"},
      {"text": "free", "caption": false, "x": 0, "y": 0}])");
  std::ostringstream s;
  for (const Piece& p : w->pieces)
    if (!p.text.empty())
      s << p.text << " of " << p.captionOf << " at " << p.appear << " enter " << p.flat.enter << (p.linked ? " linked" : "")
        << "; ";
  EXPECT_EQ(s.str(),
            "auto of 0 at 2 enter 5 linked; two of 0 at 2 enter 5 linked; named of 1 at 4 enter 5 linked; "
            "later own of 0 at 3 enter 5; own entrance of 0 at 2 enter 6 linked; free of -1 at -1 enter 0; ");
  EXPECT_EQ(joined(w->errors), "");

  // The whiteboard fades its captions in.
  const auto board = scene(R"("pieces": [{"picture": "p.png", "appear": 1}, {"text": "t", "y": -0.2}])", "whiteboard");
  EXPECT_EQ(board->pieces[1].flat.enter, 7);
  EXPECT_EQ(board->pieces[1].appear, 1);
}

TEST(CaptionLinks, AutomaticPairingStaysAtItsStop) {
  // The text sits nearer the picture of the other stop, which is not its own.
  const auto w = scene(R"("pieces": [
      {"name": "left", "picture": "l.png", "x": -1, "y": 0},
      {"name": "right", "picture": "r.png", "x": 1.6, "y": 0},
      {"text": "mine is left", "x": 0.4, "y": 0}],
    "camera": {"stops": [{"x": 0}, {"x": 2}]})");
  EXPECT_EQ(w->pieces[2].captionOf, 0);

  // A scene always has a stop ("start" when it names none), so a text
  // pairs at any distance...
  const auto start = scene(R"("pieces": [{"picture": "p.png"}, {"text": "t", "x": 3}])");
  EXPECT_EQ(start->pieces[1].captionOf, 0);
  // ...but with an empty stop table a picture pairs only nearer than 0.45.
  for (const double x : {0.44, 0.46}) {
    World w;
    Piece picture, text;
    picture.picture = "p.png";
    picture.index = 0;
    text.text = "t";
    text.index = 1;
    text.x = x;
    w.pieces = {picture, text};
    linkPieces(w, {}, {});
    EXPECT_EQ(w.pieces[1].captionOf, x < 0.45 ? 0 : -1) << x;
  }
}

TEST(CaptionLinks, Messages) {
  const auto w = scene(R"("pieces": [
      {"name": "photo", "picture": "p.png", "appear": 2},
      {"name": "t", "text": "gone early", "caption": "photo", "disappear": 2},
      {"text": "auto gone", "y": -0.2, "disappear": 1.5},
      {"text": "lost", "caption": "nothing", "x": 9}])");
  EXPECT_EQ(joined(w->errors),
            "pieces[1] (\"t\"): enters with its picture \"photo\" (2.00 s) but disappears before that\n"
            "pieces[2]: enters with its picture \"photo\" (2.00 s) but disappears before that\n"
            "pieces[3].caption: there's no picture or drawing named \"nothing\"\n");
}

// A caption's name is matched as lower-cased (ASCII letters only), the
// last picture of a name wins, and a drawing answers only when no picture
// does. Each case: the pictures' names in order, the caption's name, and
// the picture it belongs to (-1: the caption error).
TEST(CaptionLinks, NamesMatchFoldedAndTheLastWins) {
  struct Case {
    std::vector<std::string> pictures;
    std::string caption;
    int32_t expected;
  };
  const Case cases[] = {
      {{"photo"}, "photo", 0},
      {{"Photo A"}, "pHOTO a", 0},
      {{"photo", "PHOTO"}, "Photo", 1},                    // the last of the name
      {{"photo", "other", "photo"}, "photo", 2},
      {{"photo", "photos"}, "photo", 0},                   // lengths differ
      {{"photo"}, "photo ", -1},
      {{"\u00c9t\u00e9"}, "\u00e9t\u00e9", -1},        // only A-Z fold
      {{"\u00e9t\u00e9"}, "\u00e9T\u00c9", -1},
      {{"\u00e9t\u00e9"}, "\u00e9T\u00e9", 0},
      {{"a-b_c 1"}, "A-B_C 1", 0},
      {{""}, "", -1},                                      // "caption": "" is refused
      {{"[\\]^_`"}, "[\\]^_`", 0},                       // the bytes beside the letters
      {{"{|}"}, "[\\]", -1},
      {{"piece 1"}, "Piece 1", 0},                         // the name an unnamed picture gets
  };
  for (const Case& c : cases) {
    std::string pieces;
    for (const std::string& name : c.pictures)
      pieces += (name.empty() ? std::string("{") : "{\"name\": \"" + name + "\", ") + "\"picture\": \"p.png\"},";
    const auto w = scene("\"pieces\": [" + pieces + "{\"text\": \"t\", \"caption\": \"" + c.caption + "\"}]");
    SCOPED_TRACE(c.caption);
    const Piece& text = w->pieces.back();
    ASSERT_EQ(text.text, "t");
    if (c.expected >= 0) {
      EXPECT_EQ(text.captionOf, c.expected);
      EXPECT_EQ(joined(w->errors), "");
    } else {
      EXPECT_NE(joined(w->errors), "");
    }
  }
  // A drawing of the name (matched folded too) answers when no picture
  // does: its words wait for it to be drawn.
  const auto drawn = scene(R"("pieces": [
      {"name": "Map", "strokes": [[[0, 0], [0.1, 0.1]]], "appear": 2},
      {"text": "of the drawing", "caption": "mAP", "y": -0.3}])");
  EXPECT_EQ(joined(drawn->errors), "");
  ASSERT_EQ(drawn->pieces.size(), 1u);
  EXPECT_TRUE(drawn->pieces[0].linked);
  EXPECT_GT(drawn->pieces[0].appear, 2);
  EXPECT_EQ(drawn->pieces[0].captionOf, -1);
  // With a picture of the name as well, the picture.
  const auto both = scene(R"("pieces": [
      {"name": "Map", "strokes": [[[0, 0], [0.1, 0.1]]], "appear": 2},
      {"text": "of the picture", "caption": "mAP", "y": -0.3},
      {"name": "MAP", "picture": "m.png", "appear": 1}])");
  EXPECT_EQ(joined(both->errors), "");
  ASSERT_EQ(both->pieces.size(), 2u);
  EXPECT_EQ(both->pieces[0].captionOf, 2);
  EXPECT_EQ(both->pieces[0].appear, 1);
}

const CameraStop* stopNamed(const World& w, const std::string& name) {
  for (const CameraStop& s : w.stops)
    if (s.name == name) return &s;
  return nullptr;
}

TEST(Chapters, StartsAndDrops) {
  const auto w = scene(R"("camera": {"stops": [{"name": "a"}, {"name": "b"}, {"name": "c"}, {"name": "B"}]},
    "chapters": [{"name": "one", "start": 0}, {"name": "two", "start": 0}, {"name": "three", "start": 1.6},
                 {"start": "b"}, {"name": "five"}, {"name": "six", "start": 9}, 3])");
  ASSERT_EQ(w->chapters.size(), 3u);
  EXPECT_EQ(w->chapters[0].name, "one");
  EXPECT_EQ(w->chapters[1].name, "three");
  EXPECT_EQ(w->chapters[1].firstStop, 2);  // 1.6 is stop 2
  EXPECT_EQ(w->chapters[2].name, "chapter 4");
  EXPECT_EQ(w->chapters[2].firstStop, 3);  // the last stop called "b"
  EXPECT_EQ(joined(w->errors),
            "chapters[1] (\"two\").start: starts at or before the chapter before it: list chapters in the order "
            "the camera visits them\n"
            "chapters[4] (\"five\"): needs \"start\": the name of its first stop\n"
            "chapters[5] (\"six\").start: should name the chapter's first stop (a name in camera.stops, or its "
            "number from 0)\n"
            "chapters[6]: should be an object { ... }\n");
  std::ostringstream s;
  for (const CameraStop& stop : w->stops) s << stop.name << ":" << stop.chapter << ":" << stop.transition << " ";
  EXPECT_EQ(s.str(), "a:0:0 b:0:0 c:1:1 B:2:1 ");

  const auto late = scene(R"("camera": {"stops": [{"name": "a"}, {"name": "b"}]}, "chapters": [{"start": 1}])");
  EXPECT_EQ(joined(late->errors), "chapters[0].start: the first chapter should start at the first stop\n");
  EXPECT_EQ(late->chapters.size(), 1u);
}

TEST(Chapters, TransitionsByLook) {
  const std::string stops = R"("camera": {"stops": [{"name": "a"}, {"name": "b"}]}, )";
  struct Case {
    const char* look;
    const char* transition;
    int32_t id;
    double seconds;
    double arriveB;
  };
  const Case cases[] = {
      {"deduv", "", 1, 26.0 / 24.0, 3 + 26.0 / 24.0},
      {"whiteboard", "", 4, 0.8, 3.8},
      {"whiteboard", R"("curtain")", 4, 0.8, 3.8},
      {"whiteboard", R"("Fly Through")", 4, 0.8, 3.8},
      {"deduv", R"("fly_through")", 7, 1.6, 4.6},
      {"deduv", R"("cut")", 3, 0, 3},
      {"deduv", R"("edgeRoll")", 6, 26.0 / 24.0, 3 + 26.0 / 24.0},
      {"deduv", R"("none")", 0, 0, 4},  // a move keeps the stop's own travel
      {"deduv", R"({"duration": 2})", 1, 2, 5},
      {"whiteboard", R"({"style": "erase", "duration": 0.25})", 4, 0.25, 3.25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.look) + " " + c.transition);
    const std::string second = std::string(R"({"start": "b")") +
                               (*c.transition ? std::string(", \"transition\": ") + c.transition : "") + "}";
    const auto w = scene(stops + "\"chapters\": [{}, " + second + "]", c.look);
    EXPECT_TRUE(w->errors.empty()) << joined(w->errors);
    ASSERT_EQ(w->chapters.size(), 2u);
    EXPECT_EQ(w->chapters[1].transition, c.id);
    EXPECT_DOUBLE_EQ(w->chapters[1].transitionSeconds, c.seconds);
    EXPECT_EQ(w->stops[1].transition, c.id);
    EXPECT_EQ(w->stops[0].transition, 0);  // the first chapter has no way in
    EXPECT_DOUBLE_EQ(w->stops[1].arrive, c.arriveB);
  }
  const auto bad = scene(stops + R"("chapters": [{"transition": "swirl"}, {"start": 1, "transition": 5}])");
  EXPECT_EQ(joined(bad->errors),
            "chapters[0].transition: \"swirl\" isn't a chapter transition; use \"curtain\", \"center-punch\", "
            "\"fly-through\", \"edge-roll\", \"edge-wipe\", \"wipe\", \"cut\" or \"move\"\n"
            "chapters[1].transition: should be a transition name, or { \"style\", \"duration\" }\n");
}

TEST(Overviews, WholeSceneWithoutPieces) {
  const auto w = scene(R"("camera": {"overview": true})");
  const CameraStop* o = stopNamed(*w, "overview");
  ASSERT_NE(o, nullptr);
  EXPECT_TRUE(o->overview);
  EXPECT_EQ(o->x, 0);
  EXPECT_EQ(o->y, 0);
  EXPECT_DOUBLE_EQ(o->boxWidth, 1 + 0.16);
  EXPECT_DOUBLE_EQ(o->boxHeight, 0.56 + 0.16);
  EXPECT_DOUBLE_EQ(o->arrive, 3 + 1.5);  // overviews fly in over 1.5 s
  EXPECT_EQ(&w->stops.back(), o);

  const auto off = scene(R"("camera": {"overview": false})");
  EXPECT_EQ(off->stops.size(), 1u);
  EXPECT_EQ(joined(scene(R"("camera": {"overview": 2})")->errors),
            "camera.overview: should be true or an object { \"arrive\": ..., \"hold\": ... }\n");
  EXPECT_EQ(joined(scene(R"("camera": {"overview": {"chapters": 1, "ease": "fast"}})")->errors),
            "camera.overview.ease: should be \"smooth\" or \"linear\"\n"
            "camera.overview.chapters: should be true or false\n");
}

TEST(Overviews, WholeWorldOnlyWhenReadable) {
  // Two pictures 4 screens apart: at the whole-world zoom the small one
  // covers about 4 % of the frame.
  const std::string body = R"("pieces": [
      {"name": "small", "picture": "s.png", "x": 0, "size": 0.2},
      {"name": "big", "picture": "b.png", "x": 4, "size": 0.6}],
    "camera": {"stops": [{"name": "l"}, {"name": "r", "x": 4}], "overview": {"chapters": true, "hold": 3}},
    "chapters": [{"overview": true}, {"start": 1, "overview": true}])";
  const auto w = scene(body);
  EXPECT_FALSE(w->endsOnWholeWorld);
  const double zoom = std::min(0.5625 / (0.6 + 0.16), 1 / (4.4 + 0.16));
  EXPECT_DOUBLE_EQ(w->wholeWorldShare, 0.2 * zoom);
  ASSERT_EQ(w->warnings.size(), 3u);  // two of them: the missing pictures
  EXPECT_EQ(w->warnings.back(),
            "camera.overview: the whole world would be too small to read (its smallest picture 4.4 % of the "
            "frame's width), so the video ends on the last chapter's overview; its \"hold\" / \"arrive\" isn't used");
  EXPECT_EQ(w->stops.back().name, "chapter 2 overview");

  // Big enough pictures: the video ends on the whole world.
  std::string readable = body;
  readable.replace(readable.find("\"size\": 0.2"), 11, "\"size\": 0.6");
  const auto r = scene(readable);
  EXPECT_TRUE(r->endsOnWholeWorld);
  EXPECT_EQ(r->stops.back().name, "end: the whole world");
  EXPECT_EQ(r->stops.back().chapter, -1);
  EXPECT_DOUBLE_EQ(r->stops.back().x, 2);
  EXPECT_DOUBLE_EQ(r->stops.back().boxWidth, 4.6 + 0.16);
  EXPECT_DOUBLE_EQ(r->stops.back().leave - r->stops.back().arrive, 3);
  EXPECT_EQ(r->warnings.size(), 2u);
}

TEST(Overviews, LetterTitleCardGrowsTheBox) {
  const auto w = scene(R"("titleStyle": "letters", "pieces": [{"picture": "p.png", "size": 0.9}],
    "chapters": [{"title": "Start", "overview": {"margin": 0.1}}])");
  ASSERT_EQ(w->chapterTitles.size(), 1u);
  const ChapterTitle& t = w->chapterTitles[0];
  const double size = 0.042 * 0.9 * 16 / 9;  // the box's height, weighed as the frame's, beats its width
  EXPECT_DOUBLE_EQ(t.size, size);
  EXPECT_EQ(t.text, "Start");
  EXPECT_EQ(t.chapter, 0);
  EXPECT_DOUBLE_EQ(t.x, 0);
  EXPECT_DOUBLE_EQ(t.y, 0.45 + 0.05 + 1.25 * size);
  const CameraStop* o = stopNamed(*w, "chapter 1 overview");
  ASSERT_NE(o, nullptr);
  const double top = t.y + 1.1 * size;
  EXPECT_DOUBLE_EQ(o->y, (top - 0.45) / 2);
  EXPECT_DOUBLE_EQ(o->boxHeight, top + 0.45 + 0.2);
  EXPECT_DOUBLE_EQ(o->boxWidth, 0.9 + 0.2);  // the card (about 0.54 wide) fits across
  EXPECT_EQ(w->chapters[0].overviewStop, 1);

  // A long plain title widens the box to its own width.
  const auto plain = scene(R"("pieces": [{"picture": "p.png", "size": 0.2}],
    "chapters": [{"title": "A very long chapter title indeed", "overview": true}])");
  const ChapterTitle& pt = plain->chapterTitles.at(0);
  const double half = 0.36 * pt.size * 32;
  EXPECT_DOUBLE_EQ(pt.y, 0.1 + 0.04 + 0.9 * pt.size);
  EXPECT_DOUBLE_EQ(plain->stops.back().boxWidth, 2 * half + 0.16);
}

World helperWorld() {
  World w;
  auto add = [&](double x, double y, double size) {
    Piece p;
    p.picture = "p.png";
    p.x = x;
    p.y = y;
    p.size = size;
    w.pieces.push_back(p);
  };
  add(0, 0, 0.2);
  add(0.9, 0.5, 0.4);  // |dx| 0.9 from a, 0.1 from b; |dy| 0.5 weighs 0.89
  add(3, 0, 0.2);
  return w;
}

TEST(StopHelpers, NearestStop) {
  const std::vector<StopPlace> table = {{"a", 0, 0}, {"b", 1, 1}, {"c", -1, 1}};
  EXPECT_EQ(nearestStop({}, 0, 0), -1);
  EXPECT_EQ(nearestStop(table, 0.1, 0.1), 0);
  EXPECT_EQ(nearestStop(table, 0.9, 1.2), 1);
  EXPECT_EQ(nearestStop(table, 0, 1.2), 1);  // b and c tie: the first wins
  EXPECT_EQ(nearestStop(table, -5, 5), 2);
}

TEST(StopHelpers, StopPieceBounds) {
  const World w = helperWorld();
  const std::vector<StopPlace> table = {{"a", 0, 0}, {"b", 1, -0.6}, {"c", 3, 0}};
  const std::vector<int32_t> chapters = {0, 0, 1};
  const SceneBox all = stopPieceBounds(w, table, chapters, -1);
  EXPECT_DOUBLE_EQ(all.minX, -0.1);
  EXPECT_DOUBLE_EQ(all.maxX, 3.1);
  EXPECT_DOUBLE_EQ(all.minY, -0.1);
  EXPECT_DOUBLE_EQ(all.maxY, 0.7);
  const SceneBox one = stopPieceBounds(w, table, chapters, 0);
  EXPECT_DOUBLE_EQ(one.maxX, 1.1);
  const SceneBox two = stopPieceBounds(w, table, chapters, 1);
  EXPECT_DOUBLE_EQ(two.minX, 2.9);
  // Membership weighs height by 16/9: the middle piece lies 0.6 straight
  // above b but 0.9 across from a; weighed, b is 1.07 away, so it goes to a.
  const SceneBox byHeight = stopPieceBounds(w, {{"a", 0, 0}, {"b", 0.9, -0.1}}, {0, 1}, 1);
  EXPECT_DOUBLE_EQ(byHeight.minX, 2.9);
  EXPECT_DOUBLE_EQ(byHeight.maxY, 0.1);
  EXPECT_DOUBLE_EQ(stopPieceBounds(w, {{"a", 0, 0}, {"b", 0.9, -0.1}}, {0, 1}, 0).maxY, 0.7);
  // No stops: nothing belongs to a chapter.
  const SceneBox empty = stopPieceBounds(w, {}, {}, 0);
  EXPECT_DOUBLE_EQ(empty.minY, -0.28);
  EXPECT_DOUBLE_EQ(empty.maxX, 0.5);
  EXPECT_DOUBLE_EQ(stopPieceBounds(World(), {}, {}, -1).minX, -0.5);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
