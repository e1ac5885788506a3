// A working model's links become flow entries (name, width, colour, marks
// and their defaults, changes, label) and its circuit flows join the links'
// routes into one path of marks.
#include <gtest/gtest.h>

#include "system_test_util.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using systemtest::at;
using systemtest::mappingsText;
using systemtest::problems;
using systemtest::readPiece;

// Two boxes 0.1 wide at (0, 0) and (0.5, 0), with ports out and in facing
// each other; `system` adds members to the system, `links` is its list.
std::string twoParts(const std::string& links, const std::string& system = "", const std::string& aMore = "",
                     const std::string& bMore = "") {
  // `aMore` and `bMore` land right after a closed "ports" object, so they must bring their own
  // leading comma, as in `, "at": 2`. `system` gets its comma here, and only when it isn't empty.
  // `links` is put in as a whole JSON value, which lets a test pass something that isn't a list at
  // all.
  return R"({"parts": [{"name": "a", "box": [0, 0, 0.1, 0.1], "ports": {"out": [0.05, 0]})" + aMore +
         R"(}, {"name": "b", "place": [0.5, 0], "box": [0, 0, 0.1, 0.1], "ports": {"in": [-0.05, 0]})" + bMore +
         R"(}], "links": )" + links + (system.empty() ? "" : ", " + system) + "}";
}

// Each case reads one link between the two parts and checks just the keys it lists. In the
// expected values the bare text none stands for a key the entry doesn't have, while "none" in
// quotes is a real string value, as for the marks of a pipe that has nothing running.
TEST(SystemLinks, FlowEntryKeys) {
  struct Case {
    const char* link;
    // Members for the system object itself, without a leading comma: `twoParts` adds it.
    const char* system;
    // Members for the two parts, with a leading comma. They let a case set "at" on either end, to
    // show which one the flow takes when the link has none.
    const char* aMore;
    const char* bMore;
    std::vector<std::pair<const char*, const char*>> want;  // key of flow 0, its value as text
  } cases[] = {
      // A pipe with nothing running: no marks and none of their defaults.
      {R"({"from": "a.out", "to": "b.in"})", "", "", "",
       {{"name", "\"a.out to b.in\""}, {"width", "0.011"}, {"color", "\"#4a5862\""}, {"marks", "\"none\""},
        {"markColor", "none"}, {"markSize", "none"}, {"spacing", "none"}, {"arrow", "none"}, {"at", "none"},
        {"follow", "[\"a\", \"b\"]"}}},
      {R"({"name": "feed", "from": "a.out", "to": "b.in"})", "", "", "", {{"name", "\"feed\""}}},
      {R"({"from": "a", "to": "b", "kind": "wire"})", "", "", "",
       {{"width", "0.0045"}, {"marks", "\"none\""}, {"markColor", "none"}, {"markSize", "none"}, {"spacing", "none"}}},
      {R"({"from": "a", "to": "b", "kind": "wire", "carries": "electrons"})", "", "", "",
       {{"marks", "\"electrons\""}, {"markColor", "\"#ffc531\""}, {"markSize", "0.026"}, {"spacing", "0.04"}}},
      {R"({"from": "a", "to": "b", "flow": true})", "", "", "",
       {{"marks", "\"dots\""}, {"markColor", "none"}, {"markSize", "0.017"}, {"spacing", "0.044"}}},
      {R"({"from": "a", "to": "b", "flow": false, "carries": "drops"})", "", "", "",
       {{"marks", "\"none\""}, {"markSize", "0.017"}, {"spacing", "0.044"}}},
      {R"({"from": "a", "to": "b", "flow": {"marks": "sparks", "carries": "drops", "color": "#ff0000", "at": 3,
           "size": 0.05, "tail": 0.1}})", "", "", "",
       {{"marks", "\"drops\""}, {"markColor", "\"#ff0000\""}, {"runAt", "3"}, {"markSize", "0.05"}, {"tail", "0.1"},
        {"spacing", "0.044"}}},
      // The system's width wins over the kind's; the link's own over both.
      {R"({"from": "a", "to": "b", "kind": "road", "flow": true})", R"("width": 0.02)", "", "",
       {{"width", "0.02"}, {"marks", "\"boxes\""}, {"markColor", "\"#f3efe4\""}, {"markSize", "0.028"},
        {"spacing", "0.08"}}},
      {R"({"from": "a", "to": "b", "kind": "road", "width": 0.03})", R"("width": 0.02)", "", "", {{"width", "0.03"}}},
      {R"({"from": "a", "to": "b", "kind": "arrow"})", "", "", "", {{"arrow", "true"}, {"color", "\"#2b2b2e\""}}},
      {R"({"from": "a", "to": "b", "kind": "arrow", "arrow": false})", "", "", "", {{"arrow", "none"}}},
      {R"({"from": "a", "to": "b", "arrow": true})", "", "", "", {{"arrow", "true"}}},
      {R"({"from": "a", "to": "b", "color": "#010203"})", R"("color": "#aaaaaa")", "", "",
       {{"color", "\"#010203\""}}},
      {R"({"from": "a", "to": "b"})", R"("color": "#aaaaaa")", "", "", {{"color", "\"#aaaaaa\""}}},
      // "at": the link's, else the to-part's, else the from-part's.
      {R"({"from": "a", "to": "b"})", "", R"(, "at": 2)", R"(, "at": 3)", {{"at", "3"}}},
      {R"({"from": "a", "to": "b"})", "", R"(, "at": 2)", "", {{"at", "2"}}},
      {R"({"from": "a", "to": "b", "at": 1, "seconds": 2, "leave": 9, "dim": 8})", "", R"(, "at": 2)",
       R"(, "at": 3)", {{"at", "1"}, {"seconds", "2"}, {"leave", "9"}, {"dim", "8"}}},
  };
  for (const Case& c : cases) {
    // The brackets make the case's link the whole list, so its entry is flow 0.
    const auto r = readPiece(twoParts(std::string("[") + c.link + "]", c.system, c.aMore, c.bMore));
    // These are all valid links. Without this check a key could match by way of a fallback after
    // an error, and the case would still pass.
    EXPECT_EQ(problems(r.w), "") << c.link;
    for (const auto& [key, value] : c.want)
      EXPECT_EQ(at(r.description, std::string("flow.0.") + key), value) << c.link << " " << key;
  }
}

