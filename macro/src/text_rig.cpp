// Loading and resetting a text rig.
#include "macro/text_rig.h"

#include "assets/font_list.h"

namespace macro {

TextRig::TextRig() : state_(std::make_unique<TextRigState>()) {}
TextRig::~TextRig() = default;

// Holds the state mutex throughout. Only the expression load decides success: on failure the error
// goes to lastLoadError, and to errorOut when that is not null, and the fonts are left alone.
bool TextRig::load(const std::string& folder, std::string* errorOut) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  TextRigState& s = *state_;
  s.macroFolder = folder;
  assets::setSuiteFontFolder(folder + "/vellora-text-fonts");
  const std::string path = folder + kTextMacroPath;
  std::string error;
  s.loaded = loadMacroExpressions(s.bridge, path, error);
  scanMacroSplines(path, s.splineKeys);
  std::string literalError;
  readMacroLiterals(path, s.toolLiterals, literalError);
  if (!s.loaded) {
    s.lastLoadError = error;
    if (errorOut) *errorOut = error;
    return false;
  }
  for (const assets::FontEntry& f : assets::fontList()) s.fontEntries.push_back({f.family, f.style, f.path});
  // Captures nothing, so the bridge can keep the reader after this call returns. On failure bytes
  // stays untouched.
  s.bridge.fontReader = [](const std::string& path, std::string& bytes) {
    std::vector<uint8_t> data;
    if (!assets::readListedFontBytes(path, data)) return false;
    bytes.assign(data.begin(), data.end());
    return true;
  };
  setExpressionFonts(s.bridge, s.fontEntries);
  return true;
}

void TextRig::setBackend(deduv::RigBackend* backend) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->backend = backend;
}

void TextRig::reset() {
  std::lock_guard<std::mutex> lock(state_->mutex);
  TextRigState& s = *state_;
  // Only a frame carrying a rig image is dropped, together with its key; its size survives. Any
  // other frame keeps both contents and key.
  if (s.frame.rigImage) {
    const int32_t w = s.frame.frameWidth, h = s.frame.frameHeight;
    s.frame = TextFrame();
    s.frame.frameWidth = w;
    s.frame.frameHeight = h;
    s.frameKey.clear();
  }
  s.heldBody.reset();
  s.heldBodyRig = nullptr;
  s.heldBodyKey.clear();
  s.heldTape.reset();
  s.heldTapeRig = nullptr;
  s.heldTapeKey.clear();
}

// The closing NUL keeps neighbouring parts apart: "ab" then "c" gives a different key from "a"
// then "bc".
void appendKeyText(std::string& key, const std::string& text) {
  key += text;
  key += '\0';
}

}  // namespace macro
