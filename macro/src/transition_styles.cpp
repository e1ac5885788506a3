// Style families, the style cache and the reading of a style's tool graph.
#include "macro/transition_styles.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "deduv/asset_root.h"
#include "style_def.h"

namespace deduv {

namespace {

// Holds the table of transition styles and turns a style's setting file into a StyleDef of
// compiled inputs, file names and switches. loadStyleDef builds the file's path from the family
// and style names, reads it, runs readStyleGraph over its tools and caches the outcome by key.
// Problems travel in the definition's error text, not in a null result. The cache has no lock of
// its own: stylesMutex guards it, as styleMirrors shows, while the folder override has a separate
// mutex.
const std::vector<StyleFamily>& families() {
  static const std::vector<StyleFamily> table = {
      {"Edge Wipe",
       {"Classic", "Diagonal", "Flicker", "Lift", "Shuffle", "Steep Diagonal", "Strips", "Thin Edge", "Torn",
        "Wobble"},
       0},
      {"Center Punch", {"Classic", "Curl", "Folded Flaps", "Soft Burst", "Starburst"}, 0},
      {"Curtain", {"Crackle", "Shuffle", "Slant", "Smooth", "Thick", "Twisted Crack", "V Split", "Wild"}, 3},
      {"Roll", {"Edge Wipe", "Edge Wipe Reverse", "Curtain"}, 0},
  };
  return table;
}

// The limit comes from kStyleFamilyCount, not from the table, so it must equal the table's four
// rows; a larger value would let styleFamily index past the end.
int clampFamily(int family) { return std::clamp(family, 0, kStyleFamilyCount - 1); }
int clampStyle(int family, int style) { return std::clamp(style, 0, styleCount(family) - 1); }

// Hands out the map unlocked. loadStyleDef, dropStyleDef and the reset use it without locking, so
// whoever calls them must hold stylesMutex if other threads may be at work.
std::map<int64_t, StyleDefPtr>& styleCache() {
  static std::map<int64_t, StyleDefPtr> cache;
  return cache;
}

std::mutex g_folderMutex;
std::string g_folderOverride;

// ---- reading the tool graph; each step returns false with style.error set ----

bool compileInto(StyleDef& s, CompiledInput& out, const std::string& tool, const std::string& input, double def) {
  return compileInput(out, s.macro, tool, input, def, s.error);
}

bool readPlaceInputs(StyleDef& s, const std::string& tool, PlaceInputs& p) {
  return compileInto(s, p.size, tool, "Size", 1) && compileInto(s, p.center, tool, "Center", 0.5) &&
         compileInto(s, p.angle, tool, "Angle", 0) && compileInto(s, p.flipHoriz, tool, "FlipHoriz", 0) &&
         compileInto(s, p.flipVert, tool, "FlipVert", 0) && compileInto(s, p.edges, tool, "Edges", 0);
}

bool readGainInputs(StyleDef& s, const std::string& tool, GainInputs& g) {
  return compileInto(s, g.red, tool, "GainRed", 1) && compileInto(s, g.green, tool, "GainGreen", 1) &&
         compileInto(s, g.blue, tool, "GainBlue", 1);
}

bool readStyleSwitch(StyleDef& s, const std::string& tool, StyleSwitch& sw) {
  const FusionTool* t = findTool(s.macro, tool);
  if (!t || t->type != "Switch") {
    s.error = "no Switch " + tool;
    return false;
  }
  if (!compileInto(s, sw.source, tool, "Source", 0)) return false;
  CompiledInput countInput;
  if (!compileInto(s, countInput, tool, "NumberOfInputs", 0)) return false;
  // A root below 0 marks a constant. A count given by an expression is taken as 0 and leaves the
  // switch without entries.
  const double countValue = countInput.root < 0 ? countInput.constant.x : 0;
  // A count is a handful of inputs; anything beyond the tool's inputs fails below.
  const int64_t count = std::isfinite(countValue) ? int64_t(std::clamp(countValue, -1.0, 1e6)) : 0;
  for (int64_t i = 0; i < count; ++i) {
    const std::string name = "Input" + std::to_string(i);
    const std::string where = tool + ".Input" + std::to_string(i);
    const std::string source = inputSource(s.macro, tool, name);
    if (source.empty()) {
      s.error = where + " unconnected";
      return false;
    }
    const FusionTool* src = findTool(s.macro, source);
    SwitchEntry e;
    if (src && src->type == "Loader" && !src->files.empty()) {
      // Entries are added in input order, so entry i belongs to Input i. Of a Loader's files only
      // the first is used.
      e.file = src->files.front();
    } else if (src && src->type == "Background") {
      e.background = true;
      CompiledInput level;
      // The result is ignored and the error text wiped, so a Background is accepted even if its
      // level does not compile.
      compileInput(level, s.macro, source, "TopLeftRed", 0, s.error);
      s.error.clear();
      e.level = level.constant.x;  // literal values only
    } else {
      s.error = where + ": unexpected " + source;
      return false;
    }
    sw.entries.push_back(e);
  }
  return true;
}

bool readTexture(StyleDef& s) {
  // Depends on hasFlap, which readStyleGraph must set before it calls this.
  const std::string placeTool = s.hasFlap ? "FlapTexPlace" : "TexPlace";
  const std::string texTool = inputSource(s.macro, placeTool, "Foreground");
  const FusionTool* t = findTool(s.macro, texTool);
  if (t && t->type == "Switch") return readStyleSwitch(s, texTool, s.textureSwitch);
  if (t && t->type == "Loader" && !t->files.empty()) {
    // A texture wired straight to a Loader is stored as a switch with one entry, so both forms end
    // up in textureSwitch.
    s.textureSwitch.entries.push_back(SwitchEntry{t->files.front(), false, 0});
    return true;
  }
  s.error = "texture source " + texTool;
  return false;
}

bool readStyleGraph(StyleDef& s) {
  if (!readStyleSwitch(s, inputSource(s.macro, "DeduvStyle", "Input0"), s.deduvSwitch)) return false;
  if (!readStyleSwitch(s, inputSource(s.macro, "MattesStyle", "Input0"), s.matteSwitch)) return false;
  if (!readPlaceInputs(s, "DeduvPlace", s.deduvPlace)) return false;
  // Decides which tools the next reads use. With a flap, texPlace and texGain come from
  // FlapTexPlace and FlapTexGain, and tex2Place and tex2Gain take TexPlace and TexGain; without
  // one, texPlace and texGain hold the plain pair.
  s.hasFlap = findTool(s.macro, "FlapTexPlace") != nullptr;
  if (!readPlaceInputs(s, s.hasFlap ? "FlapTexPlace" : "TexPlace", s.texPlace)) return false;
  if (!readGainInputs(s, s.hasFlap ? "FlapTexGain" : "TexGain", s.texGain)) return false;
  if (s.hasFlap && (!readPlaceInputs(s, "TexPlace", s.tex2Place) || !readGainInputs(s, "TexGain", s.tex2Gain)))
    return false;
  if (!readTexture(s)) return false;
  const FusionTool* texA = findTool(s.macro, "TexA");
  if (!texA) {
    s.error = "no TexA";
    return false;
  }
  // The type of TexA tells whether the style has a relief: only a Merge there makes the file
  // behind ReliefPlace necessary.
  s.relief = texA->type == "Merge";
  if (s.relief) {
    const FusionTool* r = findTool(s.macro, inputSource(s.macro, "ReliefPlace", "Foreground"));
    if (!r || r->files.empty()) {
      s.error = "no relief Loader";
      return false;
    }
    s.reliefFile = r->files.front();
  }
  if (!readGainInputs(s, "TearTint", s.tearTint)) return false;
  if (!compileInto(s, s.deduvTexBlend, "DeduvTex", "Blend", 1) || !compileInto(s, s.texABlend, "TexA", "Blend", 1) ||
      !compileInto(s, s.darkABlend, "DarkA", "Blend", 1) ||
      !compileInto(s, s.shadowBlur, "ShadowSoft", "XBlurSize", 0))
    return false;
  if (!readStyleSwitch(s, "MapSwitch", s.mapSwitch)) return false;
  return compileInto(s, s.mapCanvasLevel, "MapCanvas", "TopLeftRed", 0.5) &&
         compileInto(s, s.mapSize, "MapPlace", "Size", 1) && compileInto(s, s.mapCenter, "MapPlace", "Center", 0.5) &&
         compileInto(s, s.rippleType, "Ripple", "Type", 0) && compileInto(s, s.rippleCenter, "Ripple", "Center", 0.5) &&
         compileInto(s, s.rippleOffset, "Ripple", "Offset", 0) &&
         compileInto(s, s.rippleXOffset, "Ripple", "XOffset", 0) &&
         compileInto(s, s.rippleYOffset, "Ripple", "YOffset", 0) &&
         compileInto(s, s.rippleStrength, "Ripple", "RefractionStrength", 0) &&
         compileInto(s, s.rippleXRefraction, "Ripple", "XRefraction", 0) &&
         compileInto(s, s.rippleYRefraction, "Ripple", "YRefraction", 0) &&
         compileInto(s, s.rippleSwitchSource, "RippleSwitch", "Source", 0);
}

}  // namespace

// Clamps its argument, as styleName does, so no integer is out of range: family -1 gives "Edge
// Wipe", and style 99 of family 1 gives "Starburst". The references stay valid because the table
// is static.
const StyleFamily& styleFamily(int family) { return families()[size_t(clampFamily(family))]; }
const std::string& styleFamilyName(int family) { return styleFamily(family).name; }
int styleCount(int family) { return int(styleFamily(family).styles.size()); }
const std::string& styleName(int family, int style) {
  return styleFamily(family).styles[size_t(clampStyle(family, style))];
}
int styleDefaultIndex(int family) { return styleFamily(family).defaultStyle; }

// Not recursive: styleMirrors locks it, so a thread that already holds it must not call
// styleMirrors.
std::mutex& stylesMutex() {
  static std::mutex m;
  return m;
}

// Styles already cached keep what was read from the earlier folder until they are dropped. An
// empty string ends the override.
void setTransitionsFolderForTesting(const std::string& folder) {
  std::lock_guard<std::mutex> lock(g_folderMutex);
  g_folderOverride = folder;
}

std::string transitionsFolder() {
  {
    std::lock_guard<std::mutex> lock(g_folderMutex);
    // Returned as it is. joinTransitionPath puts nothing between folder and name, so the override
    // must end in a separator.
    if (!g_folderOverride.empty()) return g_folderOverride;
  }
  const std::string root = assetRoot();
  const char sep = root.find('\\') != std::string::npos ? '\\' : '/';
  const size_t cut = root.find_last_of("/\\");
  // The folder is a sibling of the asset root: "/opt/app/assets" leads to
  // "/opt/app/vellora-transitions-1.0.0/". A root without any separator leads to the current
  // directory.
  std::string folder = cut == std::string::npos ? std::string(".") + sep : root.substr(0, cut + 1);
  return folder + "vellora-transitions-1.0.0" + sep;
}

std::string joinTransitionPath(const std::string& folder, const std::string& name) {
  // The folder's last character decides the separator, and both kinds of slash in the name are
  // changed to it.
  const char sep = !folder.empty() && folder.back() == '\\' ? '\\' : '/';
  std::string out = folder;
  for (char c : name) out.push_back(c == '/' || c == '\\' ? sep : c);
  return out;
}

StyleDefPtr loadStyleDef(int family, int style) {
  const int64_t key = styleCacheKey(family, style);
  auto& cache = styleCache();
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  auto def = std::make_shared<StyleDef>();
  const std::string name = "settings/" + styleFamilyName(family) + " - " + styleName(family, style) + ".setting";
  const std::string path = joinTransitionPath(transitionsFolder(), name);
  if (readSettingFile(path, def->macro)) {
    // The result is not needed here, since a failure leaves its message in def->error.
    readStyleGraph(*def);
  } else {
    def->error = def->macro.error;
  }
  // Failed reads are cached too, so a broken or absent file is not read again until its key is
  // dropped or the cache is cleared. The returned pointer is never null, so callers have to look
  // at error.
  cache[key] = def;
  return def;
}

// Holders of the definition keep it alive; the next loadStyleDef for the key reads the file again.
void dropStyleDef(int64_t key) { styleCache().erase(key); }

bool styleMirrors(int family, int style) {
  // Clamped before the key is made, so out-of-range numbers share the cache entry of the style
  // they fall back to.
  family = clampFamily(family);
  style = clampStyle(family, style);
  std::lock_guard<std::mutex> lock(stylesMutex());
  const StyleDefPtr def = loadStyleDef(family, style);
  const FusionInput* in = findInputText(def->macro, "Controls", "Mirror");
  if (!in || in->value.empty()) return false;
  const char* start = in->value.c_str();
  char* end = nullptr;
  const double v = std::strtod(start, &end);
  // Text without a leading number counts as off; 0.5 and above count as on.
  return end != start && v >= 0.5;
}

void resetStyleCacheForTesting() { styleCache().clear(); }

}  // namespace deduv
