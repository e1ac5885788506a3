#pragma once
// Numbers in the files of this library are written with a dot, whatever
// LC_NUMERIC the host process has set.
#include <locale.h>

#include <cstdlib>

namespace house {

// strtod in the "C" locale.
inline double cStrtod(const char* s, char** end) {
  static const locale_t c = newlocale(LC_NUMERIC_MASK, "C", locale_t(0));
  return c ? strtod_l(s, end, c) : std::strtod(s, end);
}

}  // namespace house
