#pragma once
// The caption lines of a film: the caption script's words (with the author's
// punctuation and word forms) timed by aligning them with the voice's timed
// words, grouped into one- or two-line captions by length and punctuation.
#include <string>
#include <vector>

#include "film/document/time_ref.h"

namespace sl {

struct World;

// Replaces the film's captions, built from its voice words (none without
// them) and its caption script (the voice's own words without one). Script
// problems go to warnings.
void buildCaptions(World& film, std::vector<std::string>& warnings);

// One entry per script word: its time and the voice word it matched (-1 when
// it matched none; such words share the time between their matched
// neighbours evenly).
struct ScriptAlignment {
  std::vector<double> starts, ends;
  std::vector<int> indices;
};

// Aligns script words to voice words by their keys with the fewest edits
// (insertions, deletions, substitutions), ties going to the diagonal, then
// keeping the script word, then skipping the voice word. All -1 when either
// list is empty. Lists too long for a 64 MB table are aligned within a band
// of columns about the diagonal, as wide as that budget allows (and never
// narrower than the voice's words per script word, so the band stays
// connected); an alignment that strays outside it is not found.
ScriptAlignment alignScriptWords(const std::vector<Word>& voice, const std::vector<std::string>& script);

// Characters of a UTF-8 text (continuation bytes not counted).
int captionLength(const std::string& text);

}  // namespace sl
