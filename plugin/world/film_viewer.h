#pragma once
// The World effect's viewer on a film: the overlay (item outlines, the
// selection, the shot panel, messages), what a pen down takes hold of, and
// the drag that writes the new values into the film file.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ofxDrawSuite.h"
#include "world/film_edit.h"
#include "world/film_frames.h"
#include "world/film_shot.h"

namespace world {

enum class FilmDragMode { None = 0, Piece = 1, SubjectPlace = 2, FillSlider = 3, Orbit = 4, FillStep = 7 };

struct FilmViewerState {
  int selectedItem = -1;
  FilmDragMode mode = FilmDragMode::None;
  double downX = 0, downY = 0;
  double startA = 0, startB = 0;
  double downScale = 1;
  double unitsPerView = 1;
  double captionFraction = 0;
  double sliderX0 = 0, sliderWidth = 1;
  double frameX = 0, frameTop = 0, frameW = 1, frameH = 1;
  double grabX = 0, grabY = 0;
  int shotFileIndex = -1;
  int lockedSide = -1;
  std::map<int, int> sideMemory;
  int64_t lastPenTime = 0;
  std::string before;
  std::string identity;  // of the dragged item at the pen down
  int64_t lastWriteTime = 0;
  bool moved = false;
};

// What the viewer needs of its World instance.
class FilmViewerHost {
 public:
  virtual ~FilmViewerHost() = default;
  virtual std::string scenePath() = 0;
  // The frame at a host time (the instance adds its time offset).
  virtual FilmOverlayFrame frameForOverlay(double hostTime, int width, int height) = 0;
  virtual void setLiveDrag(const std::string& text) = 0;
  virtual void setLastMove(const std::string& text) = 0;
  virtual void clearHold() = 0;
  // The amber lines: the latest note, then the scene file's lines.
  virtual std::vector<std::string> messageLines() = 0;
  // The instance's next live-text number.
  virtual int32_t nextSerial() = 0;
};

class FilmViewer {
 public:
  // Viewer units: W x H the project, Q the pixel scale.
  bool drawOverlay(FilmViewerHost& host, const OfxDrawSuiteV1& suite, OfxDrawContextHandle context, double time,
                   double Q, double W, double H);
  bool pickOverlay(FilmViewerHost& host, double time, double Q, double W, double H, double px, double py);
  bool dragFilmItem(FilmViewerHost& host, double px, double py);
  bool dropFilmItem(FilmViewerHost& host, double px, double py);
  void dragFilmItemTo(FilmViewerHost& host, double x, double y, bool final);
  bool writeFilmMove(FilmViewerHost& host, double a, double b, std::string& error, std::string& message,
                     std::string& after);
  int shotPanelSide(const FilmOverlayFrame& frame, double W, double H, double Q);

  const FilmViewerState& state() const { return state_; }
  // Tests: the steady clock in ns.
  std::function<int64_t()> clock;

 private:
  int64_t now() const;
  bool snapshot(FilmViewerHost& host, const FilmItemAddress& address, const std::vector<std::string>& keys);
  FilmItemAddress draggedAddress(FilmViewerHost& host) const;
  std::vector<std::string> draggedKeys() const;

  FilmViewerState state_;
};

// "This film has n note(s) for its builder: open it in the editor", or empty.
std::string filmNotesText(const std::string& path);

}  // namespace world
