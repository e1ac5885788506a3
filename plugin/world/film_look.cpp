// Choices store the option's index: the option lists of the page and the
// name lists here come from the same film engine tables.
#include "world/film_look.h"

#include "film/document/crease.h"
#include "film/document/deduv_texture.h"
#include "film/document/kit_lookup.h"

namespace world {

namespace {

// The n-th name (from 1) of the list, else empty.
std::string nth(const std::vector<std::string>& names, int n) {
  // Index 0 and an index past the end both give the empty name, so a stored choice beyond a
  // shorter list does no harm.
  return n > 0 && size_t(n) <= names.size() ? names[size_t(n) - 1] : std::string();
}

// Option 1 "on", 2 "off", else the film's own.
int onOff(int index) { return index == 1 ? 1 : index == 2 ? 0 : -1; }

}  // namespace

double lookDouble(LookParams& params, const std::string& name, double fallback) {
  double v = 0;
  return params.number(name, v) ? v : fallback;
}

int lookChoice(LookParams& params, const std::string& name) {
  int i = 0;
  return params.choice(name, i) ? i : 0;
}

// Each option is read by its parameter name, and the fallback applies only when the effect lacks
// that parameter. A fallback of -1 leaves the film's own value; the sizes, zoom and opacity fall
// back to a neutral 1, the pans and slip to 0.
sl::FilmLook applyFilmLook(LookParams& params) {
  sl::FilmLook look;
  look.kit = nth(sl::builtinKitNames(), lookChoice(params, "v1kit"));
  look.wash = lookDouble(params, "v1wash", -1);
  // Option 0 gives an empty name, so "none" is a choice of its own at 1, followed by "warm" at 2.
  static const std::vector<std::string> kTints = {"none", "warm", "cool", "cream"};
  look.tint = nth(kTints, lookChoice(params, "v1tint"));
  look.tintAmount = lookDouble(params, "v1tintamt", -1);
  look.deduv = nth(sl::deduvNames(), lookChoice(params, "v1deduv"));
  look.deduvAmount = lookDouble(params, "v1paperamt", -1);

  // "Dorud Crinkle" wins; a project from before it keeps its hidden old choice.
  const int crinkle = lookChoice(params, "v1crinkle");
  const std::vector<std::string> creases = sl::creaseChoices();
  // Choice 0, or an index past the present list, leads to the old parameter below.
  if (crinkle > 0 && size_t(crinkle) <= creases.size()) {
    look.crease = creases[size_t(crinkle) - 1];
  } else {
    // Old projects store a position in this list, so its order must stay: 4 means "v3" and 5 means
    // "crease-1". Inserting or sorting names would change the look of those projects.
    static const std::vector<std::string> kOld = {"crinkled-1", "crinkled-2", "crinkled-3", "v3",       "crease-1",
                                                  "crease-2",   "crease-3",   "crease-4",   "crease-5", "crease-6",
                                                  "crease-7",   "crease-8",   "crease-9"};
    const std::string old = nth(kOld, lookChoice(params, "v1texname"));
    // With neither parameter set, look.crease keeps its default.
    if (!old.empty()) look.crease = sl::canonicalCrease(old);
  }

  look.texture = lookDouble(params, "v1texture", -1);
  look.depthOfField = lookDouble(params, "v1dof", 1);
  look.vignette = lookDouble(params, "v1vignette", -1);
  look.grain = lookDouble(params, "v1grain", 0);
  look.zoom = lookDouble(params, "v1zoom", 1);
  look.panX = lookDouble(params, "v1panx", 0);
  look.panY = lookDouble(params, "v1pany", 0);
  look.slip = lookDouble(params, "v1slip", 0);
  int shot = 0;
  look.shot = params.integer("v1shot", shot) ? shot : 0;
  look.captions = onOff(lookChoice(params, "v1cap"));
  look.captionSize = lookDouble(params, "v1capsize", 1);
  look.captionPosition = lookDouble(params, "v1cappos", 0);
  // Stored as the bare option index, with no name list or range check here.
  look.layer = lookChoice(params, "v1layer");
  look.labels = onOff(lookChoice(params, "v1labels"));
  look.labelSize = lookDouble(params, "v1labelsize", 1);
  look.labelOpacity = lookDouble(params, "v1labelop", 1);
  look.edge = lookDouble(params, "v1edge", -1);
  bool clear = false;
  // The value counts only when the parameter exists and is ticked.
  look.transparent = params.boolean("v1transparent", clear) && clear;
  // Option 1 alone turns draft on; 0, other options and a missing parameter leave it off.
  look.draft = lookChoice(params, "v1draft") == 1;
  return look;
}

}  // namespace world
