#pragma once
// vellora-film titles FILM [--kit NAME]: every layer, link and flow id of a
// film with the title the World effect's viewer gives it.
#include <string>

namespace sl {

struct World;

// One line per id, layers in order, then links, then flows:
// "layer<TAB>id<TAB>title" (link, flow likewise).
std::string filmTitlesReport(const World& film);

int titlesCommand(int argc, char** argv);

}  // namespace sl
