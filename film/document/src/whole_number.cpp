/*
 * Converts doubles to int without casting a value int can't hold, which C++ leaves undefined:
 * truncatedInt holds such values to the int limits, while roundedIndex turns them into 0.
 */
#include "film/document/whole_number.h"

#include <climits>
#include <cmath>

namespace sl {

int truncatedInt(double x) {
  // NaN fails both comparisons below and would reach the cast, so it leaves first.
  if (std::isnan(x)) return 0;
  if (x >= double(INT_MAX)) return INT_MAX;
  if (x <= double(INT_MIN)) return INT_MIN;
  return int(x);
}

int roundedIndex(double x) {
  if (!std::isfinite(x)) return 0;
  const double r = std::round(x);  // halves away from zero
  if (r > double(INT_MAX) || r < double(INT_MIN)) return 0;
  return int(r);
}

}  // namespace sl
