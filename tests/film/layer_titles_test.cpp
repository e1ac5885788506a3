// Titles of a film's ids for the viewer: rewritten ids, labels naming a
// layer, quoted texts, cut drawings, figures and their own names, numbered
// copies of one drawing, links and flows between layers, parts of layers,
// and routes whose ends name each other.
#include <gtest/gtest.h>

#include <string>

#include "film/document/world.h"
#include "film/frames/layer_titles.h"
#include "frames_fixture.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using filmtest::addLayer;

// The index entry is taken from the size before push_back, so it is the position the new link is
// about to get. Storing it afterwards would point one past the link. The ends may name a layer, a
// part such as "tank3.out", or a place beginning with "@".
sl::Link& addLink(sl::World& film, const std::string& id, const std::string& from, const std::string& to,
                  const std::string& kind) {
  sl::Link l;
  l.id = id;
  l.from = from;
  l.to = to;
  l.kind = kind;
  film.linkIndex[id] = int(film.links.size());
  film.links.push_back(l);
  return film.links.back();
}

// The ids in "along" are those of links, in the order the flow passes them, and nothing here
// checks that they exist. The "lost" flow below depends on that.
sl::Flow& addFlow(sl::World& film, const std::string& id, std::vector<std::string> along) {
  sl::Flow f;
  f.id = id;
  f.along = std::move(along);
  film.flowIndex[id] = int(film.flows.size());
  film.flows.push_back(f);
  return film.flows.back();
}

TEST(LayerTitles, Rewriting) {
  const struct {
    const char* id;
    const char* title;
  } ids[] = {
      {"fg-pot-2", "Pot 2"}, {"tank3", "Tank 3"},   {"hand.L", "Hand L"},          {"bg-", "Bg"},
      {"pot-card-cut", "Pot"}, {"old_barn-2b", "Old barn 2b"}, {"a--b__c", "A b c"}, {"-cut", "Cut"},
      {"x-", "X"},           {"", ""},               {"caf\xc3\xa9-9", "Caf\xc3\xa9 9"}, {"caf\xc3\xa9" "9", "Caf\xc3\xa9" "9"},
  };
  // "fg-" goes only when something follows it, so "bg-" alone stays "Bg". Endings go one after
  // another, "pot-card-cut" to "Pot", but "-cut" has nothing else left and becomes "Cut". A digit
  // after an ASCII letter is split off, "tank3" to "Tank 3", while "2b" stays together and so does
  // a digit right after the two bytes of an accented letter.
  for (const auto& c : ids) EXPECT_EQ(sl::titleFromId(c.id), c.title) << c.id;
  // Titles are lowered when they stand inside another title. A second capital, or a single letter
  // alone, keeps its capital.
  EXPECT_EQ(sl::lowerTitleStart("Pot 2"), "pot 2");
  EXPECT_EQ(sl::lowerTitleStart("TV set"), "TV set");
  EXPECT_EQ(sl::lowerTitleStart("X"), "X");
}

