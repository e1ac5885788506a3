// A film drawn: the input is a film's JSON, optionally followed by a NUL and
// one byte that picks the time (0 the start, 255 the end; without it the
// middle). The film is read as the World effect reads it, one 160 x 90 frame
// at that time is composed, prepared and rasterised, and the first half
// second of its sound is mixed. When the film has ops the bake may keep, the
// frame a 24th of a second before is composed and shown to the bake first,
// so that this one bakes what stood still, as a host's next frame does.
// Whatever the film's numbers, the frame and the track come out in bounded
// time and memory (libFuzzer's -timeout and -rss_limit_mb see to that) with
// finite pixels, samples and levels.
//
// A unit leaves the bake and boil caches as it found them, empty: it draws
// the same whatever ran before it (a finding replays from its file alone),
// and as it frees what it allocates libFuzzer need not run it again to look
// for leaks.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "film/document/film_reader.h"
#include "film/document/film_sounds.h"
#include "film/document/frame_folder.h"
#include "film/document/json.h"
#include "film/document/picture_cache.h"
#include "film/frames/compose_frame.h"
#include "film/frames/draw_list.h"
#include "film/frames/line_boil.h"
#include "film/frames/problem_panel.h"
#include "film/frames/sound_clock.h"
#include "film/sound/sound_mix.h"
#include "film/vector/bake_cache.h"
#include "film/vector/tile_frame.h"

namespace {

constexpr int kWidth = 160, kHeight = 90;
// Films past this are not read: a unit stays small enough to run many times
// a second, and the readers' own limits are fuzzed by the film target.
constexpr std::size_t kMaxFilmBytes = 256 * 1024;
// The sound mixed: every stream opens and mixes its first blocks, and the
// cues in it play; it costs a fraction of a frame (two seconds cost more
// than the frames, for some 0.4% more coverage of the seeds).
constexpr double kMixSeconds = 0.5;
// A film frame at 24 frames a second.
constexpr double kFrameSeconds = 1.0 / 24;

void check(bool ok) {
  if (!ok) std::abort();
}

bool finiteSamples(const sl::SoundTrack& track) {
  for (const float v : track.left)
    if (!std::isfinite(v)) return false;
  for (const float v : track.right)
    if (!std::isfinite(v)) return false;
  return true;
}

bool anyBakeable(const sl::DrawList& list) {
  return std::any_of(list.ops.begin(), list.ops.end(), [](const sl::DrawOp& op) { return sl::isBakeable(op); });
}

// The film's list at t; false when there is none to draw. A film with errors
// draws as the World effect shows it: the problem panel.
bool composeAt(const sl::World& film, double t, sl::DrawList& list) {
  try {
    if (film.errors.empty())
      sl::renderFilmFrame(film, t, kWidth, kHeight, nullptr, list);
    else
      sl::drawProblemPanel(film, kWidth, kHeight, list);
  } catch (const std::bad_alloc&) {
    // The frame's own message names where memory ran out; the run goes on.
    check(!sl::frameMemoryText(sl::filmShownAt(film, t), kWidth, kHeight).empty());
    return false;
  }
  return true;
}

// The frame before: the bake only has to meet its ops (a first sight bakes
// nothing), so it is neither prepared nor rasterised.
void showToBake(const sl::World& film, double t) {
  sl::DrawList list;
  if (!composeAt(film, t, list) || !anyBakeable(list)) return;
  sl::OpList baked;
  sl::TileFrame frame;
  sl::bakeStaticItems(list, list.view, kWidth, kHeight, baked, frame);
}

void drawFrame(const sl::World& film, double t) {
  sl::DrawList list;
  if (!composeAt(film, t, list)) return;
  std::vector<float> pixels(std::size_t(kWidth) * kHeight * 4, 0.0f);
  sl::TileFrame frame;
  sl::prepDrawItems(list, list.view, kWidth, kHeight, frame);
  sl::RasterWindow window;
  window.rowStride = kWidth * 4;
  window.toX = kWidth;
  window.toY = kHeight;
  sl::RasterThreads threads;
  threads.count = 1;
  frame.rasterize(pixels.data(), window, threads);
  for (const float v : pixels) check(std::isfinite(v));
}

void mixSound(const std::shared_ptr<const sl::World>& film) {
  sl::FilmSound sound = sl::filmSound(*film);
  sl::attachLayerClocks(sound, film);
  sound.duration = std::min(sound.duration, kMixSeconds);
  sl::SoundMix mix;
  if (!sl::mixFilmSound(sound, mix)) return;
  check(finiteSamples(mix.voice) && finiteSamples(mix.music) && finiteSamples(mix.effects1) &&
        finiteSamples(mix.effects2));
  for (const double level :
       {mix.voicePeak, mix.musicPeak, mix.effectsPeak, mix.mixPeak, mix.speechLevel, mix.musicUnderVoice})
    check(std::isfinite(level));
  for (const sl::SoundCue& cue : mix.cues) check(std::isfinite(cue.time) && std::isfinite(cue.length));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // One thread per unit: a slow input shows as a slow unit, not as a
  // busy machine, and the caches stay small so memory is the frame's own.
  setenv("SL_PREP_THREADS", "1", 1);
  sl::setFrameCacheBudget(std::size_t(16) << 20);
  sl::setPictureCacheBudget(std::size_t(16) << 20);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* bytes = reinterpret_cast<const char*>(data);
  const char* nul = static_cast<const char*>(std::memchr(bytes, 0, size));
  const std::size_t jsonSize = nul ? std::size_t(nul - bytes) : size;
  if (jsonSize > kMaxFilmBytes) return 0;
  const double at = nul && jsonSize + 1 < size ? double(std::uint8_t(nul[1])) / 255.0 : 0.5;
  sl::Json value;
  std::string error;
  if (!sl::parseJson(std::string_view(bytes, jsonSize), value, error) || !value.isObject()) return 0;
  // A folder that does not exist: files the film names are not found.
  const std::shared_ptr<const sl::World> film =
      sl::buildWorld(std::move(value), "/nonexistent-film-folder/world.json", "");
  check(film != nullptr);
  // The film keeps its length as written; a host asks for times within a
  // clip it can hold, an hour at most here.
  const double length = film->duration > 0 ? std::min(film->duration, 3600.0) : 0.0;
  const double t = at * length;
  showToBake(*film, std::max(t - kFrameSeconds, 0.0));
  drawFrame(*film, t);
  sl::forgetBakes();
  sl::clearBoilCache();
  if (film->errors.empty()) mixSound(film);
  return 0;
}
