// What a link is at a time: appear (drawn on or faded in), leave, dim and
// undim, recolour, a "path" shown only around its travels, and its ends.
#include <algorithm>
#include <cmath>

#include "film/document/film_small.h"
#include "film/document/world.h"
#include "film/frames/layer_state.h"
#include "film/frames/link_pass.h"

namespace sl {

namespace {

// Works out whether a link shows at a time, and with what drawn fraction, opacity and role. The
// actions aimed at the link are replayed in list order up to that time, so they must be sorted by
// start. An automatic path with travels along it is then settled by those travels alone; otherwise
// the end layers, dimming and recolouring have their say.
constexpr double kDimSeconds = 0.4;

// A "path" link is shown only around the travels along it; false when no
// travel runs along it. level is the highest level of the travels near t (0
// when none is), drawn the fraction drawn on with it.
bool travelWindow(const World& film, const Link& link, double t, double& level, double& drawn) {
  bool found = false;
  level = 0;
  drawn = 0;
  for (const Action& a : film.actions) {
    if (a.verb != "travel" || std::find(a.route.begin(), a.route.end(), link.id) == a.route.end()) continue;
    found = true;
    // A travel starting at 10 for 3 seconds shows its path from 9.75, holds it until 13.5 and
    // fades it out by 13.9.
    const double lo = a.start - 0.25;
    const double end = a.start + (a.forSeconds > 0 ? a.forSeconds : 2) + 0.5;
    if (lo > t || t > end + 0.4) continue;
    const double v = t <= end ? 1 : 1 - (t - end) / 0.4;
    // With overlapping travels the highest level wins, and on a tie the earlier one in the list
    // also sets the drawn fraction.
    if (v > level) {
      level = v;
      drawn = clamp01((t - lo) * 2);
    }
  }
  return found;
}

}  // namespace

bool linkEndShown(const World& film, const std::vector<LayerState>& states, const std::string& end) {
  const auto it = film.layerIndex.find(refHead(end));
  // An end that names no layer counts as shown, so it can't hide the link.
  if (it == film.layerIndex.end()) return true;
  const std::size_t i = std::size_t(it->second);
  return i >= states.size() || states[i].visible;
}

bool linkStateAt(const World& film, double t, const Kit& kit, const std::vector<LayerState>& states,
                 const Link& link, LinkState& state) {
  state = LinkState{};
  state.role = link.role;
  const bool hasAppear = std::any_of(film.actions.begin(), film.actions.end(),
                                     [&](const Action& a) { return a.verb == "appear" && a.target == link.id; });
  // A link with an appear action starts hidden until that action begins; one without is there from
  // the start.
  state.shown = !hasAppear;

  double dimLevel = 1, dimTarget = 1, dimStart = -1;
  std::string oldRole, newRole;
  bool recolored = false;
  double recolorStart = -1, recolorFor = 0.5;
  for (const Action& a : film.actions) {
    if (a.target != link.id) continue;
    if (a.start > t) break;
    const std::string& v = a.verb;
    if (v == "appear") {
      state.shown = true;
      const double d = a.forSeconds > 0 ? a.forSeconds : std::max(2 * kit.appearSeconds, 0.8);
      if (a.how == "fade") {
        state.drawn = 1;
        state.opacity *= clamp01((t - a.start) / d);
      } else {
        state.drawn = std::min(std::max((t - a.start) / d, 0.0), 1.0);
      }
    } else if (v == "leave") {
      const double d = a.forSeconds > 0 ? a.forSeconds : 0.4;
      const double u = clamp01((t - a.start) / d);
      state.opacity *= 1 - u;
      if (u >= 1) state.shown = false;
    } else if (v == "dim" || v == "undim") {
      // Before taking a new target, settles how far the previous fade had got. A dim to 0.3 at 1.0
      // followed by an undim at 1.2 is halfway, so the level climbs back from 0.65 instead of
      // jumping.
      if (dimStart < 0)
        dimLevel = dimTarget;
      else
        dimLevel += clamp01((a.start - dimStart) / kDimSeconds) * (dimTarget - dimLevel);
      dimTarget = v == "undim" ? 1 : a.toIsNumber ? a.toNumber : 0.3;
      dimStart = a.start;
    } else if (v == "recolor" && !a.hasSpan) {
      oldRole = recolored ? newRole : link.role;
      newRole = a.toText;
      recolored = true;
      recolorStart = a.start;
      recolorFor = a.forSeconds > 0 ? a.forSeconds : 0.5;
    }
  }

  if (film.pathsAuto && link.kind == "path" && !link.keep) {
    double level = 0, drawn = 0;
    // When no travel uses the path this is false and the ordinary rules below apply. Otherwise
    // both branches return early, so dims and recolours don't reach the path.
    if (travelWindow(film, link, t, level, drawn)) {
      if (!(level > 0)) {
        state.shown = false;
        return false;
      }
      state.opacity *= level;
      // The smaller fraction wins, so an appear still drawing the link on isn't overtaken by the
      // travel.
      state.drawn = std::min(state.drawn, drawn);
      state.shown = true;
      return true;
    }
  }

  // The end layers decide only for links without an appear action of their own.
  if (!hasAppear && !(linkEndShown(film, states, link.from) && linkEndShown(film, states, link.to)))
    state.shown = false;
  if (dimStart >= 0)
    state.opacity *= dimLevel + clamp01((t - dimStart) / kDimSeconds) * (dimTarget - dimLevel);
  if (recolored && recolorStart >= 0) {
    state.role = newRole;
    // The role switches at the halfway point without blending: a recolour at 2 lasting 0.5 keeps
    // the old role through 2.25.
    if (t - recolorStart < recolorFor && !(clamp01((t - recolorStart) / recolorFor) > 0.5)) state.role = oldRole;
  }
  return state.shown;
}

}  // namespace sl
