#pragma once
// Dragging a piece of a World scene in the viewer: the interface thread
// grabs, notes motions and drops; renders draw a private copy of the scene
// with the piece where the last drag record puts it. Records carry a
// process-wide token, so a record of an ended drag, or of another process
// (saved with a project), never moves anything.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "scene/world.h"

namespace world {

// What a drag needs of its World instance.
class DragHost {
 public:
  virtual ~DragHost() = default;
  virtual std::string scenePath() = 0;
  virtual void setLiveDrag(const std::string& text) = 0;
  virtual void setLastMove(const std::string& text) = 0;
  virtual void clearHold() = 0;
  virtual void log(const std::string& line) = 0;
};

// Guards the latency stamps (and the World's last note).
std::mutex& liveDragMutex();
// 0 while no drag runs, else odd: steady-clock ns of the drag's first motion.
uint64_t liveDragToken();
// When move n's record was written (steady-clock ns); slots are reused every 64 moves.
int64_t liveDragStamp(int32_t move);

struct DragRecord {
  uint64_t token = 0;
  int32_t piece = 0;
  double x = 0, y = 0;
  int32_t move = 0;
};
std::string formatDragRecord(const DragRecord& r);
// Only "drag" and five well-formed fields; the other texts the control carries are not records.
bool parseDragRecord(const std::string& text, DragRecord& r);

// The scene to draw: a copy with the record's piece moved while the record
// belongs to the running drag, else scene itself. move (when given) gets
// the record's move number when a copy is returned.
deduv::WorldPtr applyLiveDrag(const deduv::WorldPtr& scene, const std::string& record, int32_t* move);

// One instance's drag: the interface thread's side.
class PieceDrag {
 public:
  // serial: the instance's move numbers, shared with its reload and undo texts.
  explicit PieceDrag(std::atomic<int32_t>& serial) : serial_(serial) {}
  bool grabPiece(DragHost& host, int index, double& x, double& y);
  void notePieceDrag(DragHost& host, int index, double x, double y);
  void dropPiece(DragHost& host, int index, double x, double y, bool final);

 private:
  std::mutex mutex_;  // one drag step of this instance at a time
  double grabX_ = 0, grabY_ = 0;
  std::string grabName_;
  // Where the scene file holds the piece as far as this drag knows: the grab
  // place, then each place written.
  double fileX_ = 0, fileY_ = 0;
  std::atomic<int32_t>& serial_;
};

}  // namespace world
