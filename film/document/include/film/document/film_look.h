#pragma once
// The World effect's film options: its look page as the film reader and the
// film cache see them. Everything from kit to edit's edge shapes the built
// film (and so keys the film cache); zoom, pan, slip, shot, layer and
// transparent only change how a built film is shown.
#include <string>

namespace sl {

struct FilmLook {
  std::string kit;            // a kit name that replaces the film's; empty: the film's
  // Below 0: no override. The World effect leaves marks, boil, restate and
  // fillBoil at -1.
  double wash = -1;
  double tintAmount = -1;
  double texture = -1;
  double deduvAmount = -1;
  double marks = -1;
  double boil = -1;
  double restate = -1;
  double fillBoil = -1;
  // Empty: no override. deduv is a deduv name, crease a crease name or "none".
  std::string tint;
  std::string deduv;
  std::string crease;
  int captions = -1;          // 1 on, 0 off, -1 the film's choice
  double captionSize = 1;
  double captionPosition = 0;
  double depthOfField = 1;
  double vignette = -1;       // below 0: the kit's
  double grain = 0;
  bool draft = false;
  double zoom = 1;
  double panX = 0, panY = 0;
  double slip = 0;            // seconds the film runs ahead of the clip
  int shot = 0;
  int layer = 0;
  int labels = -1;            // 1 show, 0 hide, -1 the film's choice
  double labelSize = 1;
  double labelOpacity = 1;
  double edge = -1;           // below 0: the film look's
  bool transparent = false;
};

}  // namespace sl
