/*
 * Reads "A-B" frame ranges and "WxH" sizes, refusing text left over after the numbers.
 */
#include "frame_args.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace sl {

bool readFrameRange(const char* text, long maxFrames, long& a, long& b) {
  char* end = nullptr;
  errno = 0;
  a = std::strtol(text, &end, 10);
  if (end == text || *end != '-' || errno) return false;
  const char* second = end + 1;
  b = std::strtol(second, &end, 10);
  if (end == second || *end || errno) return false;
  // Both ends count: 0-9 is ten frames, so maxFrames must be at least 10.
  return a >= 0 && a <= b && b <= 10000000 && b - a < maxFrames;
}

bool readFrameSize(const char* text, int minSide, int maxSide, int& w, int& h) {
  char extra = 0;
  // The extra %c catches a tail: "640x360p" reads three items, not two.
  return std::sscanf(text, "%dx%d%c", &w, &h, &extra) == 2 && w >= minSide && h >= minSide && w <= maxSide &&
         h <= maxSide;
}

}  // namespace sl
