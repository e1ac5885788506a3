// vellora-film titles: the viewer's titles of a film's ids.
#include "titles_command.h"

#include <cstdio>
#include <cstring>

#include "command_line.h"
#include "film/document/film_cache.h"
#include "film/document/world.h"
#include "film/frames/layer_titles.h"
#include "film_check.h"
#include "platform/printable.h"

namespace sl {

namespace {

const char* const kTitlesUsage = "usage: vellora-film titles FILM [--kit NAME] [--resources DIR]\n";

// One line each: a tab or newline in an id or a title is written out.
void addLine(std::string& out, const char* kind, const std::string& id, const World& film) {
  out.append(kind)
      .append("\t")
      .append(platform::printable(id))
      .append("\t")
      .append(platform::printable(layerTitle(film, id)))
      .append("\n");
}

}  // namespace

std::string filmTitlesReport(const World& film) {
  std::string out;
  for (const Layer& l : film.layers) addLine(out, "layer", l.id, film);
  for (const Link& l : film.links) addLine(out, "link", l.id, film);
  for (const Flow& f : film.flows) addLine(out, "flow", f.id, film);
  return out;
}

int titlesCommand(int argc, char** argv) {
  if (argc < 3) return usageMistake("missing arguments to titles", kTitlesUsage);
  std::string kit;
  for (int i = 3; i < argc; i += 2) {
    if (i + 1 >= argc) return unknownOption(argv[i], false, kTitlesUsage);
    if (std::strcmp(argv[i], "--kit") == 0)
      kit = argv[i + 1];
    else if (std::strcmp(argv[i], "--resources") != 0)
      return unknownOption(argv[i], true, kTitlesUsage);
  }
  if (const std::string mistake = inputMistake(argv[2]); !mistake.empty()) return commandFailed(mistake);
  const auto film = loadWorldCached(argv[2], kit, nullptr);
  if (const std::string mistake = kitOptionMistake(*film, kit, "--kit "); !mistake.empty())
    return usageMistake(mistake, kTitlesUsage);
  // A film with errors still has titles: the viewer asks about it too.
  sayLines("E: ", film->errors);
  const std::string report = filmTitlesReport(*film);
  std::fwrite(report.data(), 1, report.size(), stdout);
  return film->errors.empty() ? 0 : 1;
}

}  // namespace sl
