#pragma once
// Small text operations of the film reader.
#include <string>
#include <string_view>
#include <vector>

namespace sl {

// The words between white-space bytes; runs of white space give no empty words.
std::vector<std::string> splitWords(std::string_view text);

// Letters and digits only, lower-cased: the matching key of a word or name.
std::string nameKey(std::string_view text);

}  // namespace sl