// Ports are given relative to their part's place: "out" is at 0 + 0.05 and "in" at 0.5 - 0.05 =
// 0.45. They face each other at the same height, so the default route needs no bend and has just
// its two ends.
TEST(SystemLinks, RoutesBetweenPorts) {
  const auto r = readPiece(twoParts(R"([{"from": "a.out", "to": "b.in"}, {"from": "a", "to": "b", "bend": "curve"}])"));
  EXPECT_EQ(at(r.description, "flow.0.points"), "[\n  [0.05, 0],\n  [0.45, 0]\n]");
  // The exact count pins how finely a curve is sampled. A change to the sampling shows here even
  // when the curve keeps its shape.
  EXPECT_EQ(r.description.find("flow")->items[1].find("points")->items.size(), 37u);
}

// The messages are compared as one text, so their order counts too: the links' errors first, then
// the parts not joined, then the system without links. That last warning also comes when a list
// was given but no link in it could be routed.
TEST(SystemLinks, FaultsAndTheirMessages) {
  struct Case {
    // The whole value of "links", brackets included, unlike the single link in `FlowEntryKeys`:
    // the first case leaves the list out on purpose.
    const char* links;
    const char* messages;
    // Flow entries left after the faults. It tells the faults that drop a link (no "to", an
    // unknown part, a port joined to itself) from those that only lose one key: the link with a
    // wrong kind, bend, via and flow has four errors and is still drawn.
    std::size_t flows;
  } cases[] = {
      {R"({"from": "a"})",
       "error: pieces[0].system.links: should be a list: [ { \"from\": \"compressor.out\", \"to\": \"coil.in\", "
       "\"kind\": \"pipe\", \"flow\": { ... } } ]\n"
       "warning: pieces[0].system.parts[0]: \"a\" isn't joined to anything: a system is shown joined up (give it a "
       "link, or draw it as its own piece)\n"
       "warning: pieces[0].system.parts[1]: \"b\" isn't joined to anything: a system is shown joined up (give it a "
       "link, or draw it as its own piece)\n"
       "warning: pieces[0].system: has parts but no \"links\": show how they connect (DIRECTOR.md 0)\n",
       0},
      {R"([3, {"from": "a"}, {"from": "a", "to": "b"}])",
       "error: pieces[0].system.links[0]: should be { \"from\": \"part.port\", \"to\": \"part.port\", \"kind\": "
       "\"pipe\" }\n"
       "error: pieces[0].system.links[1]: needs \"from\" and \"to\": \"part.port\" (or just the part's name)\n",
       1},
      {R"([{"from": "a", "to": "b", "kind": "hose", "bend": "zigzag", "via": 3, "flow": 5}])",
       "error: pieces[0].system.links[0].kind: should be \"pipe\", \"wire\", \"road\", \"river\", \"belt\", "
       "\"arrow\", \"rope\" or \"path\"\n"
       "error: pieces[0].system.links[0].bend: should be \"square\" (clean right-angle bends), \"curve\" or "
       "\"straight\"\n"
       "error: pieces[0].system.links[0].via: should be a list of points [x, y] the link goes through\n"
       "error: pieces[0].system.links[0].flow: should be { \"marks\": \"dots\", \"color\", \"speed\", \"at\": "
       "\"word\" } (or true)\n",
       1},
      {R"([{"from": "a.center", "to": "a.center", "bend": "straight"}])",
       "error: pieces[0].system.links[0]: joins a port to itself\n"
       "warning: pieces[0].system.parts[1]: \"b\" isn't joined to anything: a system is shown joined up (give it a "
       "link, or draw it as its own piece)\n"
       "warning: pieces[0].system: has parts but no \"links\": show how they connect (DIRECTOR.md 0)\n",
       0},
      // The from-end found its part before the to-end failed: it counts as joined.
      {R"([{"from": "a", "to": "c"}])",
       "error: pieces[0].system.links[0].to: there's no part called \"c\" in the system's \"parts\"\n"
       "warning: pieces[0].system.parts[1]: \"b\" isn't joined to anything: a system is shown joined up (give it a "
       "link, or draw it as its own piece)\n"
       "warning: pieces[0].system: has parts but no \"links\": show how they connect (DIRECTOR.md 0)\n",
       0},
  };
  for (const Case& c : cases) {
    const auto r = readPiece(twoParts(c.links));
    EXPECT_EQ(problems(r.w), c.messages) << c.links;
    const deduv::JsonValue* flow = r.description.find("flow");
    // With nothing routed there may be no "flow" list at all, so a null pointer counts as zero
    // entries.
    EXPECT_EQ(flow ? flow->items.size() : 0u, c.flows) << c.links;
  }
  // A wrong kind falls back to a pipe, a wrong flow to the kind's marks.
  const auto r = readPiece(twoParts(R"([{"from": "a", "to": "b", "kind": "hose", "flow": 5}])"));
  // 0.011 is the width a plain pipe gets in `FlowEntryKeys`.
  EXPECT_EQ(at(r.description, "flow.0.width"), "0.011");
  // The same pipe without a "flow" key has marks "none", so the faulty value still counts as
  // something running.
  EXPECT_EQ(at(r.description, "flow.0.marks"), "\"dots\"");
}

