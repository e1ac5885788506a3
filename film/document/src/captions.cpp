/*
 * Turns a film's script and timed voice words into timed captions of one or two lines.
 * buildCaptions aligns the script with the voice by edit distance, so matching words take the
 * voice's times and the rest share the time between their neighbours. The words are then grouped
 * greedily by length and punctuation, and each group is broken near its middle. Breaking may hand
 * trailing words back to the next group, so the two steps run in turn. A last pass settles how
 * long each caption stays up.
 */
#include "film/document/captions.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "film/document/film_small.h"
#include "film/document/words.h"
#include "film/document/world.h"

namespace sl {

namespace {

// The alignment table's budget in cells; longer lists are aligned in a band.
constexpr std::uint64_t kMaxAlignCells = std::uint64_t(1) << 24;
constexpr std::int32_t kOutOfBand = 1 << 29;  // out of the band; sums stay far from overflow

// All five are lengths in characters as captionLength counts them. line and caption are upper
// bounds; clause, backOff and sentence are the least length a group needs before that kind of
// ending may close it.
struct Limits {
  int line, caption, clause, backOff, sentence;
};

constexpr Limits kWide{42, 80, 46, 30, 14};
constexpr Limits kTall{24, 46, 26, 17, 14};

// Expects a nameKey result, since the list is lower case without punctuation. Such a word belongs
// with what follows it, so lines charges extra for breaking after one.
bool isWeakWord(const std::string& key) {
  static constexpr std::array<std::string_view, 41> kWeak = {
      "a",     "an",   "the",  "of",    "to",   "in",    "on",    "at",   "and",  "or",   "but",
      "for",   "with", "from", "by",    "very", "only",  "any",   "his",  "her",  "their", "its",
      "my",    "our",  "your", "this",  "that", "these", "those", "some", "every", "each", "is",
      "are",   "was",  "be",   "as",    "into", "few",   "so",    "if"};
  return std::find(kWeak.begin(), kWeak.end(), key) != kWeak.end();
}

bool endsGroup(const std::string& word) { return endsSentence(word) || endsClause(word); }

// The edit-distance table over a band of columns per row about the diagonal.
class AlignTable {
 public:
  // n must be at least 1, because the row centres divide by it; alignScriptWords returns early on
  // empty lists.
  AlignTable(std::size_t n, std::size_t m) : lo_(n + 1), hi_(n + 1), at_(n + 2) {
    std::size_t half = m;  // the whole row
    if (std::uint64_t(n + 1) * std::uint64_t(m + 1) > kMaxAlignCells) {
      // Rows must overlap so every cell of the band can be reached.
      const std::size_t step = (m + n - 1) / n + 1;
      // With 5000 words on both sides the full table would need 25,010,001 cells, over the budget
      // of 16,777,216, so half becomes 16777216 / 5001 / 2 = 1677 columns either side of the
      // diagonal.
      half = std::max<std::size_t>(step, std::size_t(kMaxAlignCells / (n + 1) / 2));
    }
    std::size_t total = 0;
    for (std::size_t a = 0; a <= n; ++a) {
      // The centre runs from 0 in row 0 to m in row n, so both corners, where the path starts and
      // ends, lie inside the band.
      const std::size_t centre = std::size_t((double(a) * double(m)) / double(n) + 0.5);
      lo_[a] = centre > half ? centre - half : 0;
      hi_[a] = std::min(m, centre + half);
      at_[a] = total;
      total += hi_[a] - lo_[a] + 1;
    }
    at_[n + 1] = total;
    cells_.assign(total, kOutOfBand);
  }

  std::int32_t get(std::size_t a, std::size_t b) const {
    if (b < lo_[a] || b > hi_[a]) return kOutOfBand;
    return cells_[at_[a] + b - lo_[a]];
  }
  // No bounds check, unlike get: b must lie within lo(a)..hi(a).
  void set(std::size_t a, std::size_t b, std::int32_t v) { cells_[at_[a] + b - lo_[a]] = v; }
  std::size_t lo(std::size_t a) const { return lo_[a]; }
  std::size_t hi(std::size_t a) const { return hi_[a]; }

 private:
  std::vector<std::size_t> lo_, hi_, at_;
  std::vector<std::int32_t> cells_;
};

struct Grouping {
  // A reference, so the list must outlive the grouping and keep its size; chars and keys run
  // parallel to it.
  const std::vector<std::string>& words;
  std::vector<int> chars;
  std::vector<std::string> keys;
  Limits limits;

