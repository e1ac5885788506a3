/*
 * Turns a kit into two readable forms: a JSON object and a PNG of colour squares. kitJson copies
 * the fields one by one through small helpers, nesting objects for the named groups and for the
 * drawing look, and arrays for colours and lists. writeKitSwatch works out the grid from the
 * number of roles, paints each square onto a Canvas in memory and hands the pixels to the PNG
 * writer. The JSON keeps colour values as they are stored, while the swatch clamps them to what a
 * pixel can hold.
 */
#include "kit_report.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <vector>

#include "platform/picture_codec.h"

namespace sl {

namespace {

// The float's shortest text read back as a double: 0.1f shows as 0.1, not
// 0.10000000149011612.
Json floatNumber(float f) {
  // Ample room: the shortest text of a float, sign and exponent included, stays well under 32
  // characters.
  char text[32];
  const auto written = std::to_chars(text, text + sizeof text, f);
  // Starts as the plain widened value, which from_chars leaves in place should it fail to read the
  // text.
  double d = f;
  std::from_chars(text, written.ptr, d);
  return Json(d);
}

Json colour(const RGBA& c) {
  Json out = Json::array();
  // Always four numbers, alpha last. Nothing is clamped, so a channel above 1 shows as it is.
  for (const float x : {c.r, c.g, c.b, c.a}) out.items.push_back(floatNumber(x));
  return out;
}

// An empty list gives an empty array, so its key still appears in the output.
Json texts(const std::vector<std::string>& list) {
  Json out = Json::array();
  for (const std::string& s : list) out.items.emplace_back(s);
  return out;
}

// Key and field are paired by hand, so nothing but this list ties them together: a field added to
// DrawingLook stays out of the JSON until it gets a line here.
Json drawingLook(const DrawingLook& d) {
  Json o = Json::object();
  o.set("on", Json(d.on));
  o.set("tool", Json(d.tool));
  o.set("toolArt", Json(d.toolArt));
  o.set("toolSize", Json(d.toolSize));
  o.set("toolSide", Json(d.toolSide));
  o.set("ink", Json(d.ink));
  o.set("darkness", Json(d.darkness));
  o.set("grain", Json(d.grain));
  o.set("seeThrough", Json(d.seeThrough));
  o.set("pressure", Json(d.pressure));
  o.set("buildUp", Json(d.buildUp));
  o.set("blobs", Json(d.blobs));
  o.set("streaks", Json(d.streaks));
  o.set("dust", Json(d.dust));
  o.set("construction", Json(d.construction));
  o.set("fill", Json(d.fill));
  o.set("pace", Json(d.pace));
  o.set("surface", Json(d.surface));
  o.set("sound", Json(d.sound));
  o.set("hatchAngle", Json(d.hatchAngle));
  o.set("hatchSpacing", Json(d.hatchSpacing));
  o.set("ghost", Json(d.ghost));
  o.set("lettering", Json(d.lettering));
  return o;
}

}  // namespace

Json kitJson(const Kit& k) {
  Json o = Json::object();
  // Match the helper to the field's type, since the compiler accepts some wrong pairs: num on a
  // bool would write 0 or 1 in place of false or true, and flag on a number would write true for
  // anything but zero.
  const auto num = [&o](const char* key, double x) { o.set(key, Json(x)); };
  const auto flag = [&o](const char* key, bool b) { o.set(key, Json(b)); };
  const auto text = [&o](const char* key, const std::string& s) { o.set(key, Json(s)); };
  const auto rgba = [&o](const char* key, const RGBA& c) { o.set(key, colour(c)); };
  text("name", k.name);
  text("about", k.about);
  num("backgroundGradient", k.backgroundGradient);
  rgba("backgroundTop", k.backgroundTop);
  rgba("backgroundBottom", k.backgroundBottom);
  Json roles = Json::object();
  // Each role becomes a member under its own name, in the order the kit's container gives them,
  // with its three shades as colour arrays.
  for (const auto& [name, role] : k.roles) {
    Json r = Json::object();
    r.set("base", colour(role.base));
    r.set("darker", colour(role.darker));
    r.set("lighter", colour(role.lighter));
    roles.members.emplace_back(name, std::move(r));
  }
  o.set("roles", roles);
  rgba("ink", k.ink);
  rgba("text", k.text);
  rgba("accent", k.accent);
  rgba("deduv", k.deduv);
  rgba("lineColor", k.lineColor);
  num("lineWidth", k.lineWidth);
  flag("lineFromShade", k.lineFromShade);
  num("fillMode", k.fillMode);
  num("fillTint", k.fillTint);
  rgba("fillColor", k.fillColor);
  num("bodyFont", k.bodyFont);
  flag("upperCase", k.upperCase);
  num("labelSize", k.labelSize);
  flag("labelBacking", k.labelBacking);
  num("gridStep", k.gridStep);
  rgba("gridColor", k.gridColor);
  num("border", k.border);
  text("appear", k.appear);
  num("appearSeconds", k.appearSeconds);
  num("overshoot", k.overshoot);
  num("steps", k.steps);
  num("cameraMove", k.cameraMove);
  num("cameraDrift", k.cameraDrift);
  num("cameraEase", k.cameraEase);
  num("parallax", k.parallax);
  text("motionMarks", k.motionMarks);
  flag("perspectiveLens", k.perspectiveLens);
  num("fieldOfView", k.fieldOfView);
  num("peoplePitch", k.peoplePitch);
  num("minDistance", k.minDistance);
  num("minFieldOfView", k.minFieldOfView);
  num("maxFill", k.maxFill);
  flag("arriveOnWord", k.arriveOnWord);
  // Here and in the similar groups below, a value and its lowest and highest are written as
  // stored; nothing is held to the range on the way out.
  num("washDefault", k.washDefault);
  num("washLowest", k.washLowest);
  num("washHighest", k.washHighest);
  text("tint", k.tint);
  num("tintAmount", k.tintAmount);
  text("lookDeduv", k.lookDeduv);
  num("deduvAmount", k.deduvAmount);
  num("deduvAmountLowest", k.deduvAmountLowest);
  num("deduvAmountHighest", k.deduvAmountHighest);
  text("texture", k.texture);
  num("textureAmount", k.textureAmount);
  num("textureAmountLowest", k.textureAmountLowest);
  num("textureAmountHighest", k.textureAmountHighest);
  flag("papers", k.papers);
  num("cameraPitch", k.cameraPitch);
  num("cameraYaw", k.cameraYaw);
  num("maxPitch", k.maxPitch);
  num("depthUnit", k.depthUnit);
  text("materialKind", k.materialKind);
  num("deduvThickness", k.deduvThickness);
  num("deduvCurl", k.deduvCurl);
  num("materialTexture", k.materialTexture);
  num("deduvGrain", k.deduvGrain);
  flag("constructionDeduv", k.constructionDeduv);
  rgba("deduvEdge", k.deduvEdge);
  num("stickerEdge", k.stickerEdge);
  rgba("stickerWhite", k.stickerWhite);
  num("materialInkWidth", k.materialInkWidth);
  rgba("materialInkColor", k.materialInkColor);
  num("blockDepth", k.blockDepth);
  num("blockBevel", k.blockBevel);
  text("lightTime", k.lightTime);
  num("lightShade", k.lightShade);
  num("shadows", k.shadows);
  num("shadowSoftness", k.shadowSoftness);
  num("shadowOpacity", k.shadowOpacity);
  num("shadowOffset", k.shadowOffset);
  num("depthOfField", k.depthOfField);
  text("floor", k.floor);
  rgba("bookPage", k.bookPage);
  rgba("bookCover", k.bookCover);
  num("paletteUnify", k.paletteUnify);
  text("setKind", k.setKind);
  rgba("table", k.table);
  rgba("tableGrain", k.tableGrain);
  num("plank", k.plank);
  rgba("roomTop", k.roomTop);
  rgba("roomBottom", k.roomBottom);
  rgba("roomGlow", k.roomGlow);
  num("roomGlowAmount", k.roomGlowAmount);
  num("roomBlur", k.roomBlur);
  // An array, not an object like the roles: props have no names, so two of the same kind both stay
  // and their order is kept.
  Json props = Json::array();
  for (const KitProp& p : k.props) {
    Json prop = Json::object();
    prop.set("kind", Json(p.kind));
    prop.set("where", Json(p.where));
    prop.set("color", colour(p.color));
    prop.set("color2", colour(p.color2));
    prop.set("size", Json(p.size));
    props.items.push_back(std::move(prop));
  }
  o.set("props", props);
  num("vignette", k.vignette);
  num("beyond", k.beyond);
  num("minPitch", k.minPitch);
  num("maxYaw", k.maxYaw);
  Json motives = Json::object();
  // Keyed by name like the roles, each holding a pitch and a yaw.
  for (const auto& [name, m] : k.motives) {
    Json motive = Json::object();
    motive.set("pitch", Json(m.pitch));
    motive.set("yaw", Json(m.yaw));
    motives.members.emplace_back(name, std::move(motive));
  }
  o.set("motives", motives);
  rgba("keyLight", k.keyLight);
  num("warmth", k.warmth);
  text("labelsLook", k.labelsLook);
  text("titleLook", k.titleLook);
  text("board", k.board);
  text("post", k.post);
  text("labelsInk", k.labelsInk);
  num("labelsScale", k.labelsScale);
  text("labelShape", k.labelShape);
  num("figureHead", k.figureHead);
  text("figureView", k.figureView);
  num("figureBoil", k.figureBoil);
  num("captionsSize", k.captionsSize);
  num("captionsPosition", k.captionsPosition);
  num("finishGrain", k.finishGrain);
  rgba("captionsBacking", k.captionsBacking);
  rgba("captionsInk", k.captionsInk);
  num("captionsMargin", k.captionsMargin);
  num("captionsFont", k.captionsFont);
  num("squash", k.squash);
  num("fillSoft", k.fillSoft);
  num("bloom", k.bloom);
  // A list of strings, so it goes through texts and not through the text helper, which takes a
  // single one.
  o.set("glowRoles", texts(k.glowRoles));
  num("grainFps", k.grainFps);
  num("blurFar", k.blurFar);
  num("blurNear", k.blurNear);
  num("characterLine", k.characterLine);
  num("lineTone", k.lineTone);
  num("pencilWobble", k.pencilWobble);
  num("pencilVary", k.pencilVary);
  num("pencilGrain", k.pencilGrain);
  num("lineGaps", k.lineGaps);
  num("washAmount", k.washAmount);
  num("washPool", k.washPool);
  num("washGranulation", k.washGranulation);
  num("washEdge", k.washEdge);
  num("washWobble", k.washWobble);
  text("media", k.media);
  text("reference", k.reference);
  num("titleFont", k.titleFont);
  num("tagScale", k.tagScale);
  text("labelLetters", k.labelLetters);
  num("characterShine", k.characterShine);
  num("marksAmount", k.marksAmount);
  num("marksSize", k.marksSize);
  text("marksColor", k.marksColor);
  Json marksRoles = Json::object();
  // Flat, unlike the roles: each name maps straight to its value.
  for (const auto& [name, mark] : k.marksRoles) marksRoles.members.emplace_back(name, Json(mark));
  o.set("marksRoles", marksRoles);
  num("hatch", k.hatch);
  num("shadingAngle", k.shadingAngle);
  num("shadingLight", k.shadingLight);
  text("ground", k.ground);
  num("groundAmount", k.groundAmount);
  flag("shadeFigures", k.shadeFigures);
  num("lineBoil", k.lineBoil);
  num("boilEvery", k.boilEvery);
  num("restate", k.restate);
  flag("boilScenery", k.boilScenery);
  num("fillBoil", k.fillBoil);
  num("warm", k.warm);
  rgba("warmColor", k.warmColor);
  num("haze", k.haze);
  num("halo", k.halo);
  num("form", k.form);
  num("cameraFocus", k.cameraFocus);
  // The nested look is always written, also when its "on" is false.
  o.set("drawing", drawingLook(k.drawing));
  return o;
}

namespace {

constexpr int kCell = 40;      // one square
constexpr int kGap = 4;        // between squares of a group
constexpr int kGroupGap = 16;  // between groups and around the grid
// This also sets the picture's width, which must hold the top row's five squares: at 4 the width
// is 592 and they end at 232, but at 1 it would be 160.
constexpr int kRolesPerRow = 4;
// Used both to fill the page and to blend over it; the two must agree for a clear square to vanish
// into the page.
constexpr std::uint8_t kPage = 128;

// Rows lie one after another without padding, four bytes a pixel, so pixel x, y starts at (y *
// width + x) * 4.
struct Canvas {
  int width, height;
  std::vector<std::uint8_t> pixels;  // RGBA, top row first

