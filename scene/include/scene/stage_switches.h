#pragma once
// The per-thread mark of a stage picture being drawn inside a flat scene:
// a plan built while it is set leaves out the print pass, which the flat
// scene around it applies once. (The thin-line switch is
// deduv::thinFixEnabled, deduv/scene_pictures.h.)
namespace deduv {

// Sets the calling thread's mark and gives back its previous value, which
// the caller restores on every way out (leaveStageFrameGuard).
void enterStageFrameGuard(bool& previous);
void leaveStageFrameGuard(bool previous);
// Whether the calling thread is drawing a stage picture now.
bool insideStageFrame();

// The mark for one scope, restored however the scope ends.
class StageFrameGuard {
 public:
  StageFrameGuard() { enterStageFrameGuard(previous_); }
  ~StageFrameGuard() { leaveStageFrameGuard(previous_); }
  StageFrameGuard(const StageFrameGuard&) = delete;
  StageFrameGuard& operator=(const StageFrameGuard&) = delete;

 private:
  bool previous_ = false;
};

}  // namespace deduv
