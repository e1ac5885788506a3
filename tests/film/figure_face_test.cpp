// Moods and face states: the mood table with its aliases and list text,
// blending, mood changes that continue from the face shown, strain and
// yawn, talking (lip-sync by vowel groups, or flapping), winks and blinks,
// gaze and a character's arms.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "deduv/maths.h"
#include "figure_fixture.h"
#include "film/document/moods.h"
#include "film/frames/figure_face.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using filmtest::addAction;
using filmtest::addLayer;
using filmtest::toPoint;
using figuretest::toText;

constexpr int kFields = 14;

double field(const sl::FaceParams& p, int i) {
  const double v[kFields] = {p.eyeOpen, p.happyEyes, p.squint,    p.lids,  p.browTilt, p.browStrength, p.browRaise,
                             p.smile,   p.mouthOpen, p.mouthWidth, p.tears, p.sweat,    p.teeth,        p.roundMouth};
  return v[i];
}

void expectSame(const sl::FaceParams& a, const sl::FaceParams& b, const std::string& what, double tolerance = 1e-12) {
  for (int i = 0; i < kFields; ++i) EXPECT_NEAR(field(a, i), field(b, i), tolerance) << what << " field " << i;
}

sl::FaceParams mood(const std::string& word) {
  sl::FaceParams p;
  EXPECT_TRUE(sl::moodFace(word, p)) << word;
  return p;
}

TEST(Moods, TableAliasesAndList) {
  const sl::FaceParams calm;
  const double defaults[kFields] = {1, 0, 0, 0, 0, 0, 0, 0.35, 0, 1, 0, 0, 0, 0};
  for (int i = 0; i < kFields; ++i) EXPECT_DOUBLE_EQ(field(calm, i), defaults[i]) << i;
  // Each row: the fields in order.
  const struct {
    const char* word;
    double v[kFields];
  } rows[] = {
      {"smile", {1, 0, 0, 0, 0, 0, 0, 0.85, 0, 1, 0, 0, 0, 0}},
      {"happy", {1, 1, 0, 0, 0, 0, 0, 1, 0.45, 1, 0, 0, 0, 0}},
      {"laugh", {1, 1, 0, 0, 0, 0, 0, 1, 0.8, 1, 0, 0, 0, 0}},
      {"open", {1, 0, 0, 0, 0, 0, 0, 0.35, 0.6, 0.8, 0, 0, 0, 0}},
      {"hungry", {1, 0, 0, 0, 0.6, 1, 0, -0.2, 0.85, 1, 0, 0, 0, 0}},
      {"surprise", {1.25, 0, 0, 0, 0, 1, 1, 0, 0.55, 0.5, 0, 0, 0, 0}},
      {"sad", {0.9, 0, 0, 0, 1, 1, 0, -0.75, 0, 1, 0, 0, 0, 0}},
      {"cry", {1, 0, 0.6, 0, 1, 1, 0, -0.8, 0.3, 1, 1, 0, 0, 0}},
      {"worried", {1, 0, 0, 0, 0.85, 1, 0, -0.35, 0, 0.75, 0, 0, 0, 0}},
      {"asleep", {0, 0, 0, 0, 0, 0, 0, 0.15, 0, 0.6, 0, 0, 0, 0}},
      {"tired", {1, 0, 0, 0.6, 0, 0, 0, -0.15, 0, 0.7, 0, 0, 0, 0}},
      {"strain", {1, 0, 1, 0, -0.7, 1, 0, -0.25, 0, 1.15, 0, 1, 0, 0}},
      {"yawn", {0, 0, 0, 0, 0, 1, 0.6, 0, 1, 0.75, 0, 0, 0, 0}},
      {"determined", {1, 0, 0, 0, -0.8, 1, 0, 0.3, 0, 1, 0, 0, 0, 0}},
      {"proud", {1, 1, 0, 0, 0, 0, 0, 0.9, 0, 1, 0, 0, 0, 0}},
      {"grin", {1, 0, 0, 0, 0, 0, 0, 1, 0.4, 1.15, 0, 0, 1, 0}},
      {"smile-open", {1, 0, 0, 0, 0, 0, 0, 0.9, 0.55, 1, 0, 0, 0.6, 0}},
      {"o", {1, 0, 0, 0, 0, 1, 0.5, 0, 0.7, 0.45, 0, 0, 0, 1}},
  };
  for (const auto& r : rows) {
    const sl::FaceParams p = mood(r.word);
    for (int i = 0; i < kFields; ++i) EXPECT_DOUBLE_EQ(field(p, i), r.v[i]) << r.word << " field " << i;
  }
  expectSame(mood("talk"), mood("open"), "talk");
  expectSame(mood("sleepy"), mood("tired"), "sleepy");
  expectSame(mood("oh"), mood("o"), "oh");
  for (const char* same : {"", "calm", "neutral"}) expectSame(mood(same), calm, same);

  // Words are whole and case-sensitive; an unknown one leaves the defaults.
  for (const char* unknown : {"Calm", "calm ", "glum", "surprised", "OH"}) {
    sl::FaceParams p = mood("cry");
    EXPECT_FALSE(sl::moodFace(unknown, p)) << unknown;
    expectSame(p, calm, unknown);
    EXPECT_FALSE(sl::isKnownMood(unknown)) << unknown;
  }
  EXPECT_TRUE(sl::isKnownMood("sleepy"));
  EXPECT_TRUE(sl::isKnownMood("oh"));
  EXPECT_TRUE(sl::isKnownMood(""));

  const std::string& list = sl::moodListText();
  EXPECT_EQ(list.size(), 143u);
  EXPECT_EQ(list.substr(list.size() - 3), ", o");
  EXPECT_EQ(list.find("neutral"), std::string::npos);
  EXPECT_EQ(list.find("sleepy"), std::string::npos);
  // Every listed word is a mood.
  for (std::size_t at = 0; at < list.size();) {
    const std::size_t end = std::min(list.find(", ", at), list.size());
    EXPECT_TRUE(sl::isKnownMood(list.substr(at, end - at))) << list.substr(at, end - at);
    at = end + 2;
  }
}

