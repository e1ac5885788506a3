#pragma once
// Vellora Emojis: one animated emoji on the element's torn deduv card, with
// the element's look, keyer, transition and moves.
#include <string>

#include "assets/emoji_catalog.h"
#include "ofxsImageEffect.h"

void describeEmojiParams(OFX::ImageEffectDescriptor& desc);
OFX::ImageEffect* createEmojiInstance(OfxImageEffectHandle handle);

// The Emoji menu's option text for a catalogue item.
std::string emojiMenuLabel(const deduv::emojis::EmojiMenuItem& item, bool libraryInstalled);
