// A working model's geometry: parts moved to their places and measured,
// ports and their ways, endpoints found by name, link routes, and data
// numbers in label texts.
#include <gtest/gtest.h>

#include <cmath>

#include "system_test_util.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using deduv::LinkRoute;
using deduv::SystemPart;
using deduv::SystemPort;
using systemtest::at;
using systemtest::json;
using systemtest::problems;
using systemtest::readPiece;

SystemPart partWithBounds(const std::string& name, double minX, double minY, double maxX, double maxY) {
  SystemPart p;
  p.name = name;
  deduv::includePoint(p, minX, minY);
  deduv::includePoint(p, maxX, maxY);
  p.placeX = (minX + maxX) / 2;
  p.placeY = (minY + maxY) / 2;
  return p;
}

std::string routeText(const LinkRoute& r) {
  std::string out;
  char buf[64];
  for (const auto& p : r) {
    std::snprintf(buf, sizeof buf, "%s%.4g,%.4g", out.empty() ? "" : " ", p.x + 0.0, p.y + 0.0);
    out += buf;
  }
  return out;
}

TEST(SystemGeometry, CirclePartMovedToItsPlace) {
  const auto r = readPiece(R"({"parts": [{"name": "c", "place": [0.5, -0.2], "circle": [0, 0, 0.05]}]})");
  EXPECT_EQ(problems(r.w), "");
  EXPECT_EQ(at(r.description, "build.0.circle"), "[0.5, -0.2, 0.05]");
  ASSERT_EQ(r.map.parts.size(), 1u);
  const auto& p = r.map.parts[0];
  EXPECT_NEAR(p.minX, 0.45, 1e-12);
  EXPECT_NEAR(p.maxX, 0.55, 1e-12);
  EXPECT_NEAR(p.minY, -0.25, 1e-12);
  EXPECT_NEAR(p.maxY, -0.15, 1e-12);
  SystemPart part = partWithBounds("c", p.minX, p.minY, p.maxX, p.maxY);
  deduv::World w;
  deduv::setPartPorts(w, part, json("{}"), "p");
  const SystemPort& top = part.ports.at("top");
  EXPECT_NEAR(top.x, 0.5, 1e-12);
  EXPECT_NEAR(top.y, -0.15, 1e-12);
  EXPECT_EQ(top.dx, 0);
  EXPECT_EQ(top.dy, 1);
}

// The drawing walk moves "points", "rings", "shapes", "lines" and "arrow",
// and the centres of "box", "circle" and "labelAt"; other numbers stay.
TEST(SystemGeometry, TranslateMovesGeometryOnly) {
  deduv::JsonValue e = json(R"({"lines": [[[0, 0], [1, 1]]], "shapes": [{"points": [[0, 0]], "rings": [[[2, 2]]],
      "color": [1, 0]}], "arrow": [[0, 0], [0, 1]], "box": [0, 0, 1, 1], "circle": [1, 1, 2], "labelAt": [0, 0],
      "at": [0, 0], "width": 1})");
  deduv::translateDrawing(e, 1, 2);
  deduv::translateShapes(e, 1, 2);
  EXPECT_EQ(at(e, "lines.0.1"), "[2, 3]");
  EXPECT_EQ(at(e, "shapes.0.points.0"), "[1, 2]");
  EXPECT_EQ(at(e, "shapes.0.rings.0.0"), "[3, 4]");
  EXPECT_EQ(at(e, "shapes.0.color"), "[1, 0]");
  EXPECT_EQ(at(e, "arrow.1"), "[1, 3]");
  EXPECT_EQ(at(e, "box"), "[1, 2, 1, 1]");
  EXPECT_EQ(at(e, "circle"), "[2, 3, 2]");
  EXPECT_EQ(at(e, "labelAt"), "[1, 2]");
  EXPECT_EQ(at(e, "at"), "[0, 0]");
}

