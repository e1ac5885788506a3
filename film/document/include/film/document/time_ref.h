#pragma once
// Moments of a film: in seconds, or by the words of its voice, so that a film
// stays in step when the voice is recorded again.
#include <string>

#include "film/document/json.h"

namespace sl {

// One timed word of the voice.
struct Word {
  std::string text;  // "word" of the entry, else its "text"
  std::string key;   // lower-cased letters and digits of text (nameKey)
  double start = 0;  // seconds
  double end = 0;    // defaults to start
};

// A moment as the film gives it; resolved to seconds by the film.
struct TimeRef {
  enum Kind : int { None = 0, Seconds = 1, WordIndex = 2, SaidWord = 3 };
  int kind = None;
  double seconds = 0;   // Seconds: {"s": seconds}
  int wordIndex = 0;    // WordIndex: into the voice's words
  int nth = 1;          // SaidWord: which occurrence (below 2: the first)
  std::string word;     // SaidWord: as written
  double offset = 0;    // added to the resolved time
};

// Resets ref, then reads a moment: a number is a word index (nearest,
// halves away from zero); an object by its first key of "word" (a number),
// "say" (a text, with "nth") or "s" (seconds), plus "offset". False for any
// other value, or when that first key holds the wrong kind.
bool parseTimeRef(const Json& value, TimeRef& ref);

// a + b seconds, held within the largest finite numbers: an offset added to a
// time far out never makes it infinite.
double addSeconds(double a, double b);

}  // namespace sl
