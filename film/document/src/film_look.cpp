// The look reader. Its steps run in a fixed order: the kit, then the film's
// "meta.look", then the options, then the checks, the ranges and the
// recolouring, each later step seeing what the earlier ones settled.
#include "film/document/film_look.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

#include "film/document/crease.h"
#include "film/document/deduv_texture.h"
#include "film/document/drawing_look.h"
#include "film/document/film_options.h"
#include "film/document/shade.h"
#include "film/document/world.h"

namespace sl {

// Each thread has its own pointer, so options set on one thread don't reach a film being read on
// another. Null means no options apply. The pointer owns nothing, so the FilmLook it names has to
// outlive the read.
thread_local const FilmLook* currentFilmOptions = nullptr;

// The set readFilmLook hands to warnUnknownKeys; a key newly read there has to be added here too,
// or using it counts as unknown.
const std::set<std::string>& lookKeys() {
  static const std::set<std::string> keys = {"wash",        "tint",         "tintAmount",   "deduv",
                                             "deduvAmount", "texture",      "textureAmount", "deduvTexture",
                                             "crinkle",     "crinkleAmount", "edge",         "marks",
                                             "boil",        "restate",      "fillBoil"};
  return keys;
}

namespace {

// Whether an amount was asked for by the film or the options: a kit without
// papers shows no deduv or crease unless one was.
struct AmountsSet {
  bool texture = false;
  bool deduv = false;
};

// A present key: its number (or the fallback for another kind), at most
// highest, at least 0.
void readLimited(const Json& look, const char* key, double fallback, double highest, double& field) {
  // An absent key leaves the field as it was, which is not the same as taking the fallback.
  if (!look.find(key)) return;
  // With a highest of 4, a "boil" of 6 becomes 4 and one of -1 becomes 0.
  field = std::max(std::min(jsonNumber(look, key, fallback), highest), 0.0);
}

double numberOr(const Json& look, const char* key, double fallback) { return jsonNumber(look, key, fallback); }

bool isDeduvName(const std::string& name) {
  for (const DeduvInfo& d : deduvTable())
    if (name == d.name) return true;
  return false;
}

// The deduv and texture keys of "meta.look". "deduv" may name a crease (or
// "none"); a numeric "texture" is then the crease's amount, else the deduv's.
void applyLookDeduv(World& film, const Json& look, AmountsSet& set) {
  const Json* deduv = look.find("deduv");
  const Json* texture = look.find("texture");
  // -1 marks an amount as not given. Any negative amount written in the film is treated the same
  // way: the kit's value stays and no flag is set.
  const double deduvAmount = numberOr(look, "deduvAmount", -1);
  const double textureAmount = numberOr(look, "textureAmount", -1);
  bool deduvNamesCrease = false;
  if (deduv) {
    const std::string name = deduv->isString() ? deduv->text : std::string();
    if (isCreaseChoice(name)) {
      film.lookTexture = name;
      deduvNamesCrease = true;
    } else {
      film.lookDeduv = name;
    }
  }
  // This comes after "deduv", so with "deduv": "crease-2" and "texture": "crease-5" the crease is
  // crease-5.
  if (texture && texture->isString()) film.lookTexture = texture->text;
  if (deduvAmount >= 0) {
    film.lookDeduvAmount = deduvAmount;
    set.deduv = true;
  }
  if (textureAmount >= 0) {
    film.lookTextureAmount = textureAmount;
    set.texture = true;
  }
  // A numeric "texture" is written last and wins over "textureAmount" or "deduvAmount": with
  // "deduv" naming a crease, "texture" 0.4 and "textureAmount" 0.9, the crease's amount is 0.4.
  // Its range is left to checkNames.
  if (texture && texture->isNumber()) {
    if (deduvNamesCrease) {
      film.lookTextureAmount = texture->number;
      set.texture = true;
    } else {
      film.lookDeduvAmount = texture->number;
      set.deduv = true;
    }
  }
}

// Several keys write the same field, and the later read wins: "crinkle" over "texture" and
// "deduv", "deduvTexture" over "deduvAmount", "crinkleAmount" over "textureAmount". Wash and tint
// amount are stored unlimited here; checkNames limits the first and recolour the second.
void readFilmLook(World& film, const Json& look, std::vector<std::string>& warnings, AmountsSet& set) {
  warnUnknownKeys(look, lookKeys(), "meta.look", warnings);
  readLimited(look, "boil", 1, 4, film.lookBoil);
  readLimited(look, "fillBoil", 0, 4, film.lookFillBoil);
  readLimited(look, "restate", 1, 1, film.lookRestate);
  readLimited(look, "marks", 1, 2, film.lookMarks);
  readLimited(look, "edge", 1, 3, film.lookEdge);
  film.lookWash = numberOr(look, "wash", film.lookWash);
  film.lookTint = jsonString(look, "tint", film.lookTint);
  // Naming a tint without an amount gives it half strength.
  if (film.lookTint != "none" && !look.find("tintAmount")) film.lookTintAmount = 0.5;
  film.lookTintAmount = numberOr(look, "tintAmount", film.lookTintAmount);
  applyLookDeduv(film, look, set);
  film.lookTexture = jsonString(look, "crinkle", film.lookTexture);
  // Presence alone sets the flag. If the value is no number the amount stays as it was, but it
  // still counts as asked for in a kit without papers.
  if (look.find("deduvTexture")) {
    film.lookDeduvAmount = numberOr(look, "deduvTexture", film.lookDeduvAmount);
    set.deduv = true;
  }
  if (look.find("crinkleAmount")) {
    film.lookTextureAmount = numberOr(look, "crinkleAmount", film.lookTextureAmount);
    set.texture = true;
  }
}

// A negative number or an empty text means the option is not set, so the film's value stands; zero
// is a real choice. Only upper limits are needed, since negatives never get past the tests. The
// edge option is applied by the film reader after readLook.
void applyOptions(World& film, const FilmLook& o, AmountsSet& set) {
  if (o.wash >= 0) film.lookWash = o.wash;
  if (o.marks >= 0) film.lookMarks = std::min(o.marks, 2.0);
  if (o.boil >= 0) film.lookBoil = std::min(o.boil, 4.0);
  if (o.restate >= 0) film.lookRestate = std::min(o.restate, 1.0);
  if (o.fillBoil >= 0) film.lookFillBoil = std::min(o.fillBoil, 4.0);
  if (!o.tint.empty()) {
    film.lookTint = o.tint;
    // A tint chosen without an amount keeps an amount above 0 that is already settled, say 0.3,
    // and takes 0.5 only where there was none to show.
    if (o.tintAmount < 0 && film.lookTintAmount <= 0 && film.lookTint != "none") film.lookTintAmount = 0.5;
  }
  if (o.tintAmount >= 0) film.lookTintAmount = o.tintAmount;
  bool deduvNamesCrease = false;
  if (!o.deduv.empty()) {
    if (isCreaseChoice(o.deduv)) {
      film.lookTexture = o.deduv;
      deduvNamesCrease = true;
    } else {
      film.lookDeduv = o.deduv;
    }
  }
  if (!o.crease.empty()) film.lookTexture = o.crease;
  if (o.deduvAmount >= 0) {
    film.lookDeduvAmount = o.deduvAmount;
    set.deduv = true;
  }
  // With a deduv option that names no crease and no other choice, a texture of 0.6 becomes the
  // deduv's amount. If a deduv amount of 0.2 is given as well, that stays 0.2 and the 0.6 goes to
  // the crease.
  if (o.texture >= 0) {
    // The texture amount is the crease's unless the options chose a deduv
    // and nothing else for it to mean.
    if (deduvNamesCrease || o.deduvAmount >= 0 || !o.crease.empty() || o.deduv.empty())
      film.lookTextureAmount = o.texture;
    else
      film.lookDeduvAmount = o.texture;
    set.texture = set.texture || deduvNamesCrease || o.deduv.empty();
    set.deduv = set.deduv || (!o.deduv.empty() && !deduvNamesCrease);
  }
}

// The first four characters of the "%f" text: 5 shows as 5.00, 0.35 as 0.35.
std::string shortNumber(double x) {
  char text[64];
  std::snprintf(text, sizeof text, "%f", x);
  // The text is cut, not rounded: 0.999 shows as 0.99 and 12.5 as 12.5.
  return std::string(text).substr(0, 4);
}

// Runs after both the film and the options have written, so a bad name from the options is also
// reported under its "meta.look" key. Empty names pass without a warning.
void checkNames(World& film, std::vector<std::string>& warnings) {
  const Kit& kit = film.kit;
  if (!film.lookDeduv.empty() && !isDeduvName(film.lookDeduv)) {
    std::string list;
    for (const DeduvInfo& d : deduvTable()) list += std::string(list.empty() ? "" : ", ") + d.name;
    warnings.push_back("meta.look.deduv \"" + film.lookDeduv + "\" isn't a Dorud Type (" + list + ")");
    film.lookDeduv = kit.lookDeduv;
  }
  if (!film.lookTexture.empty() && film.lookTexture != "none" && !findCrease(film.lookTexture)) {
    warnings.push_back("meta.look.crinkle \"" + film.lookTexture + "\" isn't a Dorud Crinkle (none, crease-1 .. crease-9)");
    film.lookTexture = kit.texture;
  }
  // Done after the fallback, so a name taken from the kit goes through it as well.
  film.lookTexture = canonicalCrease(film.lookTexture);

  const double wash = film.lookWash;
  // The minimum is taken first, so the lowest wins if a kit's limits are crossed; std::clamp would
  // be undefined there. With a highest of 0.8, a wash of 1.5 becomes 0.8 and is warned of, while
  // the two amounts below are limited silently.
  film.lookWash = std::max(std::min(film.lookWash, kit.washHighest), kit.washLowest);
  film.lookTextureAmount =
      std::max(std::min(film.lookTextureAmount, kit.textureAmountHighest), kit.textureAmountLowest);
  film.lookDeduvAmount = std::max(std::min(film.lookDeduvAmount, kit.deduvAmountHighest), kit.deduvAmountLowest);
  if (std::fabs(film.lookWash - wash) > 1e-9)
    warnings.push_back("meta.look.wash " + shortNumber(wash) + " is outside this kit's range: kept at " +
                       shortNumber(film.lookWash));

  // These names must match the ones in tintFactors; a tint added only there would be turned into
  // "none" here.
  if (film.lookTint != "none" && film.lookTint != "warm" && film.lookTint != "cool" && film.lookTint != "cream") {
    warnings.emplace_back("meta.look.tint: use none, warm, cool or cream");
    film.lookTint = "none";
  }
}

// Warm lowers blue the most and cool lowers red the most; alpha stays 1. Any other name gets all
// ones.
RGBA tintFactors(const std::string& tint) {
  if (tint == "warm") return {1, 0.86f, 0.68f, 1};
  if (tint == "cool") return {0.74f, 0.86f, 1, 1};
  if (tint == "cream") return {1, 0.95f, 0.82f, 1};
  return {1, 1, 1, 1};
}

// Once per film, so the renderer draws with ready colours.
void recolour(World& film) {
  Kit& kit = film.kit;
  // The wash is passed on as a distance from the kit's default: a default of 0.5 and a look of 0.7
  // give 0.2, and a film that keeps the default shifts nothing.
  const double wash = film.lookWash - kit.washDefault;
  const double strength = film.lookTint == "none" ? 0 : std::clamp(film.lookTintAmount, 0.0, 1.0);
  if (std::fabs(wash) < 1e-6 && !(strength > 0)) return;
  const RGBA factors = tintFactors(film.lookTint);
  // The colours are changed in place, so a second run on the same kit would shift them again.
  for (auto& [name, role] : kit.roles)
    for (RGBA* c : {&role.base, &role.darker, &role.lighter}) applyLookTint(*c, wash, strength, factors);
  // These colours lie outside the roles; a new kit colour has to be listed here to follow the wash
  // and tint.
  for (RGBA* c : {&kit.accent, &kit.backgroundTop, &kit.backgroundBottom, &kit.bookPage, &kit.bookCover,
                  &kit.roomTop, &kit.roomBottom, &kit.table, &kit.tableGrain})
    applyLookTint(*c, wash, strength, factors);
}

}  // namespace

// The kit must be loaded first, as the starting values come from it. Boil, fill boil, restate,
// marks and edge are not reset here, so they keep what the World already holds unless the film or
// the options set them. A null look, or one that is no object, leaves the kit and the options to
// decide.
void readLook(World& film, const Json* look, std::vector<std::string>& warnings) {
  const Kit& kit = film.kit;
  film.lookWash = kit.washDefault;
  film.lookTintAmount = kit.tintAmount;
  film.lookTextureAmount = kit.textureAmount;
  film.lookDeduvAmount = kit.deduvAmount;
  film.lookTint = kit.tint;
  film.lookDeduv = kit.lookDeduv;
  film.lookTexture = kit.texture;

  AmountsSet set;
  if (look && look->isObject()) readFilmLook(film, *look, warnings, set);
  if (currentFilmOptions) applyOptions(film, *currentFilmOptions, set);
  checkNames(film, warnings);
  // This follows the limits in checkNames, so the zero stands even where the kit's lowest amount
  // is above 0.
  if (!kit.papers) {
    if (!set.texture) film.lookTextureAmount = 0;
    if (!set.deduv) film.lookDeduvAmount = 0;
  }
  // Comes last because it needs the limited wash and a tint name already checked.
  recolour(film);
}

}  // namespace sl
