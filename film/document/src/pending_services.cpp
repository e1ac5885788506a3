// Stand-ins for services that arrive with the kit lookup, the film look and
// the drawing reader (see pending_services.h). Each does the least that
// keeps a film readable: the default kit, no look, no drawings.
#include "pending_services.h"

#include "film/document/world.h"

namespace sl {

namespace {
thread_local const FilmLook* tCurrentOptions = nullptr;
}

bool loadKit(const std::string& name, const std::string&, Kit& kit, std::string& message) {
  kit = Kit();
  kit.name = name;
  if (name == "flat-infographic") return true;
  message = "there's no kit called \"" + name + "\"";
  return false;
}

void readLook(World&, const Json*, std::vector<std::string>&) {}

const FilmLook* currentFilmOptions() { return tCurrentOptions; }
void setCurrentFilmOptions(const FilmLook* options) { tCurrentOptions = options; }

std::string joinPath(const std::string& folder, const std::string& name) {
  if (name.empty() || name[0] == '/' || (name.size() >= 2 && name[1] == ':') || folder.empty()) return name;
  return folder + "/" + name;
}

void checkKitRole(const World& film, std::vector<std::string>& warnings, const std::string& role,
                  const std::string& where) {
  if (role.empty() || role == "ink" || role == "accent" || role == "deduv" || film.kit.roles.count(role)) return;
  std::string names;
  for (const auto& [n, r] : film.kit.roles) names += (names.empty() ? "" : ", ") + n;
  warnings.push_back(where + ": the kit \"" + film.kitName + "\" has no role \"" + role + "\" (roles: " + names + ")");
}

std::string refHead(std::string_view reference) {
  return std::string(reference.substr(0, reference.find_first_of("./")));
}

void readDrawingEntry(const std::string& name, const Json&, Drawing& drawing, std::vector<std::string>&) {
  drawing = Drawing();
  drawing.name = name;
}

std::string readPictureSource(World&, const std::string& source, bool, bool, std::string& message) {
  message = "can't read the picture \"" + source + "\" (pictures are not read yet)";
  return {};
}

}  // namespace sl
