#include "film/document/kit_lookup.h"

#include <sys/stat.h>

#include <cerrno>

#include "builtin_kit_texts.h"
#include "film/document/json.h"
#include "film/document/kits.h"
#include "film/document/world.h"
#include "platform/file_read.h"

namespace sl {

namespace {

// Whether a kit file is taken to stand at path: anything there, and also a
// name that can't be followed (a link loop, a link to nothing, a folder it
// may not look in). The read then says what is wrong, rather than the
// lookup going on to say there is no such kit.
bool kitFileAt(const std::string& path) {
  struct stat st;
  if (platform::nameHoldsNul(path)) return false;
  if (::stat(path.c_str(), &st) == 0) return true;
  if (errno != ENOENT && errno != ENOTDIR) return true;
  return ::lstat(path.c_str(), &st) == 0;
}

bool readKitFile(const std::string& path, Json& object, std::string& error) {
  if (readJsonFile(path, object, error)) return true;
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 && errno == ENOENT && ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
    error = "can't open " + path + ": it is a link to a file that isn't there";
  return false;
}

std::string tableNames() {
  std::string list;
  for (const BuiltinKitText& k : builtinKitTexts()) {
    if (!list.empty()) list += ", ";
    list += k.name;
  }
  return list;
}

}  // namespace

const std::vector<BuiltinKitText>& builtinKitTexts() {
  static const std::vector<BuiltinKitText> table = [] {
    std::vector<BuiltinKitText> out;
    for (std::size_t i = 0; i < kBuiltinKitCount; ++i) out.push_back({kBuiltinKits[i].name, kBuiltinKits[i].text});
    return out;
  }();
  return table;
}

std::string joinPath(const std::string& folder, const std::string& path) {
  if (path.empty() || path[0] == '/' || (path.size() >= 2 && path[1] == ':') || folder.empty()) return path;
  return folder + "/" + path;
}

std::vector<std::string> builtinKitNames() {
  static const char* const preferred[] = {"blueprint",     "flat-infographic", "deduv-diorama", "red-papercut",
                                          "soft-glow",     "sticker-popup",    "toon",          "toy-blocks"};
  const auto& table = builtinKitTexts();
  const auto inTable = [&table](std::string_view name) {
    for (const BuiltinKitText& k : table)
      if (k.name == name) return true;
    return false;
  };
  std::vector<std::string> out;
  for (const char* p : preferred)
    if (inTable(p)) out.emplace_back(p);
  for (const BuiltinKitText& k : table) {
    bool listed = false;
    for (const char* p : preferred) listed = listed || k.name == p;
    if (!listed) out.emplace_back(k.name);
  }
  return out;
}

std::string kitFilePath(const std::string& name, const std::string& filmFolder) {
  // A kit file may sit anywhere the name leads ("looks/dusk", "../kits/dusk",
  // a full path); the JSON reader takes only a regular file within its bound.
  if (std::string beside = joinPath(filmFolder, name + ".kit.json"); kitFileAt(beside)) return beside;
  if (isValidKitName(name))
    if (std::string inFolder = joinPath(joinPath(kitFolder(), name), "kit.json"); kitFileAt(inFolder)) return inFolder;
  return {};
}

bool findKitObject(const std::string& name, const std::string& filmFolder, Json& object, std::string& error) {
  // A file is taken as soon as it exists: one that does not read is an error,
  // not a reason to look further.
  if (const std::string path = kitFilePath(name, filmFolder); !path.empty()) return readKitFile(path, object, error);
  for (const BuiltinKitText& k : builtinKitTexts()) {
    if (k.name != name) continue;
    std::string why;
    if (parseJson(k.text, object, why)) return true;
    error = "built-in kit " + name + ": " + why;
    return false;
  }
  error = "there's no kit called \"" + name + "\" (kits: " + tableNames() + ")";
  return false;
}

bool loadKit(const std::string& name, const std::string& filmFolder, Kit& kit, std::string& error) {
  kit = Kit();
  kit.name = name;
  Json object;
  if (!findKitObject(name, filmFolder, object, error)) return false;
  std::vector<std::string> problems;
  readKit(object, kit, problems);
  if (problems.empty()) return true;
  error = problems.front();
  return false;
}

void checkKitRole(const World& film, std::vector<std::string>& problems, const std::string& role,
                  const std::string& where) {
  if (role.empty() || film.kit.roles.count(role) || role == "ink" || role == "accent" || role == "deduv") return;
  std::string list;
  for (const auto& [name, colours] : film.kit.roles) {
    if (!list.empty()) list += ", ";
    list += name;
  }
  problems.push_back(where + ": the kit \"" + film.kitName + "\" has no role \"" + role + "\" (roles: " + list + ")");
}

}  // namespace sl
