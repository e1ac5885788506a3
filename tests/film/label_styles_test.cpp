// The label-style step of the film reader: styles and their warning, text
// layers, callouts turned into automatically placed labels, heading films,
// boards in callout films and in sign films, kinds, the labels size and
// the leader checks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "film/document/film_reader.h"
#include "film/document/label_layout_hook.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using Lines = std::vector<std::string>;

// No film built here has shots, so the reader gives this warning for each of them. OneLayerEach
// adds it after a row's own warnings, which keeps the rows to what the style step itself says.
const char* const kNoShots = "no shots: the camera shows the whole stage";

// A parse failure is recorded with EXPECT rather than ASSERT, because ASSERT returns without a
// value and so cannot stand in a function that gives one back. The build therefore still runs on
// whatever was parsed. Film mistakes do not fail here: they come back in the world's errors and
// warnings, for the caller to compare.
std::shared_ptr<sl::World> read(const std::string& text) {
  sl::Json json;
  std::string error;
  EXPECT_TRUE(sl::parseJson(text, json, error)) << error << "\n" << text;
  return sl::buildWorld(json, "/no/such/folder/film.json", "");
}

// A pump drawing with an "out" port, a plain box and a stock person, a link
// "feed" between the first two, and the layers given; more goes at the top
// level (its "labels", a "meta" of its own replaces the plain one).
std::string film(const std::string& layers, const std::string& more = "",
                 const std::string& meta = R"({"duration": 4})") {
  // The pieces are joined as plain text, so the commas matter. "more" stands right before
  // "drawings" and must end with its own comma, as in "kit": "toon", while "layers" must have none
  // at either end, since one is put before it when it is not empty. The pump has an empty parts
  // list and one port, which is what the leader rows need to get both the "no port" and the "no
  // named parts" errors.
  return R"({"format": "storyloom/1", "meta": )" + meta + ", " + more + R"(
    "drawings": {"pump": {"box": [0, 0, 100, 100], "ports": {"out": [100, 50]}, "parts": []}},
    "model": {"links": [{"id": "feed", "from": "pump", "to": "crate"}]},
    "layers": [{"id": "pump", "draw": "pump", "at": [300, 500]},
               {"id": "crate", "draw": "crate", "at": [900, 500]},
               {"id": "ann", "draw": "townsman", "at": [1500, 800], "size": 100})" +
         (layers.empty() ? "" : ", " + layers) + "]}";
}

// The style step alone: the layout that would place the automatic labels
// is taken out for the length of a test.
struct WithoutLayout {
  // The initialiser runs before the constructor's body, so this holds the pass that was installed
  // before it is replaced by null. Setting it in the body after the install would keep null and
  // leave later tests without a layout.
  sl::LabelLayoutPass kept = sl::installedLabelLayout();
  WithoutLayout() { sl::installLabelLayout(nullptr); }
  // The installed pass is shared by the whole program. Putting it back in the destructor also
  // covers a test that leaves early through a failed ASSERT.
  ~WithoutLayout() { sl::installLabelLayout(kept); }
};

