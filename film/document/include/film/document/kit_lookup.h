#pragma once
// Finding a film's kit by name: a kit file beside the film, then the user's
// kit folder, then the eleven kits built in; and the check of the role names
// a film uses against its kit.
#include <string>
#include <string_view>
#include <vector>

#include "film/document/kit.h"

namespace sl {

struct World;

// Resets kit to the defaults with the asked-for name, then reads the first
// found of joinPath(filmFolder, <name>.kit.json), <kitFolder()>/<name>/kit.json
// (only for a valid kit name) and the built-in kit of exactly that name.
// False with error set when none exists ("there's no kit called ..."), when
// the file found does not read (not a regular file, over the JSON reader's
// bound, bad JSON; no other place is tried), or when the kit has a bad
// colour (the first such message; the kit is read all the same). error is
// left as it was on success.
bool loadKit(const std::string& name, const std::string& filmFolder, Kit& kit, std::string& error);

// The search of loadKit without the reading: the kit object found for the
// name, or false with error set as loadKit sets it.
bool findKitObject(const std::string& name, const std::string& filmFolder, Json& object, std::string& error);

// The kit file findKitObject reads for name: beside the film, then in the
// kit folder. Empty when it would take a built-in kit or find none.
std::string kitFilePath(const std::string& name, const std::string& filmFolder);

// path itself when it is empty, starts with '/', has a drive letter (':' as
// its second character) or folder is empty; else folder + "/" + path.
std::string joinPath(const std::string& folder, const std::string& path);

// The built-in kits in their table order, each a kit object's JSON text.
struct BuiltinKitText {
  std::string_view name;
  std::string_view text;
};
const std::vector<BuiltinKitText>& builtinKitTexts();

// The built-in names in the order of the World effect's kit choice (its
// stored choices): the preferred kits first, then the rest in table order.
std::vector<std::string> builtinKitNames();

// Adds "<where>: the kit \"<film's kit name>\" has no role \"<role>\"
// (roles: <the kit's roles>)" to problems unless the role is empty, one of
// the kit's, or "ink", "accent" or "deduv".
void checkKitRole(const World& film, std::vector<std::string>& problems, const std::string& role,
                  const std::string& where);

}  // namespace sl
