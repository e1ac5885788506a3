// The deduv texture a film's look asks for, written as two PNGs; and a kit's
// look settled from a "meta.look" object (and film options), printed with the
// recoloured kit colours.
#include "look_commands.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "command_line.h"
#include "deduv/asset_root.h"
#include "film/document/crease.h"
#include "film/document/deduv_texture.h"
#include "film/document/film_look.h"
#include "film/document/film_options.h"
#include "film/document/json.h"
#include "film/document/kit_lookup.h"
#include "film/document/world.h"
#include "platform/command_line.h"
#include "platform/picture_codec.h"

namespace sl {
namespace {

const char* const kTextureUsage =
    "usage: vellora-film texture DEDUV AMOUNT CREASE --out PREFIX [--resources DIR]\n"
    "       (CREASE \"none\" for none; writes PREFIX-deduv.png and PREFIX-crease.png)\n";
const char* const kLookUsage =
    "usage: vellora-film look --kit NAME [--look JSON] [--options JSON] [--folder DIR]\n"
    "       [--resources DIR]\n";

// The whole text must be a number. If end is still at text nothing was read, and a character left
// at end means trailing letters, so "" and "1.5x" both fail. NaN fails too, since it compares
// false with both limits. amount may be overwritten even when the result is false.
bool parseAmount(const char* text, double& amount) {
  char* end = nullptr;
  amount = std::strtod(text, &end);
  return end != text && *end == '\0' && amount >= 0 && amount <= 2;
}

// One layer as RGB, and its mean per channel.
// The layers carry the record that texture wrote them: the endings are its
// own choice, so it replaces only its earlier layers.
constexpr const char* kTextureWriter = "vellora-film texture";

// rgba must hold a full square of kDeduvSide by kDeduvSide pixels at four bytes each, because the
// size isn't passed in. The fourth byte of each pixel is dropped. The path and means are printed
// only once the PNG is written; a failed write is reported here, so the caller only has to pass on
// the false.
bool writeLayer(const std::uint8_t* rgba, const std::string& path) {
  const std::size_t pixels = std::size_t(kDeduvSide) * kDeduvSide;
  std::vector<std::uint8_t> rgb(pixels * 3);
  double mean[3] = {0, 0, 0};
  for (std::size_t i = 0; i < pixels; ++i)
    for (int c = 0; c < 3; ++c) {
      rgb[i * 3 + c] = rgba[i * 4 + c];
      // The sums are of raw bytes, so the printed means run from 0 to 255: a layer of plain white
      // gives 255.0 for each channel.
      mean[c] += rgba[i * 4 + c];
    }
  std::string error;
  if (!codec::writeOwnPngFile(kTextureWriter, path, rgb.data(), kDeduvSide, kDeduvSide, 3, 8, &error)) {
    commandFailed(error);
    return false;
  }
  char means[96];
  std::snprintf(means, sizeof means, ": mean %.1f %.1f %.1f", mean[0] / double(pixels), mean[1] / double(pixels),
                mean[2] / double(pixels));
  platform::cli::printLine(stdout, "", path + means);
  return true;
}

// Clamping before the scaling keeps each channel to two hex digits, so the text is nine characters
// long whatever the colour. Adding 0.5 rounds to the nearest step: 0.5 gives 127.5, then 128,
// written as 80.
std::string hex(const RGBA& c) {
  const auto byte = [](float x) {
    const double v = x < 0 ? 0 : x > 1 ? 1 : x;
    return int(v * 255 + 0.5);
  };
  char text[16];
  std::snprintf(text, sizeof text, "#%02x%02x%02x%02x", byte(c.r), byte(c.g), byte(c.b), byte(c.a));
  return text;
}

// Each lookup gets the option's present value as its fallback, so the defaults of FilmLook stand
// for keys that aren't given. It returns false only when o isn't an object, and has no error text
// to give; lookCommand supplies the wording for that case.
bool readOptions(const Json& o, FilmLook& options) {
  if (!o.isObject()) return false;
  options.wash = jsonNumber(o, "wash", options.wash);
  options.tintAmount = jsonNumber(o, "tintAmount", options.tintAmount);
  options.texture = jsonNumber(o, "texture", options.texture);
  options.deduvAmount = jsonNumber(o, "deduvAmount", options.deduvAmount);
  options.marks = jsonNumber(o, "marks", options.marks);
  options.boil = jsonNumber(o, "boil", options.boil);
  options.restate = jsonNumber(o, "restate", options.restate);
  options.fillBoil = jsonNumber(o, "fillBoil", options.fillBoil);
  options.tint = jsonString(o, "tint", options.tint);
  options.deduv = jsonString(o, "deduv", options.deduv);
  options.crease = jsonString(o, "crease", options.crease);
  return true;
}

// Reads the look fields of the world, not the "look" object from the command line, so it has to
// run after readLook to show the settled values.
Json lookJson(const World& film) {
  Json o = Json::object();
  o.set("wash", Json(film.lookWash));
  o.set("tint", Json(film.lookTint));
  o.set("tintAmount", Json(film.lookTintAmount));
  o.set("deduv", Json(film.lookDeduv));
  o.set("deduvAmount", Json(film.lookDeduvAmount));
  o.set("texture", Json(film.lookTexture));
  o.set("textureAmount", Json(film.lookTextureAmount));
  o.set("marks", Json(film.lookMarks));
  o.set("boil", Json(film.lookBoil));
  o.set("restate", Json(film.lookRestate));
  o.set("fillBoil", Json(film.lookFillBoil));
  o.set("edge", Json(film.lookEdge));
  return o;
}

// The colours the look recolours, in its order.
Json colourJson(const Kit& kit) {
  Json o = Json::object();
  Json roles = Json::object();
  for (const auto& [name, role] : kit.roles) {
    Json r = Json::array();
    // The three shades have no keys in the report; a reader tells them apart by position, so the
    // order base, darker, lighter has to stay.
    for (const RGBA& c : {role.base, role.darker, role.lighter}) r.items.emplace_back(hex(c));
    roles.set(name, r);
  }
  o.set("roles", roles);
  o.set("accent", Json(hex(kit.accent)));
  o.set("backgroundTop", Json(hex(kit.backgroundTop)));
  o.set("backgroundBottom", Json(hex(kit.backgroundBottom)));
  o.set("bookPage", Json(hex(kit.bookPage)));
  o.set("bookCover", Json(hex(kit.bookCover)));
  o.set("roomTop", Json(hex(kit.roomTop)));
  o.set("roomBottom", Json(hex(kit.roomBottom)));
  o.set("table", Json(hex(kit.table)));
  o.set("tableGrain", Json(hex(kit.tableGrain)));
  return o;
}

}  // namespace

// The three positional arguments sit in argv[2] to argv[4], and options start at argv[5]. Names,
// amount and output files are all checked before a texture is made, so a mistake leaves the disk
// as it was. Returns 0 only when both layers are written.
int textureCommand(int argc, char** argv) {
  if (argc < 5) return usageMistake("missing arguments to texture", kTextureUsage);
  const std::string deduv = argv[2];
  double amount = 0;
  if (!parseAmount(argv[3], amount))
    return usageMistake(std::string("AMOUNT ") + argv[3] + ": a number from 0 to 2", kTextureUsage);
  std::string crease = argv[4];
  const auto joined = [](const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& n : names) text += (text.empty() ? "" : ", ") + n;
    return text;
  };
  const std::vector<std::string> deduvs = deduvNames();
  // A crease photo reads as a deduv too.
  if (std::find(deduvs.begin(), deduvs.end(), deduv) == deduvs.end() && !findCrease(deduv))
    return usageMistake("DEDUV " + deduv + ": not a deduv (" + joined(deduvs) + ")", kTextureUsage);
  if (!isCreaseChoice(crease))
    return usageMistake("CREASE " + crease + ": not a crease (" + joined(creaseChoices()) + ")", kTextureUsage);
  // Cleared only after the check, so that messages and isCreaseChoice see the word as typed. From
  // here on an empty name means no crease, and the photo check below passes over it.
  if (crease == "none") crease.clear();
  std::string out;
  std::string resources = VELLORA_DEFAULT_RESOURCES;
  // Options come as name and value, hence the step of two. A name at the very end has no value:
  // with "--out" as argv[5] and argc 6, i + 1 reaches argc and the command stops there.
  for (int i = 5; i < argc; i += 2) {
    if (i + 1 >= argc) return unknownOption(argv[i], false, kTextureUsage);
    if (std::strcmp(argv[i], "--out") == 0)
      out = argv[i + 1];
    else if (std::strcmp(argv[i], "--resources") == 0)
      resources = argv[i + 1];
    else
      return unknownOption(argv[i], true, kTextureUsage);
  }
  if (out.empty()) return usageMistake("--out PREFIX is needed", kTextureUsage);
  // Both files are checked before either is written; otherwise a refusal of the second could come
  // after the first had already been replaced.
  for (const char* ending : {"-deduv.png", "-crease.png"})
    if (const std::string mistake =
            platform::cli::ownFileMistake(out + ending, kTextureWriter, "give --out another PREFIX");
        !mistake.empty())
      return commandFailed(mistake);
  // The sheet folder is <resources>/sheet, as in the effects.
  deduv::setAssetRoot(resources + "/tiles");
  int side = 0;
  // tile only receives the photos read for the check below; the picture itself is built in
  // texture.
  DeduvPixels texture, tile;
  // Each photo asked for must be there: a layer left flat is no picture of it.
  for (const std::string& name : {amount > 0 ? deduv : std::string(), crease})
    if (!name.empty() && !loadDeduvTile(name, side, tile))
      return commandFailed("the photo of \"" + name + "\" can't be read from " + resources);
  // deduv is passed on even with an amount of 0, a case in which the loop above hasn't tried to
  // read its photo.
  if (!deduvTexture(deduv, amount, crease, side, texture))
    return commandFailed("no deduv \"" + deduv + "\" or crease \"" + crease + "\" could be loaded");
  // Both layers lie in one buffer at four bytes a pixel, the deduv first and the crease straight
  // after it. writeLayer counts with kDeduvSide while this offset uses side, so the two must be
  // equal.
  const std::size_t layer = std::size_t(side) * side * 4;
  // If the deduv layer fails, the crease layer isn't tried. writeLayer has already reported the
  // reason, so only the exit code is left to give.
  return writeLayer(texture->data(), out + "-deduv.png") && writeLayer(texture->data() + layer, out + "-crease.png")
             ? 0
             : 1;
}