// The flow entry has one list of changes: the link's own come first and the flow's are added
// behind them. With two and three of them, the flow's change 0 becomes change 2 of the entry, and
// its last, at 5, becomes change 4.
TEST(SystemLinks, ChangesOfTheLinkAndItsFlowAndTheirMappings) {
  const auto r = readPiece(twoParts(R"([{"from": "a", "to": "b", "changes": [{"at": 1}, {"at": 2}],
      "flow": {"changes": [{"at": 3}, {"at": 4}, {"at": 5}]}}])"));
  EXPECT_EQ(problems(r.w), "");
  EXPECT_EQ(r.description.find("flow")->items[0].find("changes")->items.size(), 5u);
  EXPECT_EQ(at(r.description, "flow.0.changes.4.at"), "5");
  // The flow's changes need a mapping each because their numbers shift by two; the link's own two
  // keep their numbers and have no line of their own. The lines for `open`, `runAt`, `stopAt` and
  // `reverseAt` are there even though this file sets none of those keys. A narrower path is listed
  // ahead of the entry that holds it.
  EXPECT_EQ(mappingsText(r.map),
            "build.0.open>system.parts.0.move\n"
            "build.0>system.parts.0\n"
            "build.1.open>system.parts.1.move\n"
            "build.1>system.parts.1\n"
            "flow.0.changes.2>system.links.0.flow.changes.0\n"
            "flow.0.changes.3>system.links.0.flow.changes.1\n"
            "flow.0.changes.4>system.links.0.flow.changes.2\n"
            "flow.0.runAt>system.links.0.flow.at\n"
            "flow.0.stopAt>system.links.0.flow.stopAt\n"
            "flow.0.reverseAt>system.links.0.flow.reverseAt\n"
            "flow.0>system.links.0\n");
}

