#pragma once
// The fenced ```json blocks of a user guide, for the tests that paste each
// into a film or a scene: the block's text, the words after "json" on its
// opening fence (how the guide says it is to be pasted) and the prose that
// follows it up to the next fence or heading (where a deliberately wrong
// block quotes the message it gets).
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace guidetest {

struct GuideBlock {
  int line = 0;                    // of the opening fence, from 1
  std::vector<std::string> words;  // after "```json"
  std::string text;
  std::string after;

  bool has(const std::string& word) const {
    for (const std::string& w : words)
      if (w == word) return true;
    return false;
  }
};

inline std::string readGuideFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline std::vector<GuideBlock> jsonBlocks(const std::string& guide) {
  std::vector<GuideBlock> blocks;
  std::istringstream lines(guide);
  std::string line;
  int number = 0;
  bool inJson = false, inOther = false, afterBlock = false;
  while (std::getline(lines, line)) {
    ++number;
    const bool fence = line.rfind("```", 0) == 0;
    if (inJson || inOther) {
      if (fence) {
        afterBlock = inJson;
        inJson = inOther = false;
      } else if (inJson) {
        blocks.back().text += line + "\n";
      }
      continue;
    }
    if (fence) {
      afterBlock = false;
      const std::string info = line.substr(3);
      if (info == "json" || info.rfind("json ", 0) == 0) {
        GuideBlock block;
        block.line = number;
        std::istringstream words(info.substr(4));
        for (std::string w; words >> w;) block.words.push_back(w);
        blocks.push_back(block);
        inJson = true;
      } else {
        inOther = true;
      }
      continue;
    }
    if (line.rfind("#", 0) == 0) afterBlock = false;
    if (afterBlock) blocks.back().after += line + "\n";
  }
  return blocks;
}

// The backquoted spans of a text, in order.
inline std::vector<std::string> quotedSpans(const std::string& text) {
  std::vector<std::string> spans;
  std::size_t at = 0;
  while ((at = text.find('`', at)) != std::string::npos) {
    const std::size_t end = text.find('`', at + 1);
    if (end == std::string::npos) break;
    spans.push_back(text.substr(at + 1, end - at - 1));
    at = end + 1;
  }
  return spans;
}

// Whether the prose after a block quotes one of the messages; a quoted
// message may run over lines, and may carry the "E: " or "W: " the tools
// print before it.
inline bool quotesOneOf(const GuideBlock& block, const std::vector<std::string>& messages) {
  std::string after = block.after;
  for (char& c : after)
    if (c == '\n') c = ' ';
  const std::vector<std::string> quoted = quotedSpans(after);
  for (const std::string& m : messages)
    for (const std::string& q : quoted)
      if (q == m || q == "E: " + m || q == "W: " + m) return true;
  return false;
}

// Messages one an indented line, for a test's failure.
inline std::string listed(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += "  " + l + "\n";
  return out;
}

}  // namespace guidetest
