/*
 * Turns a mood word into face numbers and blends two sets of them. The table gives each word a
 * short list of overrides, which moodFace lays over a fresh FaceParams. Setting and blending both
 * reach the members by Field number through field().
 */
#include "film/document/moods.h"

#include <string_view>

namespace sl {

namespace {

// Field numbers in FaceParams order.
enum Field : int {
  kEyeOpen,
  kHappyEyes,
  kSquint,
  kLids,
  kBrowTilt,
  kBrowStrength,
  kBrowRaise,
  kSmile,
  kMouthOpen,
  kMouthWidth,
  kTears,
  kSweat,
  kTeeth,
  kRoundMouth,
  kFieldCount
};

// The list must follow the order of Field exactly, or a mood sets the wrong feature. There is no
// range check: i has to be from 0 to kFieldCount - 1.
double& field(FaceParams& p, int i) {
  double* const fields[kFieldCount] = {&p.eyeOpen,  &p.happyEyes, &p.squint,     &p.lids,      &p.browTilt,
                                       &p.browStrength, &p.browRaise, &p.smile, &p.mouthOpen, &p.mouthWidth,
                                       &p.tears,    &p.sweat,     &p.teeth,      &p.roundMouth};
  return *fields[i];
}

struct Setting {
  Field field;
  double value;
};

struct Mood {
  std::string_view word;
  // The longest rows use six. A count above the pairs written would apply zeroed entries, which
  // mean kEyeOpen = 0 and shut the eyes.
  Setting settings[7];  // up to the first with count
  int count;
};

// Only the fields that differ from the calm face.
constexpr Mood kMoods[] = {
    {"", {}, 0},
    {"calm", {}, 0},
    {"neutral", {}, 0},
    {"smile", {{kSmile, 0.85}}, 1},
    {"happy", {{kHappyEyes, 1}, {kSmile, 1}, {kMouthOpen, 0.45}}, 3},
    {"laugh", {{kHappyEyes, 1}, {kSmile, 1}, {kMouthOpen, 0.8}}, 3},
    {"open", {{kMouthOpen, 0.6}, {kMouthWidth, 0.8}}, 2},
    {"talk", {{kMouthOpen, 0.6}, {kMouthWidth, 0.8}}, 2},
    {"hungry", {{kBrowTilt, 0.6}, {kBrowStrength, 1}, {kSmile, -0.2}, {kMouthOpen, 0.85}}, 4},
    {"surprise",
     {{kEyeOpen, 1.25}, {kBrowStrength, 1}, {kBrowRaise, 1}, {kSmile, 0}, {kMouthOpen, 0.55}, {kMouthWidth, 0.5}},
     6},
    {"sad", {{kEyeOpen, 0.9}, {kBrowTilt, 1}, {kBrowStrength, 1}, {kSmile, -0.75}}, 4},
    {"cry",
     {{kSquint, 0.6}, {kBrowTilt, 1}, {kBrowStrength, 1}, {kSmile, -0.8}, {kMouthOpen, 0.3}, {kTears, 1}},
     6},
    {"worried", {{kBrowTilt, 0.85}, {kBrowStrength, 1}, {kSmile, -0.35}, {kMouthWidth, 0.75}}, 4},
    {"asleep", {{kEyeOpen, 0}, {kSmile, 0.15}, {kMouthWidth, 0.6}}, 3},
    {"tired", {{kLids, 0.6}, {kSmile, -0.15}, {kMouthWidth, 0.7}}, 3},
    {"sleepy", {{kLids, 0.6}, {kSmile, -0.15}, {kMouthWidth, 0.7}}, 3},
    {"strain",
     {{kSquint, 1}, {kBrowTilt, -0.7}, {kBrowStrength, 1}, {kSmile, -0.25}, {kMouthWidth, 1.15}, {kSweat, 1}},
     6},
    {"yawn",
     {{kEyeOpen, 0}, {kBrowStrength, 1}, {kBrowRaise, 0.6}, {kSmile, 0}, {kMouthOpen, 1}, {kMouthWidth, 0.75}},
     6},
    {"determined", {{kBrowTilt, -0.8}, {kBrowStrength, 1}, {kSmile, 0.3}}, 3},
    {"proud", {{kHappyEyes, 1}, {kSmile, 0.9}}, 2},
    {"grin", {{kSmile, 1}, {kMouthOpen, 0.4}, {kMouthWidth, 1.15}, {kTeeth, 1}}, 4},
    {"smile-open", {{kSmile, 0.9}, {kMouthOpen, 0.55}, {kTeeth, 0.6}}, 3},
    {"o",
     {{kBrowStrength, 1}, {kBrowRaise, 0.5}, {kSmile, 0}, {kMouthOpen, 0.7}, {kMouthWidth, 0.45}, {kRoundMouth, 1}},
     6},
    {"oh",
     {{kBrowStrength, 1}, {kBrowRaise, 0.5}, {kSmile, 0}, {kMouthOpen, 0.7}, {kMouthWidth, 0.45}, {kRoundMouth, 1}},
     6},
};

}  // namespace

bool moodFace(const std::string& mood, FaceParams& out) {
  // Reset before the search, so an unknown word returns false and still leaves the default face in
  // out.
  out = FaceParams{};
  for (const Mood& m : kMoods) {
    if (mood != m.word) continue;
    for (int i = 0; i < m.count; ++i) field(out, m.settings[i].field) = m.settings[i].value;
    return true;
  }
  return false;
}

FaceParams blendFaceParams(const FaceParams& a, const FaceParams& b, double x) {
  FaceParams out = a;
  FaceParams bb = b;
  for (int i = 0; i < kFieldCount; ++i) {
    double& o = field(out, i);
    o += (field(bb, i) - o) * x;
  }
  return out;
}

// Empty text counts as known, since the table has a row for it.
bool isKnownMood(const std::string& face) {
  FaceParams scratch;
  return moodFace(face, scratch);
}

// Written by hand beside kMoods, so a new mood goes in both. "neutral", "sleepy" and "oh" are
// accepted but not listed here.
const std::string& moodListText() {
  static const std::string text =
      "calm, smile, happy, laugh, open, talk, hungry, surprise, sad, cry, worried, asleep, tired, strain, yawn, "
      "determined, proud, grin, smile-open, o";
  return text;
}

}  // namespace sl
