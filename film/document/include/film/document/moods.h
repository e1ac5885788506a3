#pragma once
// The moods a face can show: each mood word's expression as fourteen numbers
// that every face drawer reads, blends of two expressions, and the list the
// film reader quotes for a word it does not know. Mood words are compared
// whole and case-sensitively.
#include <string>

namespace sl {

// One expression; the defaults are the calm face.
struct FaceParams {
  double eyeOpen = 1.0;       // 0 closed .. 1.25 wide
  double happyEyes = 0;       // above 0.5: eyes drawn as upward arcs
  double squint = 0;          // above 0.5: chevron eyes; wins over happyEyes
  double lids = 0;            // heavy lids
  double browTilt = 0;        // positive raises the inner ends, negative lowers them
  double browStrength = 0;    // brows drawn above 0.3, with this opacity
  double browRaise = 0;
  double smile = 0.35;        // negative frowns
  double mouthOpen = 0;
  double mouthWidth = 1.0;    // of the face's mouth width
  double tears = 0;
  double sweat = 0;
  double teeth = 0;           // opacity of the upper teeth in an open mouth
  double roundMouth = 0;      // above 0.5: a round open mouth
};

// Writes the defaults, then the mood's own numbers; false (defaults kept)
// for a word that is not a mood. The empty word is the calm face.
bool moodFace(const std::string& mood, FaceParams& out);

// a + (b - a) x for every field; x is not clamped.
FaceParams blendFaceParams(const FaceParams& a, const FaceParams& b, double x);

// The empty name counts as known.
bool isKnownMood(const std::string& face);

// The moods a film is told to use, for the readers' face messages. Three
// more words are accepted without being listed: "neutral" (calm), "sleepy"
// (tired) and "oh" (o).
const std::string& moodListText();

}  // namespace sl
