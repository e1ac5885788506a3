// A film's caption lines: the script aligned to the voice's words (matches,
// misses, extra words and the times of unmatched ones), groups by length and
// punctuation with their back-off, the two-line break and its retries, the
// timing pass, and the tall film's limits.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "film/document/captions.h"
#include "film/document/words.h"
#include "film/document/world.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

sl::Word word(const std::string& text, double start, double end) {
  sl::Word w;
  w.text = text;
  w.key = sl::nameKey(text);
  w.start = start;
  w.end = end;
  return w;
}

// The voice says the words of text, each 0.4 s with 0.1 s between.
std::vector<sl::Word> spoken(const std::string& text, double from = 0) {
  std::vector<sl::Word> out;
  for (const std::string& w : sl::splitWords(text)) {
    out.push_back(word(w, from, from + 0.4));
    from += 0.5;
  }
  return out;
}

sl::World filmSaying(const std::string& voice, const std::string& script = {}, int width = 1920, int height = 1080) {
  sl::World w;
  w.folder = "/nonexistent-vellora-film";
  w.width = width;
  w.height = height;
  w.words = spoken(voice);
  w.duration = w.words.empty() ? 10 : w.words.back().end + 1.5;
  w.scriptText = script;
  return w;
}

std::vector<std::string> texts(const sl::World& w) {
  std::vector<std::string> out;
  for (const sl::Caption& c : w.captions) out.push_back(c.text);
  return out;
}

std::vector<std::string> build(sl::World& w) {
  std::vector<std::string> warnings;
  sl::buildCaptions(w, warnings);
  EXPECT_TRUE(warnings.empty());
  return texts(w);
}

TEST(ScriptAlignment, MatchesMissesAndTheTimeBetween) {
  // Two script words the voice lacks between a word ending at 4.0 s and one
  // starting at 5.0 s; the voice's extra "um" at the end is passed over.
  const std::vector<sl::Word> voice = {word("one", 3.5, 4.0), word("four", 5.0, 5.5), word("five", 6.0, 6.4),
                                       word("um", 6.5, 6.6)};
  const sl::ScriptAlignment a = sl::alignScriptWords(voice, {"One,", "two", "three", "four", "Five!"});
  EXPECT_EQ(a.indices, (std::vector<int>{0, -1, -1, 1, 2}));
  EXPECT_EQ(a.starts, (std::vector<double>{3.5, 4.0, 4.5, 5.0, 6.0}));
  EXPECT_EQ(a.ends, (std::vector<double>{4.0, 4.5, 5.0, 5.5, 6.4}));

  // Unmatched at the ends: from the voice's first start, up to its last end.
  const sl::ScriptAlignment edges = sl::alignScriptWords(voice, {"zero", "one", "four", "five", "six", "seven"});
  EXPECT_EQ(edges.indices, (std::vector<int>{-1, 0, 1, 2, -1, -1}));
  EXPECT_EQ(edges.starts.front(), 3.5);
  EXPECT_EQ(edges.ends.front(), 3.5) << "nothing before the first matched word";
  EXPECT_DOUBLE_EQ(edges.starts[4], 6.4);
  EXPECT_DOUBLE_EQ(edges.ends[4], 6.5);
  EXPECT_DOUBLE_EQ(edges.ends[5], 6.6);

  // Equal edits go to the diagonal first: "extra" stands for w4, W4 for w5.
  const std::vector<sl::Word> four = {word("w3", 0, 1), word("w4", 1, 2), word("w5", 2, 3), word("w6", 3, 4)};
  EXPECT_EQ(sl::alignScriptWords(four, {"W3", "extra", "W4", "W6"}).indices, (std::vector<int>{0, -1, -1, 3}));

  const sl::ScriptAlignment none = sl::alignScriptWords({}, {"a", "b"});
  EXPECT_EQ(none.indices, (std::vector<int>{-1, -1}));
  EXPECT_EQ(none.starts, (std::vector<double>{-1, -1}));
  EXPECT_TRUE(sl::alignScriptWords(voice, {}).indices.empty());
}

