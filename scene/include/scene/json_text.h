#pragma once
// JSON written as text: the one quoting every writer of the scene library
// uses (the check summary, the flat frame, the moves file, expanded stages
// and generated drawings), and a whole value with two-space indents.
#include <string>

#include "scene/json.h"

namespace deduv {

// A JSON string of text: quote and backslash escaped, a line feed as "\n",
// other control letters (platform::letterAt: DEL, C1, the direction
// controls) as "\uXXXX", every other byte as it is.
std::string quoteJsonString(const std::string& text);

// A value as text ending in a line feed: members in their order, short
// lists of plain values on one line. Numbers are as short as reads back
// the same, or "%.Ng" for significantDigits N > 0; never "-0", null when
// not finite.
std::string jsonValueText(const JsonValue& value, int significantDigits = 0);

}  // namespace deduv
