#include "effect_table.h"

#include <stdexcept>

namespace {

// The emoji pictures are rendered from Noto Color Emoji; its licence asks
// for the credit, the licence's name and address, and the word "modified".
const char kEmojiDescription[] =
    "An animated emoji cut out of deduv: 100 Starter emoji inside, the Vellora Emojis Library as a separate "
    "download."
    " Emoji: \"Noto Color Emoji\" by Google, https://github.com/googlefonts/noto-emoji, licensed under the SIL "
    "Open Font License 1.1 (https://openfontlicense.org); modified (rendered from the font's colour bitmaps, "
    "animated, packed into strips, cut out of deduv paper).";

const char kTearDescriptionTail[] = ": the old shot tears away on torn deduv.";

}  // namespace

const std::vector<EffectEntry>& effectTable() {
  using namespace OFX;
  static const std::string edgeWipe = std::string("Vellora Transitions' Edge Wipe") + kTearDescriptionTail;
  static const std::string centerPunch = std::string("Vellora Transitions' Center Punch") + kTearDescriptionTail;
  static const std::string curtain = std::string("Vellora Transitions' Curtain") + kTearDescriptionTail;
  static const std::string edgeRoll = std::string("Vellora Transitions' Edge Roll") + kTearDescriptionTail;
  static const std::vector<EffectEntry> table = {
      {"element", "Vellora", "Your clip on a torn deduv card.", "element", {eContextFilter, eContextGeneral}, true,
       true},
      {"background", "Vellora Background", "The deduv sheet.", "background", {eContextGenerator}, true, true},
      {"camera", "Vellora Camera",
       "Stop-motion camera wiggle and vignette: put it on an adjustment clip on top.", "camera",
       {eContextFilter, eContextGeneral}, true, true},
      {"canvasmove", "Vellora Canvas Move", "Slide to the next screen of one deduv sheet.", "canvasmove",
       {eContextTransition}, true, true},
      {"tr.edgewipe", "Vellora Edge Wipe", edgeWipe.c_str(), "transition", {eContextTransition}, true, true},
      {"tr.centerpunch", "Vellora Center Punch", centerPunch.c_str(), "transition", {eContextTransition}, true,
       true},
      {"tr.curtain", "Vellora Curtain", curtain.c_str(), "transition", {eContextTransition}, true, true},
      {"tr.edgeroll", "Vellora Edge Roll", edgeRoll.c_str(), "transition", {eContextTransition}, true, true},
      {"letters", "Vellora Letters",
       "A word of magazine cut-out letters that wiggle, pop in and move like stop motion.", "letters",
       {eContextGenerator}, true, true},
      {"text", "Vellora Text", "Your words on a torn deduv card: lower thirds, notes and title cards.", "text",
       {eContextGenerator}, true, true},
      {"emoji", "Vellora Emojis", kEmojiDescription, "emoji", {eContextGenerator}, true, true},
      {"multiin", "Vellora Multi-Input TEST",
       "Vellora OFX research test: Source plus four optional clips, composited in order.", "multiin",
       {eContextGeneral}, false, false},
      {"scene", "Vellora Scene", "A whole deduv scene (3 pictures from files, text, camera) in one clip.", "scene",
       {eContextGenerator, eContextGeneral}, false, false},
      {"scenemulti", "Vellora Scene Multi", "A whole deduv scene from 3 picture inputs (Fusion page).",
       "scenemulti", {eContextGeneral}, false, false},
      {"world", "Vellora World",
       "A whole explainer video from its scene file (world.json): pictures on one deduv sheet, the camera "
       "travelling stop to stop with the voice. Drag pieces in the viewer (Open FX Overlay): the scene file is "
       "updated.",
       "world", {eContextGenerator, eContextFilter}, false, true},
  };
  return table;
}

const EffectEntry& effectEntry(const std::string& key) {
  for (const EffectEntry& e : effectTable())
    if (key == e.key) return e;
  throw std::invalid_argument("unknown effect key " + key);
}

std::string effectIdentifier(const EffectEntry& entry) { return std::string(kIdentifierPrefix) + entry.key; }
