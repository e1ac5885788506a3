// One frame's plan of a tearing transition.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "macro/edge_wipe.h"
#include "macro/transition_styles.h"
#include "style_def.h"

namespace deduv {

namespace {

double nearestInt(double v) { return std::floor(v + 0.5); }
int32_t odd(double v) { return std::fmod(std::fabs(nearestInt(v)), 2.0) != 0 ? 1 : 0; }

ExprEnv makeEnv(const EdgeWipeParams& p, int32_t k, int32_t L, int32_t W, int32_t H) {
  ExprEnv env;
  env.time = k;
  env.renderStart = 0;
  env.renderEnd = std::max(L, 1) - 1;
  env.width = W;
  env.height = H;
  const double controls[kControlCount] = {0,
                                          p.mirror ? 1.0 : 0.0,
                                          p.shadowAmount,
                                          p.shadowBlur,
                                          p.tearTexture,
                                          p.backgroundTexture,
                                          p.tearTint[0],
                                          p.tearTint[1],
                                          p.tearTint[2],
                                          p.tintAmount,
                                          1,
                                          p.rippleAmount,
                                          double(p.rippleShape),
                                          double(p.rippleMap),
                                          double(p.rippleDir),
                                          p.rippleSpeed,
                                          p.rippleStepped ? 1.0 : 0.0};
  std::copy(controls, controls + kControlCount, env.controls);
  return env;
}

int32_t textureTurn(const CompiledInput& angle, const ExprEnv& env, std::string& text) {
  const double a = evalInput(angle, env).x;
  double x = std::fmod(a, 360.0);
  if (x < 0) x += 360.0;
  if (std::fabs(x) < 1e-6 || std::fabs(x - 360.0) < 1e-6) return 0;
  if (std::fabs(x - 180.0) < 1e-6) return 1;
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, "texture angle %f (only 0 / 180 are drawn)", x);
  text = buffer;
  return 0;
}

struct Placement {
  float size, cx, cy;
  int32_t halfTurn, flipX, flipY, mirrorEdges;
};

Placement evalPlace(const PlaceInputs& p, const ExprEnv& env, int32_t W, int32_t H, std::string& text) {
  const ExprValue c = evalInput(p.center, env);
  Placement out;
  out.size = float(evalInput(p.size, env).x);
  out.cx = float(W * c.x);
  out.cy = float(H * c.y);
  out.halfTurn = textureTurn(p.angle, env, text);
  out.flipX = odd(evalInput(p.flipHoriz, env).x);
  out.flipY = odd(evalInput(p.flipVert, env).x);
  out.mirrorEdges = nearestInt(evalInput(p.edges, env).x) == 3 ? 1 : 0;
  return out;
}

void evalGains(const GainInputs& g, const ExprEnv& env, float out[3]) {
  out[0] = float(evalInput(g.red, env).x);
  out[1] = float(evalInput(g.green, env).x);
  out[2] = float(evalInput(g.blue, env).x);
}

// The entry a switch's Source picks; -1 for a switch without entries.
int32_t chooseEntry(const StyleSwitch& sw, const ExprEnv& env, bool singleIsFixed) {
  const size_t n = sw.entries.size();
  if (n == 0) return -1;
  if (n == 1 && singleIsFixed) return 0;
  const double v = std::floor(evalInput(sw.source, env).x + 1e-9);
  if (!(v > 0)) return 0;  // below 0 and not-a-number
  return int32_t(std::min(v, double(n - 1)));
}

}  // namespace

