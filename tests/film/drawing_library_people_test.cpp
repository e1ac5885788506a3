// The library's people: stock people (the stock body's parts in every view)
// fitted to their boxes: soles on the box's bottom, nothing outside it but
// the tall headwear that the three tall boxes make room for; each with a
// face of its own whose sets replace its mouth; no two dressed alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "film/document/drawing_library.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

// Starts inside out, with each minimum above its maximum, so the first bounds added set all four
// sides without a special case.
struct Extent {
  double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
  void add(const sl::PathBounds& b) {
    minX = std::min(minX, b.minX), minY = std::min(minY, b.minY);
    maxX = std::max(maxX, b.maxX), maxY = std::max(maxY, b.maxY);
  }
};

// The pointers refer to entries of the shared library map and copy no drawing. Filtering by rig
// leaves out the animals and the plain drawings.
std::vector<std::pair<std::string, const sl::Drawing*>> people() {
  std::vector<std::pair<std::string, const sl::Drawing*>> out;
  for (const auto& [name, d] : sl::drawingLibrary())
    if (d.rig == "person") out.push_back({name, &d});
  return out;
}

// Compares whole names and looks only at the view's top-level parts, not at children nested in
// them.
bool hasPart(const sl::DrawingView& view, const std::string& name) {
  return std::any_of(view.parts.begin(), view.parts.end(), [&](const sl::DPart& p) { return p.name == name; });
}

TEST(DrawingLibraryPeople, AreStockPeopleInEveryView) {
  ASSERT_EQ(people().size(), 22u);
  for (const auto& [name, d] : people()) {
    for (const auto& [viewName, view] : d->views) {
      SCOPED_TRACE(name + " " + viewName);
      for (const char* part : {"skull", "body", "body-shade", "thigh.L", "shin.R", "foot.L", "upperarm.R", "forearm.L",
                               "hand.R"})
        EXPECT_TRUE(hasPart(view, part)) << part;
      // An equality rather than a plain check, so the back view fails if it has a nose just as
      // another view fails without one.
      EXPECT_EQ(hasPart(view, "nose"), viewName != "back");
      for (const char* joint : {"neck", "waist", "shoulder.L", "hand.R", "hip.L", "knee.R", "ankle.L"})
        EXPECT_TRUE(view.joints.count(joint)) << joint;
    }
  }
}

TEST(DrawingLibraryPeople, StandOnTheirBoxBottomAndStayInsideButForTallHeadwear) {
  const std::set<std::string> tall = {"baker-rig", "hoplite-rig", "mayor-rig"};
  for (const auto& [name, d] : people()) {
    // y grows downwards, so the bottom is the top plus the height: -40 + 444 = 404 for a tall box,
    // the same floor as a usual adult box of 0 + 404.
    const double bottom = d->boxY + d->boxHeight;
    // Not everyone has this port: the baby has only a grip and a head.
    if (d->ports.count("feet")) {
      EXPECT_NEAR(d->ports.at("feet").y, bottom, 3) << name;
    }
    for (const auto& [viewName, view] : d->views) {
      SCOPED_TRACE(name + " " + viewName);
      Extent all, body;
      for (const sl::DPart& part : view.parts) {
        ASSERT_TRUE(part.path) << part.name;
        const sl::PathBounds b = part.path->bounds();
        all.add(b);
        // Any part whose name begins with "hat" counts as headwear and is kept out of the body's
        // extent, so naming decides which limit a part has to meet.
        if (part.name.rfind("hat", 0) != 0) body.add(b);
      }
      // Together with the next check this puts the soles from 0 to 3 units above the bottom and
      // never below it: between 401 and 404 for an adult.
      EXPECT_NEAR(all.maxY, bottom, 3) << "the soles";
      EXPECT_LE(all.maxY, bottom);
      EXPECT_GE(all.minX, d->boxX);
      EXPECT_LE(all.maxX, d->boxX + d->boxWidth);
      EXPECT_GE(all.minY, d->boxY);
      if (tall.count(name)) {
        // Proves that the extra 40 units of these boxes are used, while the next check keeps
        // everything but the headwear at 0 or lower down.
        EXPECT_LT(all.minY, -20) << "the headwear rises above the usual top";
        EXPECT_GE(body.minY, 0) << "the body keeps below it";
      }
    }
  }
}

TEST(DrawingLibraryPeople, FaceSetsReplaceTheMouthAndNoTwoPeopleLookAlike) {
  // Keyed by the look, with the first person who has it as the value. A set ignores the order and
  // repetition of parts, so two people differ only if some pair of part name and role does.
  std::map<std::set<std::pair<std::string, std::string>>, std::string> looks;
  for (const auto& [name, d] : people()) {
    for (const auto& [viewName, view] : d->views) {
      SCOPED_TRACE(name + " " + viewName);
      if (viewName == "back") {
        EXPECT_TRUE(view.faces.empty());
        EXPECT_FALSE(hasPart(view, "mouth"));
        continue;
      }
      EXPECT_TRUE(hasPart(view, "mouth"));
      EXPECT_TRUE(hasPart(view, "eye.R"));
      for (const char* set : {"smile", "happy", "sad", "talk", "surprise"}) {
        ASSERT_TRUE(view.faces.count(set)) << set;
        // Each set holds just one part, a mouth on the head bone, so changing the expression
        // leaves the rest of the face alone.
        ASSERT_EQ(view.faces.at(set).size(), 1u);
        EXPECT_EQ(view.faces.at(set)[0].name, "mouth");
        EXPECT_EQ(view.faces.at(set)[0].bone, "head");
      }
    }
    // What the front view wears: part names with their colour roles.
    std::set<std::pair<std::string, std::string>> look;
    for (const sl::DPart& part : d->views.at("front").parts) look.insert({part.name, part.role});
    // When the look is already taken, insert changes nothing and returns the earlier entry, which
    // lets the message name both people.
    const auto [at, fresh] = looks.insert({look, name});
    EXPECT_TRUE(fresh) << name << " looks like " << at->second;
  }
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
