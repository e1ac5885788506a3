#pragma once
// Friendly names for the ids of a film (layers, parts, links, flows), as the
// World effect's viewer shows them: the film's own words where it has them
// (a label naming the thing, a cut drawing's "about"), else the id rewritten
// as words. UTF-8 byte strings; letters and digits are ASCII. Pure functions
// of the film; safe on any thread.
#include <optional>
#include <string>
#include <string_view>

namespace sl {

struct World;

// The id as words: "-cut", "-deduv", "-card", "-sticker", "-rig" and "fg-",
// "bg-", "mg-" dropped, separators as single spaces, a space before a digit
// that follows a letter, the first letter upper case (fg-pot-2: Pot 2).
std::string titleFromId(std::string_view id);

// The first letter in lower case when the second is not upper case (Pot 2:
// pot 2; TV set and X stay).
std::string lowerTitleStart(std::string_view text);

// The text of the first label (neither a title nor a number) naming id.
std::optional<std::string> namingLabelText(const World& film, std::string_view id);

// The name of layer i: a label naming it, its text in typographic quotes, a
// cut drawing's subject, a figure's own name, its drawing's name (numbered
// when several layers share the drawing), its component's, or its id.
std::string cutStateDetail(const World& film, int layer);

// The title of any id of the film: a special word (all, book, set), a flow,
// a link, a layer or one of its parts, or anything else rewritten.
std::string layerTitle(const World& film, std::string_view id);

}  // namespace sl