// Each row is a whole film and the state expected of one layer in it after the style step. With
// the layout taken out, a label that waits for an automatic side still shows side 5; the layout
// would otherwise have turned that into a real side.
TEST(LabelStyles, OneLayerEach) {
  // This has to be a named local: a temporary would be destroyed at the end of the statement, and
  // the layout would be back before the first film is read.
  const WithoutLayout styleStepOnly;
  struct Row {
    const char* name;
    std::string text;
    const char* id;
    // The style after the step, not the one written in the film: "callout" ends as "label", a
    // heading as "tag", and an unknown style such as "poster" is kept.
    const char* style;
    // Empty when the text has no board. It is separate from the style: a plain label that becomes
    // a signpost or is painted on a drawing still has the style "label".
    const char* board;
    const char* kind;
    // 0 when the layer is not placed beside a target, 5 when its side is still to be chosen. A
    // callout with a leader gets 5 only if it has no "at".
    int side;
    // The size after the film's labels size is applied. A text layer without a size has 34 and a
    // drawing 400. The factor is held between 0.2 and 4: labels size 10 gives 34 x 4 = 136, and
    // 0.05 turns 50 into 50 x 0.2 = 10.
    double size;
    const char* shown;  // the layer's text afterwards
    bool isText;
    // Complete lists, compared in order, so an extra message fails the row too. The warnings leave
    // out the one about shots. A row with a leader error still expects its style, kind and size to
    // be filled in.
    Lines errors, warnings;
  };
  // Passed as "more", hence the comma at the end. In such a film a number is put before the text
  // with three spaces, "2   Pumps", unless the text begins with that number already.
  const std::string heading = R"("labels": {"style": "heading"},)";
  // The callout film of the row names. A sign that names a part is turned into a label with a
  // warning here, while one with the kind "place" stays a sign.
  const std::string diagram = R"({"duration": 4, "kind": "diagram"})";
  // The sign film of the row names. What a plain label becomes depends on what it names: with the
  // crate as leader it is a signpost, with the crate as parent and no "at" it is painted on, and
  // with the person as leader it stays a label.
  const std::string story = R"({"duration": 4, "kind": "story"})";
  const std::vector<Row> rows = {
      {"a drawing keeps its style and is no text layer",
       film(R"({"id": "d", "draw": "crate", "style": "sign", "at": [5, 5]})"), "d", "sign", "", "", 0, 400, "", false,
       {}, {}},
      {"a callout with a leader and no at goes beside its target",
       film(R"({"id": "c", "text": "Pump", "style": "callout", "leader": "pump", "parent": "crate"})"), "c", "label", "", "part", 5, 34,
       "Pump", true, {}, {}},
      {"a callout with at keeps its place",
       film(R"({"id": "c", "text": "Pump", "style": "callout", "leader": "pump", "at": [5, 5]})"), "c", "label", "",
       "part", 0, 34, "Pump", true, {}, {}},
      {"a heading gets its number", film(R"({"id": "h", "text": "Pumps", "number": 2, "at": [5, 5]})", heading), "h",
       "tag", "", "heading", 0, 34, "2   Pumps", true, {}, {}},
      {"a heading that begins with its number is left",
       film(R"({"id": "h", "text": "2 Pumps", "number": "2", "at": [5, 5]})", heading), "h", "tag", "", "heading", 0,
       34, "2 Pumps", true, {}, {}},
      {"a sign naming a place in a callout film stays a sign",
       film(R"({"id": "s", "text": "Harbour", "style": "sign", "kind": "place", "at": [5, 5]})", "", diagram), "s",
       "sign", "sign", "place", 0, 34, "Harbour", true, {}, {}},
      {"a sign naming a part in a callout film becomes a label",
       film(R"({"id": "s", "text": "Pump", "style": "sign", "leader": "pump", "at": [5, 5]})", "", diagram), "s",
       "label", "", "part", 0, 34, "Pump", true, {},
       {R"(layer "s": style "sign" naming a part in a diagram film: shown as a callout (a signpost names a place: leave out "names" or say "kind": "place"))"}},
      {"a label item in a callout film goes beside its target",
       film("", R"("labels": {"items": [{"id": "i", "text": "Pump", "leader": "pump.out"}]},)", diagram), "i", "label",
       "", "part", 5, 34, "Pump", true, {}, {}},
      {"a plain name on a plain drawing of a sign film is painted on it",
       film(R"({"id": "n", "text": "Crates", "parent": "crate"})", "", story), "n", "label", "painted", "place", 0, 34,
       "Crates", true, {}, {}},
      {"a plain label naming a person in a sign film stays a label",
       film(R"({"id": "n", "text": "Ann", "leader": "ann", "at": [5, 5]})", "", story), "n", "label", "", "part", 0,
       34, "Ann", true, {}, {}},
      {"a label naming a box in a sign film is a signpost",
       film(R"({"id": "n", "text": "Crates", "leader": "crate", "at": [5, 5]})", "", story), "n", "label", "sign",
       "place", 0, 34, "Crates", true, {}, {}},
      {"number is a style of its own", film(R"({"id": "n", "text": "3", "style": "number", "at": [5, 5]})"), "n",
       "number", "", "part", 0, 34, "3", true, {}, {}},
      {"an unknown style is warned about and kept", film(R"({"id": "n", "text": "3", "style": "poster", "at": [5, 5]})"),
       "n", "poster", "", "part", 0, 34, "3", true, {},
       {R"(layer "n": style "poster" (use label, title, tag, note, callout, sign, banner, flag, plaque, painted or scroll))"}},
      {"a title", film(R"({"id": "t", "text": "Home", "style": "title", "at": [5, 5]})"), "t", "title", "", "title", 0,
       34, "Home", true, {}, {}},
      {"a title in a kit whose titles are banners",
       film(R"({"id": "t", "text": "Home", "style": "title", "at": [5, 5]})", R"("kit": "toon",)"), "t", "title",
       "banner", "title", 0, 34, "Home", true, {}, {}},
      {"a kit whose labels look is sign turns signs on",
       film(R"({"id": "n", "text": "Docks", "at": [5, 5]})", R"("kit": "toon",)"), "n", "label", "sign", "place", 0,
       34, "Docks", true, {}, {}},
      {"a callout is never made a sign",
       film(R"({"id": "n", "text": "Docks", "style": "callout", "at": [5, 5]})", R"("kit": "toon",)"), "n", "label",
       "", "part", 0, 34, "Docks", true, {}, {}},
      {"labels size 10 is four times",
       film(R"({"id": "n", "text": "Big", "at": [5, 5]})", R"("labels": {"size": 10},)"), "n", "label", "", "part", 0,
       136, "Big", true, {}, {}},
      {"labels size 0.05 is a fifth",
       film(R"({"id": "n", "text": "Small", "at": [5, 5], "size": 50})", R"("labels": {"size": 0.05},)"), "n",
       "label", "", "part", 0, 10, "Small", true, {}, {}},
      {"labels size 1 leaves sizes", film(R"({"id": "n", "text": "Same", "at": [5, 5], "size": 50})",
                                          R"("labels": {"size": 1},)"),
       "n", "label", "", "part", 0, 50, "Same", true, {}, {}},
      {"a leader to a port the drawing lacks",
       film(R"({"id": "n", "text": "Pump", "leader": "pump.in", "at": [5, 5]})"), "n", "label", "", "part", 0, 34,
       "Pump", true,
       {R"(layer "n" leader: drawing "pump" (layer "pump") has no port "in" (ports: out))"}, {}},
      // Part names are paths ("parent/child"); a side's full stop is part
      // of the name, not a port.
      {"a leader to a part", film(R"({"id": "n", "text": "Box", "leader": "crate/box", "at": [5, 5]})"), "n",
       "label", "", "part", 0, 34, "Box", true, {}, {}},
      {"a leader to a part named with a side",
       film(R"({"id": "n", "text": "Rim", "leader": "crate/rim.T", "at": [5, 5]})"), "n", "label", "", "part", 0, 34,
       "Rim", true, {}, {}},
      {"a leader to a part of a figure's views",
       film(R"({"id": "n", "text": "Hand", "leader": "ann/hand.R", "at": [5, 5]})"), "n", "label", "", "part", 0, 34,
       "Hand", true, {}, {}},
      {"a leader to a part the drawing lacks",
       film(R"({"id": "n", "text": "Lid", "leader": "crate/lid", "at": [5, 5]})"), "n", "label", "", "part", 0, 34,
       "Lid", true,
       {R"(layer "n" leader: drawing "crate" (layer "crate") has no part "lid" (parts: box, rim.T, rim.B, rim.L, rim.R, brace))"},
       {}},
      {"a leader to a part of a drawing without parts",
       film(R"({"id": "n", "text": "Valve", "leader": "pump/valve", "at": [5, 5]})"), "n", "label", "", "part", 0, 34,
       "Valve", true, {R"(layer "n" leader: drawing "pump" (layer "pump") has no part "valve" (it has no named parts))"},
       {}},
      {"a leader to nothing", film(R"({"id": "n", "text": "Pump", "leader": "pomp", "at": [5, 5]})"), "n", "label",
       "", "part", 0, 34, "Pump", true, {R"(layer "n": leader to "pomp": no layer or link by that name)"}, {}},
      {"a leader to a link", film(R"({"id": "n", "text": "Feed", "leader": "feed", "at": [5, 5]})"), "n", "label", "",
       "part", 0, 34, "Feed", true, {}, {}},
      {"a leader to a point", film(R"({"id": "n", "text": "Here", "leader": "@200,300", "at": [5, 5]})"), "n",
       "label", "", "part", 0, 34, "Here", true, {}, {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const auto w = read(r.text);
    // The lookups below use at(), which throws on an unknown id. A failure here ends the whole
    // test, so the rows after it are not run.
    ASSERT_TRUE(w->layerIndex.count(r.id));
    const sl::Layer& l = w->layers[std::size_t(w->layerIndex.at(r.id))];
    EXPECT_EQ(l.style, r.style);
    EXPECT_EQ(l.signStyle, r.board);
    EXPECT_EQ(l.kind, r.kind);
    EXPECT_EQ(l.side, r.side);
    EXPECT_DOUBLE_EQ(l.size, r.size);
    EXPECT_EQ(l.text, r.shown);
    EXPECT_EQ(l.textLabel, r.isText);
    EXPECT_EQ(w->errors, r.errors);
    Lines warnings = r.warnings;
    // The order counts in the comparison: the shots warning comes after those of the style step.
    warnings.push_back(kNoShots);
    EXPECT_EQ(w->warnings, warnings);
  }
}

// The style "heading" applies to the film, but only the layer that says it is a heading is pinned
// and turned into a tag; the plain one beside it stays a label. Without a number the heading's
// text is left as written.
TEST(LabelStyles, HeadingsArePinnedToTheScreen) {
  const auto w = read(film(R"({"id": "h", "text": "Intro", "kind": "heading", "at": [5, 5]},
                             {"id": "p", "text": "Plain", "at": [5, 5]})",
                           R"("labels": {"style": "heading"},)"));
  const sl::Layer& h = w->layers[std::size_t(w->layerIndex.at("h"))];
  const sl::Layer& p = w->layers[std::size_t(w->layerIndex.at("p"))];
  EXPECT_TRUE(h.screenFixed);
  EXPECT_EQ(h.style, "tag");
  EXPECT_EQ(h.text, "Intro");
  EXPECT_FALSE(p.screenFixed);
  EXPECT_EQ(p.style, "label");
}

// A board that points at a layer knows its index; a board pointing at a link,
// and a plain label pointing at a layer, do not.
TEST(LabelStyles, BoardsKnowTheLayerTheyPointAt) {
  const auto w = read(film(R"({"id": "a", "text": "Pumps", "style": "sign", "leader": "pump.out", "at": [5, 5]},
                             {"id": "b", "text": "Feed", "style": "banner", "leader": "feed", "at": [5, 5]},
                             {"id": "c", "text": "Pump", "leader": "pump", "at": [5, 5]})"));
  // The leader names a port, "pump.out", and the index is that of the layer that has the port.
  EXPECT_EQ(w->layers[std::size_t(w->layerIndex.at("a"))].leaderTarget, w->layerIndex.at("pump"));
  EXPECT_EQ(w->layers[std::size_t(w->layerIndex.at("b"))].leaderTarget, -1);
  // This label points at the same pump as the first sign, so the missing index comes from its
  // having no board.
  EXPECT_EQ(w->layers[std::size_t(w->layerIndex.at("c"))].leaderTarget, -1);
  // The banner kept its board, so its -1 above comes from pointing at a link, which is no layer.
  EXPECT_EQ(w->layers[std::size_t(w->layerIndex.at("b"))].signStyle, "banner");
}

// The labels size scales text layers only, and the effect's label size
// multiplies the film's before the limit.
TEST(LabelStyles, LabelsSizeScalesTextOnly) {
  const auto w = read(film(R"({"id": "n", "text": "Big", "at": [5, 5], "size": 20})", R"("labels": {"size": 2},)"));
  EXPECT_DOUBLE_EQ(w->layers[std::size_t(w->layerIndex.at("n"))].size, 40);
  // The crate gives no size and keeps the drawing default; scaled by 2 like the text it would be
  // 800, and the person below 200.
  EXPECT_DOUBLE_EQ(w->layers[std::size_t(w->layerIndex.at("crate"))].size, 400);
  EXPECT_DOUBLE_EQ(w->layers[std::size_t(w->layerIndex.at("ann"))].size, 100);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
