#pragma once
// Vellora Text: one or two lines of words written on a torn deduv card.
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "assets/fonts.h"
#include "ofxsImageEffect.h"

void describeTextParams(OFX::ImageEffectDescriptor& desc);
OFX::ImageEffect* createTextInstance(OfxImageEffectHandle handle);

// The Font choice's index that enables the free-text FontName and FontStyle.
inline constexpr int kTextOtherFontIndex = 15;

// The font family and style the rig is given for the Font choice (0 Auto,
// 1..14 the suite's families, 15 a typed name and style). Both empty means
// the text style's own font. A typed name that is not a family is tried as
// family + style split at its spaces, last space first ("Segoe UI Black" ->
// "Segoe UI" / "Black"); a face that is found is spelled as the list spells it.
using FontFinder = std::function<std::optional<assets::FontEntry>(const std::string& family, const std::string& style)>;
std::pair<std::string, std::string> resolveTextFont(int fontIndex, const std::string& typedName,
                                                    const std::string& typedStyle, const FontFinder& find);
