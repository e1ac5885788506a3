#pragma once
// The letters effect's word: its settings, the cut-out atlas, the layout of
// each letter slot for one frame, and the plan the renderers draw. Failures
// come back as text on the result, never as exceptions.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "deduv/picture.h"
#include "deduv/pixel/letters_blocks.h"

namespace assets {

// The letters effect's parameters at one time (defaults: a fresh instance).
struct LettersSettings {
  bool draft = false;
  std::string text = "VELLORA LETTERS";
  double size = 0.22;
  int sizeStyle = 1;  // 0 Even, 1 Random, 2 Bulge, 3 Grow, 4 Shrink
  double sizeVariation = 0.3;
  double bulgeCentre = 0.5;
  bool bigFirst = false;
  double firstSize = 1.5;
  int lineUp = 0;  // 0 Baseline, 1 Centre, 2 Jumble
  double letterSpacing = 0;
  double wordSpacing = 0.6;
  double posX = 0.5, posY = 0.5;
  int shuffle = 0;
  double mess = 0.5;
  bool buildIn = false;
  double stagger = 3;
  double bounce = 0.6;
  bool buildOut = false;
  int popHold = 2;
  bool canvasMode = false;
  double wiggle = 2;
  double wander = 0.1;
  int frameRepeat = 5;
  double jitter = 0.5;
  bool shadowOn = true;
  double shadowStrength = 0.6;
  double shadowDistance = 0.008;
  double shadowAngle = -60;
  double shadowSoftness = 0.006;
  bool blackWhite = false;
  double tintAmount = 0;
  double tint[3] = {0.62, 0.08, 0.1};
  bool cutFlicker = false;
  int rouletteSpeed = 7;
  int deduvTexture = 8;  // Crinkle 1..9 as 0..8
  double textureAmount = 1.5;
  double grain = 0.3;
  double textureSize = 1.5;
  int textureFlicker = 8;
  int moveIn = 0, moveOut = 0;  // styles 0..9
  double moveTime = 0.75;       // seconds
  int moveStopMotion = 5;
  double shadowBlurScale = 0.45;
};

inline constexpr const char* kLetterAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789?!";
inline constexpr int kLetterCount = 38;
inline constexpr int kCutoutsPerLetter = 12;
inline constexpr int kAtlasPageWidth = 3456, kAtlasPageHeight = 288;
inline constexpr double kAtlasLetterHeight = 276;  // atlas pixels per letter height

// 0..37, or -1 for a character without a cut-out.
int letterIndex(char c);

// Cut-out widths in base-62 digits (width in letter heights = digit * 5 / 276):
// one per cell (12 x letter index + cut-out) and the widest per letter.
const std::string& cellWidthTable();
const std::string& widestWidthTable();
int base62Digit(char c);  // -1 for anything else

// "<Resources>/vellora-letters-1.1.1/atlas/", from the asset root.
std::string lettersAtlasFolder();
// The page of one letter index, cached for the process; none with
// "can't read <path>" in error when missing, undecodable or not 3456 x 288.
deduv::PicturePtr loadLettersAtlasPage(int page, std::string* error);
// Decodes the uncached pages among `pages` side by side into the cache
// loadLettersAtlasPage reads.
void prefetchLettersAtlasPages(const std::vector<int>& pages);
// Pages from another folder (tests); forgets the pages loaded so far.
void setLettersAtlasFolderForTesting(const std::string& folder);

struct LetterWord {
  std::string text, upper;
  int count = 0;  // last non-blank position, at most 20
  char slotChar(int slot) const;  // slot 1..20; ' ' past the text
};
LetterWord makeLetterWord(const std::string& text);

// Timing in frames, from the clip's frame rate.
double boilHold(const LettersSettings& s, double fps);
double popHold(const LettersSettings& s, double fps);
double popUnit(double fps);
double slotDelay(const LettersSettings& s, const LetterWord& w, int slot, double clipLength, double fps);

struct PopState {
  double in = 0, out = 0;
};
PopState letterPopState(const LettersSettings& s, double t, double delay, double clipLength, double fps);

double lettersSourceFrame(const LettersSettings& s, double frame, double clipLength, double fps);
double letterSizeFactor(const LettersSettings& s, const LetterWord& w, int slot, char previous);
double letterPopPeak(const LettersSettings& s);
int presentCutout(const LettersSettings& s, int slot, int letter, double sourceFrame, double fps);
double letterWidth(const LettersSettings& s, const LetterWord& w, int slot, double sizeFactor, double advance,
                   double peak, bool widest, double sourceFrame, double fps);

struct WordMeasure {
  double totalAdvance = 0, advanceBefore = 0, advanceAfter = 0;
  double widthBefore = 0, widthAfter = 0;
  double sizeFactor = 1;
  double totalWidest = 0;
};
WordMeasure measureLetterWord(const LettersSettings& s, const LetterWord& w, int slot, double sourceFrame = 0,
                              double fps = 24);

struct LetterPlacement {
  double x = 0.5, y = 0.5;  // fractions of the frame
  double size = 0;          // output pixels per atlas pixel
  double angle = 0;         // degrees
  double visible = 0;
  int cell = 505;
};
LetterPlacement placeLetter(const LettersSettings& s, int slot, double sourceFrame, double clipLength, double fps,
                            int width, int height);

struct WordMove {
  double anchorX = 0.5, anchorY = 0.5;
  double posX = 0.5, posY = 0.5;
  double scaleX = 1, scaleY = 1;
  double angle = 0;  // degrees
  bool blurred = false;
};
WordMove planWordMove(const LettersSettings& s, double t, double clipLength, double fps);

struct LettersPlan {
  pk::LettersU block{};
  std::array<deduv::PicturePtr, pk::kLetterSlots> pages;
  double sourceFrame = 0;
  bool empty = true;
  bool draft = false;
  int width = 0, height = 0;
  std::string error;  // the last page that failed, or empty
};

// localTime: frames since the clip's start; clipLength in frames.
LettersPlan planLetters(const LettersSettings& s, double localTime, double clipLength, double fps, int width,
                        int height);

// The hash every random choice uses: fract((sin x + 1) * 43758.5453).
double letterHash(double x);

}  // namespace assets
