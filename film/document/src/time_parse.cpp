/*
 * Turns a JSON value into a TimeRef and adds two times without leaving the finite range. A bare
 * number or "word" gives a word index, "say" a spoken word with its count, and "s" plain seconds.
 * The first of these keys found decides: a wrong type under it fails the parse instead of trying
 * the next.
 */
#include "film/document/time_ref.h"

#include <algorithm>
#include <limits>

#include "film/document/whole_number.h"

namespace sl {

bool parseTimeRef(const Json& value, TimeRef& ref) {
  // Reset first, so a failed parse leaves a default reference, not the caller's old one.
  ref = TimeRef();
  if (value.isNumber()) {
    ref.kind = TimeRef::WordIndex;
    ref.wordIndex = roundedIndex(value.number);
    return true;
  }
  if (!value.isObject()) return false;
  if (const Json* word = value.find("word")) {
    if (!word->isNumber()) return false;
    ref.kind = TimeRef::WordIndex;
    ref.wordIndex = roundedIndex(word->number);
  } else if (const Json* say = value.find("say")) {
    if (!say->isString()) return false;
    ref.kind = TimeRef::SaidWord;
    ref.word = say->text;
    // Without "nth" the first utterance is meant; a fraction is cut off, so 2.9 counts as 2.
    ref.nth = truncatedInt(jsonNumber(value, "nth", 1));
  } else {
    const Json* s = value.find("s");
    if (!s || !s->isNumber()) return false;
    ref.kind = TimeRef::Seconds;
    ref.seconds = s->number;
  }
  ref.offset = jsonNumber(value, "offset", 0);
  return true;
}

double addSeconds(double a, double b) {
  constexpr double kLargest = std::numeric_limits<double>::max();
  // Two huge times can sum to infinity; the clamp brings that back to the largest finite double.
  return std::clamp(a + b, -kLargest, kLargest);
}

}  // namespace sl