  // Characters of words i..j with one blank between each.
  int span(std::size_t i, std::size_t j) const {
    int total = 0;
    for (std::size_t k = i; k <= j; ++k) total += chars[k];
    return total + int(j - i);
  }

  // The last word of the group starting at i.
  std::size_t groupEnd(std::size_t i) const {
    // The first word is taken whatever its length, so a group is never empty and the caller always
    // advances.
    const std::size_t n = words.size();
    int len = chars[i];
    std::size_t j = i;
    for (std::size_t k = i + 1; k < n; ++k) {
      if (endsSentence(words[k - 1]) && len >= limits.sentence) break;
      if (endsClause(words[k - 1]) && len >= limits.clause) break;
      if (len + 1 + chars[k] > limits.caption) break;
      len += 1 + chars[k];
      j = k;
    }
    // Back off to the group's last clause or sentence end when enough is left.
    if (j + 1 < n && !endsGroup(words[j])) {
      for (std::size_t m = j; m >= i + 1; --m) {
        // Removing word m leaves len as the length of i..m-1, the group being tested. When no
        // ending leaves enough text, j stays where the length limit put it.
        len -= 1 + chars[m];
        if (endsGroup(words[m - 1]) && len >= limits.backOff) {
          j = m - 1;
          break;
        }
      }
    }
    return j;
  }

