// The stage part of the check summary: the settings as read, the light
// the stage starts with, and one line per surface.
#include "scene/shot_kinds.h"
#include "scene/stage_light.h"
#include "summary_json.h"

namespace deduv {
namespace {

using summary::jsonText;
using summary::num;
using summary::num3;

std::string b(bool v) { return v ? "true" : "false"; }

std::string v3(const V3& p) {
  std::string out(1, '[');
  return out.append(num(p.x)).append(", ").append(num(p.y)).append(", ").append(num(p.z)).append("]");
}

std::string pairJson(double a, double b) {
  std::string out(1, '[');
  return out.append(num(a)).append(", ").append(num(b)).append("]");
}

// Fields of one object, one per line under `indent`.
struct Fields {
  std::string indent;
  std::string body;
  void add(const std::string& key, const std::string& value) {
    body += (body.empty() ? "\n" : ",\n") + indent + "  " + jsonText(key) + ": " + value;
  }
  std::string close() const { return "{" + body + "\n" + indent + "}"; }
};

std::string settingsJson(const StageDef& s, const std::string& indent) {
  Fields f{indent, ""};
  f.add("lamp", "{\"kind\": " + std::to_string(s.lampKind) + ", \"pos\": " + v3(s.lampPos) + ", \"target\": " +
                    v3(s.lampTarget) + ", \"angle\": " + num(s.lampAngle) + ", \"softness\": " +
                    num(s.lampSoftness) + ", \"intensity\": " + num(s.lampIntensity) + ", \"warmth\": " +
                    num(s.lampWarmth) + ", \"area\": " + num(s.lampArea) + ", \"shadowSoftness\": " +
                    num(s.lampShadowSoftness) + ", \"color\": " + num3(s.lampColour) + "}");
  f.add("fill", "{\"strength\": " + num(s.fillStrength) + ", \"sky\": " + num3(s.fillSky) + ", \"ground\": " +
                    num3(s.fillGround) + "}");
  f.add("background", num3(s.background));
  f.add("fog", pairJson(s.fogNear, s.fogFar));
  f.add("exposure", num(s.exposure));
  f.add("vignette", num(s.vignette));
  f.add("grain", num(s.grain));
  f.add("handheld", num(s.handheld));
  f.add("boil", b(s.boil));
  f.add("holds", jsonText(s.holdsOnKeyWordsOnly ? "key" : "every"));
  f.add("spike", jsonText(s.spike));
  f.add("lens", num(s.lens));
  f.add("isometric", b(s.isometric));
  f.add("contactShadows", num(s.contactShadows));
  f.add("timeOfDay", jsonText(s.timeOfDay));
  f.add("backlight", "{\"on\": " + b(s.backlightOn) + ", \"color\": " + num3(s.backlightColour) +
                         ", \"intensity\": " + num(s.backlightIntensity) + ", \"rim\": " + num(s.backlightRim) +
                         ", \"background\": " + num(s.backlightBackground) + ", \"rimEdges\": " +
                         jsonText(s.rimOnTopEdgesOnly ? "top" : "all") + "}");
  f.add("sky", "{\"on\": " + b(s.skyOn) + ", \"follow\": " + b(s.skyFollowsTimeOfDay) + ", \"top\": " +
                   num3(s.skyTop) + ", \"horizon\": " + num3(s.skyHorizon) + ", \"brightness\": " +
                   num(s.skyBrightness) + "}");
  f.add("readable", num(s.readable));
  f.add("bloom", "{\"amount\": " + num(s.bloomAmount) + ", \"threshold\": " + num(s.bloomThreshold) +
                     ", \"radius\": " + num(s.bloomRadius) + "}");
  return f.close();
}

std::string lightJson(const LightState& l) {
  return "{\"lampKind\": " + num(l.lampKind) + ", \"lampPos\": " + v3(l.lampPos) + ", \"lampIntensity\": " +
         num(l.lampIntensity) + ", \"lampColor\": " + num3(l.lampColor) + ", \"fillStrength\": " +
         num(l.fillStrength) + ", \"fillSky\": " + num3(l.fillSky) + ", \"fillGround\": " + num3(l.fillGround) +
         ", \"background\": " + num3(l.background) + ", \"backlightColor\": " + num3(l.backlightColor) +
         ", \"backlightIntensity\": " + num(l.backlightIntensity) + ", \"skyTop\": " + num3(l.skyTop) +
         ", \"skyHorizon\": " + num3(l.skyHorizon) + ", \"readable\": " + num(l.readable) + "}";
}

std::string surfaceLine(const StageSurface& f) {
  return "{\"name\": " + jsonText(f.name) + ", \"kind\": " + jsonText(f.kind) + ", \"x\": " + num(f.x) +
         ", \"z\": " + num(f.z) + ", \"height\": " + num(f.height) + ", \"size\": " + pairJson(f.width, f.depth) + ", \"turn\": " + num(f.turn) + ", \"look\": " + jsonText(f.look) + ", \"color\": " +
         num3(f.colour) + ", \"crinkle\": " + num(f.crinkle) + ", \"shown\": " + b(f.shown) + ", \"through\": " +
         num(f.through) + ", \"glow\": " + num(f.glow) + ", \"upright\": " + b(StageSurface::isUpright(f)) + "}";
}

std::string shotLine(const StageShot& s) {
  return "{\"name\": " + jsonText(s.name) + ", \"kind\": " + jsonText(shotKindName(s.kind)) + ", \"blend\": " +
         num(s.blend) + "}";
}

}  // namespace

std::string stageSummaryJson(const StageDef& s, const std::string& indent) {
  const std::string inner = indent + "  ";
  Fields f{indent, ""};
  f.add("settings", settingsJson(s, inner));
  f.add("light", lightJson(baseLight(s)));
  std::string surfaces = "[";
  for (std::size_t i = 0; i < s.surfaces.size(); ++i)
    surfaces += (i ? ",\n" : "\n") + inner + "  " + surfaceLine(s.surfaces[i]);
  f.add("surfaces", surfaces + (s.surfaces.empty() ? "]" : "\n" + inner + "]"));
  std::string shots = "[";
  for (std::size_t i = 0; i < s.shots.size(); ++i)
    shots += (i ? ",\n" : "\n") + inner + "  " + shotLine(s.shots[i]);
  f.add("shots", shots + (s.shots.empty() ? "]" : "\n" + inner + "]"));
  return f.close();
}

std::string namedStagesJson(const World& w) {
  std::string out = "[";
  for (std::size_t k = 0; k < w.subWorlds.size(); ++k) {
    const World* sub = w.subWorlds[k].get();
    out += k ? ",\n    " : "\n    ";
    out += "{\"name\": " + jsonText(k < w.stageNames.size() ? w.stageNames[k] : std::string()) + ", \"stage\": ";
    out += sub && sub->stage ? stageSummaryJson(*sub->stage, "    ") : "null";
    out += "}";
  }
  return out + (w.subWorlds.empty() ? "]" : "\n  ]");
}

}  // namespace deduv
