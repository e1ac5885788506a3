// Reading a stock figure's look from its "figure" object.
#include <algorithm>

#include "film/document/stock_figure.h"

namespace sl {

namespace {

// One row of proportions for a named build. animalLook copies the numbers into the FigureLook
// fields of the same names, as factors on the stock body, except headShare, which is the head's
// part of the whole height.
struct BuildPreset {
  const char* name;
  double headShare, torso, legs, round, arms, hands, feet;
};

// Values follow the field order of BuildPreset, so a new field needs a number in every row.
// "regular" is not the same as naming no build: it still turns the proportion pass on, and its
// share of 0.34 gives a head scale of about 0.94.
constexpr BuildPreset kPresets[] = {
    {"chunky", 0.43, 0.9, 0.62, 1.42, 0.86, 1.45, 1.3},
    {"chibi", 0.5, 0.8, 0.52, 1.3, 0.78, 1.35, 1.25},
    {"regular", 0.34, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0},
    {"tall", 0.27, 1.08, 1.25, 0.92, 1.1, 0.95, 1.0},
};

double limited(double value, double lo, double hi) { return std::max(std::min(value, hi), lo); }

// Leaves field as it was when the key is missing or not a string, so defaults survive.
// stringOrEmpty differs: its result overwrites them.
void readWord(const Json& figure, const char* key, std::string& field) {
  if (const Json* v = figure.find(key); v && v->isString()) field = v->text;
}

// The member's string, or "" when missing or of another kind.
std::string stringOrEmpty(const Json& object, const char* key) {
  const Json* v = object.find(key);
  return v && v->isString() ? v->text : std::string();
}

// A single proportion: present means asked for, a number that is not one
// takes the fallback.
void readProportion(const Json& figure, const char* key, double fallback, double lo, double hi, double& field,
                    bool& proportioned) {
  const Json* v = figure.find(key);
  if (!v) return;
  // The fallback also beats a preset: build "tall" with "legs": "x" ends with legs 1.0, not 1.25.
  // A number out of range is cut, so "legs": 3 gives 1.6.
  field = limited(v->isNumber() ? v->number : fallback, lo, hi);
  proportioned = true;
}

}  // namespace

// Runs twice for one figure, in stockPersonJson for the drawing and in proportionStockFigure for
// the warps. Both must see the same figure object, or the shapes and their proportions disagree.
void animalLook(const Json& figure, FigureLook& look) {
  readWord(figure, "head", look.head);
  readWord(figure, "ears", look.ears);
  readWord(figure, "snout", look.snout);
  readWord(figure, "tail", look.tail);
  readWord(figure, "build", look.build);
  if (const Json* marks = figure.find("marks")) {
    if (marks->isString()) look.marks.insert(marks->text);
    if (marks->isArray())
      for (const Json& m : marks->items)
        if (m.isString()) look.marks.insert(m.text);
  }
  const Json* roles = figure.find("roles");
  if (roles && roles->isObject()) {
    readWord(*roles, "fur", look.fur);
    readWord(*roles, "fur2", look.fur2);
    readWord(*roles, "dark", look.dark);
    readWord(*roles, "paws", look.paws);
    readWord(*roles, "nose", look.nose);
  }
  // Once "clothes" is present, a garment it does not name is cleared to "", whatever the look held
  // before.
  if (const Json* clothes = figure.find("clothes")) {
    const Json& c = *clothes;
    look.shirt = stringOrEmpty(c, "shirt");
    look.vest = stringOrEmpty(c, "vest");
    look.trousers = stringOrEmpty(c, "trousers");
    look.backpack = stringOrEmpty(c, "backpack");
    look.scarf = stringOrEmpty(c, "scarf");
    look.apron = stringOrEmpty(c, "apron");
    look.hat = stringOrEmpty(c, "hat");
  }
  if (roles) {
    look.roleHead = stringOrEmpty(*roles, "head");
    look.roleEars = stringOrEmpty(*roles, "ears");
  }
  look.gloves = stringOrEmpty(figure, "gloves");
  if (const Json* muzzle = figure.find("muzzle")) {
    if (muzzle->isNumber())
      look.muzzle = muzzle->number;
    else if (muzzle->isString())
      look.muzzle = muzzle->text == "wide" ? 1.3 : muzzle->text == "small" ? 0.8 : 1.0;
    // The mark is set for whatever value "muzzle" has, even one that is neither number nor word
    // and so leaves the size alone.
    look.marks.insert("muzzle");
  }
  look.muzzle = limited(look.muzzle, 0.6, 1.6);
  // An unknown build matches no row and does not turn the proportion pass on.
  for (const BuildPreset& p : kPresets) {
    if (look.build != p.name) continue;
    look.headShare = p.headShare;
    look.torso = p.torso;
    look.legs = p.legs;
    look.round = p.round;
    look.arms = p.arms;
    look.hands = p.hands;
    look.feet = p.feet;
    look.proportioned = true;
  }
  // Single proportions come after the preset so that they win: "tall" with "legs": 0.5 keeps the
  // head share 0.27 but gets the short legs.
  readProportion(figure, "headShare", 0.34, 0.2, 0.6, look.headShare, look.proportioned);
  readProportion(figure, "legs", 1.0, 0.35, 1.6, look.legs, look.proportioned);
  readProportion(figure, "round", 1.0, 0.8, 1.5, look.round, look.proportioned);
  readProportion(figure, "hands", 1.0, 0.7, 1.8, look.hands, look.proportioned);
  // A figure may ask for "legs" alone and have no head share yet; figureProportions needs one
  // above 0 and below 1.
  if (look.proportioned && look.headShare <= 0) look.headShare = 0.34;
  // Must follow the reading of roles, so that paws take the figure's own fur and the nose its own
  // dark.
  if (look.paws.empty()) look.paws = look.fur;
  if (look.nose.empty()) look.nose = look.dark;
}

}  // namespace sl
