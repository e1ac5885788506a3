#include "film/document/text_budget.h"

#include "film/vector/text_path.h"

namespace sl {

std::string textLengthProblem(std::string_view text, const std::string& where) {
  // Characters first: a long text is seldom long for its lines alone.
  if (const std::uint64_t n = textCharacters(text); n > kMaxTextCharacters)
    return where + ": the text has " + std::to_string(n) + " characters, more than the " +
           std::to_string(kMaxTextCharacters) + " one text may have";
  if (const std::uint64_t n = textLines(text); n > kMaxTextLines)
    return where + ": the text has " + std::to_string(n) + " lines, more than the " + std::to_string(kMaxTextLines) +
           " one text may have";
  return {};
}

bool TextBudget::admit(std::string& text, const std::string& where, std::vector<std::string>& problems) {
  std::string problem = textLengthProblem(text, where);
  if (problem.empty()) {
    const std::uint64_t points = textOutlinePoints(text);
    if (points <= kMaxFilmTextPoints - used_) {
      used_ += points;
      return true;
    }
    // Thousands of labels past the budget are one fault: said once, counted after.
    if (full_) {
      ++refusedAfter_;
      text.clear();
      return false;
    }
    full_ = true;
    problem = where + ": the text comes to " + std::to_string(points) + " outline points, and the texts before it to " +
              std::to_string(used_) + ", more than the " + std::to_string(kMaxFilmTextPoints) +
              " all the texts of a film may have; use shorter texts";
  }
  problems.push_back(std::move(problem));
  text.clear();
  return false;
}

void TextBudget::finish(std::vector<std::string>& problems) const {
  if (refusedAfter_ == 0) return;
  problems.push_back("texts: " + std::to_string(refusedAfter_) + " more text" + (refusedAfter_ == 1 ? " is" : "s are") +
                     " left empty, past the " + std::to_string(kMaxFilmTextPoints) +
                     " outline points all the texts of a film may have");
}

void TextBudget::admitTexts(Json& value, const std::string& where, std::vector<std::string>& problems) {
  std::string place = where;
  admitWithin(value, place, problems);
}

// place grows by each step down and is cut back after it: a long list of
// numbers makes no text, and a long key is not copied once per element.
void TextBudget::admitWithin(Json& value, std::string& place, std::vector<std::string>& problems) {
  const std::size_t length = place.size();
  if (value.isString()) {
    admit(value.text, place, problems);
  } else if (value.isArray()) {
    for (std::size_t i = 0; i < value.items.size(); ++i) {
      Json& item = value.items[i];
      if (!item.isString() && !item.isArray() && !item.isObject()) continue;
      place.append("[").append(std::to_string(i)).append("]");
      admitWithin(item, place, problems);
      place.resize(length);
    }
  } else if (value.isObject()) {
    for (auto& [key, member] : value.members) {
      place.append(".").append(key);
      admitWithin(member, place, problems);
      place.resize(length);
    }
  }
}

}  // namespace sl
