#pragma once
// Vellora Scene (pictures from files) and Vellora Scene Multi (pictures from
// the Piece1..Piece3 clips): three pictures, a line of text and a camera
// move on one deduv sheet.
#include <array>
#include <map>
#include <string>

#include "deduv/flat_frame.h"
#include "ofxsImageEffect.h"

OFX::ImageEffect* createSceneInstance(OfxImageEffectHandle handle);
OFX::ImageEffect* createSceneMultiInstance(OfxImageEffectHandle handle);

namespace scene {
// The debug options' p1file..p3file pictures, loaded into empty slots.
void loadDebugPictures(const std::map<std::string, std::string>& options, std::array<deduv::PicturePtr, 3>& slots);
// The debug options' p1pos..p3pos, textpos, camstart(zoom) and camend(zoom)
// replace what the page set.
void applyDebugKeys(const std::map<std::string, std::string>& options, deduv::FlatFrame& flat);
// The Scene's box label: "Piece 2: b.png", "Piece 1: (no picture)", "Text: Hello".
std::string statusText(int index, const std::array<std::string, 3>& paths, const std::string& text);
}  // namespace scene