// A part 0.1 wide and 0.06 high centred on (0, 0).
TEST(SystemGeometry, NamedPortsAndTheirWays) {
  struct Case {
    const char* ports;
    double dx, dy;
    const char* messages;
  } cases[] = {
      {R"({"p": {"at": [0.04, 0.0]}})", 1, 0, ""},                   // nearest the right side
      {R"({"p": [0.04, 0.0]})", 1, 0, ""},                           // a point alone
      {R"({"p": [0, 0]})", 0, -1, ""},                               // bottom and top tie: bottom
      {R"({"p": {"at": [0, 0], "way": "top"}})", 0, 1, ""},
      {R"({"p": {"at": [0, 0], "way": "none"}})", 0, 0, ""},
      {R"({"p": {"at": [0, 0], "way": "sideways"}})", 0, 0,
       "error: q.ports.p.way: should be \"left\", \"right\", \"up\", \"down\" or \"none\"\n"},
      {R"({"p": {"at": [0, 0.029], "way": 3}})", 0, 1, ""},          // not text: the nearest side
  };
  for (const Case& c : cases) {
    deduv::World w;
    SystemPart part = partWithBounds("q", -0.05, -0.03, 0.05, 0.03);
    deduv::setPartPorts(w, part, json(std::string("{\"ports\": ") + c.ports + "}"), "q");
    EXPECT_EQ(problems(w), c.messages) << c.ports;
    ASSERT_TRUE(part.ports.count("p")) << c.ports;
    EXPECT_EQ(part.ports.at("p").dx, c.dx) << c.ports;
    EXPECT_EQ(part.ports.at("p").dy, c.dy) << c.ports;
    EXPECT_EQ(part.namedPorts, std::vector<std::string>{"p"});
  }
  // The middle of a square part: all four tie, and left wins.
  deduv::World w;
  SystemPart square = partWithBounds("s", -0.05, -0.05, 0.05, 0.05);
  deduv::setPartPorts(w, square, json(R"({"ports": {"p": [0, 0]}})"), "s");
  EXPECT_EQ(square.ports.at("p").dx, -1);
  EXPECT_EQ(square.ports.at("p").dy, 0);
}

TEST(SystemGeometry, BadPortsAreSkipped) {
  deduv::World w;
  SystemPart part = partWithBounds("q", -0.05, -0.03, 0.05, 0.03);
  deduv::setPartPorts(w, part, json(R"({"ports": {"in": "left", "note": "x", "out": [0.05, 0], "left": [0, 0.01]}})"),
                      "q");
  EXPECT_EQ(problems(w), "error: q.ports.in: should be [x, y] (relative to the part's place)\n");
  EXPECT_EQ(part.namedPorts, (std::vector<std::string>{"out", "left"}));
  EXPECT_FALSE(part.ports.count("in"));
  EXPECT_NEAR(part.ports.at("left").y, 0.01, 1e-12);  // a port named like a side replaces it
  deduv::World w2;
  deduv::setPartPorts(w2, part, json(R"({"ports": [1, 2]})"), "q");
  EXPECT_EQ(problems(w2),
            "error: q.ports: should be { \"in\": [x, y], \"out\": [x, y] } (relative to its place), or { \"in\": { "
            "\"at\": [x, y], \"way\": \"left\" } }\n");
}

TEST(SystemGeometry, EndpointsFindTheirPartAndPort) {
  std::vector<SystemPart> parts;
  parts.push_back(partWithBounds("pump", -0.05, -0.05, 0.05, 0.05));
  parts.push_back(partWithBounds("tank", -0.05, 0.45, 0.05, 0.55));  // straight above
  parts.push_back(partWithBounds("flat", -0.5, -0.05, 0.5, 0.05));   // 1 wide, 0.1 high
  parts.push_back(partWithBounds("up right", 0.25, 0.25, 0.35, 0.35));
  parts.push_back(partWithBounds("named", 1, 1, 1.1, 1.1));
  for (SystemPart& p : parts) {
    deduv::World w;
    deduv::setPartPorts(w, p, json(p.name == "named" ? R"({"ports": {"in": [0, 0], "out": [0.05, 0]}})" : "{}"), "p");
  }
  struct Case {
    const char* endpoint;
    int other;
    bool ok;
    const char* side;  // the port whose place it gives
    const char* message;
  } cases[] = {
      {"pump", 1, true, "top", ""},
      {"pump.", 1, true, "top", ""},
      {"flat", 3, true, "top", ""},  // 0.3 * 0.100001 < 0.3 * 1.000001
      {"pump", 3, true, "right", ""},
      {"pump", -1, true, "right", ""},  // no other part: towards the origin, here its own middle
      {"named.in", 0, true, "in", ""},
      {"named.inlet", 0, false, "",
       "error: L: \"named\" has no port \"inlet\" (its ports: in, out, left, right, top, bottom, center)\n"},
      {"pump.in.left", 0, false, "",
       "error: L: \"pump\" has no port \"in.left\" (its ports: left, right, top, bottom, center)\n"},
      {"pumps.out", 0, false, "", "error: L: there's no part called \"pumps\" in the system's \"parts\"\n"},
  };
  for (const Case& c : cases) {
    deduv::World w;
    for (SystemPart& p : parts) p.joined = false;
    SystemPort port;
    std::string name;
    const bool ok =
        deduv::resolvePort(w, parts, c.endpoint, "L", c.other >= 0 ? &parts[std::size_t(c.other)] : nullptr, port, name);
    EXPECT_EQ(ok, c.ok) << c.endpoint;
    EXPECT_EQ(problems(w), c.message) << c.endpoint;
    const SystemPart* found = deduv::findSystemPart(parts, c.endpoint);
    EXPECT_EQ(found != nullptr, std::string(c.endpoint) != "pumps.out") << c.endpoint;
    if (found) {
      EXPECT_TRUE(found->joined) << c.endpoint;  // joined even when its port fails
    }
    if (!c.ok) continue;
    EXPECT_EQ(name, found->name);
    const SystemPort& want = found->ports.at(c.side);
    EXPECT_EQ(port.x, want.x) << c.endpoint;
    EXPECT_EQ(port.y, want.y) << c.endpoint;
  }
}