  // The cast comes first so that the whole product is worked out in size_t. Alpha is set to 255
  // here and square leaves it alone, so the picture stays opaque.
  Canvas(int w, int h) : width(w), height(h), pixels(std::size_t(w) * h * 4) {
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
      pixels[i] = pixels[i + 1] = pixels[i + 2] = kPage;
      pixels[i + 3] = 255;
    }
  }

  // The colour over the page, as it would show on it.
  void square(int x0, int y0, const RGBA& c) {
    // A channel of 1 at alpha 0.25 gives 0.25 + 0.502 * 0.75, about 0.626, which is stored as 160.
    const double a = std::clamp(double(c.a), 0.0, 1.0);
    std::uint8_t rgb[3];
    const float channels[3] = {c.r, c.g, c.b};
    for (int i = 0; i < 3; ++i) {
      const double v = std::clamp(double(channels[i]), 0.0, 1.0) * a + (kPage / 255.0) * (1 - a);
      // Adding the half rounds to the nearest byte; v is at most 1, so the result can't pass 255.
      rgb[i] = static_cast<std::uint8_t>(v * 255 + 0.5);
    }
    // Coordinates are not checked against the canvas: the caller must keep the whole square inside
    // it.
    for (int y = y0; y < y0 + kCell; ++y)
      for (int x = x0; x < x0 + kCell; ++x) {
        std::uint8_t* p = &pixels[(std::size_t(y) * width + x) * 4];
        p[0] = rgb[0];
        p[1] = rgb[1];
        p[2] = rgb[2];
      }
  }
};

}  // namespace

