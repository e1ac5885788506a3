#pragma once
// The World effect's film options: the look and framing a film is loaded
// with, overriding what the film and its kit say. Numbers below 0 and empty
// texts override nothing.
#include <string>

namespace sl {

struct FilmLook {
  std::string kit;             // a kit name replacing the film's
  double wash = -1;
  double tintAmount = -1;
  double texture = -1;         // the crease amount, or the deduv amount (see the look reader)
  double deduvAmount = -1;
  double marks = -1;           // the World effect leaves these four at -1
  double boil = -1;
  double restate = -1;
  double fillBoil = -1;
  std::string tint;            // none, warm, cool or cream
  std::string deduv;           // a deduv name (or a crease name, or "none")
  std::string crease;          // a crease name or "none"
  int captions = -1;           // 1 on, 0 off, -1 the film's
  double captionSize = 1;
  double captionPosition = 0;
  double depthOfField = 1;
  double vignette = -1;
  double grain = 0;
  bool draft = false;
  double zoom = 1;
  double panX = 0, panY = 0;
  double slip = 0;             // the time slip, seconds
  int shot = 0;
  int layer = 0;
  int labels = -1;             // as captions
  double labelSize = 1;
  double labelOpacity = 1;
  double edge = -1;
  bool transparent = false;
};

// The options of the film being built on this thread; null (no overrides)
// except while a film loader builds with options.
extern thread_local const FilmLook* currentFilmOptions;

}  // namespace sl
