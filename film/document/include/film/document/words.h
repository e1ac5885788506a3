#pragma once
// Small text operations of the film reader.
#include <string>
#include <string_view>
#include <vector>

namespace sl {

// The words between white-space bytes; runs of white space give no empty words.
std::vector<std::string> splitWords(std::string_view text);

// The matching key of a word or name: ASCII letters lower-cased and digits,
// bytes of UTF-8 characters kept as they are, everything else (blanks,
// punctuation, apostrophes) dropped. "Wi-Fi 6" and "wifi6" match; "café"
// and "cafe" do not, nor do two words in another script.
std::string nameKey(std::string_view text);

// Ends in ".", "!" or "?", or in one of them followed by a double quote or
// ")". An empty text does not.
bool endsSentence(std::string_view text);

}  // namespace sl
