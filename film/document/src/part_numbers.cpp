/*
 * Numbers a part tree parent first, with the caller's counter running on.
 */
#include "film/document/part_numbers.h"

namespace sl {

void numberParts(std::vector<DPart>& parts, int& counter) {
  for (DPart& part : parts) {
    part.index = counter++;
    numberParts(part.children, counter);
  }
}

}  // namespace sl
