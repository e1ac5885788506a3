// The Font choice of the text page turned into the family and style the rig gets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ofxsImageEffect.h"
#include "text/text_effect.h"

// This test program is not a plug-in module; it lists nothing.
void OFX::Plugin::getPluginIDs(OFX::PluginFactoryArray&) {}

namespace { namespace VELLORA_TEST_FILE {

namespace {

// A machine's font list, matched the way the real one is (case ignored, an
// empty style taking the family's first face).
FontFinder fakeList(std::vector<assets::FontEntry> faces, std::vector<std::string>* asked = nullptr) {
  return [faces, asked](const std::string& family, const std::string& style) -> std::optional<assets::FontEntry> {
    if (asked) asked->push_back(family + "/" + style);
    const auto lower = [](std::string s) {
      for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
      return s;
    };
    for (const auto& f : faces)
      if (lower(f.family) == lower(family) && (style.empty() || lower(f.style) == lower(style))) return f;
    return std::nullopt;
  };
}

assets::FontEntry face(const char* family, const char* style) {
  assets::FontEntry e;
  e.family = family;
  e.style = style;
  e.path = std::string("/fonts/") + family + "-" + style + ".ttf";
  return e;
}

TEST(TextFont, ChoiceTypedNameAndStyleGiveTheFace) {
  const FontFinder machine =
      fakeList({face("Segoe UI", "Regular"), face("Segoe UI", "Black"), face("Georgia", "Bold Italic"),
                face("Noto Sans Mono", "Condensed Bold")});
  const struct {
    int font;
    const char* name;
    const char* style;
    const char* wantFamily;
    const char* wantStyle;
  } cases[] = {
      {0, "Georgia", "Bold", "", ""},                          // Auto: the text style's font
      {1, "", "", "Vellora Neat", "Regular"},                  // the first suite family
      {3, "Georgia", "Bold", "Vellora Architect", "Regular"},  // typed fields do not count
      {14, "", "", "Vellora Highlighter", "Regular"},
      {16, "Georgia", "", "", ""},  // not an option: as Auto
      {-1, "Georgia", "", "", ""},
      {15, "Segoe UI Black", "", "Segoe UI", "Black"},       // split at the last space
      {15, "  segoe ui black ", "", "Segoe UI", "Black"},    // spaces stripped, spelled as listed
      {15, "Georgia Bold", "Italic", "Georgia", "Bold Italic"},  // the typed style joins the split-off words
      {15, "Noto Sans Mono Condensed Bold", "", "Noto Sans Mono", "Condensed Bold"},  // an earlier space
      {15, "Segoe UI", "", "Segoe UI", "Regular"},          // a family alone takes its first face
      {15, "Unknown Face Black", "Heavy", "Unknown Face Black", "Heavy"},  // kept as typed
      {15, "", "", "", ""},
      {15, "   ", "  ", "", ""},
      {15, "", " Bold ", "", "Bold"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.font) + " '" + c.name + "' '" + c.style + "'");
    const auto [family, style] = resolveTextFont(c.font, c.name, c.style, machine);
    EXPECT_EQ(family, c.wantFamily);
    EXPECT_EQ(style, c.wantStyle);
  }
}

TEST(TextFont, SplitsAreTriedFromTheLastSpaceBackwards) {
  std::vector<std::string> asked;
  const FontFinder machine = fakeList({}, &asked);
  resolveTextFont(15, "A B C", "S", machine);
  const std::vector<std::string> want = {"A B C/S", "A B/C S", "A/B C S", "A B C/S"};
  EXPECT_EQ(asked, want);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
