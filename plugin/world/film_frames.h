#pragma once
// Film frames kept for the viewer overlay: the render stores the layout of
// the frames it drew (item boxes, view, stage camera) so that the overlay
// can draw and pick on them without composing the frame again.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "film/document/world.h"
#include "film/frames/draw_list.h"

namespace world {

struct FilmOverlayFrame {
  double time = 0;  // scene time in frames
  int width = 0, height = 0;
  uint64_t editCount = 0;
  std::string scenePath;
  std::shared_ptr<const sl::World> film;
  sl::DrawList drawList;  // only the stage flag, shot camera, view and item boxes
  double filmTime = 0;
};

// Counts the viewer's successful writes of films in this process: a frame
// prepared before a write never stands for the film after it.
uint64_t filmEditCount();
void bumpFilmEditCount();

// The four members of a frame's draw list the overlay reads.
void copyOverlayLayout(const sl::DrawList& from, sl::DrawList& to);

// One World instance's frames, newest last. Renders on several threads
// store, the interface thread searches.
class OverlayFrames {
 public:
  static constexpr size_t kMaxFrames = 6;
  // Refreshes the frame of the same time, size and path, else appends one
  // and drops the oldest beyond six.
  void keepOverlayFrame(const std::string& path, double time, int width, int height,
                        std::shared_ptr<const sl::World> film, const sl::DrawList& list, double filmTime);
  // The newest frame of exactly this time, path and edit count whose shape
  // is width x height (any size).
  bool find(const std::string& path, double time, int width, int height, FilmOverlayFrame& out) const;
  std::vector<FilmOverlayFrame> snapshot() const;

 private:
  mutable std::mutex mutex_;
  std::vector<FilmOverlayFrame> frames_;
};

}  // namespace world
