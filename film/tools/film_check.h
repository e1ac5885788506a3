#pragma once
// vellora-film check FILM [--kit NAME] [--look key=value ...]: loads a film
// through the film cache as the World effect would, with the look options
// given, and prints its problems and a summary of what was read.
#include <string>
#include <vector>

#include "film/document/film_options.h"
#include "film/document/world.h"

namespace sl {

// "E: <error>" lines, then "W: <warning>" lines, each in reading order, then
// a "W: " line for each of more (what the check found beyond the file's own
// warnings), then the summary as JSON (meta values, kit, labels, drawings,
// layers, and the model and shots when the film has them). Each message is
// one line: its control bytes are written out.
std::string filmCheckReport(const World& film, const std::vector<std::string>& more = {});

// One "key=value" of --look into options; false for an unknown key or a
// value that does not read as the key's kind.
bool setFilmLookOption(FilmLook& options, const std::string& assignment);

// A kit the command line names (--kit NAME, --look kit=NAME) that the film
// found nowhere it looks: "<option><NAME>: there's no kit called ...", else "".
std::string kitOptionMistake(const World& film, const std::string& kit, const char* option = "--look kit=");

// When layers stand somewhere but none of them on the stage (what is pinned
// to the screen aside), at any of the film's starts, ends, shots and action
// ends: the warning naming the stage as the film writes it and the box the
// layers stand within; else "".
std::string stageWithoutLayersWarning(const World& film);

int checkCommand(int argc, char** argv);

}  // namespace sl
