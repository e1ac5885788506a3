// Face states: the layer's actions walked once in start order, each adding
// to the mood change, the expression overlay, the mouth, the eyes or the
// arms; then the idle blink every face has.
#include "film/frames/figure_face.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "deduv/maths.h"
#include "film/document/drawing.h"
#include "film/document/film_small.h"
#include "film/document/world.h"
#include "film/frames/layer_state.h"
#include "film/frames/layer_transform.h"
#include "film/frames/position_expr.h"
#include "film/frames/sine_hash.h"

namespace sl {

namespace {

// Matches lower-case letters alone, so talkingMouth passes the word through lowerText first. With
// y counted as a vowel, "sky" still has one group.
bool isVowel(char c) {
  return c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u' || c == 'y';
}

// Syllables as runs of vowels, at least one.
int vowelGroups(const std::string& lower) {
  // Counts a vowel when the character before it is not one: "banana" gives 3, "queue" gives 1.
  int n = 0;
  for (std::size_t i = 0; i < lower.size(); ++i)
    if (isVowel(lower[i]) && (i == 0 || !isVowel(lower[i - 1]))) ++n;
  // A word without vowels, such as "hmm", still counts as one. Zero would cancel the sine in
  // talkingMouth and hold the mouth still for the whole word.
  return std::max(n, 1);
}

// What the helpers share during one faceStateAt call. It holds references into the film, so it
// must not outlive that call.
struct FaceCall {
  const World& film;
  int index;
  const Layer& layer;
  const Drawing* drawing;  // may be null
  double t;
  // The inverse is worked out on first need and then reused. That holds because film, index and t
  // stay the same for the life of this struct.
  bool inverseDone = false;
  Affine inverse;

