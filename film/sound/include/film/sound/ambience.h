#pragma once
// The sounds of effects track 2 that follow the film's own timing, made
// sample by sample: ambience loops a sound entry names (water, stream, wind,
// forest, creak, grind, clack), the drawing tool's scratch while drawings
// are drawn on, and a swish for each shot that enters by a page turn. The
// noise comes from two fixed-seed generators, so a film always sounds the
// same.
#include <cstddef>
#include <memory>

#include "film/sound/sound_mix.h"

namespace sl {

// Level factors of the loops; an unknown name is silent.
double ambienceLevel(const std::string& loop);

// Every entry with a loop, in list order, into track (already the film's
// length; nothing is added past its end). base is the effects' level factor.
void addAmbienceLoops(const FilmSound& film, double base, SoundTrack& track);
// The drawing events' scratches, then the page turns' swishes. The caller
// checks the drawing style is on with a sound level above 0.
void addDrawingSounds(const FilmSound& film, double base, SoundTrack& track);

// The same sounds (the loops, then with drawing the scratches and page
// turns) for a track of frames that is never held whole: add(from, to, ...)
// adds frames [from, to) into left and right (index 0 is frame from), the
// stretches in order and without gaps. The samples are those of the two
// functions above, bit for bit; film must outlive the stream.
class AmbienceStream {
 public:
  AmbienceStream(const FilmSound& film, double base, std::size_t frames, bool drawing);
  ~AmbienceStream();
  void add(std::size_t from, std::size_t to, float* left, float* right);
  // Back to frame 0 (the noise is not worked out again).
  void rewind();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace sl