TEST(Moods, Blending) {
  const sl::FaceParams a = mood("sad"), b = mood("grin");
  expectSame(sl::blendFaceParams(a, b, 0), a, "0");
  expectSame(sl::blendFaceParams(a, b, 1), b, "1");
  const sl::FaceParams past = sl::blendFaceParams(a, b, 2);
  for (int i = 0; i < kFields; ++i) EXPECT_DOUBLE_EQ(field(past, i), 2 * field(b, i) - field(a, i)) << i;
  EXPECT_DOUBLE_EQ(sl::blendFaceParams(a, b, -0.5).smile, -0.75 - 0.5 * (1 + 0.75));
}

// A plain drawing with a character (arms on) at (500, 500), one drawing
// unit to one film unit; its box is 0..100 x 0..100.
sl::World characterFilm() {
  sl::World film;
  film.captionsMode = 0;
  sl::Drawing d;
  d.name = "blob";
  d.parts.push_back(filmtest::rectPart("body", 0, 0, 100, 100));
  film.drawings["blob"] = d;
  sl::Layer& l = addLayer(film, "c", 500, 500, 100);
  l.draw = "blob";
  l.character = true;
  l.arms = true;
  return film;
}

// The layer's face without its idle blink.
TEST(FaceState, DefaultsAndMoodChanges) {
  sl::World film = characterFilm();
  film.layers[0].face = "sad";
  const sl::FaceState still = sl::faceStateAt(film, 0, 1.0);
  expectSame(still.face, mood("sad"), "base");
  EXPECT_DOUBLE_EQ(still.armAngle[0], -58);
  EXPECT_DOUBLE_EQ(still.armReach[1], 0.8);
  EXPECT_FALSE(still.armFront[0]);

  toText(addAction(film, "face", "c", 2), "happy");
  toText(addAction(film, "face", "c", 2.1), "cry");
  toText(addAction(film, "face", "c", 4), "glum");  // not a mood: nothing changes
  const auto ease = [](double x) { return deduv::easeInOutCubic(x); };
  // Just before the second change, and at it: the same face.
  const sl::FaceState before = sl::faceStateAt(film, 0, 2.1 - 1e-9);
  const sl::FaceState at = sl::faceStateAt(film, 0, 2.1);
  expectSame(at.face, before.face, "continuous", 1e-6);
  expectSame(at.face, sl::blendFaceParams(mood("sad"), mood("happy"), ease(0.5)), "half way", 1e-12);
  // It moves on toward the second mood for 0.2 s.
  const double t = 2.2;
  const sl::FaceParams from = sl::blendFaceParams(mood("sad"), mood("happy"), ease((t - 2) / 0.2));
  expectSame(sl::faceStateAt(film, 0, t).face, sl::blendFaceParams(from, mood("cry"), ease(0.5)), "on", 1e-12);
  expectSame(sl::faceStateAt(film, 0, 2.35).face, mood("cry"), "there");
  expectSame(sl::faceStateAt(film, 0, 5).face, mood("cry"), "glum ignored");
}

