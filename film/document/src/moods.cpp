#include "film/document/moods.h"

#include <array>
#include <string_view>

namespace sl {

namespace {
constexpr std::array<std::string_view, 10> kMoods = {"neutral", "happy",   "sad",   "surprised", "worried",
                                                     "angry",   "thinking", "proud", "sleepy",    "excited"};
}

bool isKnownMood(const std::string& face) {
  if (face.empty()) return true;
  for (const std::string_view m : kMoods)
    if (face == m) return true;
  return false;
}

const std::string& moodListText() {
  static const std::string text = [] {
    std::string t;
    for (const std::string_view m : kMoods) t.append(t.empty() ? "" : ", ").append(m);
    return t;
  }();
  return text;
}

}  // namespace sl
