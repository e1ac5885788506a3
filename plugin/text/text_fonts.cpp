// The Font choice of the text page turned into a face the machine has.
#include <string>

#include "assets/font_list.h"
#include "text/text_effect.h"

namespace {

// Only the space character counts: names may hold other blanks on purpose.
std::string stripSpaces(const std::string& s) {
  const size_t first = s.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

}  // namespace

std::pair<std::string, std::string> resolveTextFont(int fontIndex, const std::string& typedName,
                                                    const std::string& typedStyle, const FontFinder& find) {
  const auto& suite = assets::suiteFontFamilies();
  if (fontIndex >= 1 && fontIndex <= int(suite.size())) return {suite[size_t(fontIndex - 1)], "Regular"};
  if (fontIndex != kTextOtherFontIndex) return {};

  std::string name = stripSpaces(typedName), style = stripSpaces(typedStyle);
  if (!name.empty() && !find(name, style)) {
    // "Segoe UI Black": family "Segoe UI" with style "Black", then "Segoe" with "UI Black".
    for (size_t at = name.rfind(' '); at != std::string::npos; at = at ? name.rfind(' ', at - 1) : std::string::npos) {
      const std::string family = name.substr(0, at);
      std::string split = name.substr(at + 1);
      if (!style.empty()) split += " " + style;
      split = stripSpaces(split);
      if (find(family, split)) {
        name = family;
        style = split;
        break;
      }
    }
  }
  if (const auto face = find(name, style)) return {face->family, face->style};
  return {name, style};
}
