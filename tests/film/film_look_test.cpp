// The film look: a film's "meta.look" and the film options over its kit's
// look, the warnings for bad values, and the recolouring of the kit.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "environment.h"
#include "film/document/film_look.h"
#include "film/document/film_options.h"
#include "film/document/kit_lookup.h"
#include "film/document/shade.h"
#include "film/document/world.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using filmtest::Environment;
using filmtest::TempFolder;

// Every colour the look recolours, in its order.
std::vector<sl::RGBA> recoloured(const sl::Kit& k) {
  std::vector<sl::RGBA> out;
  for (const auto& [name, role] : k.roles) out.insert(out.end(), {role.base, role.darker, role.lighter});
  out.insert(out.end(), {k.accent, k.backgroundTop, k.backgroundBottom, k.bookPage, k.bookCover, k.roomTop,
                         k.roomBottom, k.table, k.tableGrain});
  return out;
}

bool same(const sl::RGBA& a, const sl::RGBA& b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

class FilmLook : public ::testing::Test {
 protected:
  void SetUp() override { env_.set("SL_KIT_LIBRARY", (folder_.path() + "/none").c_str()); }
  void TearDown() override { sl::currentFilmOptions = nullptr; }

  // A film on a built-in kit, its look read from the text (none when empty).
  sl::World read(const char* kit, const std::string& look, const sl::FilmLook* options = nullptr) {
    sl::World film;
    film.kitName = kit;
    std::string error;
    EXPECT_TRUE(sl::loadKit(kit, folder_.path(), film.kit, error)) << error;
    kit_ = film.kit;
    sl::Json value;
    if (!look.empty()) {
      EXPECT_TRUE(sl::parseJson(look, value, error)) << error;
    }
    sl::currentFilmOptions = options;
    sl::readLook(film, look.empty() ? nullptr : &value, film.warnings);
    sl::currentFilmOptions = nullptr;
    return film;
  }
  // The kit as read, before the look.
  const sl::Kit& kit() const { return kit_; }

 private:
  Environment env_;
  TempFolder folder_;
  sl::Kit kit_;
};

TEST_F(FilmLook, NoLookIsTheKitsLook) {
  const sl::World toon = read("toon", "");
  EXPECT_EQ(toon.lookWash, 0.3);
  EXPECT_EQ(toon.lookTint, "none");
  EXPECT_EQ(toon.lookTintAmount, 0);
  EXPECT_EQ(toon.lookDeduv, "copy");
  EXPECT_EQ(toon.lookTexture, "crease-9");
  EXPECT_EQ(toon.lookDeduvAmount, 0);
  EXPECT_EQ(toon.lookTextureAmount, 0);
  EXPECT_EQ(toon.lookBoil, -1);
  EXPECT_EQ(toon.lookMarks, -1);
  EXPECT_EQ(toon.lookEdge, -1);
  EXPECT_TRUE(toon.warnings.empty());
  const auto before = recoloured(kit()), after = recoloured(toon.kit);
  ASSERT_EQ(before.size(), after.size());
  for (std::size_t i = 0; i < before.size(); ++i) EXPECT_TRUE(same(before[i], after[i])) << i;

  // A look that is not an object counts as none.
  const sl::World list = read("toon", "[1, 2]");
  EXPECT_EQ(list.lookWash, 0.3);
  EXPECT_TRUE(list.warnings.empty());

  // Without papers, no amount survives unless asked for.
  const sl::World pencil = read("pencil-sketchbook", "");
  EXPECT_EQ(pencil.lookDeduvAmount, 0.25);
  const sl::World flat = read("flat-infographic", R"({"deduv": "kraft"})");
  EXPECT_EQ(flat.lookDeduv, "kraft");
  EXPECT_EQ(flat.lookDeduvAmount, 0);
  const sl::World asked = read("flat-infographic", R"({"deduv": "kraft", "deduvAmount": 0.7})");
  EXPECT_EQ(asked.lookDeduvAmount, 0.7);
}

TEST_F(FilmLook, TintRecoloursEveryKitColour) {
  const sl::World warm = read("toon", R"({"tint": "warm"})");
  EXPECT_EQ(warm.lookTint, "warm");
  EXPECT_EQ(warm.lookTintAmount, 0.5);
  const auto before = recoloured(kit()), after = recoloured(warm.kit);
  ASSERT_EQ(before.size(), 32u * 3 + 9);
  for (std::size_t i = 0; i < before.size(); ++i) {
    EXPECT_FLOAT_EQ(after[i].r, before[i].r) << i;
    EXPECT_NEAR(after[i].g, before[i].g * 0.93f, 1e-6) << i;
    EXPECT_NEAR(after[i].b, before[i].b * 0.84f, 1e-6) << i;
    EXPECT_EQ(after[i].a, before[i].a) << i;
  }
  EXPECT_TRUE(same(warm.kit.ink, kit().ink));  // the ink is not a page colour

  const sl::World cool = read("toon", R"({"tint": "cool", "tintAmount": 1})");
  EXPECT_NEAR(cool.kit.accent.r, kit().accent.r * 0.74f, 1e-6);
  EXPECT_NEAR(cool.kit.accent.g, kit().accent.g * 0.86f, 1e-6);
  EXPECT_FLOAT_EQ(cool.kit.accent.b, kit().accent.b);
  // An amount given in any kind keeps the kit's (0 here): nothing changes.
  const sl::World cream = read("toon", R"({"tint": "cream", "tintAmount": "lots"})");
  EXPECT_EQ(cream.lookTintAmount, 0);
  EXPECT_TRUE(same(cream.kit.accent, kit().accent));

  // A tint that is no tint: one warning, and "none", though its amount stays.
  const sl::World sepia = read("toon", R"({"tint": "sepia"})");
  EXPECT_EQ(sepia.warnings, (std::vector<std::string>{"meta.look.tint: use none, warm, cool or cream"}));
  EXPECT_EQ(sepia.lookTint, "none");
  EXPECT_EQ(sepia.lookTintAmount, 0.5);
  EXPECT_TRUE(same(sepia.kit.accent, kit().accent));
}

TEST_F(FilmLook, WashLightensAndWarnsOutsideTheRange) {
  const sl::World lighter = read("deduv-diorama", R"({"wash": 0.7})");
  EXPECT_EQ(lighter.lookWash, 0.7);
  EXPECT_TRUE(lighter.warnings.empty());
  const auto before = recoloured(kit()), after = recoloured(lighter.kit);
  for (std::size_t i = 0; i < before.size(); ++i) {
    const sl::RGBA want = sl::shadeColor(before[i], 0.7 - 0.5);
    EXPECT_TRUE(same(after[i], want)) << i;
  }

  const struct {
    double wash;
    double kept;
    const char* warning;
  } cases[] = {
      {5, 1, "meta.look.wash 5.00 is outside this kit's range: kept at 1.00"},
      {12.25, 1, "meta.look.wash 12.2 is outside this kit's range: kept at 1.00"},
      {-0.5, 0, "meta.look.wash -0.5 is outside this kit's range: kept at 0.00"},
      {1, 1, nullptr},
  };
  for (const auto& c : cases) {
    const sl::World film = read("toon", "{\"wash\": " + sl::formatJsonNumber(c.wash) + "}");
    EXPECT_EQ(film.lookWash, c.kept) << c.wash;
    EXPECT_EQ(film.warnings, c.warning ? std::vector<std::string>{c.warning} : std::vector<std::string>{}) << c.wash;
  }
  // Blueprint keeps its wash within 0.2 to 0.6.
  const sl::World blueprint = read("blueprint", R"({"wash": 0.35})");
  EXPECT_EQ(blueprint.lookWash, 0.35);
  EXPECT_TRUE(blueprint.warnings.empty());
  const sl::World high = read("blueprint", R"({"wash": 0.9})");
  EXPECT_EQ(high.warnings, (std::vector<std::string>{"meta.look.wash 0.90 is outside this kit's range: kept at 0.60"}));
}

TEST_F(FilmLook, DeduvAndCrease) {
  // A crease named as the deduv is the texture.
  const sl::World crease = read("toon", R"({"deduv": "crease-4"})");
  EXPECT_EQ(crease.lookDeduv, "copy");
  EXPECT_EQ(crease.lookTexture, "crease-4");
  const sl::World old = read("toon", R"({"deduv": "crinkled-2"})");
  EXPECT_EQ(old.lookTexture, "crease-8");
  EXPECT_TRUE(old.warnings.empty());
  const sl::World none = read("toon", R"({"deduv": "none"})");
  EXPECT_EQ(none.lookTexture, "none");

  const sl::World glossy = read("toon", R"({"deduv": "glossy"})");
  EXPECT_EQ(glossy.warnings, (std::vector<std::string>{
                                 "meta.look.deduv \"glossy\" isn't a Dorud Type (white, canvas, card-stock, "
                                 "construction, copy, copy-2, heavy-brown, kraft)"}));
  EXPECT_EQ(glossy.lookDeduv, "copy");
  const sl::World empty = read("toon", R"({"deduv": 3})");  // not a text: no deduv at all
  EXPECT_EQ(empty.lookDeduv, "");
  EXPECT_TRUE(empty.warnings.empty());

  const sl::World badCrease = read("toon", R"({"crinkle": "crease-10"})");
  EXPECT_EQ(badCrease.warnings, (std::vector<std::string>{
                                    "meta.look.crinkle \"crease-10\" isn't a Dorud Crinkle (none, crease-1 .. crease-9)"}));
  EXPECT_EQ(badCrease.lookTexture, "crease-9");
  EXPECT_EQ(read("toon", R"({"texture": "v3"})").lookTexture, "crease-1");

  // A number as "texture" is the amount of whatever "deduv" named.
  const sl::World paper = read("deduv-diorama", R"({"deduv": "kraft", "texture": 1.2})");
  EXPECT_EQ(paper.lookDeduv, "kraft");
  EXPECT_EQ(paper.lookDeduvAmount, 1.2);
  EXPECT_EQ(paper.lookTextureAmount, 0);
  const sl::World creased = read("deduv-diorama", R"({"deduv": "crease-2", "texture": 1.2})");
  EXPECT_EQ(creased.lookTextureAmount, 1.2);
  EXPECT_EQ(creased.lookDeduvAmount, 0);
  // Kept within the kit's range (toon's amounts end at 1), silently.
  const sl::World limited = read("toon", R"({"deduv": "kraft", "texture": 1.2})");
  EXPECT_EQ(limited.lookDeduvAmount, 1);
  EXPECT_TRUE(limited.warnings.empty());
  // The later keys win: deduvTexture over deduvAmount, crinkleAmount over textureAmount.
  const sl::World later =
      read("deduv-diorama", R"({"deduvAmount": 0.2, "deduvTexture": 0.9, "textureAmount": 0.1, "crinkleAmount": 0.4})");
  EXPECT_EQ(later.lookDeduvAmount, 0.9);
  EXPECT_EQ(later.lookTextureAmount, 0.4);
}

TEST_F(FilmLook, LineSettingsAndUnknownKeys) {
  const struct {
    const char* look;
    double boil, restate, marks, fillBoil, edge;
  } cases[] = {
      {R"({"boil": 9})", 4, -1, -1, -1, -1},
      {R"({"boil": "x"})", 1, -1, -1, -1, -1},
      {R"({"boil": -2, "restate": 3, "marks": 2.5, "fillBoil": true, "edge": 7})", 0, 1, 2, 0, 3},
      {R"({"restate": null, "marks": "m", "edge": "e"})", -1, 1, 1, -1, 1},
  };
  for (const auto& c : cases) {
    const sl::World film = read("toon", c.look);
    EXPECT_EQ(film.lookBoil, c.boil) << c.look;
    EXPECT_EQ(film.lookRestate, c.restate) << c.look;
    EXPECT_EQ(film.lookMarks, c.marks) << c.look;
    EXPECT_EQ(film.lookFillBoil, c.fillBoil) << c.look;
    EXPECT_EQ(film.lookEdge, c.edge) << c.look;
  }
  const sl::World odd = read("toon", R"({"sparkle": 1, "wash": 0.3})");
  EXPECT_EQ(odd.warnings, (std::vector<std::string>{"meta.look: unknown key \"sparkle\" (ignored)"}));
}

TEST_F(FilmLook, OptionsComeAfterTheFilm) {
  sl::FilmLook options;
  options.wash = 0.9;
  options.tint = "cool";
  options.boil = 7;
  options.deduv = "canvas";
  const sl::World film = read("toon", R"({"wash": 0.2, "tint": "warm", "tintAmount": 0.2, "deduv": "kraft", "boil": 1})",
                              &options);
  EXPECT_EQ(film.lookWash, 0.9);
  EXPECT_EQ(film.lookTint, "cool");
  EXPECT_EQ(film.lookTintAmount, 0.2);  // the film's amount stays with the options' tint
  EXPECT_EQ(film.lookBoil, 4);
  EXPECT_EQ(film.lookDeduv, "canvas");

  // An options tint over a kit without one gets half strength.
  sl::FilmLook tint;
  tint.tint = "warm";
  EXPECT_EQ(read("toon", "", &tint).lookTintAmount, 0.5);
  tint.tintAmount = 0.25;
  EXPECT_EQ(read("toon", "", &tint).lookTintAmount, 0.25);

  // A crease and a texture amount, no deduv: the crease's amount, also where
  // the kit has no papers.
  sl::FilmLook crease;
  crease.crease = "crease-5";
  crease.texture = 0.8;
  for (const char* kit : {"deduv-diorama", "flat-infographic"}) {
    const sl::World f = read(kit, "", &crease);
    EXPECT_EQ(f.lookTexture, "crease-5") << kit;
    EXPECT_EQ(f.lookTextureAmount, 0.8) << kit;
    EXPECT_EQ(f.lookDeduvAmount, 0) << kit;
  }
  // A deduv and a texture amount: the deduv's amount.
  sl::FilmLook deduv;
  deduv.deduv = "kraft";
  deduv.texture = 0.6;
  const sl::World d = read("flat-infographic", "", &deduv);
  EXPECT_EQ(d.lookDeduv, "kraft");
  EXPECT_EQ(d.lookDeduvAmount, 0.6);
  EXPECT_EQ(d.lookTextureAmount, 0);
  // A crease chosen as the deduv.
  sl::FilmLook asDeduv;
  asDeduv.deduv = "crease-7";
  asDeduv.texture = 0.5;
  const sl::World c = read("flat-infographic", "", &asDeduv);
  EXPECT_EQ(c.lookTexture, "crease-7");
  EXPECT_EQ(c.lookTextureAmount, 0.5);
  EXPECT_EQ(c.lookDeduv, "white");

  // Options left at their defaults change nothing.
  const sl::FilmLook defaults;
  const sl::World plain = read("toon", R"({"tint": "warm"})", &defaults);
  EXPECT_EQ(plain.lookTint, "warm");
  EXPECT_EQ(plain.lookTintAmount, 0.5);
  EXPECT_EQ(plain.lookWash, 0.3);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