TEST(SystemLinks, LabelAtTheMiddleOfTheRoute) {
  // Horizontal: above the line by w + 1.3 s.
  auto r = readPiece(twoParts(R"([{"from": "a", "to": "b", "label": "HOT", "at": 4}])"));
  // The route runs from x 0.05 to 0.45, so its middle is 0.25. The height is the pipe's width plus
  // 1.3 letter sizes: 0.011 + 1.3 * 0.018 = 0.0344.
  EXPECT_EQ(at(r.description, "labels.0.place"), "[0.25, 0.0344]");
  EXPECT_EQ(at(r.description, "labels.0.at"), "4");
  // The label's time is the link's "at", so it needs a mapping apart from the one for the label's
  // entry.
  EXPECT_NE(mappingsText(r.map).find("labels.0.at>system.links.0.at\n"), std::string::npos);
  // Vertical: beside it by w + (0.42 len + 1) s, with the heavy lettering's size.
  r = readPiece(R"({"parts": [{"name": "a", "box": [0, 0, 0.1, 0.1]}, {"name": "b", "place": [0, 0.5],
      "box": [0, 0, 0.1, 0.1]}], "links": [{"from": "a.top", "to": "b.bottom", "label": "HOT {cop}"}]})",
                "", "heavy");
  // The route runs up from y 0.05 to 0.45. The text is 9 bytes long with its braces, and the heavy
  // lettering makes the size 0.022 instead of 0.018.
  EXPECT_EQ(at(r.description, "labels.0.place"), "[0.11616, 0.25]");  // 0.011 + (0.42 * 9 + 1) * 0.022
  EXPECT_EQ(at(r.description, "labels.0.text"), "\"HOT {cop}\"");  // no such data number
  // The link has no "at", so the label gets none either.
  EXPECT_EQ(at(r.description, "labels.0.at"), "none");
  // A label that is not text is passed over.
  r = readPiece(twoParts(R"([{"from": "a", "to": "b", "label": 5}])"));
  EXPECT_EQ(problems(r.w), "");
  // The list itself isn't made when no label goes into it.
  EXPECT_EQ(r.description.find("labels"), nullptr);
}

// a, b and c in a row; "ba" runs from b back to a, "bc" on from b to c.
std::string threeParts(const std::string& flows) {
  // "gone" ends at a part that doesn't exist, so each reading of this text reports that error and
  // routes two links. The links take flow 0 and 1, and the first circuit that can be made becomes
  // flow 2. `flows` is the whole JSON list.
  return R"({"parts": [{"name": "a", "box": [0, 0, 0.1, 0.1]}, {"name": "b", "place": [0.5, 0], "box": [0, 0, 0.1, 0.1]},
      {"name": "c", "place": [1, 0], "box": [0, 0, 0.1, 0.1]}],
      "links": [{"name": "ba", "from": "b.left", "to": "a.right"}, {"name": "bc", "from": "b.right", "to": "c.left"},
                {"name": "gone", "from": "b", "to": "nowhere"}],
      "flows": )" + flows + "}";
}

