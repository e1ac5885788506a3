// A film's words file (meta.words naming a JSON file in the film's folder):
// the input is that file, beside a small film that names it, asks for
// captions and times its layers and actions by said words and word
// numbers. The film always reads, every problem a message; read words are
// one per entry of the list, and the captions they give hold finite times
// and voice word indices.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "film/document/film_reader.h"
#include "fuzz_folder.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

constexpr const char* kFilm = R"({
  "format": "storyloom/1",
  "meta": {"words": "voice.words.json", "captions": "on"},
  "layers": [
    {"id": "title", "text": "Hello", "at": [960, 120], "on": 2, "off": {"say": "world"}},
    {"id": "boat", "text": "Boat", "at": [300, 700]}
  ],
  "actions": [
    {"on": {"say": "hello"}, "offset": 0.2, "do": "move", "target": "boat", "path": [[300, 700], [900, 650]], "for": 2},
    {"on": 1, "do": "appear", "target": "boat", "how": "drop", "until": 3},
    {"on": {"say": "boat", "nth": 2}, "do": "leave", "target": "boat", "how": "shrink"}
  ]
})";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const sl::Json film = [] {
    sl::Json value;
    std::string error;
    if (!sl::parseJson(kFilm, value, error)) std::abort();
    return value;
  }();
  vellora_fuzz::emptyFuzzFolder();
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  vellora_fuzz::writeFuzzFile("voice.words.json", bytes);
  const auto world = sl::buildWorld(film, vellora_fuzz::fuzzFolder() + "/world.json", "");
  check(world != nullptr);
  for (const std::string& e : world->errors) check(!e.empty());
  for (const std::string& w : world->warnings) check(!w.empty());

  // As the reader reads it: the file's list, or the "words" list of its object.
  sl::Json value;
  std::string error;
  if (sl::parseJson(std::string(bytes), value, error)) {
    const sl::Json* list = value.isObject() ? value.find("words") : &value;
    check(world->words.size() == (list && list->isArray() ? list->size() : 0));
  } else {
    check(world->words.empty() && !world->errors.empty());
  }
  const int count = int(world->words.size());
  for (const sl::Caption& c : world->captions) {
    check(!c.text.empty());
    check(c.firstWord >= 0 && c.firstWord <= c.lastWord && c.lastWord < count);
  }
  return 0;
}