  // The action's "to" in the layer's drawing coordinates at t.
  bool target(const Action& act, V2& out) {
    V2 p;
    // A given point wins over the text. On failure the function returns false and leaves out as it
    // was, so callers must check the result.
    if (act.hasPoint)
      p = {act.pointX, act.pointY};
    else if (act.toText.empty() || !evalPositionExpr(film, act.toText, t, p))
      return false;
    if (!inverseDone) {
      inverse = layerTransformAt(film, index, t, true, nullptr).inverse();
      inverseDone = true;
    }
    out = inverse.apply(p);
    return true;
  }
};

// The open mouth of talking: shaped by the word said at t on drawings with
// their own mouth shapes, else flapping with a phase of the layer's own.
FaceParams talkingMouth(const FaceCall& call, double m) {
  // m counts seconds from the start of the talk action, while call.t is film time, which the word
  // list is measured in.
  FaceParams o;
  moodFace("open", o);
  const DrawnFace* drawn = call.drawing ? call.drawing->face.get() : nullptr;
  if (!drawn || !drawn->mouths || call.film.words.empty()) {
    // Opens between 0.25 and 0.80, one flap about every 0.29 s (pi / 11). The hash of the layer
    // index shifts the phase so that a group of talkers does not flap in step.
    o.mouthOpen = std::fabs(std::sin(11 * m + 6 * sineHash01(call.index))) * 0.55 + 0.25;
    return o;
  }
  const Word* said = nullptr;
  // Relies on the words being sorted by start, since the first later word ends the search. Where
  // two words overlap, the earlier one is taken.
  for (const Word& w : call.film.words) {
    if (w.start > call.t) break;
    if (call.t <= w.end) {
      said = &w;
      break;
    }
  }
  if (!said) {
    // Between words the lips rest nearly shut.
    o.mouthOpen = 0.04;
    o.roundMouth = 0;
    return o;
  }
  const std::string lower = lowerText(said->text);
  const int n = vowelGroups(lower);
  // How far through the word t lies, from 0 to 1. The floor of 0.05 s keeps a word of no length
  // from dividing by zero.
  const double p = clamp01((call.t - said->start) / std::max(said->end - said->start, 0.05));
  // One opening for each vowel group: with n = 3 the mouth peaks at p = 1/6, 1/2 and 5/6. The
  // opening runs from 0.12 to 0.80.
  o.mouthOpen = std::fabs(std::sin(p * n * std::numbers::pi)) * 0.68 + 0.12;
  // One such letter anywhere rounds the mouth for the whole word.
  if (lower.find_first_of("ouw") != std::string::npos) {
    o.mouthWidth = 0.55;
    o.roundMouth = 0.8;
  } else {
    o.mouthWidth = 0.85;
    o.roundMouth = 0;
  }
  return o;
}

void look(FaceCall& call, const Action& act, double m, double length, FaceState& out) {
  // Fades in over the first 0.15 s and out over the last 0.2 s. With a length of 3 and m = 2.9,
  // the gaze has half its strength.
  const double e = std::min(clamp01((length - m) / 0.2), clamp01(m / 0.15));
  const std::string& to = act.toText;
  // Direction words are tested first and need no target lookup.
  if (!act.hasPoint && (to == "left" || to == "right" || to == "up" || to == "down")) {
    const double dx = to == "left" ? -1 : to == "right" ? 1 : 0;
    const double dy = to == "up" ? -1 : to == "down" ? 1 : 0;
    // The gaze is in the drawing's own coordinates, so a flipped layer needs the opposite sign.
    // The gaze is assigned, not added, so a later look replaces an earlier one.
    out.gazeX = (call.layer.flip ? -1 : 1) * dx * e;
    out.gazeY = dy * e;
    return;
  }
  V2 p;
  if (!call.target(act, p)) return;
  const Drawing& d = *call.drawing;
  const V2 face{d.boxX + d.boxWidth * call.layer.characterX, d.boxY + d.boxHeight * call.layer.characterY};
  const double dx = p.x - face.x, dy = p.y - face.y;
  // Only the direction counts, not the distance. The floor gives a gaze of zero when the target
  // sits exactly on the face.
  const double n = std::max(std::hypot(dx, dy), 1e-6);
  out.gazeX = dx / n * e;
  out.gazeY = dy / n * e;
}

void armGesture(FaceCall& call, const Action& act, double m, double length, FaceState& out) {
  const std::string& verb = act.verb;
  const Drawing& d = *call.drawing;
  // Full strength is reached after 0.2 s and held until length, then dropped over a further 0.25
  // s. The caller must keep calling through that tail or the arm would snap back.
  const double k = deduv::easeInOutCubic(std::min(clamp01((length + 0.25 - m) * 4), clamp01(m / 0.2)));
  const bool aims = verb == "point" || verb == "reach";
  V2 target;
  const bool resolved = aims && call.target(act, target);
  bool moved[2] = {false, false};
  if (act.side == "both" || (verb == "hug" && act.side.empty())) {
    moved[0] = moved[1] = true;
  } else if (aims && act.side.empty() && resolved) {
    // An aim without a side takes the arm on the target's half of the box.
    moved[d.boxX + 0.5 * d.boxWidth <= target.x ? 1 : 0] = true;
  } else {
    // "L" is arm 1, at the right edge of the box, and any other text is arm 0. figure_gestures.cpp
    // numbers its arms the other way round.
    moved[act.side == "L" ? 1 : 0] = true;
  }
  for (int a = 0; a < 2; ++a) {
    if (!moved[a]) continue;
    double goal = 0, reach = 0;
    bool front = false;
    if (verb == "wave") {
      // Angles are in degrees, 0 pointing outward and 90 straight up. A wave swings between 38 and
      // 86, 2.6 times a second.
      goal = std::sin(2.6 * 2 * std::numbers::pi * m) * 24 + 62;
      reach = 1.05;
    } else if (verb == "raise") {
      goal = 78;
      reach = 1.1;
    } else if (verb == "pat") {
      // Beyond 180 the hand lies inward and a little below the shoulder, so the arm crosses the
      // body and belongs in front.
      goal = 205;
      reach = std::sin(2.2 * 2 * std::numbers::pi * m) * 0.2 + 0.75;
      front = true;
    } else if (verb == "hug") {
      goal = std::sin(1.2 * 2 * std::numbers::pi * m) * 10 + 160;
      reach = 1.15;
      front = true;
    } else {
      // A point or reach without a target leaves the arm where earlier actions put it.
      if (!resolved) continue;
      const V2 shoulder{d.boxX + d.boxWidth * (a == 0 ? 0.06 : 0.94), d.boxY + d.boxHeight * call.layer.armY};
      double dx = target.x - shoulder.x;
      if (a == 0) dx = -dx;  // positive always points outward
      const double dy = shoulder.y - target.y;
      goal = std::atan2(dy, dx) * 180 / std::numbers::pi;
      reach = verb == "point" ? 1.2 : 1.35;
      // The arm goes in front when the target lies inward of the shoulder by more than a tenth of
      // the box width.
      front = dx < -0.1 * d.boxWidth;
    }
    // The short way round from where the arm is.
    double& angle = out.armAngle[a];
    while (goal - angle > 180) goal -= 360;
    while (goal - angle < -180) goal += 360;
    // Moves on from the angle earlier gestures left, so overlapping gestures blend in start order.
    // With the arm at -60 and a goal of 205, the goal has become -155 and the arm turns 95 degrees
    // instead of 265.
    angle += (goal - angle) * k;
    out.armReach[a] += (reach - out.armReach[a]) * k;
    // Front or behind has no halfway state, so it switches at half strength.
    if (front && k > 0.5) out.armFront[a] = true;
  }
}

}  // namespace

// Rebuilds the state from the action list on each call and keeps nothing between frames, so times
// can be asked for in any order. An index out of range gives the default state.
FaceState faceStateAt(const World& film, int index, double t) {
  FaceState out;
  if (index < 0 || std::size_t(index) >= film.layers.size()) return out;
  const Layer& layer = film.layers[std::size_t(index)];
  const auto found = film.drawings.find(layer.draw);
  FaceCall call{film, index, layer, found == film.drawings.end() ? nullptr : &found->second, t, false, Affine()};

  FaceParams base;
  moodFace(layer.face, base);
  FaceParams from = base, to = base;
  double changeStart = -10;
  FaceParams overlay;
  double weight = 0;
  const bool arms = layer.character && layer.arms;

  for (const Action& act : film.actions) {
    // Needs the actions sorted by start; one out of order would hide those after it.
    if (act.start > t) break;
    if (refHead(act.target) != layer.id) continue;
    const std::string& verb = act.verb;
    const double m = t - act.start;
    const auto lengthOr = [&act](double fallback) { return act.forSeconds > 0 ? act.forSeconds : fallback; };
    if (verb == "face") {
      FaceParams next;
      // An unknown mood is skipped and the running one stays.
      if (!moodFace(act.toText, next)) continue;
      // The new change starts from whatever the last one shows now.
      from = blendFaceParams(from, to, deduv::easeInOutCubic((t - changeStart) / 0.2));
      to = next;
      changeStart = act.start;
    } else if (verb == "strain" || verb == "yawn") {
      const double length = lengthOr(verb == "strain" ? 1.2 : 1.4);
      if (m >= length) continue;
      const double e = std::min(clamp01((length - m) * 4), clamp01(m / 0.18));
      // There is one overlay slot. A strain or yawn takes it only when at least as strong as what
      // is there, so a fading one does not push out a stronger one.
      if (e >= weight) {
        moodFace(verb, overlay);
        weight = deduv::easeInOutCubic(e);
      }
    } else if (verb == "talk") {
      const double length = lengthOr(2.0);
      if (m >= length) continue;
      overlay = talkingMouth(call, m);
      // Talking tops out at 0.9, which lets a tenth of the mood show through, and fades over the
      // last 0.15 s. At 0.075 s before the end its share is 0.45.
      weight = std::max(weight, std::min((length - m) / 0.15, 1.0) * 0.9);
    } else if (verb == "wink") {
      const double length = lengthOr(0.5);
      if (m < length)
        out.eyeClosedRight = std::max(out.eyeClosedRight, std::sin(clamp01(m / length) * std::numbers::pi) > 0.25 ? 1.0 : 0.0);
    } else if (verb == "blink") {
      const double length = lengthOr(0.16);
      if (m < length) out.eyeClosedLeft = out.eyeClosedRight = std::max(std::sin(m / length * std::numbers::pi), out.eyeClosedLeft);
    } else if (verb == "look") {
      const double length = lengthOr(3.0);
      if (m <= length && call.drawing) look(call, act, m, length, out);
    } else if (verb == "wave" || verb == "raise" || verb == "point" || verb == "reach" || verb == "pat" ||
               verb == "hug") {
      const double length = lengthOr(verb == "wave" ? 1.4 : verb == "pat" ? 1.2 : 1.6);
      // The extra 0.25 s is the fade-out tail that armGesture expects.
      if (arms && m <= length + 0.25 && call.drawing) armGesture(call, act, m, length, out);
    }
  }

  out.face = blendFaceParams(from, to, deduv::easeInOutCubic((t - changeStart) / 0.2));
  // The overlay goes over the finished mood blend, so the mood comes back by itself as the weight
  // drops.
  if (weight > 0) out.face = blendFaceParams(out.face, overlay, weight);

  // Every face blinks now and then, each with its own period.
  const double i = index;
  const double period = sineHash01(i + 0.31) * 1.9 + 2.9;
  // The second hash shifts the start within the period, so layers do not all blink at t = 0.
  const double phase = std::fmod(sineHash01(i + 5.7) * period + t, period);
  if (phase < 0.15) {
    const double c = std::sin(phase / 0.15 * std::numbers::pi);
    // Taking the larger value keeps the idle blink from opening an eye that a wink holds shut.
    out.eyeClosedLeft = std::max(out.eyeClosedLeft, c);
    out.eyeClosedRight = std::max(out.eyeClosedRight, c);
  }
  return out;
}

}  // namespace sl