TEST(FaceState, StrainYawnAndTalking) {
  sl::World film = characterFilm();
  addAction(film, "yawn", "c", 1);
  addAction(film, "talk", "c", 5);
  addLayer(film, "d", 900, 500, 100).draw = "blob";
  addAction(film, "talk", "d", 5);
  // A yawn rises over 0.18 s and falls over its last 0.25 s.
  expectSame(sl::faceStateAt(film, 0, 1.5).face, mood("yawn"), "yawning", 1e-12);
  expectSame(sl::faceStateAt(film, 0, 2.5).face, mood(""), "after", 1e-12);
  EXPECT_GT(sl::faceStateAt(film, 0, 1.05).face.mouthOpen, 0);
  EXPECT_LT(sl::faceStateAt(film, 0, 1.05).face.mouthOpen, 0.9);
  // Without mouth shapes the mouth flaps, each layer with its own phase.
  double differs = 0;
  for (double t = 5.05; t < 6.8; t += 0.1) {
    const double a = sl::faceStateAt(film, 0, t).face.mouthOpen, b = sl::faceStateAt(film, 1, t).face.mouthOpen;
    EXPECT_GT(a, 0.9 * 0.25 - 1e-9) << t;
    differs = std::max(differs, std::fabs(a - b));
  }
  EXPECT_GT(differs, 0.05);
  EXPECT_DOUBLE_EQ(sl::faceStateAt(film, 0, 7.1).face.mouthOpen, 0);
}

TEST(FaceState, LipSyncByVowelGroups) {
  sl::World film = figuretest::personFilm();
  auto face = std::make_shared<sl::DrawnFace>();
  face->mouths = true;
  film.drawings.at("walker").face = face;
  film.words = {{"Banana", "banana", 1.0, 1.6}, {"tree", "tree", 2.0, 2.5}, {"moo", "moo", 3.0, 3.4}};
  addAction(film, "talk", "p", 0.5, 4);
  const auto open = [&](double t) { return sl::faceStateAt(film, 0, t).face.mouthOpen; };
  const sl::FaceParams calm;
  // Between words the lips rest: 0.04, blended 0.9 toward it.
  EXPECT_NEAR(open(1.8), calm.mouthOpen + (0.04 - calm.mouthOpen) * 0.9, 1e-12);
  // "Banana": three groups, so the mouth opens three times over the word.
  int peaks = 0;
  double last = -1, rising = false;
  for (double t = 1.0; t <= 1.6; t += 0.005) {
    const double o = open(t);
    if (last >= 0 && o < last && rising) ++peaks;
    rising = last >= 0 && o > last;
    last = o;
  }
  EXPECT_EQ(peaks, 3);
  const double p = 0.5 / 6.0;  // the top of the first opening
  EXPECT_NEAR(open(1.0 + 0.6 * p), 0.9 * (std::fabs(std::sin(p * 3 * M_PI)) * 0.68 + 0.12), 1e-9);
  // "moo" rounds the lips; "tree" does not.
  EXPECT_NEAR(sl::faceStateAt(film, 0, 3.2).face.roundMouth, 0.72, 1e-12);
  EXPECT_NEAR(sl::faceStateAt(film, 0, 2.2).face.roundMouth, 0, 1e-12);
  EXPECT_NEAR(sl::faceStateAt(film, 0, 2.2).face.mouthWidth, 1 + (0.85 - 1) * 0.9, 1e-12);
}

