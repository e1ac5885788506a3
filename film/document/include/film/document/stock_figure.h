#pragma once
// Stock people: a drawing given as a few words in a "figure" object (head,
// ears, snout, tail, build, marks, colour roles, clothes, proportions) is
// written out as complete rigged drawing text with four views, read back by
// the ordinary drawing reader, then reshaped (the three-quarter turn and the
// proportions).
#include <set>
#include <string>
#include <vector>

#include "film/document/drawing.h"
#include "film/document/json.h"

namespace sl {

// The look of one stock figure. Role words are colour roles; an empty
// garment role means the garment is not worn.
struct FigureLook {
  std::string head = "round";
  std::string ears = "round";
  std::string snout = "short";
  std::string tail = "none";
  std::string build = "plump";
  std::set<std::string> marks;
  std::string fur = "fur";
  std::string fur2 = "fur2";
  std::string dark = "dark";
  std::string paws;  // becomes fur
  std::string nose;  // becomes dark
  std::string shirt, vest, trousers, backpack, scarf, apron, hat;
  std::string roleHead, roleEars;
  std::string gloves;
  double muzzle = 1.0;
  double headShare = 0.0;
  double torso = 1.0;
  double legs = 1.0;
  double round = 1.0;
  double arms = 1.0;
  double hands = 1.0;
  double feet = 1.0;
  bool proportioned = false;  // some proportion was asked for
};

// Fills look (made with its defaults) from the figure object: shape words,
// marks, roles, clothes, gloves, muzzle, a build preset and single
// proportions, each limited to its range.
void animalLook(const Json& figure, FigureLook& look);

// The whole drawing text of one stock person. about is the drawing's
// "about" (the reader passes "a figure" when it has none).
std::string stockPersonJson(const Json& figure, const std::string& about);

// The three-quarter view's body turned (parts and joints squeezed towards
// the near side, the far arm and ear set back), then the proportion pass.
void reshapeStockFigure(Drawing& drawing, const Json& figure);

// The reader's branch for a drawing with a "figure" object and no "views":
// the text generated, parsed, overlaid with the drawing's own members
// (all but "figure" and "views"), read, and on success reshaped and given
// the figure's "eyes". Returns the read's result; its notes go to notes.
bool readStockFigure(const std::string& name, const Json& value, const Json& figure, Drawing& drawing,
                     std::vector<std::string>& problems, std::vector<std::string>* notes = nullptr);

}  // namespace sl