EdgeWipePlan planEdgeWipe(const EdgeWipeParams& params, int32_t k, int32_t L, int32_t W, int32_t H) {
  EdgeWipePlan plan;
  const int family = std::clamp(params.family, 0, kStyleFamilyCount - 1);
  const int style = std::clamp(params.style, 0, styleCount(family) - 1);
  const int64_t key = styleCacheKey(family, style);
  std::lock_guard<std::mutex> lock(stylesMutex());

  const StyleDefPtr def = loadStyleDef(family, style);
  if (!def->error.empty()) {
    plan.text = def->error;
    dropStyleDef(key);  // read the file again next frame
    return plan;
  }
  const StyleDef& s = *def;
  const ExprEnv env = makeEnv(params, k, L, W, H);
  pk::EdgeWipeU& U = plan.block;

  U.frameW = float(W);
  U.frameH = float(H);
  {
    const ExprValue c = evalInput(s.deduvPlace.center, env);
    U.deduvSize = float(evalInput(s.deduvPlace.size, env).x);
    U.deduvCx = float(W * c.x);
    U.deduvCy = float(H * c.y);
    U.deduvFlip = odd(evalInput(s.deduvPlace.flipHoriz, env).x);
  }
  const Placement tex = evalPlace(s.texPlace, env, W, H, plan.text);
  U.texSize = tex.size;
  U.texCx = tex.cx;
  U.texCy = tex.cy;
  U.texHalfTurn = tex.halfTurn;
  U.texFlipX = tex.flipX;
  U.texFlipY = tex.flipY;
  U.texMirrorEdges = tex.mirrorEdges;
  evalGains(s.texGain, env, U.texGain);
  U.texBlend = float(evalInput(s.deduvTexBlend, env).x);
  evalGains(s.tearTint, env, U.tint);
  const double texABlend = evalInput(s.texABlend, env).x;
  U.reliefBlend = s.relief ? float(texABlend) : 0.0f;
  U.hasFlap = s.hasFlap ? 1 : 0;
  if (s.hasFlap) {
    const Placement t2 = evalPlace(s.tex2Place, env, W, H, plan.text);
    U.tex2HalfTurn = t2.halfTurn;
    U.tex2FlipX = t2.flipX;
    U.tex2FlipY = t2.flipY;
    U.tex2MirrorEdges = t2.mirrorEdges;
    U.tex2Size = t2.size;
    U.tex2Cx = t2.cx;
    U.tex2Cy = t2.cy;
    evalGains(s.tex2Gain, env, U.tex2Gain);
    U.tex2Blend = float(texABlend);
  }
  U.shadeBlend = float(evalInput(s.darkABlend, env).x);
  const double mapSize = evalInput(s.mapSize, env).x;
  U.rippleOn = nearestInt(evalInput(s.rippleSwitchSource, env).x) == 1 && mapSize > 0 ? 1 : 0;
  U.rippleStraight = nearestInt(evalInput(s.rippleType, env).x) == 1 ? 1 : 0;
  U.rippleUnscaled = 1;
  U.mapSize = float(mapSize);
  {
    const ExprValue c = evalInput(s.mapCenter, env);
    U.mapCx = float(W * c.x);
    U.mapCy = float(H * c.y);
  }
  U.mapCanvasLevel = float(evalInput(s.mapCanvasLevel, env).x);
  U.rippleXOffset = float(evalInput(s.rippleXOffset, env).x);
  U.rippleYOffset = float(evalInput(s.rippleYOffset, env).x);
  U.rippleOffset = float(evalInput(s.rippleOffset, env).x);
  U.rippleXRefraction = float(W * evalInput(s.rippleXRefraction, env).x);
  U.rippleYRefraction = float(W * evalInput(s.rippleYRefraction, env).x);
  U.rippleStrength = float(-0.5 * evalInput(s.rippleStrength, env).x);
  {
    const ExprValue c = evalInput(s.rippleCenter, env);
    U.rippleCx = float(W * c.x);
    U.rippleCy = float(H * c.y);
  }

  const int32_t deduvIndex = chooseEntry(s.deduvSwitch, env, false);
  const int32_t matteIndex = chooseEntry(s.matteSwitch, env, false);
  const int32_t mapIndex = chooseEntry(s.mapSwitch, env, false);
  const int32_t texIndex = chooseEntry(s.textureSwitch, env, true);
  plan.pose = deduvIndex;
  if (deduvIndex < 0 || matteIndex < 0 || mapIndex < 0 || texIndex < 0) {
    plan.text = "empty switch";
    return plan;
  }

  {
    // A style's first frame decodes its pictures side by side.
    const SwitchEntry& mapWant = s.mapSwitch.entries[size_t(mapIndex)];
    const SwitchEntry& deduvWant = s.deduvSwitch.entries[size_t(deduvIndex)];
    const SwitchEntry& matteWant = s.matteSwitch.entries[size_t(matteIndex)];
    std::vector<StylePictureWant> wanted{{s.textureSwitch.entries[size_t(texIndex)].file, true, true}};
    if (!mapWant.background) wanted.push_back({mapWant.file, true, true});
    if (s.relief) wanted.push_back({s.reliefFile, true, true});
    if (!deduvWant.background) wanted.push_back({deduvWant.file, false, false});
    if (!matteWant.background) wanted.push_back({matteWant.file, true, false});
    prefetchStylePictures(key, wanted);
  }

  std::string error;
  const PicturePtr texture = styleTexture(s.textureSwitch.entries[size_t(texIndex)].file, error);
  PicturePtr map;
  const SwitchEntry& mapEntry = s.mapSwitch.entries[size_t(mapIndex)];
  if (!mapEntry.background) {
    std::string mapError;
    map = styleTexture(mapEntry.file, mapError);
    if (!map) plan.text = mapError;
  }
  if (!map) U.rippleOn = 0;
  const PicturePtr relief = s.relief ? styleTexture(s.reliefFile, error) : texture;
  if (!texture || !relief) {
    plan.text = error;
    return plan;
  }
  plan.pictures[pk::kWipeTexture] = texture;
  plan.pictures[pk::kWipeTexture2] = texture;
  plan.pictures[pk::kWipeRelief] = relief;
  plan.pictures[pk::kWipeMap] = map ? map : texture;

  const SwitchEntry& deduvEntry = s.deduvSwitch.entries[size_t(deduvIndex)];
  if (deduvEntry.background) {
    U.deduvIsPicture = 0;
    plan.pictures[pk::kWipeDeduv] = texture;
  } else {
    U.deduvIsPicture = 1;
    plan.pictures[pk::kWipeDeduv] = stylePicture(key, deduvEntry.file, false, error);
    if (!plan.pictures[pk::kWipeDeduv]) {
      plan.text = error;
      return plan;
    }
  }

  const SwitchEntry& matteEntry = s.matteSwitch.entries[size_t(matteIndex)];
  if (matteEntry.background) {
    U.matteMode = matteEntry.level > 0.5 ? pk::kMatteFull : pk::kMatteNone;
    plan.pictures[pk::kWipeMatte] = texture;
    plan.pictures[pk::kWipeShadow] = texture;
  } else {
    U.matteMode = pk::kMattePicture;
    const PicturePtr matte = stylePicture(key, matteEntry.file, true, error);
    if (!matte) {
      plan.text = error;
      return plan;
    }
    plan.pictures[pk::kWipeMatte] = matte;
    const double blur = evalInput(s.shadowBlur, env).x;
    plan.pictures[pk::kWipeShadow] = blur > 0 ? shadowMatte(matteEntry.file, matte, blur) : matte;
  }

  for (int i = 0; i < pk::kWipeSlots; ++i) U.pics[i] = plan.pictures[size_t(i)]->desc();
  plan.valid = plan.text.empty();
  return plan;
}

}  // namespace deduv