TEST(SystemGeometry, SquareRoutes) {
  const SystemPort right{0, 0, 1, 0}, left{1, 0.5, -1, 0};
  const LinkRoute r = deduv::routeLink(right, left, {}, "square", 0.025, 0.04);
  // Two corners through the middle, each rounded by six samples.
  ASSERT_EQ(r.size(), 14u);
  EXPECT_EQ(routeText({r[0], r[1], r[6], r[7], r[12], r[13]}), "0,0 0.46,0 0.5,0.04 0.5,0.46 0.54,0.5 1,0.5");
  EXPECT_NEAR(r[3].x, 0.4856, 1e-12);  // t = 0.4 on the first corner's curve
  EXPECT_NEAR(r[3].y, 0.0064, 1e-12);
  // Level ports: the lead points fall out as collinear.
  EXPECT_EQ(routeText(deduv::routeLink(right, {1, 0, -1, 0}, {}, "square", 0.025, 0.04)), "0,0 1,0");
  // Both facing up side by side: up by the lead, across, down.
  const LinkRoute up = deduv::routeLink({0, 0, 0, 1}, {0.5, 0, 0, 1}, {}, "square", 0.025, 0.012);
  ASSERT_EQ(up.size(), 14u);
  EXPECT_EQ(routeText({up[0], up[1], up[6], up[7], up[12], up[13]}),
            "0,0 0,0.01375 0.01125,0.025 0.4888,0.025 0.5,0.01375 0.5,0");
  // A via point turns the heading, and the last leg turns once onto B's
  // axis; no radius keeps the bare corners.
  EXPECT_EQ(routeText(deduv::routeLink(right, left, {{0.3, 0.3}}, "square", 0.025, 0)),
            "0,0 0.3,0 0.3,0.3 0.975,0.3 0.975,0.5 1,0.5");
}

TEST(SystemGeometry, StraightAndCurveRoutes) {
  const SystemPort a{0, 0, 1, 0}, b{1, 0, -1, 0};
  EXPECT_EQ(routeText(deduv::routeLink(a, a, {}, "straight", 0.025, 0.012)), "0,0");
  EXPECT_EQ(routeText(deduv::routeLink(a, {1, 1, 0, 0}, {{0.5, 0}, {0.5, 0}}, "straight", 0.025, 0.012)),
            "0,0 0.5,0 1,1");
  // Four control points, three spans of twelve samples, then B.
  const LinkRoute curve = deduv::routeLink(a, b, {}, "curve", 0.025, 0.012);
  ASSERT_EQ(curve.size(), 37u);
  EXPECT_EQ(routeText({curve[0], curve[12], curve[24], curve[36]}), "0,0 0.1,0 0.9,0 1,0");
  // A via point adds a span.
  EXPECT_EQ(deduv::routeLink(a, b, {{0.5, 0.5}}, "curve", 0.025, 0.012).size(), 49u);
}

TEST(SystemGeometry, RoutePointHelpers) {
  LinkRoute r;
  deduv::addRoutePoint(r, 0, 0);
  deduv::addRoutePoint(r, 0, 1e-6);  // within 1e-6: dropped
  deduv::addRoutePoint(r, 1, 0);
  EXPECT_EQ(routeText(r), "0,0 1,0");
  EXPECT_EQ(deduv::routeEndDistance(r, 1, 3), 3);
  EXPECT_EQ(deduv::routeEndDistance(r, -0.5, 0), 0.5);
  EXPECT_EQ(deduv::jsonValueText(deduv::pointValue(0.25, -1)), "[0.25, -1]\n");
}

TEST(SystemGeometry, DataPlaceholders) {
  deduv::World w;
  w.data["cop"] = 2.5;
  w.data["n"] = 1e6;
  const char* cases[][2] = {
      {"{cop}", "2.5"},          {"COP {cop}!", "COP 2.5!"},   {"a {cop", "a {cop"},     {"{}", "{}"},
      {"{x}{cop}", "{x}2.5"},    {"{n} {n}", "1e+06 1e+06"}, {"{{cop}}", "{2.5}"},      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(deduv::fillDataPlaceholders(w, c[0]), c[1]) << c[0];
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