bool writeKitSwatch(const Kit& kit, const std::string& path, std::string& error) {
  const int groupWidth = 3 * kCell + 2 * kGap;
  const int width = kGroupGap + kRolesPerRow * (groupWidth + kGroupGap);
  // Capped before the cast, so the int holds at most 256 and the height stays bounded: 64 rows of
  // roles make 3656 pixels.
  const int roles = static_cast<int>(std::min(kit.roles.size(), kSwatchMaxRoles));
  // Rounds up: 5 roles take 2 rows and a height of 184. No roles take none, leaving the top row
  // alone at 72.
  const int roleRows = (roles + kRolesPerRow - 1) / kRolesPerRow;
  const int height = kGroupGap + (1 + roleRows) * (kCell + kGroupGap);
  Canvas canvas(width, height);
  const RGBA page[] = {kit.backgroundTop, kit.backgroundBottom, kit.ink, kit.accent, kit.deduv};
  for (int i = 0; i < 5; ++i) canvas.square(kGroupGap + i * (kCell + kGap), kGroupGap, page[i]);
  int n = 0;
  for (const auto& [name, role] : kit.roles) {
    // The height was worked out for this many roles; one more could land below the last row.
    if (n == roles) break;
    // Role 5, counted from 0, is second in the second row of roles: x is 16 + 144 = 160 and y is
    // 16 + 2 * 56 = 128. The 1 in y steps over the top row.
    const int x = kGroupGap + (n % kRolesPerRow) * (groupWidth + kGroupGap);
    const int y = kGroupGap + (1 + n / kRolesPerRow) * (kCell + kGroupGap);
    canvas.square(x, y, role.darker);
    canvas.square(x + kCell + kGap, y, role.base);
    canvas.square(x + 2 * (kCell + kGap), y, role.lighter);
    ++n;
  }
  // The writer's result is returned as it is; no other step here sets error.
  return codec::writePngFile(path, canvas.pixels.data(), width, height, 4, 8, &error);
}

}  // namespace sl
