/*
 * Renders a film's sound into four whole stereo tracks by copying each MixStream block to its
 * place, then lowers music and effects by one gain from MixCeiling and leaves the voice alone. The
 * peaks and the music's level under the voice are measured after that gain, so they describe the
 * tracks as the caller gets them. The helpers before it limit gains to their allowed range and
 * tell whether a film uses unusual ones.
 */
#include "film/sound/sound_mix.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "film/sound/mix_ceiling.h"
#include "film/sound/mix_stream.h"

namespace sl {
namespace {

double trackPeak(const SoundTrack& t) {
  float p = 0;
  for (float s : t.left) p = std::max(p, std::fabs(s));
  for (float s : t.right) p = std::max(p, std::fabs(s));
  return p;
}

// The loudest sample of music + effects + voice, both channels.
double sumPeak(const SoundMix& m) {
  double p = 0;
  auto channel = [&](const std::vector<float>& v, const std::vector<float>& a, const std::vector<float>& b,
                     const std::vector<float>& c) {
    for (std::size_t i = 0; i < v.size(); ++i)
      p = std::max(p, std::fabs(double(a[i]) + double(b[i]) + double(c[i]) + double(v[i])));
  };
  channel(m.voice.left, m.music.left, m.effects1.left, m.effects2.left);
  channel(m.voice.right, m.music.right, m.effects1.right, m.effects2.right);
  return p;
}

void scale(SoundTrack& t, float u) {
  for (float& s : t.left) s *= u;
  for (float& s : t.right) s *= u;
}

void silence(SoundTrack& t, std::size_t n) {
  t.rate = kSoundRate;
  t.left.assign(n, 0.0f);
  t.right.assign(n, 0.0f);
}

}  // namespace

double soundDb(double x) {
  // The negated test sends NaN, zero and negatives to -200 too, which is where 1e-10 itself would
  // land. An input of 0.5 gives about -6.02, and infinity is cut to the largest double so the
  // result stays finite.
  if (!(x > 1e-10)) return -200;
  return 20 * std::log10(std::min(x, std::numeric_limits<double>::max()));
}

double heldSoundGain(double gain) {
  if (std::isnan(gain)) return 1.0;
  return std::clamp(gain, -kMaxSoundGain, kMaxSoundGain);
}

double heldMusicDuck(double duck) {
  if (std::isnan(duck)) return 12.0;
  return std::max(duck, -kMaxMusicLift);
}

// Written as a negation so that NaN counts as usual, which agrees with heldSoundGain turning it
// into 1 and heldMusicDuck into 12, both inside these ranges.
bool usualSoundGain(double gain) { return !(gain < 0 || gain > 4); }
bool usualMusicDuck(double duck) { return !(duck < 0 || duck > 40); }

bool hasFarGain(const FilmSound& film) {
  if (film.hasMusic && !(usualSoundGain(film.musicGain) && usualMusicDuck(film.musicDuck))) return true;
  for (const FilmSoundEntry& e : film.sounds)
    if (e.loop.empty() ? !usualSoundGain(e.gain) : !(std::fabs(e.gain) <= kMaxSoundGain)) return true;
  return false;
}

// The stream's blocks one after another into whole tracks.
bool mixFilmSound(const FilmSound& film, SoundMix& mix) {
  MixStream stream;
  if (!stream.open(film, mix)) {
    for (SoundTrack* t : {&mix.voice, &mix.music, &mix.effects1, &mix.effects2}) *t = SoundTrack();
    return false;
  }
  const std::size_t n = stream.frames();
  // Full length and zeroed before any block arrives: the copies below write in place without
  // growing anything, and a stream that stops early leaves silence after its last block.
  for (SoundTrack* t : {&mix.voice, &mix.music, &mix.effects1, &mix.effects2}) silence(*t, n);
  const bool voiceAndMusic = stream.hasVoice() && film.hasMusic;
  std::vector<float> envelope(voiceAndMusic ? n : 0);
  MixBlock b;
  std::string error;
  while (stream.next(b, &error)) {
    const std::ptrdiff_t at = std::ptrdiff_t(b.from);
    const std::pair<const std::vector<float>*, std::vector<float>*> copies[] = {
        {&b.voiceLeft, &mix.voice.left},       {&b.voiceRight, &mix.voice.right},
        {&b.musicLeft, &mix.music.left},       {&b.musicRight, &mix.music.right},
        {&b.effects1Left, &mix.effects1.left}, {&b.effects1Right, &mix.effects1.right},
        {&b.effects2Left, &mix.effects2.left}, {&b.effects2Right, &mix.effects2.right}};
    for (const auto& [from, to] : copies) std::copy(from->begin(), from->end(), to->begin() + at);
    if (voiceAndMusic) std::copy(b.envelope.begin(), b.envelope.end(), envelope.begin() + at);
  }
  // A file that read when the stream opened and fails now: what came before stays.
  if (!error.empty()) mix.notes.push_back(error);
  MixCeiling ceiling(hasFarGain(film));
  // The arguments run voice, effects1, music, effects2, not the order used elsewhere here. Both
  // channels go in before finish, so a single gain covers left and right and the stereo balance
  // holds.
  ceiling.add(mix.voice.left.data(), mix.effects1.left.data(), mix.music.left.data(), mix.effects2.left.data(), n);
  ceiling.add(mix.voice.right.data(), mix.effects1.right.data(), mix.music.right.data(), mix.effects2.right.data(),
              n);
  if (const double u = ceiling.finish(mix); u < 1)
    for (SoundTrack* t : {&mix.music, &mix.effects1, &mix.effects2}) scale(*t, float(u));
  mix.voicePeak = soundDb(trackPeak(mix.voice));
  mix.musicPeak = soundDb(trackPeak(mix.music));
  mix.effectsPeak = soundDb(std::max(trackPeak(mix.effects1), trackPeak(mix.effects2)));
  mix.mixPeak = soundDb(sumPeak(mix));
  if (voiceAndMusic) {
    double sum = 0;
    std::size_t count = 0;
    // Root mean square of the music, averaged over both channels, where the voice envelope is
    // above 0.9. A steady 0.1 in both channels gives a mean square of 0.01 and so -20 dB. With no
    // such sample the field keeps its earlier value.
    for (std::size_t i = 0; i < n; ++i)
      if (envelope[i] > 0.9f) {
        sum += (double(mix.music.left[i]) * mix.music.left[i] + double(mix.music.right[i]) * mix.music.right[i]) * 0.5;
        ++count;
      }
    if (count) mix.musicUnderVoice = soundDb(std::sqrt(sum / double(count)));
  }
  ceiling.tell(mix);
  return true;
}

}  // namespace sl
