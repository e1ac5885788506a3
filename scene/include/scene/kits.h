#pragma once
// The ready-made things pieces may name: the shapes kit (named outlines
// with a colour) and the scene's emoji catalogue, both in the bundle's
// Resources folder beside the asset root. Each is read once per process;
// a missing or faulty file gives an empty kit and no message.
#include <array>
#include <string>
#include <vector>

#include "scene/json.h"

namespace deduv {

struct KitShape {
  std::string name;     // as the kit writes it
  std::string outline;  // SVG path data
  std::string words;
  std::string sits = "floats";  // how it stands in a depth scene
  std::array<double, 3> colour{1, 1, 1};
};

struct SceneEmoji {
  std::string stem;  // picture file name without ".png"; code points such as 2764_fe0f
  std::string name;
  std::string column3;
  std::string search;
};

// One JSON object read from a whole kit text (what follows it is ignored).
// On refusal error, when given, gets the reader's message or "the file
// isn't one { ... } object".
bool readKitFile(const std::string& text, JsonValue& out, std::string* error);

const std::vector<KitShape>& shapesKit();
// The entries of a shapes kit's text (shapes.json): those with a name and
// an outline, in order; none when the text isn't one kit object.
std::vector<KitShape> readShapesKitText(const std::string& text);
// The kit entry named as the name's slug (lower case, blanks and "_" as
// "-"); null when there is none.
const KitShape* findKitShape(const std::string& name);

// Resources/emoji/ with its separator; empty while the asset root is.
std::string emojiFolder();
const std::vector<SceneEmoji>& sceneEmojiCatalog();
// The rows of a catalogue's text (catalog.txt): tab-separated columns, "#"
// lines and rows without a stem left out.
std::vector<SceneEmoji> readEmojiCatalogText(const std::string& text);
// By name (slug) or code (the text's code points, or a written code such
// as "1F600"); a bare character also finds its "_fe0f" entry. Null when
// nothing matches.
const SceneEmoji* findSceneEmoji(const std::string& text);
// The same lookup in the given catalogue.
const SceneEmoji* findSceneEmojiIn(const std::vector<SceneEmoji>& catalog, const std::string& text);
std::string emojiSlug(const std::string& text);
std::string emojiPicturePath(const SceneEmoji& entry);

}  // namespace deduv
