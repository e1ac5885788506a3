// The figure kit the bundle ships (Resources/figures/figures.json): it reads
// as one object with every section, each body carries the limb bones the
// pose moves, every outline is closed path data, every joint is covered on
// both sides (no gap opens when a limb turns), and the people face right.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "scene/json.h"
#include "scene/kits.h"
#include "scene/svg.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using namespace deduv;

const JsonValue& kit() {
  static const JsonValue value = [] {
    JsonValue v;
    std::ifstream in(std::string(VELLORA_RESOURCES) + "/figures/figures.json", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string error;
    if (!readKitFile(text.str(), v, &error)) ADD_FAILURE() << "figures.json: " << error;
    return v;
  }();
  return value;
}

const JsonValue* member(const JsonValue& v, const char* key) { return v.find(key); }

std::string text(const JsonValue& v, const char* key) {
  const JsonValue* m = v.find(key);
  return m && m->kind == JsonText ? m->text : std::string();
}

// Every subpath of a kit outline is closed, and the outline draws something.
void expectClosedPath(const std::string& d, const std::string& what) {
  SCOPED_TRACE(what);
  ASSERT_FALSE(d.empty());
  bool open = false;
  for (char c : d) {
    const char u = char(std::toupper(static_cast<unsigned char>(c)));
    if (u == 'M') {
      EXPECT_FALSE(open) << "a subpath isn't closed before the next M";
      open = true;
    } else if (u == 'Z') {
      EXPECT_TRUE(open) << "Z without a subpath";
      open = false;
    }
  }
  EXPECT_FALSE(open) << "the outline doesn't end with Z";
  std::vector<SvgPolyline> lines;
  std::string message;
  ASSERT_TRUE(parseSvgPath(d, lines, message)) << message;
  double minX = 1e300, maxX = -1e300, minY = 1e300, maxY = -1e300;
  for (const auto& line : lines)
    for (const SvgPoint& p : line) {
      minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
      minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
  EXPECT_GT(maxX - minX, 0.5);
  EXPECT_GT(maxY - minY, 0.5);
}

// Even-odd, as the shapes are filled; (x, y) in kit space (y down).
bool inside(const std::string& d, double x, double y) {
  std::vector<SvgPolyline> lines;
  std::string message;
  if (!parseSvgPath(d, lines, message)) return false;
  y = -y;  // the reader turns path data y-up
  bool in = false;
  for (const auto& line : lines)
    for (size_t i = 0, j = line.size() - 1; i < line.size(); j = i++) {
      const SvgPoint &a = line[i], &b = line[j];
      if ((a.y > y) != (b.y > y) && x < a.x + (y - a.y) / (b.y - a.y) * (b.x - a.x)) in = !in;
    }
  return in;
}

bool point(const JsonValue* v, double& x, double& y) {
  if (!v || v->kind != JsonList || v->items.size() != 2 || v->items[0].kind != JsonNumber ||
      v->items[1].kind != JsonNumber)
    return false;
  x = v->items[0].number;
  y = v->items[1].number;
  return true;
}

bool hexColour(const std::string& s) {
  return s.size() == 7 && s[0] == '#' &&
         std::all_of(s.begin() + 1, s.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

TEST(ShippedFigureKit, HasEverySectionAndTheDefaultLooks) {
  const JsonValue& k = kit();
  ASSERT_EQ(k.kind, JsonObject);
  for (const char* section : {"bodies", "heads", "faces", "beards", "hats", "props"}) {
    const JsonValue* s = member(k, section);
    ASSERT_TRUE(s && s->kind == JsonObject) << section;
    EXPECT_FALSE(s->members.empty()) << section;
    for (const auto& [name, entry] : s->members) {
      std::string lower = name;
      for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
      EXPECT_EQ(name, lower) << section;  // figures look bodies up lower-cased
    }
  }
  EXPECT_GE(member(k, "bodies")->members.size(), 2u);
  EXPECT_TRUE(member(k, "bodies")->find("adult"));
  EXPECT_TRUE(member(k, "heads")->find("short1"));  // a figure's default head
  EXPECT_TRUE(member(k, "faces")->find("smile"));   // and face
}

TEST(ShippedFigureKit, EveryLookIsClosedPathData) {
  const JsonValue& k = kit();
  ASSERT_EQ(k.kind, JsonObject);
  for (const auto& [name, head] : member(k, "heads")->members) {
    ASSERT_EQ(head.kind, JsonObject) << name;
    expectClosedPath(text(head, "skin"), "head " + name + " skin");
    if (head.find("hair")) expectClosedPath(text(head, "hair"), "head " + name + " hair");
  }
  for (const char* section : {"faces", "beards"}) {
    for (const auto& [name, shape] : member(k, section)->members) {
      ASSERT_EQ(shape.kind, JsonText) << section << " " << name;
      expectClosedPath(shape.text, std::string(section) + " " + name);
    }
  }
  for (const char* section : {"hats", "props"}) {
    for (const auto& [name, items] : member(k, section)->members) {
      ASSERT_EQ(items.kind, JsonList) << section << " " << name;
      ASSERT_FALSE(items.items.empty()) << section << " " << name;
      for (const JsonValue& item : items.items) {
        expectClosedPath(text(item, "shape"), std::string(section) + " " + name);
        if (std::string(section) == "props") {
          EXPECT_TRUE(hexColour(text(item, "color"))) << name;
        }
      }
    }
  }
  for (const char* prop : {"flag", "book", "box", "cup", "sign"}) EXPECT_TRUE(member(k, "props")->find(prop)) << prop;
}

TEST(ShippedFigureKit, BodiesCarryTheLimbBonesWithCoveredJoints) {
  const JsonValue& k = kit();
  ASSERT_EQ(k.kind, JsonObject);
  // The parent each limb hangs from, so the pose's angles add up joint by joint.
  const std::map<std::string, std::string> parents = {
      {"torso", "root"},      {"head", "torso"},    {"armNear", "torso"}, {"armFar", "torso"},
      {"foreNear", "armNear"}, {"foreFar", "armFar"}, {"legNear", "root"},  {"legFar", "root"},
      {"shinNear", "legNear"}, {"shinFar", "legFar"}};
  // Every slot a kit hat paints, so each body colours it.
  std::set<std::string> hatSlots;
  for (const auto& [name, items] : member(k, "hats")->members)
    for (const JsonValue& item : items.items) hatSlots.insert(item.find("slot") ? text(item, "slot") : "hat");

  for (const auto& [name, body] : member(k, "bodies")->members) {
    SCOPED_TRACE(name);
    ASSERT_EQ(body.kind, JsonObject);
    const JsonValue* bones = body.find("bones");
    const JsonValue* parts = body.find("parts");
    ASSERT_TRUE(bones && bones->kind == JsonList);
    ASSERT_TRUE(parts && parts->kind == JsonList);

    std::map<std::string, std::pair<double, double>> pivot;
    std::map<std::string, std::string> parentOf;
    for (const JsonValue& b : bones->items) {
      const std::string n = text(b, "name"), p = text(b, "parent");
      double x = 0, y = 0;
      ASSERT_TRUE(point(b.find("pivot"), x, y)) << n;
      EXPECT_TRUE(p.empty() || pivot.count(p)) << n << ": its parent comes later or is missing";
      pivot[n] = {x, y};
      parentOf[n] = p;
    }
    for (const auto& [bone, parent] : parents) EXPECT_EQ(parentOf[bone], parent) << bone;
    EXPECT_EQ(parentOf["root"], "");

    // Limbs hang straight down from their joints at rest: knee below hip,
    // elbow below shoulder, so positive angles swing them forwards.
    EXPECT_NEAR(pivot["shinNear"].first, pivot["legNear"].first, 1e-9);
    EXPECT_GT(pivot["shinNear"].second, pivot["legNear"].second);
    EXPECT_GT(pivot["foreNear"].second, pivot["armNear"].second);
    EXPECT_GT(pivot["legNear"].second, pivot["head"].second);
    const JsonValue* thigh = body.find("lengths") ? body.find("lengths")->find("thigh") : nullptr;
    ASSERT_TRUE(thigh && thigh->kind == JsonNumber);
    EXPECT_NEAR(thigh->number, pivot["shinNear"].second - pivot["legNear"].second, 1.0);

    std::map<std::string, std::vector<std::string>> shapesOn;
    std::set<std::string> slots, names;
    for (const JsonValue& p : parts->items) {
      const std::string n = text(p, "name"), bone = text(p, "bone"), d = text(p, "shape");
      EXPECT_TRUE(pivot.count(bone)) << n << " hangs on a missing bone";
      ASSERT_TRUE(p.find("z") && p.find("z")->kind == JsonNumber) << n;
      expectClosedPath(d, name + " part " + n);
      shapesOn[bone].push_back(d);
      slots.insert(text(p, "slot"));
      names.insert(n);
    }
    // What "simple" leaves out is there to leave out.
    EXPECT_TRUE(names.count("neck"));
    EXPECT_TRUE(std::any_of(names.begin(), names.end(), [](auto& n) { return n.find("shoe") != n.npos; }));
    EXPECT_TRUE(std::any_of(names.begin(), names.end(), [](auto& n) { return n.find("hand") != n.npos; }));

    // Each limb joint lies inside a shape of the limb and of its parent.
    for (const char* limb : {"legNear", "legFar", "shinNear", "shinFar", "armNear", "armFar", "foreNear", "foreFar",
                             "torso"}) {
      const auto [x, y] = pivot[limb];
      for (const std::string& bone : {std::string(limb), parentOf[limb]}) {
        const auto& list = shapesOn[bone];
        EXPECT_TRUE(std::any_of(list.begin(), list.end(), [&](const std::string& d) { return inside(d, x, y); }))
            << "the " << limb << " joint isn't covered by " << bone;
      }
    }

    const JsonValue* colors = body.find("colors");
    ASSERT_TRUE(colors && colors->kind == JsonObject);
    for (const auto& [slot, value] : colors->members) EXPECT_TRUE(hexColour(value.text)) << slot;
    slots.insert({"skin", "hair"});
    slots.insert(hatSlots.begin(), hatSlots.end());
    for (const std::string& slot : slots) EXPECT_TRUE(colors->find(slot)) << "no colour for slot " << slot;

    const JsonValue* headHeight = body.find("headHeight");
    ASSERT_TRUE(headHeight && headHeight->kind == JsonNumber && headHeight->number > 0);
    double hx = 0, hy = 0, nx = 0, ny = 0, fx = 0, fy = 0;
    ASSERT_TRUE(point(body.find("headCentre"), hx, hy));
    EXPECT_LT(hy, pivot["head"].second);  // the head sits above the neck
    // The neck bridges the nodding joint: it covers the head's pivot and its
    // top reaches into the default head as placed.
    std::string neck;
    for (const JsonValue& p : parts->items)
      if (text(p, "name") == "neck") neck = text(p, "shape");
    EXPECT_TRUE(inside(neck, pivot["head"].first, pivot["head"].second));
    std::vector<SvgPolyline> neckLines;
    std::string message;
    ASSERT_TRUE(parseSvgPath(neck, neckLines, message));
    double topX = 0, topY = 1e300;  // kit space, y down
    for (const auto& line : neckLines)
      for (const SvgPoint& p : line)
        if (-p.y < topY) topX = p.x, topY = -p.y;
    const double headScale = headHeight->number / 32;
    const std::string skin = text(*member(k, "heads")->find("short1"), "skin");
    EXPECT_TRUE(inside(skin, (topX - hx) / headScale, (topY + 2 - hy) / headScale));
    const JsonValue* hand = body.find("hand");
    ASSERT_TRUE(hand && hand->kind == JsonObject);
    ASSERT_TRUE(point(hand->find("near"), nx, ny));
    ASSERT_TRUE(point(hand->find("far"), fx, fy));
    // The grip is in the hand, at the end of the forearm.
    const auto& fore = shapesOn["foreNear"];
    EXPECT_TRUE(std::any_of(fore.begin(), fore.end(), [&](const std::string& d) { return inside(d, nx, ny); }));
    EXPECT_GT(ny, pivot["foreNear"].second);
  }
}

// A kit point turned by `degrees` about a kit pivot the way the pose turns
// bones: anticlockwise in y-up drawing units.
std::pair<double, double> turnedAbout(std::pair<double, double> p, std::pair<double, double> c, double degrees) {
  const double a = degrees * 3.14159265358979323846 / 180, x = p.first - c.first, y = -(p.second - c.second);
  return {c.first + std::cos(a) * x - std::sin(a) * y, c.second - (std::sin(a) * x + std::cos(a) * y)};
}

// The limbs bend the natural way under the pose's angles: a thigh at 85
// comes forwards and a shin at -85 below it hangs, so a sitting person's
// feet stay on the floor once the hips drop by the thigh; a waving hand
// (arm 150, forearm 15 in the middle of its swing) is above the head, not
// over the face.
TEST(ShippedFigureKit, PosesBendTheNaturalWay) {
  const JsonValue& k = kit();
  ASSERT_EQ(k.kind, JsonObject);
  for (const auto& [name, body] : member(k, "bodies")->members) {
    SCOPED_TRACE(name);
    std::map<std::string, std::pair<double, double>> pivot;
    for (const JsonValue& b : body.find("bones")->items) {
      double x = 0, y = 0;
      ASSERT_TRUE(point(b.find("pivot"), x, y));
      pivot[text(b, "name")] = {x, y};
    }
    const auto hip = pivot["legNear"], knee = pivot["shinNear"];
    const double thigh = body.find("lengths")->find("thigh")->number;
    // Sitting: the shin turns with the thigh, then back about the moved knee.
    const auto sitKnee = turnedAbout(knee, hip, 85);
    EXPECT_GT(sitKnee.first, hip.first + 0.9 * thigh);  // forwards
    EXPECT_NEAR(sitKnee.second, hip.second, 0.1 * thigh);
    const auto heel = std::make_pair(knee.first, 0.0);
    const auto sitHeel = turnedAbout(turnedAbout(heel, knee, -85), hip, 85);
    EXPECT_NEAR(sitHeel.first, sitKnee.first, 0.1 * thigh);  // hangs below the knee
    EXPECT_NEAR(sitHeel.second + 0.95 * thigh, 0.0, 0.15 * thigh);  // on the floor after the drop

    // Waving: the forearm's grip point turns about the elbow, then the
    // whole arm about the shoulder.
    double gx = 0, gy = 0, hx = 0, hy = 0;
    ASSERT_TRUE(point(body.find("hand")->find("near"), gx, gy));
    ASSERT_TRUE(point(body.find("headCentre"), hx, hy));
    std::vector<SvgPolyline> skin;
    std::string message;
    ASSERT_TRUE(parseSvgPath(text(*member(k, "heads")->find("short1"), "skin"), skin, message));
    double skinTop = 0;  // y-up: the highest point
    for (const auto& line : skin)
      for (const SvgPoint& p : line) skinTop = std::max(skinTop, p.y);
    const double headTop = hy - skinTop * body.find("headHeight")->number / 32;
    const auto waving = turnedAbout(turnedAbout({gx, gy}, pivot["foreNear"], 15), pivot["armNear"], 150);
    EXPECT_LT(waving.second, headTop);
  }
}

// Every outline of the kit with a name to tell it by.
std::vector<std::pair<std::string, std::string>> allShapes(const JsonValue& k) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& [name, body] : member(k, "bodies")->members)
    for (const JsonValue& p : body.find("parts")->items)
      out.push_back({name + " " + text(p, "name"), text(p, "shape")});
  for (const auto& [name, head] : member(k, "heads")->members) {
    out.push_back({"head " + name, text(head, "skin")});
    if (head.find("hair")) out.push_back({"hair " + name, text(head, "hair")});
  }
  for (const char* section : {"faces", "beards"})
    for (const auto& [name, shape] : member(k, section)->members) out.push_back({section + (" " + name), shape.text});
  for (const char* section : {"hats", "props"})
    for (const auto& [name, items] : member(k, section)->members)
      for (const JsonValue& item : items.items) out.push_back({section + (" " + name), text(item, "shape")});
  return out;
}

// Shapes are filled even-odd: an outline that crosses itself, or two
// subpaths of one shape that cross, would cut holes into the paper.
TEST(ShippedFigureKit, NoOutlineCrossesItself) {
  const JsonValue& k = kit();
  ASSERT_EQ(k.kind, JsonObject);
  auto side = [](const SvgPoint& a, const SvgPoint& b, const SvgPoint& c) {
    const double v = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    return v > 1e-9 ? 1 : v < -1e-9 ? -1 : 0;
  };
  auto cross = [&](const SvgPoint& a, const SvgPoint& b, const SvgPoint& c, const SvgPoint& d) {
    const int s1 = side(a, b, c), s2 = side(a, b, d), s3 = side(c, d, a), s4 = side(c, d, b);
    return s1 * s2 < 0 && s3 * s4 < 0;
  };
  for (const auto& [what, d] : allShapes(k)) {
    std::vector<SvgPolyline> lines;
    std::string message;
    ASSERT_TRUE(parseSvgPath(d, lines, message)) << what;
    struct Edge {
      SvgPoint a, b;
      size_t line, index, count;
    };
    std::vector<Edge> edges;
    for (size_t l = 0; l < lines.size(); ++l) {
      std::vector<SvgPoint> pts;
      for (const SvgPoint& p : lines[l])
        if (pts.empty() || std::abs(p.x - pts.back().x) + std::abs(p.y - pts.back().y) > 1e-9) pts.push_back(p);
      for (size_t i = 0; i + 1 < pts.size(); ++i) edges.push_back({pts[i], pts[i + 1], l, i, pts.size() - 1});
    }
    int crossings = 0;
    for (size_t i = 0; i < edges.size() && crossings == 0; ++i)
      for (size_t j = i + 1; j < edges.size(); ++j) {
        const Edge &e = edges[i], &f = edges[j];
        const bool neighbours =
            e.line == f.line && (f.index == e.index + 1 || (e.index == 0 && f.index + 1 == f.count));
        if (!neighbours && cross(e.a, e.b, f.a, f.b)) ++crossings;
      }
    EXPECT_EQ(crossings, 0) << what << " crosses itself";
  }
}

// People face right: toes and faces point to +x.
TEST(ShippedFigureKit, PeopleFaceRight) {
  const JsonValue& k = kit();
  ASSERT_EQ(k.kind, JsonObject);
  auto meanX = [](const std::string& d) {
    std::vector<SvgPolyline> lines;
    std::string message;
    double sum = 0;
    int n = 0;
    if (parseSvgPath(d, lines, message))
      for (const auto& line : lines)
        for (const SvgPoint& p : line) sum += p.x, ++n;
    return n ? sum / n : 0.0;
  };
  for (const auto& [name, face] : member(k, "faces")->members) EXPECT_GT(meanX(face.text), 2.0) << name;
  for (const auto& [name, body] : member(k, "bodies")->members) {
    for (const JsonValue& p : body.find("parts")->items) {
      if (text(p, "name").find("shoe") != std::string::npos) {
        EXPECT_GT(meanX(text(p, "shape")), 1.0) << name;
      }
    }
  }
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
