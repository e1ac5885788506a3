/*
 * Swaps a final ".L" and ".R", so "arm.L" gives "arm.R"; other names come back unchanged.
 */
#include "film/document/mirror_name.h"

namespace sl {

std::string mirrorName(const std::string& name) {
  const std::size_t n = name.size();
  if (n <= 2 || name[n - 2] != '.') return name;
  std::string out = name;
  if (name[n - 1] == 'L')
    out[n - 1] = 'R';
  else if (name[n - 1] == 'R')
    out[n - 1] = 'L';
  return out;
}

}  // namespace sl
