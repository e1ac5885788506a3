/*
 * Hands out fixed sets of key names for a layer, a label item, and a layer's draw and character
 * settings. Each set is built on the first call and then shared by reference until the program
 * ends. The sets are independent of each other, so a key accepted in several places has to be
 * listed in each.
 */
#include "film/document/layer.h"

namespace sl {

const std::set<std::string>& layerKeys() {
  // "names" is a label item's: a layer that gives it is warned.
  static const std::set<std::string> keys = {
      "id",        "draw",    "component", "text",  "dials",  "style",  "leader",  "at",         "size",
      "turn",      "depth",   "flip",      "parent", "role",  "roles",  "opacity", "hidden",     "about",
      "z",         "tilt",    "yaw",       "pivot", "stand",  "lie",    "material", "blur",      "page",
      "popup",     "facing",  "view",      "face",  "fix",    "show",   "kind",    "side",       "screen",
      "number",    "flash",   "edge",      "on",    "image",  "video",  "fps",     "loop",       "diecut",
      "deduv",     "character", "idle",    "squash", "hinge", "slots",  "slotsAt", "squeeze",    "placeColor",
      "burst",     "count",   "speed",     "shadow", "feet",  "clock",  "glow",    "letters",    "line",
      "halo",      "magnify", "drawOn",    "depthScale"};
  return keys;
}

// Shares most keys with layerKeys(); "names", "off" and "how" are found only here.
const std::set<std::string>& labelItemKeys() {
  static const std::set<std::string> keys = {"id",   "text",   "style", "names", "leader", "at",     "size",
                                             "role", "opacity", "about", "on",    "off",    "show",   "kind",
                                             "side", "screen", "number", "flash", "how",    "page",   "parent"};
  return keys;
}

const std::set<std::string>& layerDrawKeys() {
  static const std::set<std::string> keys = {"order", "pace", "speed", "fill", "ink", "ghost", "about"};
  return keys;
}

// "face", "at", "size" and "about" are layer keys too, but the other five belong to this set
// alone.
const std::set<std::string>& layerCharacterKeys() {
  static const std::set<std::string> keys = {"face", "at",    "size", "arms", "armY",
                                             "armLength", "blush", "about", "eyes"};
  return keys;
}

}  // namespace sl
