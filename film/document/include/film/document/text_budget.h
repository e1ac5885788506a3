#pragma once
// What a film's texts may hold before anything letters them. One text may
// have kMaxTextCharacters characters on kMaxTextLines lines; all the texts a
// film letters at once (layers, labels, "text" actions, component dials) may
// come to kMaxFilmTextPoints outline points, counted from the glyph tables
// before any outline is built: a character becomes some forty to two hundred
// points, so a few kilobytes of text can ask for millions. A text past a
// limit gets one problem naming its place and the limit, and is emptied, so
// nothing later letters it.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "film/document/json.h"

namespace sl {

inline constexpr std::uint64_t kMaxTextCharacters = 10000;
inline constexpr std::uint64_t kMaxTextLines = 1000;
inline constexpr std::uint64_t kMaxFilmTextPoints = 4000000;

// "<where>: the text has N characters, more than the 10000 one text may
// have" (or its lines), or empty when the text is within both limits.
std::string textLengthProblem(std::string_view text, const std::string& where);

// The texts of one film, in the order they are read.
class TextBudget {
 public:
  // False, with the text emptied, when the text passes its own limits (one
  // problem) or takes the film's texts past theirs (one problem for the
  // first such text; the later ones are counted for finish).
  bool admit(std::string& text, const std::string& where, std::vector<std::string>& problems);
  // "texts: N more texts are left empty ..." when texts after the first
  // were refused for the film's budget.
  void finish(std::vector<std::string>& problems) const;
  // Every text inside value (a dial: a text, or texts in lists and objects),
  // each with its place: "<where>[2].text".
  void admitTexts(Json& value, const std::string& where, std::vector<std::string>& problems);
  std::uint64_t used() const { return used_; }

 private:
  void admitWithin(Json& value, std::string& place, std::vector<std::string>& problems);
  std::uint64_t used_ = 0;
  std::uint64_t refusedAfter_ = 0;  // refused for the film's budget after the first
  bool full_ = false;
};

}  // namespace sl