TEST(ScriptAlignment, LongListsStayWithinTheTablesBudget) {
  // 100,000 words each way: a whole table would take 40 GB. In every 100
  // words the script leaves one out, mishears one and adds one.
  std::vector<sl::Word> voice;
  std::vector<std::string> script;
  std::vector<int> want;
  for (int i = 0; i < 100000; ++i) {
    voice.push_back(word("w" + std::to_string(i), i * 0.5, i * 0.5 + 0.4));
    if (i % 100 == 10) continue;
    if (i % 100 == 40) {
      script.push_back("x" + std::to_string(i));
      want.push_back(-1);
      continue;
    }
    script.push_back("W" + std::to_string(i) + (i % 10 == 0 ? "," : ""));
    want.push_back(i);
    if (i % 100 == 70) {
      script.push_back("extra");
      want.push_back(-1);
    }
  }
  const sl::ScriptAlignment a = sl::alignScriptWords(voice, script);
  EXPECT_EQ(a.indices, want);
  // x40 (script word 39) takes the time between W39 and W41.
  EXPECT_DOUBLE_EQ(a.starts[39], 19.9);
  EXPECT_DOUBLE_EQ(a.ends[39], 20.5);
}

TEST(FilmCaptions, NoVoiceWordsNoCaptions) {
  sl::World w = filmSaying("", "A script without a voice.");
  EXPECT_TRUE(build(w).empty());
}

// A words file whose entries lack "word" still times the voice, but shows nothing.
TEST(FilmCaptions, WordsWithoutTextMakeNoCaption) {
  sl::World w = filmSaying("a b");
  for (sl::Word& word : w.words) word.text.clear();
  EXPECT_TRUE(build(w).empty());
}

TEST(FilmCaptions, WithoutAScriptTheVoiceSpeaksForItself) {
  sl::World w = filmSaying("paper folds into birds");
  EXPECT_EQ(build(w), (std::vector<std::string>{"paper folds into birds"}));
  ASSERT_EQ(w.captions.size(), 1u);
  EXPECT_EQ(w.captions[0].firstWord, 0);
  EXPECT_EQ(w.captions[0].lastWord, 3);
  EXPECT_EQ(w.captions[0].start, 0);
  EXPECT_DOUBLE_EQ(w.captions[0].end, 1.9 + 0.35);
}

TEST(FilmCaptions, TheScriptsWordsTimedByTheVoice) {
  sl::World w = filmSaying("its a paper crane it flies", "It's a paper crane. It flies!");
  EXPECT_EQ(build(w), (std::vector<std::string>{"It's a paper crane.", "It flies!"}));
  // An unmatched script word takes its neighbour's voice index.
  sl::World extra = filmSaying("paper crane flies", "A paper crane flies.");
  build(extra);
  ASSERT_EQ(extra.captions.size(), 1u);
  EXPECT_EQ(extra.captions[0].firstWord, 0);
  EXPECT_EQ(extra.captions[0].start, 0) << "the unmatched first word starts with the voice";
}

TEST(FilmCaptions, GroupsOfAtMostEightyCharacters) {
  std::string sentence;
  for (int i = 10; i < 24; ++i) sentence += (sentence.empty() ? "" : " ") + std::string("word") + std::to_string(i);
  ASSERT_EQ(sentence.size(), 97u);
  sl::World w = filmSaying(sentence);
  const std::vector<std::string> got = build(w);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], "word10 word11 word12 word13 word14 word15\nword16 word17 word18 word19 word20");
  EXPECT_EQ(got[1], "word21 word22 word23");
  EXPECT_EQ(w.captions[1].firstWord, 11);
}

TEST(FilmCaptions, TwoLinesBreakAfterACommaAndNotAfterAWeakWord) {
  const struct {
    const char* text;
    const char* want;
  } cases[] = {
      {"When the river rises, the old mill turns its wheel", "When the river rises,\nthe old mill turns its wheel"},
      {"Paper boats drift along the quiet streams of the valley",
       "Paper boats drift along\nthe quiet streams of the valley"},
      {"Short enough for one line of text", "Short enough for one line of text"},
  };
  for (const auto& c : cases) {
    sl::World w = filmSaying(c.text);
    EXPECT_EQ(build(w), (std::vector<std::string>{c.want}));
  }
}

