/*
 * Cuts text into words at ASCII white space, reduces text to a key for comparing, and tells
 * whether text ends a sentence. All three work byte by byte and don't depend on the locale.
 */
#include "film/document/words.h"

namespace sl {

std::vector<std::string> splitWords(std::string_view text) {
  std::vector<std::string> out;
  std::string word;
  for (const char c : text) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') {
      if (!word.empty()) out.push_back(std::move(word));
      // A moved-from string has an unspecified value, so it is cleared before the next word is
      // gathered.
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) out.push_back(std::move(word));
  return out;
}

// Drops ASCII punctuation and spaces and lowers ASCII capitals: "Don't!" gives "dont". Bytes from
// 0x80 up are kept, so UTF-8 letters stay whole but keep their case. Text of punctuation alone
// gives an empty key.
std::string nameKey(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c >= 'A' && c <= 'Z')
      out += char(c - 'A' + 'a');
    else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || static_cast<unsigned char>(c) >= 0x80)
      out += c;
  }
  return out;
}

bool endsSentence(std::string_view text) {
  const auto stop = [](char c) { return c == '.' || c == '!' || c == '?'; };
  if (text.empty()) return false;
  if (stop(text.back())) return true;
  // Looks behind one closing mark only: a full stop followed by a quote ends a sentence, a full
  // stop followed by a quote and a bracket does not.
  return text.size() >= 2 && (text.back() == '"' || text.back() == ')') && stop(text[text.size() - 2]);
}

}  // namespace sl