int lookCommand(int argc, char** argv) {
  std::string kitName, lookText, optionsText, folder;
  for (int i = 2; i < argc; i += 2) {
    if (i + 1 >= argc) return unknownOption(argv[i], false, kLookUsage);
    if (std::strcmp(argv[i], "--kit") == 0)
      kitName = argv[i + 1];
    else if (std::strcmp(argv[i], "--look") == 0)
      lookText = argv[i + 1];
    else if (std::strcmp(argv[i], "--options") == 0)
      optionsText = argv[i + 1];
    else if (std::strcmp(argv[i], "--folder") == 0)
      folder = argv[i + 1];
    else if (std::strcmp(argv[i], "--resources") != 0)
      return unknownOption(argv[i], true, kLookUsage);
  }
  if (kitName.empty()) return usageMistake("--kit NAME is needed", kLookUsage);
  // The JSON given on the command line is the command line's.
  std::string error;
  Json look;
  if (!lookText.empty() && !parseJson(lookText, look, error)) return usageMistake("--look: " + error, kLookUsage);
  FilmLook options;
  Json optionsJson;
  // readOptions runs only when the text parsed. Text such as [1] parses but isn't an object, so
  // error is still empty and the message falls back to "an object".
  if (!optionsText.empty() && (!parseJson(optionsText, optionsJson, error) || !readOptions(optionsJson, options)))
    return usageMistake("--options: " + (error.empty() ? std::string("an object") : error), kLookUsage);
  if (!folder.empty())
    if (const std::string mistake = inputFolderMistake(folder); !mistake.empty()) return commandFailed(mistake);
  World film;
  film.kitName = kitName;
  // The test below asks whether the message starts with a fixed phrase, so it depends on loadKit's
  // wording: change the phrase there and a mistyped name would be reported as a broken kit file.
  if (!loadKit(kitName, folder, film.kit, error)) {
    // A name found nowhere is a mistake of the command line; a kit file
    // found but unreadable is the file's.
    if (error.rfind("there's no kit called", 0) == 0) return usageMistake("--kit " + kitName + ": " + error, kLookUsage);
    return commandFailed("kit: " + error);
  }
  // currentFilmOptions outlives this function but points at a local, so it is set just for
  // readLook and cleared straight after. Without --options it isn't set here at all.
  if (!optionsText.empty()) currentFilmOptions = &options;
  // The null pointer tells readLook that no look was given, which an empty Json couldn't show. The
  // kit must be loaded by now, because the colours reported below are those film.kit holds after
  // this call.
  readLook(film, lookText.empty() ? nullptr : &look, film.warnings);
  currentFilmOptions = nullptr;
  Json report = Json::object();
  Json warnings = Json::array();
  for (const std::string& w : film.warnings) warnings.items.emplace_back(w);
  report.set("warnings", warnings);
  report.set("look", lookJson(film));
  report.set("colours", colourJson(film.kit));
  const std::string text = jsonText(report);
  std::fwrite(text.data(), 1, text.size(), stdout);
  // Warnings go into the report and don't change the exit code, so a caller has to look in
  // "warnings" for them.
  return 0;
}

}  // namespace sl