TEST(FilmCaptions, ABreakTooFarFromBalancedRetriesAShorterGroup) {
  sl::World w = filmSaying("It is called pneumonoultramicroscopicsilicovolcanoconiosis, they say");
  EXPECT_EQ(build(w), (std::vector<std::string>{"It is called\npneumonoultramicroscopicsilicovolcanoconiosis,",
                                                 "they say"}));
}

TEST(FilmCaptions, SentencesAndClausesCloseGroupsOnceLongEnough) {
  const struct {
    const char* text;
    std::vector<std::string> want;
  } cases[] = {
      {"Yes. We go on.", {"Yes. We go on."}},
      {"It is twenty chars. We go on.", {"It is twenty chars.", "We go on."}},
      // A clause end closes a group of at least 46 characters...
      {"The mill wheel turns all day and all night long, so the flour is ready",
       {"The mill wheel turns all\nday and all night long,", "so the flour is ready"}},
      // ... and a full group backs off to its last clause end when 30 are left.
      {"The wheel turns the heavy stones round, grinding the grain into flour for the whole village today",
       {"The wheel turns the heavy stones round,", "grinding the grain into flour\nfor the whole village today"}},
  };
  for (const auto& c : cases) {
    sl::World w = filmSaying(c.text);
    EXPECT_EQ(build(w), c.want) << c.text;
  }
}

TEST(FilmCaptions, TimingLastsASecondStopsBeforeTheNextAndEndsWithTheFilm) {
  sl::World w = filmSaying("");
  w.words = {word("Long", 0, 0.3),       word("enough", 0.4, 0.6),     word("sentence.", 0.7, 2.0),
             word("Second", 2.1, 2.15), word("sentence", 2.15, 2.2), word("here.", 2.2, 2.25),
             word("Third", 2.3, 3.1),  word("line", 3.2, 3.3),     word("is", 3.4, 3.5),
             word("here.", 3.5, 3.6)};
  w.duration = 3.8;
  EXPECT_EQ(build(w), (std::vector<std::string>{"Long enough sentence.", "Second sentence here.", "Third line is here."}));
  ASSERT_EQ(w.captions.size(), 3u);
  EXPECT_DOUBLE_EQ(w.captions[0].end, 2.08) << "0.02 s before the next";
  EXPECT_DOUBLE_EQ(w.captions[1].end, 2.1 + 0.3) << "at least 0.3 s, though the next starts sooner";
  EXPECT_DOUBLE_EQ(w.captions[2].end, 3.8) << "not past the film";
}

TEST(FilmCaptions, TallFilmsHoldTwentyFourByFortySix) {
  sl::World w = filmSaying("Paper boats drift along the quiet streams of the valley and out to the wide grey sea",
                           {}, 1080, 1920);
  const std::vector<std::string> got = build(w);
  ASSERT_GE(got.size(), 2u);
  for (const std::string& c : got) {
    EXPECT_LE(sl::captionLength(c), 46) << c;
    std::size_t from = 0;
    for (std::size_t lf = c.find('\n'); from <= c.size(); lf = c.find('\n', from)) {
      const std::string line = c.substr(from, lf == std::string::npos ? std::string::npos : lf - from);
      EXPECT_LE(sl::captionLength(line), 24) << line;
      if (lf == std::string::npos) break;
      from = lf + 1;
    }
  }
  EXPECT_EQ(got[0], "Paper boats drift along\nthe quiet streams of");
}

TEST(FilmCaptions, CharactersAreLettersNotBytes) {
  EXPECT_EQ(sl::captionLength("café"), 4);
  EXPECT_EQ(sl::captionLength("日本"), 2);
  // 41 letters of two bytes each stay on one line.
  std::string wide;
  for (int i = 0; i < 41; ++i) wide += "é";
  sl::World w = filmSaying(wide);
  EXPECT_EQ(build(w), (std::vector<std::string>{wide}));
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
