/*
 * Keeps the layouts of recently drawn frames in a short list under a mutex, next to an atomic
 * count of film edits for the whole process. Each stored frame is stamped with the count of that
 * moment, and a search accepts only frames whose stamp equals the present count. One bump
 * therefore retires all stored frames without touching any list.
 */
#include "world/film_frames.h"

namespace world {

namespace {
std::atomic<uint64_t> gEdits{0};
}

uint64_t filmEditCount() { return gEdits.load(); }
void bumpFilmEditCount() { gEdits.fetch_add(1); }

void copyOverlayLayout(const sl::DrawList& from, sl::DrawList& to) {
  to.stage = from.stage;
  to.shotCamera = from.shotCamera;
  to.view = from.view;
  to.layerBoxes = from.layerBoxes;
}

void OverlayFrames::keepOverlayFrame(const std::string& path, double time, int width, int height,
                                     std::shared_ptr<const sl::World> film, const sl::DrawList& list,
                                     double filmTime) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (FilmOverlayFrame& f : frames_) {
    // The edit count is not part of the match, so drawing the same frame after an edit renews the
    // stale entry and its stamp in place.
    if (f.time != time || f.width != width || f.height != height || f.scenePath != path) continue;
    f.film = std::move(film);
    copyOverlayLayout(list, f.drawList);
    f.filmTime = filmTime;
    f.editCount = filmEditCount();
    return;
  }
  FilmOverlayFrame f;
  f.time = time;
  f.width = width;
  f.height = height;
  f.editCount = filmEditCount();
  f.scenePath = path;
  f.film = std::move(film);
  copyOverlayLayout(list, f.drawList);
  f.filmTime = filmTime;
  frames_.push_back(std::move(f));
  if (frames_.size() > kMaxFrames) frames_.erase(frames_.begin());
}

bool OverlayFrames::find(const std::string& path, double time, int width, int height, FilmOverlayFrame& out) const {
  const uint64_t edits = filmEditCount();
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto it = frames_.rbegin(); it != frames_.rend(); ++it) {
    if (it->time != time || it->scenePath != path || it->editCount != edits) continue;
    // Compares shapes by cross products, free of rounding, in 64 bits against overflow. A 960 x
    // 540 frame serves 1920 x 1080, as 1920 * 540 = 1080 * 960.
    if (int64_t(width) * it->height != int64_t(height) * it->width) continue;
    out = *it;
    return true;
  }
  return false;
}

std::vector<FilmOverlayFrame> OverlayFrames::snapshot() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return frames_;
}

}  // namespace world