  // The caption text of words i..j (j may be shortened), broken into two
  // lines when too long for one.
  std::string lines(std::size_t i, std::size_t& j) const {
    for (int retries = 0;; ++retries) {
      const int total = span(i, j);
      std::size_t breakAfter = j;
      if (total > limits.line && j > i) {
        double best = 0;
        for (std::size_t s = i; s < j; ++s) {
          const int left = span(i, s);
          // Lowest cost wins. With 60 characters in all, a left part of 28 costs 2; ending in a
          // clause makes it -8, ending in a weak word 14. An overlong line adds 100, so it is
          // picked only when every break has one.
          double cost = std::fabs(left - total / 2.0);
          if (endsClause(words[s])) cost -= 10;
          if (isWeakWord(keys[s])) cost += 12;
          if (left > limits.line || total - left - 1 > limits.line) cost += 100;
          if (s == i || cost < best) {
            best = cost;
            breakAfter = s;
          }
        }
        // A poor best break suggests the group is too long: cut it back to an earlier clause or
        // sentence end and try again, at most three times. Without such an end the poor break is
        // used.
        if (best >= 12 && retries < 3) {
          std::size_t end = j;
          for (std::size_t k = j; k-- > i;)
            if (endsGroup(words[k])) {
              end = k;
              break;
            }
          if (end != j) {
            j = end;
            continue;
          }
        }
      }
      std::string text;
      for (std::size_t k = i; k <= j; ++k) {
        // When breakAfter is still j, no blank matches it and the text stays on one line.
        if (k > i) text += k - 1 == breakAfter ? '\n' : ' ';
        text += words[k];
      }
      return text;
    }
  }
};

}  // namespace

// Counts code points by skipping UTF-8 continuation bytes, so "é" is one character.
int captionLength(const std::string& text) {
  int n = 0;
  for (const char c : text)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  return n;
}

ScriptAlignment alignScriptWords(const std::vector<Word>& voice, const std::vector<std::string>& script) {
  const std::size_t n = script.size(), m = voice.size();
  ScriptAlignment out;
  out.starts.assign(n, -1);
  out.ends.assign(n, -1);
  out.indices.assign(n, -1);
  if (n == 0 || m == 0) return out;
  std::vector<std::string> keys(n);
  for (std::size_t a = 0; a < n; ++a) keys[a] = nameKey(script[a]);
  const auto cost = [&](std::size_t a, std::size_t b) { return keys[a - 1] == voice[b - 1].key ? 0 : 1; };

  AlignTable d(n, m);
  for (std::size_t a = 0; a <= n; ++a) {
    for (std::size_t b = d.lo(a); b <= d.hi(a); ++b) {
      std::int32_t v;
      if (a == 0) {
        v = std::int32_t(b);
      } else if (b == 0) {
        v = std::int32_t(a);
      } else {
        v = std::min({d.get(a - 1, b) + 1, d.get(a, b - 1) + 1, d.get(a - 1, b - 1) + cost(a, b)});
        // Capping keeps a cell reached only from outside the band from growing past the marker.
        v = std::min(v, kOutOfBand);
      }
      d.set(a, b, v);
    }
  }

  std::vector<char> matched(n, 0);
  for (std::size_t a = n, b = m; a > 0 && b > 0;) {
    const std::int32_t here = d.get(a, b);
    const int c = cost(a, b);
    // Walks back from the far corner, preferring the diagonal on ties. A diagonal step over
    // differing words pairs them without giving a time, so only equal keys count as matched.
    if (here == d.get(a - 1, b - 1) + c) {
      if (c == 0) {
        out.starts[a - 1] = voice[b - 1].start;
        out.ends[a - 1] = voice[b - 1].end;
        out.indices[a - 1] = int(b - 1);
        matched[a - 1] = 1;
      }
      --a;
      --b;
    } else if (here == d.get(a - 1, b) + 1) {
      --a;
    } else {
      --b;
    }
  }

  // Unmatched runs share the time between their matched neighbours.
  for (std::size_t u = 0; u < n;) {
    if (matched[u]) {
      ++u;
      continue;
    }
    std::size_t r = u;
    while (r < n && !matched[r]) ++r;
    // For two unmatched words between an end at 2.0 and a start at 3.0, step is 0.5 and they get
    // 2.0-2.5 and 2.5-3.0. Runs at either edge use the voice's own first start or last end.
    const double prev = u > 0 ? out.ends[u - 1] : voice.front().start;
    const double next = r < n ? out.starts[r] : voice.back().end;
    const double step = (next - prev) / double(r - u);
    for (std::size_t k = u; k < r; ++k) {
      out.starts[k] = prev + double(k - u) * step;
      out.ends[k] = prev + double(k - u + 1) * step;
      out.indices[k] = -1;
    }
    u = r;
  }
  return out;
}

void buildCaptions(World& film, std::vector<std::string>& warnings) {
  film.captions.clear();
  if (film.words.empty()) return;
  std::vector<std::string> words = splitWords(readCaptionScript(film, &warnings));
  if (words.empty())
    for (const Word& w : film.words) words.push_back(w.text);
  if (words.empty()) return;
  const ScriptAlignment align = alignScriptWords(film.words, words);
  std::vector<int> index = align.indices;
  int known = 0;
  // Unmatched words borrow the last matched index, or 0 before the first match: -1, 4, -1, 6
  // becomes 0, 4, 4, 6.
  for (int& k : index) {
    if (k < 0)
      k = known;
    else
      known = k;
  }

  Grouping g{words, {}, {}, film.height > film.width ? kTall : kWide};
  g.chars.reserve(words.size());
  g.keys.reserve(words.size());
  for (const std::string& w : words) {
    g.chars.push_back(captionLength(w));
    g.keys.push_back(nameKey(w));
  }
  for (std::size_t i = 0; i < words.size();) {
    std::size_t j = g.groupEnd(i);
    Caption c;
    // Must come before j is used below, since lines may shorten the group; the dropped words open
    // the next caption.
    c.text = g.lines(i, j);
    c.start = align.starts[i];
    c.end = align.ends[j] + 0.35;
    c.firstWord = index[i];
    c.lastWord = index[j];
    // Words with no text (an entry without "word") make no caption of their own.
    if (c.text.find_first_not_of(" \n") != std::string::npos) film.captions.push_back(std::move(c));
    i = j + 1;
  }

  for (std::size_t q = 0; q < film.captions.size(); ++q) {
    Caption& c = film.captions[q];
    // The order sets the priority: one second at least, then a 0.02 s gap before the next caption,
    // then a 0.3 s floor that outranks the gap, and last the film's end, which outranks all. A
    // caption at 5.0-5.6 grows to 6.0, then shrinks to 5.78 if the next starts at 5.8.
    if (c.end - c.start < 1) c.end = c.start + 1;
    if (q + 1 < film.captions.size()) c.end = std::min(c.end, film.captions[q + 1].start - 0.02);
    c.end = std::max(c.end, c.start + 0.3);
    c.end = std::min(c.end, film.duration);
  }
}

}  // namespace sl
