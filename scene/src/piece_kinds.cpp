// Emoji, stamp and shape pieces: kinds that carry their own picture.
#include <algorithm>
#include <cmath>

#include "assets/emoji_anim.h"
#include "deduv/stamp_picture.h"
#include "scene/fields.h"
#include "scene/kits.h"
#include "scene/piece_parts.h"
#include "scene/svg.h"
#include "shared_helpers.h"

namespace deduv {

namespace {

// Fills a Piece's picture from an emoji, a stamp or a shape, reporting bad input as errors on the
// World. The emoji and shape steps refuse a piece that already has a picture or text, and a step
// that succeeds writes piece.picture; that string is how a later step notices a clash, so the
// order of calls matters. An emoji ends as a library file and perhaps an animation, a stamp as a
// picture made on the spot, and a shape as an outline in its own units with a scaled picture size.
const char* const kToneNames[] = {"light", "medium-light", "medium", "medium-dark", "dark"};
// Indexed by tone minus one, in the order of the names above: tone 3, "medium", takes "_1f3fd".
const char* const kToneSuffixes[] = {"_1f3fb", "_1f3fc", "_1f3fd", "_1f3fe", "_1f3ff"};

// A missing or wrong tone leaves the clip's tone as it was; a wrong one also adds an error, but
// the emoji is still used.
void readTone(World& w, const JsonValue& item, const std::string& P, Piece& piece) {
  const JsonValue* t = item.find("tone");
  if (!t) return;
  // The floor test refuses fractions such as 2.5, so the cast below loses nothing.
  if (t->kind == JsonNumber && t->number >= 0 && t->number <= 5 && t->number == std::floor(t->number)) {
    piece.editClip().tone = int32_t(t->number);
    return;
  }
  if (t->kind == JsonText) {
    const std::string name = lowerCase(t->text);
    for (int k = 0; k < 5; ++k)
      if (name == kToneNames[k]) {
        piece.editClip().tone = k + 1;
        return;
      }
  }
  addError(w, P + ".tone", "should be 0-5, or \"light\", \"medium-light\", \"medium\", \"medium-dark\" or \"dark\"");
}

}  // namespace

std::string quoted(const std::string& text) {
  std::string out(1, '"');
  out += printableText(text);
  out += '"';
  return out;
}

// Relies on unsigned wraparound at 32 bits. Reading the bytes as unsigned char keeps those above
// 127 from being sign-extended, so a text hashes alike whether plain char is signed or not.
uint32_t fnv1a32(const std::string& text) {
  uint32_t h = 2166136261u;
  for (unsigned char c : text) {
    h ^= c;
    h *= 16777619u;
  }
  return h;
}

// Keeps the order of lines and points and doesn't scale; readPart does its own placing on the
// result.
std::vector<std::vector<std::array<double, 2>>> outlineOf(const std::vector<SvgPolyline>& lines) {
  std::vector<std::vector<std::array<double, 2>>> out;
  out.reserve(lines.size());
  for (const SvgPolyline& line : lines) {
    auto& o = out.emplace_back();
    o.reserve(line.size());
    for (const SvgPoint& p : line) o.push_back({p.x, p.y});
  }
  return out;
}

bool readEmojiStep(World& w, const JsonValue& item, const std::string& P, Piece& piece) {
  std::string E;
  readText(w, item, "emoji", E, P);
  if (!piece.picture.empty() || !piece.text.empty()) {
    addError(w, P, "has \"emoji\" and a \"picture\" or \"text\"; use one per piece");
    return false;
  }
  const SceneEmoji* found = E.empty() ? nullptr : findSceneEmoji(E);
  if (!found) {
    const auto& catalog = sceneEmojiCatalog();
    if (catalog.empty()) {
      addError(w, P + ".emoji", "the emoji library isn't installed (Resources/emoji)");
      return false;
    }
    const std::string q = emojiSlug(E);
    std::string close;
    if (!q.empty())
      for (const SceneEmoji& e : catalog) {
        // Tested before a name is added, so the list can pass 120 characters by one name but a
        // vague word can't pull in the whole catalog.
        if (close.size() >= 120) break;
        if (emojiSlug(e.name).find(q) != std::string::npos || e.search.find(E) != std::string::npos) {
          if (!close.empty()) close += ", ";
          close += e.name;
        }
      }
    std::string message = quoted(E) + " isn't in the emoji library (" +
                          std::to_string(catalog.size()) + " emoji, by name or code: see emoji/catalog.txt)";
    if (!close.empty()) {
      message += "; close: ";
      message += printableText(close);
    }
    addError(w, P + ".emoji", message);
    return false;
  }
  PieceClip& clip = piece.editClip();
  clip.emojiStem = found->stem;
  piece.picture = "emoji " + found->name;
  piece.pictureFile = emojiPicturePath(*found);

  bool animate = true;
  readBool(w, item, "animate", animate, P);
  std::string play;
  if (readText(w, item, "play", play, P)) {
    if (play == "auto") clip.play = 0;
    else if (play == "loop") clip.play = 1;
    else if (play == "hold") clip.play = 2;
    else if (play == "once") clip.play = 3;
    else
      addError(w, P + ".play",
               quoted(play) +
                   " isn't a play setting; use \"auto\" (the emoji's own), \"loop\", \"hold\" (play once and "
                   "hold) or \"once\" (play once, then gone)");
  }
  double hold = 0;
  // The cast drops a fraction: 12.7 holds image 12.
  if (readNumber(w, item, "holdFrame", hold, P, 0, 999, " (an image of the animation, from 0, 12 a second)"))
    clip.holdFrame = int32_t(hold);
  readTone(w, item, P, piece);

  clip.animationName = clip.emojiStem;
  emojis::EmojiAnimInfo info;
  // A toned emoji is a separate animation, named by the stem plus a suffix. Where there is none,
  // the tone goes back to 0, so from here on a tone above 0 means the toned animation was found.
  if (clip.tone > 0) {
    const std::string toned = clip.emojiStem + kToneSuffixes[clip.tone - 1];
    if (emojis::emojiAnimInfo(toned, info)) {
      clip.animationName = toned;
    } else {
      addWarning(w, P + ".tone", quoted(found->name) + " has no skin tones (drawn as it is)");
      clip.tone = 0;
    }
  }
  // Asked again because info must describe the name finally chosen, toned or plain. An emoji
  // without an animation skips this block and keeps its still picture.
  if (emojis::emojiAnimInfo(clip.animationName, info)) {
    if (animate) {
      piece.animation = 1;
    } else if (clip.tone > 0) {
      // With "animate" false a toned emoji still has to come from its animation, since pictureFile
      // holds the untoned picture. Play value 4 can't be reached through "play" and replaces
      // whatever that key set.
      clip.play = 4;
      piece.animation = 1;
    }
    if (piece.animation == 1) {
      clip.frameCount = info.frames;
      clip.animationRate = info.fps;
    }
  }
  return true;
}

// Call only for an item that has "stamp", as the pointer isn't tested. Wrong input adds an error
// and a stamp is still made, with the defaults for what wasn't read.
void readStampStep(World& w, const JsonValue& item, const std::string& P, Piece& piece) {
  const std::string S = P + ".stamp";
  std::string text = "APPROVED";
  std::string shape = "box";
  std::array<double, 3> colour{0.78, 0.17, 0.15};
  const JsonValue* stamp = item.find("stamp");
  if (stamp->kind == JsonText) {
    text = stamp->text;
  } else if (stamp->kind == JsonObject) {
    warnUnknownKeys(w, *stamp, S, keys::kStamp);
    readText(w, *stamp, "text", text, S);
    if (readText(w, *stamp, "shape", shape, S)) {
      shape = lowerCase(shape);
      // An unknown shape is reported and then drawn as a box, because only "round" is tested for
      // below.
      if (shape != "box" && shape != "round") addError(w, S + ".shape", "should be \"box\" or \"round\"");
    }
    readColour(w, *stamp, "color", colour, S);
  } else {
    addError(w, S, "should be the stamp's word (\"APPROVED\") or { \"text\", \"shape\": \"box\" | \"round\", \"color\" }");
  }
  // The item's own colour is read (and its faults reported) with the common
  // keys later; here it only tints the picture.
  if (item.find("color")) {
    // The throwaway World swallows this read's messages, so a bad colour isn't reported twice.
    World quiet;
    readColour(quiet, item, "color", colour, P);
  }
  // The last argument depends on the text alone, so the same word passes the same number on each
  // run.
  PicturePtr picture = makeStampPicture(text, shape == "round", colour, fnv1a32(text));
  piece.madePicture = picture;
  piece.picture = "stamp " + text;
  piece.pictureWidth = picture->width;
  piece.pictureHeight = picture->height;
  piece.color = colour;
}

bool readShapeStep(World& w, const JsonValue& item, const std::string& P, Piece& piece) {
  std::string T;
  readText(w, item, "shape", T, P);
  if (!piece.picture.empty() || !piece.text.empty()) {
    addError(w, P, "has \"shape\" and a \"picture\", \"emoji\" or \"text\"; use one per piece");
    return false;
  }
  std::string outlineText;
  // Kit names are tried before outlines, so a text that is both counts as the kit shape.
  if (const KitShape* kit = findKitShape(T)) {
    outlineText = kit->outline;
    piece.color = kit->colour;
    piece.picture = "shape " + kit->name;
  } else if (startsOutline(T)) {
    outlineText = T;
    piece.color = {1.0, 250.0 / 255.0, 244.0 / 255.0};
    piece.picture = "shape (own outline)";
  } else {
    const auto& kit = shapesKit();
    if (kit.empty()) {
      addError(w, P + ".shape", "the shapes kit isn't installed (Resources/shapes)");
      return false;
    }
    std::string names;
    for (const KitShape& s : kit) {
      if (names.size() >= 400) break;
      if (!names.empty()) names += ", ";
      names += s.name;
    }
    addError(w, P + ".shape",
             quoted(T) + " isn't in the shapes kit; use one of: " + names +
                 "; or give an outline as SVG path data (\"M ... Z\")");
    return false;
  }
  std::vector<SvgPolyline> lines;
  std::string message;
  if (!parseSvgPath(outlineText, lines, message)) {
    addError(w, P + ".shape", "the outline: " + (message.empty() ? std::string("has no points") : message));
    return false;
  }
  double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
  for (const auto& line : lines)
    for (const SvgPoint& p : line) {
      minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
      minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
  const double W = maxX - minX, H = maxY - minY;
  // Written as "not greater" so that NaN fails too, as do the starting extremes when there are no
  // points, which give a negative width.
  if (!(W > 0) || !(H > 0)) {
    addError(w, P + ".shape", "the outline has no area");
    return false;
  }
  piece.outline = outlineOf(lines);
  const double m = std::max(W, H);
  // The longer side becomes 1000 and the other keeps the proportion: 200 by 50 gives 1000 by 250.
  // The floor of 1 is for slivers: 5000 by 1 would round to 0.
  piece.pictureWidth = std::max(1, int32_t(std::lround(1000 * W / m)));
  piece.pictureHeight = std::max(1, int32_t(std::lround(1000 * H / m)));
  piece.hasOutline = true;
  return true;
}

}  // namespace deduv
