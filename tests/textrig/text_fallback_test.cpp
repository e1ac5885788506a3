// Characters the card's face lacks: drawn from a face that has them, and
// named in the warning label when no installed face has them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "deduv/worker_pool.h"
#include "macro/text_controls.h"
#include "macro/text_fallback.h"
#include "macro/text_rig.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using macro::TextSettings;

std::vector<float> draw(macro::TextRig& rig, const std::string& line1, macro::TextRenderInfo& info) {
  TextSettings s;
  s.line1 = line1;
  s.line2 = "";
  const int w = 480, h = 270;
  const macro::TextFrame* f = rig.render(s, 30, 240, 24, w, h, &info);
  std::vector<float> out(size_t(w) * h * 4);
  f->compositeOnto(out.data(), 0, 0, w, h, ptrdiff_t(w) * 4, deduv::workerPool());
  return out;
}

TEST(TextFallback, MissingCharactersComeFromAFaceThatHasThem) {
  if (!macro::fallbackFaceFor(0x65E5)) GTEST_SKIP() << "no installed face has Japanese (fonts-noto-cjk)";
  macro::TextRig rig;
  std::string error;
  ASSERT_TRUE(rig.load(VELLORA_RESOURCES, &error)) << error;
  // The handwriting face has no kanji: with its empty box both cards would be the same.
  macro::TextRenderInfo sun, book;
  const std::vector<float> a = draw(rig, "\xe6\x97\xa5 Paper", sun);   // 日
  const std::vector<float> b = draw(rig, "\xe6\x9c\xac Paper", book);  // 本
  EXPECT_NE(a, b);
  EXPECT_EQ(sun.warning, "");
  EXPECT_EQ(sun.fontFamily, "Vellora Neat") << "the chosen face still writes the rest";
}

TEST(TextFallback, CharactersNoFaceHasAreNamedInTheWarning) {
  ASSERT_FALSE(macro::fallbackFaceFor(0x10FFFD)) << "a private-use character no face draws";
  macro::TextRig rig;
  std::string error;
  ASSERT_TRUE(rig.load(VELLORA_RESOURCES, &error)) << error;
  macro::TextRenderInfo info;
  draw(rig, "Paper \xf4\x8f\xbf\xbd and \xf4\x8f\xbf\xbd", info);
  EXPECT_EQ(info.warning, "font not supported: no installed font has U+10FFFD");
  EXPECT_EQ(info.fontFamily, "Vellora Neat");
}

TEST(TextFallback, CodePointNames) {
  EXPECT_EQ(macro::codePointNames({0x65E5, 0x1F600, 0x65E5}), "U+65E5, U+1F600");
  std::vector<uint32_t> many;
  for (uint32_t c = 0xE000; c < 0xE020; ++c) many.push_back(c);
  const std::string names = macro::codePointNames(many);
  EXPECT_EQ(names.substr(0, 14), "U+E000, U+E001");
  EXPECT_EQ(names.substr(names.size() - 5), ", \xe2\x80\xa6");
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