TEST(FaceState, EyesBlinksAndGaze) {
  sl::World film = characterFilm();
  addAction(film, "blink", "c", 1);
  addAction(film, "wink", "c", 2);
  toText(addAction(film, "look", "c", 3), "left");
  toPoint(addAction(film, "look", "c", 7), 500, 900);
  const sl::FaceState mid = sl::faceStateAt(film, 0, 1.08);
  EXPECT_DOUBLE_EQ(mid.eyeClosedLeft, 1);
  EXPECT_DOUBLE_EQ(mid.eyeClosedRight, 1);
  const sl::FaceState wink = sl::faceStateAt(film, 0, 2.25);
  EXPECT_DOUBLE_EQ(wink.eyeClosedRight, 1);
  EXPECT_LT(wink.eyeClosedLeft, 1);
  EXPECT_DOUBLE_EQ(sl::faceStateAt(film, 0, 3.5).gazeX, -1);
  film.layers[0].flip = true;
  EXPECT_DOUBLE_EQ(sl::faceStateAt(film, 0, 3.5).gazeX, 1);
  EXPECT_NEAR(sl::faceStateAt(film, 0, 3.075).gazeX, 0.5, 1e-12);  // easing in over 0.15 s
  // A point straight below the face: gaze (0, 1).
  film.layers[0].flip = false;
  const sl::FaceState down = sl::faceStateAt(film, 0, 8);
  EXPECT_NEAR(down.gazeX, 0, 1e-9);
  EXPECT_NEAR(down.gazeY, 1, 1e-9);
  EXPECT_DOUBLE_EQ(sl::faceStateAt(film, 0, 10.5).gazeY, 0);

  // Idle blinks: each layer its own period of 2.9 to 4.8 s, 0.15 s long.
  addLayer(film, "d", 900, 500, 100).draw = "blob";
  double firstBlink[2] = {-1, -1};
  for (int layer = 0; layer < 2; ++layer)
    for (int i = 0; i < 6000 && firstBlink[layer] < 0; ++i) {
      const double t = 11 + i * 0.001;
      if (sl::faceStateAt(film, layer, t).eyeClosedLeft > 0) firstBlink[layer] = t;
    }
  EXPECT_GT(firstBlink[0], 0);
  EXPECT_GT(firstBlink[1], 0);
  EXPECT_NE(firstBlink[0], firstBlink[1]);
}

TEST(FaceState, CharacterArms) {
  sl::World film = characterFilm();
  toPoint(addAction(film, "point", "c", 1), 100, 560);  // left of the drawing's centre
  sl::Action& sided = addAction(film, "point", "c", 4);
  toPoint(sided, 100, 560);
  sided.side = "L";
  addAction(film, "wave", "c", 7).side = "both";
  const sl::FaceState pointing = sl::faceStateAt(film, 0, 2);
  EXPECT_NE(pointing.armAngle[0], -58);
  EXPECT_DOUBLE_EQ(pointing.armAngle[1], -58);
  EXPECT_DOUBLE_EQ(pointing.armReach[0], 1.2);
  EXPECT_FALSE(pointing.armFront[0]);  // it points outward
  const sl::FaceState other = sl::faceStateAt(film, 0, 5);
  EXPECT_NE(other.armAngle[1], -58);
  EXPECT_TRUE(other.armFront[1]);  // across the body
  const sl::FaceState waving = sl::faceStateAt(film, 0, 7.5);
  EXPECT_DOUBLE_EQ(waving.armReach[0], 1.05);
  EXPECT_DOUBLE_EQ(waving.armReach[1], 1.05);
  // Without arms, or without a drawing, the arms stay down.
  film.layers[0].arms = false;
  EXPECT_DOUBLE_EQ(sl::faceStateAt(film, 0, 2).armAngle[0], -58);
  film.layers[0].arms = true;
  film.layers[0].draw = "missing";
  EXPECT_DOUBLE_EQ(sl::faceStateAt(film, 0, 2).armAngle[0], -58);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