TEST(LayerTitles, TheViewersExamples) {
  sl::World film;
  for (const char* id : {"pot", "pot-b", "pot-c"}) addLayer(film, id).draw = "pot";
  // Naming the key is enough to create an empty drawing under it.
  film.drawings["pot"];
  addLayer(film, "tank3").draw = "tank3";
  addLayer(film, "tank3-copy").draw = "tank3";
  film.drawings["tank3"];
  // A rig makes the drawing a figure. Its layers are then titled by a label that leads to them, or
  // by their own ids, and not by a plain copy number.
  film.drawings["boy"].rig = "person";
  addLayer(film, "hero").draw = "boy";
  addLayer(film, "boy-left").draw = "boy";
  sl::Layer& gran = addLayer(film, "gran-label");
  gran.text = "Grandma";
  gran.leader = "hero";
  sl::Layer& heading = addLayer(film, "heading");
  heading.text = "The sack";
  // This text also leads to a layer, but with the "title" style it must not rename it: "sack" is
  // still expected as "Sack".
  heading.style = "title";
  heading.leader = "sack";
  addLayer(film, "hello").text = "Hello";
  addLayer(film, "sack").draw = "sack";
  film.drawings["sack"];
  film.drawings["seed-cut"].about = "the seed opened to show its parts";
  addLayer(film, "seed").draw = "seed-cut";
  addLayer(film, "sink");
  // A layer really has the id "all", and the expected title is still "Everything", so the fixed
  // word wins over the layer.
  addLayer(film, "all");
  addLayer(film, "gauge").component = "gauge";
  addLink(film, "p1", "tank3", "sink", "pipe");
  // Both ends are parts of the same layer, which gives "round the" instead of an arrow from the
  // tank to itself.
  addLink(film, "loop", "tank3.out", "tank3.in", "pipe");
  addLink(film, "in", "@sea", "tank3", "pipe");
  addLink(film, "out", "sink", "@drain", "wire");
  // Neither end names a layer here, so the title falls back on the link's own id, "p 2".
  addLink(film, "p2", "@a", "@b", "pipe");
  addLink(film, "go", "sack", "hero", "arrow");
  addFlow(film, "water", {"in", "p1"});
  addFlow(film, "lost", {"nowhere"});

  const struct {
    const char* id;
    const char* title;
  } cases[] = {
      {"", ""},
      {"all", "Everything"},
      {"book", "The book"},
      {"set", "The set"},
      {"pot", "Pot 1"},
      {"pot-b", "Pot 2"},
      {"pot-c", "Pot 3"},
      {"tank3", "Tank 3"},
      {"tank3-copy", "Tank 3"},
      {"hero", "Grandma"},
      {"boy-left", "Boy (Left)"},
      {"hello", "\u201cHello\u201d"},
      {"sack", "Sack"},
      {"sack.tip", "Sack (tip)"},
      {"hero/hand", "Hand (grandma)"},
      {"seed", "Seed"},
      {"gauge", "Gauge"},
      {"p1", "Pipe: tank 3 \u2192 sink"},
      {"loop", "Pipe round the tank 3"},
      {"in", "Pipe into the tank 3"},
      {"out", "Wire out of the sink"},
      {"p2", "Pipe: p 2"},
      {"go", "Arrow: sack \u2192 grandma"},
      {"water", "Flow into the sink"},
      {"lost", "Flow Lost"},
      {"old_barn-2b", "Old barn 2b"},
  };
  for (const auto& c : cases) EXPECT_EQ(sl::layerTitle(film, c.id), c.title) << c.id;

  // Without the label, the figure has a name of its own.
  film.layers[std::size_t(film.layerIndex["gran-label"])].leader.clear();
  EXPECT_EQ(sl::layerTitle(film, "hero"), "Hero");
  // A part's title carries its layer's title in lower case, so it changes along with it from
  // "grandma" to "hero".
  EXPECT_EQ(sl::layerTitle(film, "hero/hand"), "Hand (hero)");
  EXPECT_EQ(sl::cutStateDetail(film, -1), "");

  // The only layer drawn with a figure whose id repeats the drawing's name.
  sl::World one;
  one.drawings["boy"].rig = "person";
  addLayer(one, "boy-2").draw = "boy";
  EXPECT_EQ(sl::layerTitle(one, "boy-2"), "Boy") << "the suffix 2 does not end with a letter";
  addLayer(one, "boy-3").draw = "boy";
  // The number is the layer's place among those drawn with "boy", so "boy-3" is 2 and not the 3 of
  // its id.
  EXPECT_EQ(sl::layerTitle(one, "boy-3"), "Boy 2") << "numbered among the layers of its drawing";
}

TEST(LayerTitles, RoutesNamingEachOtherEnd) {
  // A film with errors may have links whose ends are links: the title stops.
  sl::World film;
  addLink(film, "a", "b", "c", "pipe");
  addLink(film, "b", "a", "c", "pipe");
  addFlow(film, "c", {"a"});
  // Following the ends of "a" leads back to it both ways: through link "b", which starts at "a",
  // and through flow "c", which runs along "a". Only an end to the search and a usable start of
  // the title are required, not its exact words.
  const std::string t = sl::layerTitle(film, "a");
  EXPECT_FALSE(t.empty());
  EXPECT_EQ(t.rfind("Pipe", 0), 0u);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
