#include "film/document/captions.h"

#include "film/document/world.h"

namespace sl {

void buildCaptions(World& film, std::vector<std::string>& warnings) {
  film.captions.clear();
  if (film.words.empty()) return;
  readCaptionScript(film, &warnings);
}

}  // namespace sl