// A circuit names links in the order its marks run, whatever way each link was written. The reader
// turns a route round where needed so that neighbouring routes meet at a common part, then puts
// their points into one path.
TEST(SystemLinks, CircuitFlowJoinsRoutesEndToEnd) {
  auto r = readPiece(threeParts(R"([{"round": ["ba", "bc"]}])"));
  EXPECT_EQ(problems(r.w), "error: pieces[0].system.links[2].to: there's no part called \"nowhere\" in the system's "
                           "\"parts\"\n");
  // The first link is turned round so that it ends next to the second.
  EXPECT_EQ(at(r.description, "flow.2.points"), "[\n  [0.05, 0],\n  [0.45, 0],\n  [0.55, 0],\n  [0.95, 0]\n]");
  // Each entry holds the first and last point of one link's stretch and the parts at its two ends.
  // Points 0 and 1 run from a to b, points 2 and 3 from b to c. The step from point 1 to 2, across
  // b, belongs to no entry.
  EXPECT_EQ(at(r.description, "flow.2._followSegs"),
            "[\n  [0, 1, \"a\", \"b\"],\n  [2, 3, \"b\", \"c\"]\n]");
  EXPECT_EQ(at(r.description, "flow.2.name"), "\"flow round\"");
  EXPECT_EQ(at(r.description, "flow.2.pipe"), "false");
  EXPECT_EQ(at(r.description, "flow.2.marks"), "\"dots\"");
  // The circuit gives no width of its own; this is the width of the pipes it runs along.
  EXPECT_EQ(at(r.description, "flow.2.width"), "0.011");
  // A circuit's marks have a colour by default, whereas a single pipe's dots in `FlowEntryKeys`
  // have none.
  EXPECT_EQ(at(r.description, "flow.2.markColor"), "\"#ffffff\"");
  EXPECT_EQ(at(r.description, "flow.2.markSize"), "0.017");
  // Not the 0.044 that a single pipe with dots gets: the two defaults are separate, so changing
  // one must leave the other as it is.
  EXPECT_EQ(at(r.description, "flow.2.spacing"), "0.045");
  EXPECT_EQ(at(r.description, "flow.2.at"), "none");
  // Without an "at" there is no "seconds" either; the next reading gives an "at" and gets 0.05.
  EXPECT_EQ(at(r.description, "flow.2.seconds"), "none");
  EXPECT_NE(mappingsText(r.map).find("flow.2>system.flows.0\n"), std::string::npos);

  // Written the other way round: "bc" is reversed to meet "ba" where it ends.
  r = readPiece(threeParts(R"([{"name": "gas", "round": ["bc", "ba"], "carries": "sparks", "at": 2, "size": 0.03}])"));
  // "bc" now runs from c to b, and "ba" keeps its written direction from b to a. The point numbers
  // are the same as before; the parts at the ends show the turn.
  EXPECT_EQ(at(r.description, "flow.2._followSegs"), "[\n  [0, 1, \"c\", \"b\"],\n  [2, 3, \"b\", \"a\"]\n]");
  EXPECT_EQ(at(r.description, "flow.2.name"), "\"gas\"");
  EXPECT_EQ(at(r.description, "flow.2.marks"), "\"sparks\"");
  EXPECT_EQ(at(r.description, "flow.2.markSize"), "0.03");
  EXPECT_EQ(at(r.description, "flow.2.at"), "2");
  EXPECT_EQ(at(r.description, "flow.2.seconds"), "0.05");

  // A dropped link names nothing: the error lists the links routed.
  r = readPiece(threeParts(R"([{"round": ["ba", "gone"]}, {"round": []}, 4])"));
  // The circuit is given up at its first bad name, not shortened to the links that are known.
  EXPECT_EQ(problems(r.w),
            "error: pieces[0].system.links[2].to: there's no part called \"nowhere\" in the system's \"parts\"\n"
            "error: pieces[0].system.flows[0].round[1]: isn't a link's name (the links: \"ba\", \"bc\")\n"
            "error: pieces[0].system.flows[1]: needs \"round\": the links it runs along, in order (their names)\n"
            "error: pieces[0].system.flows[2]: should be { \"round\": [\"link\", ...], \"marks\", \"color\", "
            "\"speed\", \"at\" }\n");
  // All three circuits fail, which leaves the entries of "ba" and "bc".
  EXPECT_EQ(r.description.find("flow")->items.size(), 2u);
}

TEST(SystemLinks, KindTable) {
  // An assertion that stops the test, because the next line reads through the pointer.
  ASSERT_NE(deduv::findLinkKind("river"), nullptr);
  EXPECT_EQ(deduv::findLinkKind("river")->width, 0.02);
  EXPECT_STREQ(deduv::findLinkKind("belt")->markColour, "#e3b04b");
  // An unknown name gives a null pointer, not the pipe that the reader falls back to.
  EXPECT_EQ(deduv::findLinkKind("Pipe"), nullptr);  // exact names only
}

}  // namespace

namespace {

// A circuit may name one long link again and again; what it would make is
// bounded at a drawing's point limit instead of growing with the repeats.
TEST(SystemLinks, CircuitOfManyRepeatsIsBounded) {
  // A thousand points that step 0.001 to the right and jump between y -0.3 and 0.3. As a curve,
  // each of the many bends is sampled, so a short file makes a route of over 12000 points.
  std::string via;
  for (int i = 0; i < 1000; ++i)
    via += (via.empty() ? "[" : ", [") + std::to_string(0.1 + i * 0.001) + (i % 2 ? ", 0.3]" : ", -0.3]");
  std::string round;
  // 400 repeats of a route with more than 12000 points would come to over 4.8 million, well past
  // the limit of 2000000.
  for (int i = 0; i < 400; ++i) round += (round.empty() ? "\"long\"" : ", \"long\"");
  const auto r = readPiece(twoParts(R"([{"name": "long", "from": "a", "to": "b", "bend": "curve", "via": [)" + via + "]}]",
                                    R"("flows": [{"round": [)" + round + "]}]"));
  EXPECT_EQ(problems(r.w),
            "error: pieces[0].system.flows[0]: makes too many points (at most 2000000 in one drawing)\n");
  // The circuit is dropped whole, and the link it names is still drawn.
  EXPECT_EQ(r.description.find("flow")->items.size(), 1u);
  // Keeps the test meaningful: with 5000 points or fewer in the route, 400 repeats would stay
  // within the limit and no error would be due.
  EXPECT_GT(r.description.find("flow")->items[0].find("points")->items.size(), 12000u);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
