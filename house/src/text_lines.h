#pragma once
// Splits a text at line feeds, dropping one trailing carriage return per line.
#include <string>

namespace house {

template <class F>
void forEachLine(const std::string& text, F&& onLine) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    onLine(line);
  }
}

}  // namespace house
