// The font list: suite faces first, one per family, then the machine's fonts;
// lookups by family and style; reading only listed files.
#include <gtest/gtest.h>

#include <cstdio>

#include "assets/font_list.h"
#include "assets_fixture.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using assets::FontEntry;
using assets_test::TempDir;

TEST(FontList, TheFourteenSuiteFacesComeFirstInOrder) {
  const std::vector<FontEntry> list = assets::buildFontListFrom(VELLORA_SUITE_FONTS_DIR, assets::systemFontFiles());
  ASSERT_GT(list.size(), 14u);
  for (size_t i = 0; i < 14; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(list[i].family, assets::suiteFontFamilies()[i]);
    EXPECT_EQ(list[i].style, "Regular");
    EXPECT_TRUE(list[i].suiteFont);
    // Every suite face loads and draws.
    std::string error;
    assets::FontPtr font = assets::loadFont(list[i], &error);
    ASSERT_TRUE(font) << error;
    assets::GlyphBitmap bmp;
    font->glyphBitmap('a', 32, 0, 0, bmp);
    EXPECT_GT(bmp.width, 0);
  }
  for (size_t i = 14; i < list.size(); ++i) EXPECT_FALSE(list[i].suiteFont) << list[i].path;
  // The list as the effects see it, for the log.
  for (const FontEntry& e : list)
    std::printf("%s%s\t%s\t%s\n", e.suiteFont ? "* " : "  ", e.family.c_str(), e.style.c_str(), e.path.c_str());
}

TEST(FontList, SuiteFolderKeepsOneFacePerSuiteFamily) {
  TempDir dir;
  auto face = [&](const char* file, const char* family, const char* style) {
    assets_test::writeAll(dir.file(file),
                          assets_test::namedFace({{3, 1, 0x409, 1, family}, {3, 1, 0x409, 2, style}}));
  };
  face("a-neat-bold.ttf", "Vellora Neat", "Bold");
  face("b-neat.ttf", "Vellora Neat", "Regular");
  face("c-other.ttf", "Not A Suite Font", "Regular");
  face("d-pencil.otf", "vellora pencil", "Regular");  // families compare without case
  std::filesystem::create_directories(dir.path / "nested");
  assets_test::writeAll(dir.file("nested/e-doodle.ttf"),
                        assets_test::namedFace({{3, 1, 0x409, 1, "Vellora Doodle"}}));
  const std::vector<FontEntry> list = assets::buildFontListFrom(dir.path.string(), {});
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].family, "Vellora Neat");
  EXPECT_EQ(list[0].style, "Bold");  // the first the folder lists
  EXPECT_EQ(list[1].family, "vellora pencil");
  EXPECT_TRUE(assets::buildFontListFrom("", {}).empty());
}

TEST(FontList, SystemFontsComeFromFontconfigWithSubfolders) {
  const std::vector<std::string> files = assets::systemFontFiles();
  bool nested = false, dejavu = false;
  for (const std::string& f : files) {
    nested |= f.find("/usr/share/fonts/truetype/") == 0;
    dejavu |= f == assets_test::kTrueTypeFont;
  }
  EXPECT_TRUE(nested);
  EXPECT_TRUE(dejavu);
}

TEST(FontList, FindFontFollowsTheCaseAndStyleRules) {
  const std::vector<FontEntry> list = {
      {"Suite Hand", "Regular", "/s/hand.ttf", 0, true},
      {"Sans", "Bold", "/f/sans-bold.ttf", 0, false},
      {"Sans", "Regular", "/f/sans.ttf", 0, false},
      {"Serif", "Italic", "/f/serif-italic.ttf", 0, false},
      {"Suite Hand", "Regular", "/f/installed-hand.ttf", 0, false},
  };
  const struct {
    const char* family;
    const char* style;
    const char* path;  // nullptr: none
  } cases[] = {
      {"sans", "BOLD", "/f/sans-bold.ttf"},
      {"SANS", "", "/f/sans.ttf"},  // an empty style asks for Regular first
      {"Serif", "", "/f/serif-italic.ttf"},  // else the family's first face
      {"Serif", "Bold", nullptr},
      {"Mono", "", nullptr},
      {"suite hand", "regular", "/s/hand.ttf"},  // the suite face shadows an installed one
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.family) + "/" + c.style);
    const auto found = assets::findFontIn(list, c.family, c.style);
    if (!c.path) {
      EXPECT_FALSE(found);
    } else {
      ASSERT_TRUE(found);
      EXPECT_EQ(found->path, c.path);
    }
  }
}

// The one test of the process-wide list: it sets the folder before the build.
TEST(FontList, ProcessListFindsSuiteFacesAndGuardsFileReads) {
  assets::setSuiteFontFolder(VELLORA_SUITE_FONTS_DIR);
  const auto& list = assets::fontList();
  ASSERT_GE(list.size(), 14u);
  EXPECT_EQ(list[0].family, "Vellora Neat");
  const auto hl = assets::findFont("VELLORA HIGHLIGHTER", "");
  ASSERT_TRUE(hl);
  EXPECT_TRUE(hl->suiteFont);
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(assets::readListedFontBytes(hl->path, bytes));
  EXPECT_GT(bytes.size(), 1000u);
  std::string shouted = hl->path;
  for (char& c : shouted) c = char(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_FALSE(assets::readListedFontBytes(shouted, bytes));
  EXPECT_FALSE(assets::readListedFontBytes("/etc/passwd", bytes));
  // Set after the build: no effect.
  assets::setSuiteFontFolder("/nowhere");
  EXPECT_EQ(assets::fontList()[0].path, list[0].path);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
