// The recipes of the built-in sounds: every layer is one generator call, in
// the order written; t counts seconds from the layer's start.
#include <algorithm>
#include <cmath>

#include "film/sound/builtin_sounds.h"
#include "synth_constants.h"

namespace sl {
namespace {

// These numbers are passed to addTone and addNoise as they stand, so they must match the codes
// those two accept.
constexpr int kSine = 0, kHarmonic = 1, kSaw = 3;
constexpr int kBandPass = 0, kLowPass = 1, kHighPass = 2;

using Samples = std::vector<float>;

// Gain curves.
SoundCurve dec(double tau, double attack) {
  // A straight rise over attack multiplies a decay that already runs from t = 0, so the peak stays
  // a little below 1: dec(0.04, 0.002) tops out near exp(-0.05), 0.95. An attack of 0 skips the
  // division.
  return [=](double t) { return std::exp(-t / tau) * (t < attack ? t / attack : 1.0); };
}
SoundCurve ex(double tau) {
  // Full gain at once, for a hard onset, then 37% of it after tau seconds.
  return [=](double t) { return std::exp(-t / tau); };
}
// sin(pi t / T); the power of a hump never sees the rounding just below 0.
double hump(double t, double T) { return std::sin(kPi * t / T); }
// A power above 1 narrows the hump: a sixth of the way in the sine is 0.5, and 0.5 to the power
// 1.6 is 0.33.
double humpPow(double t, double T, double p) { return std::pow(std::max(0.0, hump(t, T)), p); }
// phase starts the half-sine part-way, and the 20 ms ramp softens that sudden start. The cap at 1
// keeps the sine from going negative past its end. Callers pick T so that length / T + phase is
// about 1: soundSlideUp has 0.36 / 0.42 + 0.15 = 1.007, so it ends in silence.
SoundCurve swell(double T, double phase) {
  return [=](double t) { return std::sin(kPi * std::min(t / T + phase, 1.0)) * (t < 0.02 ? t / 0.02 : 1.0); };
}
SoundCurve constant(double v) {
  return [=](double) { return v; };
}
// A fixed pseudo-random value in [0, 1) for each x: where the grains fall.
double rnd(double x) {
  // The same x gives the same value, so the grains fall alike on each run. x = 0 gives exactly 0,
  // which puts the first of soundBubbles at 380 Hz.
  const double y = 43758.5453 * std::sin(12.9898 * x);
  return y - std::floor(y);
}

// This and noise() only reorder the arguments, so that a recipe line names its wave or filter
// first.
void tone(Samples& s, int wave, double start, double length, SoundCurve f, SoundCurve gain, double g) {
  addTone(s, start, length, f, gain, g, wave);
}
void noise(Samples& s, int filter, double start, double length, SoundCurve cutoff, double damping,
           std::uint32_t seed, SoundCurve gain, double g) {
  addNoise(s, start, length, cutoff, damping, gain, g, seed, filter);
}

void soundPop(Samples& s) {
  // The pitch starts at 190 + 420 = 610 Hz and has done 63% of its fall after 22 ms. Many recipes
  // glide in this form, or with 1 - exp for a rise.
  tone(s, kSine, 0, 0.16, [](double t) { return 190 + 420 * std::exp(-t / 0.022); }, dec(0.04, 0.002), 1);
  // The noise calls in these recipes all have different seeds, so layers heard together don't
  // repeat one noise; give a new layer an unused one.
  noise(s, kBandPass, 0, 0.012, constant(3000), 0.8, 1, ex(0.003), 0.25);
}
void soundPopSoft(Samples& s) {
  tone(s, kSine, 0, 0.13, [](double t) { return 170 + 260 * std::exp(-t / 0.025); }, dec(0.035, 0.004), 0.8);
}
void soundPlop(Samples& s) {
  tone(s, kSine, 0, 0.22, [](double t) { return 260 + 520 * (1 - std::exp(-t / 0.03)); }, dec(0.05, 0.003), 1);
}
void soundBloop(Samples& s) {
  tone(s, kHarmonic, 0, 0.2, [](double t) { return 210 + 300 * t / 0.2; }, dec(0.08, 0.01), 1);
}
void soundBlip(Samples& s) { tone(s, kSine, 0, 0.09, constant(980), dec(0.025, 0.002), 1); }
void soundBlipUp(Samples& s) {
  // The second note starts 5 ms before the first ends, so no gap opens, and 0.085 + 0.115 makes
  // the 0.2 s in the table.
  tone(s, kSine, 0, 0.09, constant(700), dec(0.03, 0.002), 1);
  tone(s, kSine, 0.085, 0.115, constant(1050), dec(0.035, 0.002), 1);
}
void soundBlipDown(Samples& s) {
  tone(s, kSine, 0, 0.09, constant(980), dec(0.03, 0.002), 1);
  tone(s, kSine, 0.085, 0.115, constant(655), dec(0.035, 0.002), 1);
}
void soundBubble(Samples& s) {
  // Squaring t puts most of the rise late: 645 Hz half-way, 1320 Hz at the end.
  tone(s, kSine, 0, 0.14, [](double t) { return 420 + 900 * (t / 0.14) * (t / 0.14); }, dec(0.05, 0.006), 1);
}
void soundBubbles(Samples& s) {
  for (int k = 0; k < 6; ++k) {
    // Pitch and timing give rnd different arguments, so they vary apart. The last bubble starts
    // before 0.48 s and lasts 0.12 s, which stays inside the table's 0.6 s.
    const double pitch = 380 + 500 * rnd(2.1 * k);
    tone(s, kSine, 0.09 * k + 0.03 * rnd(k + 1.3), 0.12,
         [pitch](double t) { return pitch + 800 * (t / 0.12) * (t / 0.12); }, dec(0.04, 0.006), 0.75);
  }
}
// The 11 Hz wobble shares the decay of the pitch drop, so it is widest early and dies away as the
// tone settles towards 150 Hz.
void soundBoing(Samples& s) {
  tone(
      s, kHarmonic, 0, 0.6,
      [](double t) { return 150 + 150 * std::exp(-t / 0.22) * (1 + 0.55 * std::sin(2 * kPi * 11 * t)); },
      dec(0.2, 0.004), 1);
}
void soundSqueak(Samples& s) {
  tone(
      s, kHarmonic, 0, 0.26,
      [](double t) { return 1300 + 900 * std::sin(kPi * t / 0.26) + 60 * std::sin(2 * kPi * 38 * t); },
      swell(0.26, 0), 0.7);
}
void soundSquish(Samples& s) {
  noise(s, kLowPass, 0, 0.28, [](double t) { return 250 + 1800 * std::exp(-t / 0.09); }, 0.5, 3, dec(0.08, 0.01),
        1.2);
  tone(s, kSine, 0, 0.2, [](double t) { return 120 + 90 * std::exp(-t / 0.05); }, ex(0.06), 0.5);
}
void soundSplash(Samples& s) {
  noise(s, kBandPass, 0, 0.6, [](double t) { return 900 + 2600 * std::exp(-4 * t); }, 1.1, 5, dec(0.16, 0.006),
        1.3);
  tone(s, kSine, 0, 0.2, [](double t) { return 140 + 260 * (1 - std::exp(-t / 0.03)); }, ex(0.05), 0.6);
}
void soundDrip(Samples& s) {
  tone(s, kSine, 0, 0.1, [](double t) { return 1500 - 700 * t / 0.1; }, dec(0.025, 0.002), 1);
}
void soundWhoosh(Samples& s) {
  noise(
      s, kBandPass, 0, 0.6, [](double t) { return 350 + 2400 * std::sin(kPi * t / 0.6); }, 0.7, 7,
      [](double t) { return humpPow(t, 0.6, 1.6); }, 1.4);
}
void soundSwoosh(Samples& s) {
  noise(
      s, kBandPass, 0, 0.36, [](double t) { return 700 + 3200 * std::sin(kPi * t / 0.36); }, 0.8, 9,
      [](double t) { return humpPow(t, 0.36, 1.4); }, 1.3);
}
void soundSwish(Samples& s) {
  noise(
      s, kBandPass, 0, 0.2, [](double t) { return 1500 + 3500 * t / 0.2; }, 1, 11,
      [](double t) { return hump(t, 0.2); }, 1.1);
}
void soundWhip(Samples& s) {
  // The gain climbs with the square of t to 0.84 at 0.22 s, then closes over the last 20 ms so
  // that the end isn't cut off abruptly.
  noise(
      s, kBandPass, 0, 0.24, [](double t) { return 500 + 5200 * (t / 0.24) * (t / 0.24); }, 0.6, 13,
      [](double t) { return (t / 0.24) * (t / 0.24) * (t <= 0.22 ? 1.0 : (0.24 - t) / 0.02); }, 1.5);
  // The crack begins at 0.2 s, while the sweep is near its loudest, and both end at 0.24 s.
  noise(s, kHighPass, 0.2, 0.04, constant(4200), 1.2, 15, ex(0.008), 0.8);
}
void soundChime(Samples& s) {
  addBell(s, 0, 1318.5, 1.3, 0.8);
  addBell(s, 0.09, 1975.5, 1.2, 0.5);
}
void soundBell(Samples& s) { addBell(s, 0, 660, 1.5, 1); }
void soundDing(Samples& s) { addBell(s, 0, 1760, 0.9, 1); }
void soundSparkle(Samples& s) {
  for (int k = 0; k < 7; ++k) {
    const double start = 0.075 * k + 0.02 * rnd(k + 0.7);
    const double f = 2200 + 2600 * rnd(1.7 * k + 0.2);
    tone(s, kSine, start, 0.22, constant(f), dec(0.05, 0.002), 0.6);
    // A factor of 2.01 sets this fainter partial slightly off the octave, and it dies sooner than
    // the main tone.
    tone(s, kSine, start, 0.2, constant(2.01 * f), dec(0.03, 0.002), 0.2);
  }
}
void soundTwinkle(Samples& s) {
  // C6, E6, G6 and C7: a major chord climbing to its octave.
  const double notes[] = {1046.5, 1318.5, 1568, 2093};
  for (int k = 0; k < 4; ++k) addBell(s, 0.11 * k, notes[k], 0.5, 0.6);
}
void soundTick(Samples& s) {
  noise(s, kHighPass, 0, 0.01, constant(5000), 1, 17, ex(0.002), 1);
  tone(s, kSine, 0, 0.06, constant(2100), ex(0.009), 0.6);
}
void soundTock(Samples& s) {
  noise(s, kHighPass, 0, 0.01, constant(3000), 1, 19, ex(0.002), 0.8);
  tone(s, kSine, 0, 0.07, constant(1250), ex(0.012), 0.7);
}
void soundClick(Samples& s) { noise(s, kBandPass, 0, 0.03, constant(3800), 0.9, 21, ex(0.003), 1.2); }
void soundThump(Samples& s) {
  tone(s, kHarmonic, 0, 0.26, [](double t) { return 48 + 70 * std::exp(-t / 0.035); }, dec(0.07, 0.004), 1);
  noise(s, kLowPass, 0, 0.02, constant(500), 0.7, 23, ex(0.006), 0.35);
}
void soundLub(Samples& s) {
  tone(s, kHarmonic, 0, 0.2, [](double t) { return 52 + 40 * std::exp(-t / 0.04); }, dec(0.055, 0.006), 0.85);
}
void soundDub(Samples& s) {
  tone(s, kHarmonic, 0, 0.28, [](double t) { return 62 + 80 * std::exp(-t / 0.035); }, dec(0.075, 0.004), 1);
  noise(s, kLowPass, 0, 0.03, constant(700), 0.7, 25, ex(0.008), 0.4);
}
void soundHeartbeat(Samples& s) {
  // These tones repeat those of soundLub and soundDub with slightly different gain and length, and
  // without the latter's noise. They are separate copies, so a change to one beat has to be made
  // in both places.
  tone(s, kHarmonic, 0, 0.2, [](double t) { return 52 + 40 * std::exp(-t / 0.04); }, dec(0.055, 0.006), 0.8);
  tone(s, kHarmonic, 0.27, 0.3, [](double t) { return 62 + 80 * std::exp(-t / 0.035); }, dec(0.075, 0.004), 1);
}
void soundRumble(Samples& s) {
  // The cutoff sways between 45 and 95 Hz three times a second, while the gain throbs nine times a
  // second between half and all of the hump.
  noise(
      s, kLowPass, 0, 0.9, [](double t) { return 70 + 25 * std::sin(2 * kPi * 3 * t); }, 0.35, 27,
      [](double t) { return hump(t, 0.9) * (0.75 + 0.25 * std::sin(2 * kPi * 9 * t)); }, 3);
}
void soundPageTurn(Samples& s) {
  // Taking the absolute value of a 23 Hz sine gives 46 flutters a second, with the gain between
  // 0.6 and 1 times the hump.
  noise(
      s, kHighPass, 0, 0.45, [](double t) { return 1800 + 2600 * t / 0.45; }, 1.2, 29,
      [](double t) { return hump(t, 0.45) * (0.6 + 0.4 * std::fabs(std::sin(2 * kPi * 23 * t))); }, 1.2);
  noise(s, kLowPass, 0.38, 0.05, constant(900), 0.8, 31, ex(0.012), 0.5);
}
void soundDeduvRustle(Samples& s) {
  // Nine short grains, each with its own seed, 33 to 41. The last starts before 0.46 s and lasts
  // 0.07 s, so it ends within the table's 0.55 s.
  for (int k = 0; k < 9; ++k)
    noise(s, kHighPass, 0.055 * k + 0.02 * rnd(k + 2.2), 0.07, constant(2500 + 2500 * rnd(3.3 * k)), 1.3,
          std::uint32_t(33 + k), dec(0.018, 0.004), 0.9 * (rnd(k + 0.9) + 0.5));
}
void soundZip(Samples& s) {
  // The pitch runs from 280 to 1780 Hz. The gain rises over 10 ms and closes from 0.19 to 0.22 s;
  // the 0.22 in the curves must follow the length if that changes.
  tone(
      s, kSaw, 0, 0.22, [](double t) { return 280 + 1500 * (t / 0.22) * (t / 0.22); },
      [](double t) { return (t < 0.01 ? t / 0.01 : 1.0) * (t <= 0.19 ? 1.0 : (0.22 - t) / 0.03); }, 0.6);
}
void soundSlideUp(Samples& s) {
  tone(s, kHarmonic, 0, 0.36, [](double t) { return 420 + 900 * t / 0.36; }, swell(0.42, 0.15), 0.8);
}
void soundSlideDown(Samples& s) {
  tone(s, kHarmonic, 0, 0.4, [](double t) { return 1250 - 850 * t / 0.4; }, swell(0.47, 0.15), 0.8);
}
void soundSuccess(Samples& s) {
  const double notes[] = {523.25, 659.25, 784};
  for (int k = 0; k < 3; ++k) addMallet(s, 0.11 * k, 2 * notes[k], 0.5, 0.8, 0.8);
}
void soundTaDa(Samples& s) {
  const double notes[] = {523.25, 659.25, 784, 1046.5};
  // The chord's notes enter 12 ms apart from 0.16 s on. The two lead-in notes below are written
  // later but sound first, at 0 and 0.08 s, since each call carries its own start.
  for (int k = 0; k < 4; ++k) addMallet(s, 0.16 + 0.012 * k, notes[k], 1, 0.55, 1);
  addMallet(s, 0, 392, 0.3, 0.6, 1);
  addMallet(s, 0.08, 493.9, 0.3, 0.6, 1);
}
void soundYawn(Samples& s) {
  // The pitch goes from 300 Hz up to 560 Hz at 0.25 s and back to 300 Hz at 0.5 s, where the cap
  // stops the sine; the last term then slides it down to 236 Hz at 0.9 s.
  tone(
      s, kHarmonic, 0, 0.9,
      [](double t) { return 300 + 260 * std::sin(kPi * std::min(2 * t, 1.0)) - 160 * std::max(t - 0.5, 0.0); },
      [](double t) { return hump(t, 0.9); }, 0.5);
  noise(
      s, kLowPass, 0, 0.9, constant(900), 0.9, 51, [](double t) { return 0.5 * hump(t, 0.9); }, 0.4);
}
void soundGulp(Samples& s) {
  tone(s, kHarmonic, 0, 0.1, [](double t) { return 330 - 160 * t / 0.1; }, dec(0.035, 0.004), 0.9);
  // Picks up at 170 Hz, where the falling first half stopped, after a gap of 10 ms, and rises to
  // 490 Hz.
  tone(s, kHarmonic, 0.11, 0.13, [](double t) { return 170 + 320 * t / 0.13; }, dec(0.045, 0.004), 0.9);
}
void soundWind(Samples& s) {
  // The sway of 500 around 600 keeps the cutoff between 100 and 1100 Hz; a sway above 600 would
  // take it below zero.
  noise(
      s, kBandPass, 0, 1.6, [](double t) { return 600 + 500 * std::sin(2 * kPi * 0.7 * t); }, 0.6, 53,
      [](double t) { return humpPow(t, 1.6, 1.2); }, 1);
}

// Each row has a name, a description, a length in seconds and the recipe. The length is written by
// hand and nothing here checks it against the recipe, so a change to a recipe's timing needs a
// look at its row.
constexpr BuiltinSoundRow kSounds[] = {
    {"pop", "a round pop (something appears)", 0.16, soundPop},
    {"pop-soft", "a small soft pop", 0.13, soundPopSoft},
    {"plop", "a drop into water", 0.22, soundPlop},
    {"bloop", "a rising bloop", 0.2, soundBloop},
    {"blip", "a short high blip", 0.09, soundBlip},
    {"blip-up", "two quick notes going up (picked up)", 0.2, soundBlipUp},
    {"blip-down", "two quick notes going down (dropped off)", 0.2, soundBlipDown},
    {"bubble", "a bubble", 0.14, soundBubble},
    {"bubbles", "a few bubbles", 0.6, soundBubbles},
    {"boing", "a springy boing (a jump, a bounce)", 0.6, soundBoing},
    {"squeak", "a rubbery squeak (squeezing through)", 0.26, soundSqueak},
    {"squish", "a soft squish", 0.28, soundSquish},
    {"splash", "a splash", 0.6, soundSplash},
    {"drip", "one drip", 0.1, soundDrip},
    {"whoosh", "a whoosh (a fast move, a push)", 0.6, soundWhoosh},
    {"swoosh", "a quick swoosh", 0.36, soundSwoosh},
    {"swish", "a tiny swish", 0.2, soundSwish},
    {"whip", "a whip past (a whip transition)", 0.24, soundWhip},
    {"chime", "a bright chime (something good happens)", 1.3, soundChime},
    {"bell", "a soft bell", 1.5, soundBell},
    {"ding", "one clear ding", 0.9, soundDing},
    {"sparkle", "sparkles", 0.7, soundSparkle},
    {"twinkle", "four notes climbing, sparkling", 0.8, soundTwinkle},
    {"tick", "a tick", 0.06, soundTick},
    {"tock", "a tock", 0.07, soundTock},
    {"click", "a click", 0.03, soundClick},
    {"thump", "a low thump (a landing, a beat)", 0.26, soundThump},
    {"lub", "a heartbeat's first beat", 0.2, soundLub},
    {"dub", "a heartbeat's second, bigger beat", 0.28, soundDub},
    {"heartbeat", "lub-dub", 0.6, soundHeartbeat},
    {"rumble", "a low rumble (hungry, heavy)", 0.9, soundRumble},
    {"page-turn", "a page turning", 0.45, soundPageTurn},
    {"deduv-rustle", "deduv rustling", 0.55, soundDeduvRustle},
    {"zip", "a zip upward", 0.22, soundZip},
    {"slide-up", "a slide whistle going up", 0.36, soundSlideUp},
    {"slide-down", "a slide whistle going down", 0.4, soundSlideDown},
    {"success", "three notes up: done!", 0.75, soundSuccess},
    {"ta-da", "a little fanfare chord (the payoff)", 1.2, soundTaDa},
    {"yawn", "a sleepy sliding yawn", 0.9, soundYawn},
    {"gulp", "a gulp (eaten, swallowed)", 0.24, soundGulp},
    {"wind", "soft moving air (breath, a breeze)", 1.6, soundWind},
};

}  // namespace

// The span views a static table, so it stays valid for the whole run, and rows come in the order
// written above.
std::span<const BuiltinSoundRow> builtinSoundRows() { return kSounds; }

}  // namespace sl
