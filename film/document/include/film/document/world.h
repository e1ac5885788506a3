#pragma once
// One loaded storyloom/1 film: everything its file says, the problems found
// reading it, and what the reader derives once (word timings, caption lines,
// start times, draw plans). Built once, then only read, on any thread. A copy
// owns its lists and shares the immutable payloads (draw plans, drawn faces,
// layer draw settings, paths, set-up copies).
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "film/document/drawing.h"
#include "film/document/json.h"
#include "film/document/kit.h"
#include "film/document/layer.h"
#include "film/document/time_ref.h"
#include "film/document/timeline.h"

namespace sl {

// The draw-on plans of a film (draw_plans.h), built while it is read.
struct DrawPlans;
struct World;

// One entry of "sounds".
struct Sound {
  TimeRef on;
  std::string play;       // a built-in sound
  std::string file;       // a sound file in the film's folder
  double gain = 1.0;      // 1 = as made
  double start = 0;       // resolved seconds
  int track = 0;
  int index = 0;          // position in "sounds"
  std::string loop;
  std::string follow;     // a layer id
  TimeRef until;
  double untilTime = -1;  // resolved seconds; -1 without until
  double teeth = 0;
};

// One caption line group.
struct Caption {
  std::string text;       // a two-line caption has a line feed at its break
  double start = 0;
  double end = 0;
  int firstWord = 0;      // voice word indices
  int lastWord = 0;
};

// A shot that switches to a named set-up.
struct SetupChange {
  double time = -1e9;     // -1e9: the film's start
  std::string setup;      // empty: the film itself
  std::shared_ptr<const World> world;  // the film as the set-up shows it; null for the film itself
};

// A number no other film object of the process has had: each new, copied or
// assigned film takes the next one, so a film read again at the same address
// never passes for the one before it (caches key on it).
class FilmSerial {
 public:
  FilmSerial() : value_(next()) {}
  FilmSerial(const FilmSerial&) : value_(next()) {}
  FilmSerial& operator=(const FilmSerial&) {
    value_ = next();
    return *this;
  }
  std::uint64_t value() const { return value_; }

 private:
  static std::uint64_t next();
  std::uint64_t value_;
};

// The highest meta "fps" taken (any rate above 0 up to it): beyond it a
// frame number of a long film no longer fits the integers frames are
// counted in.
constexpr double kMaxFilmFps = 1e6;

struct World {
  std::string path;
  FilmSerial serial;                  // this film object's identity
  std::string folder;                 // relative file names resolve against it
  std::vector<Sound> sounds;
  bool musicGiven = false;
  std::string musicBed;
  std::string musicFile;
  double musicGain = 1.0;
  double musicDuck = 12.0;            // dB the voice sits above the music
  bool autoSounds = false;
  int motionBlur = 0;                 // 0..16
  Json source;                        // the whole film as read
  std::vector<std::string> errors;    // the film can't render
  std::vector<std::string> warnings;
  int width = 1920;
  int height = 1080;
  double fps = 24.0;
  double duration = 10.0;
  std::string voice;
  std::string wordsPath;
  std::vector<Word> words;
  double stageLeft = 0, stageTop = 0;
  double stageRight = 1920, stageBottom = 1080;
  std::string kitName;
  Kit kit;
  bool labelsOnStage = false;
  std::string filmKind;
  std::string labelsStyle;
  bool labelsShow = true;
  double labelSize = 1.0;
  double labelOpacity = 1.0;
  bool stageSwitch = true;            // the stage pass's; the reader leaves it on
  bool pathsAuto = true;
  double lookEdge = -1;
  std::map<std::string, Drawing> drawings;
  std::vector<Layer> layers;
  std::map<std::string, int> layerIndex;
  std::string modelShape;
  std::string place;
  std::string era;
  int captionsMode = 1;               // 0 off, 1 burned in, 2 SRT file
  std::vector<Caption> captions;
  std::string scriptPath;
  std::string scriptText;
  std::vector<std::string> modelParts;
  std::vector<Link> links;
  std::map<std::string, int> linkIndex;
  std::vector<Flow> flows;
  std::map<std::string, int> flowIndex;
  Json modelData;
  std::vector<Action> actions;        // sorted by start
  std::vector<Shot> shots;            // sorted by start
  double lookWash = 0.5;
  double lookTintAmount = 0;
  double lookTextureAmount = 0;
  double lookDeduvAmount = 0;
  std::string lookTint = "none";
  std::string lookDeduv;
  std::string lookTexture;
  double lookMarks = -1;              // -1: not set by the film
  double lookBoil = -1;
  double lookRestate = -1;
  double lookFillBoil = -1;
  double horizon = -1e9;              // -1e9: none
  double focus = -2;                  // 0..1; -1 off; -2 not given
  double ground = 0;
  bool book = false;
  double bookDepth = 1200;
  bool bookLook = false;
  int lens = -1;                      // 1 perspective, 0 another; -1 not given
  std::vector<int> supportLayers;     // layers figures can stand on, in layer order
  double backDepth = 0;               // the farthest standing or pop-up scenery; 0 when none
  std::vector<std::uint8_t> layerMarks;  // per layer: bit 0 deforms, bit 1 carried or dropped
  bool groundGiven = false;
  std::shared_ptr<const DrawPlans> drawPlans;
  std::vector<SetupChange> setupChanges;  // in shot order; empty when every shot shows the film itself
  std::set<std::string> setupLayerNames;  // a set-up's copy: the layers it places

  // Seconds of a moment: {"s"} with its offset, a voice word's start, the
  // nth said word's start (0 when it is not said), 0 for none.
  double timeOf(const TimeRef& moment) const;
  // The film's lens is perspective; without one, the kit's camera lens is.
  bool usesPerspective() const;
  // The lettering kind of a layer's text: the kit's title kind for a sign's
  // board or a "title" style when the kit has one, else its body kind.
  int layerFont(const Layer& layer) const;
  // Whether layer (its position in layers) shows at time by its "appear"
  // and "leave" actions: hidden until its first appear when it has one;
  // false for a position out of range.
  bool layerShownAt(int layer, double time) const;
  // The labels style is "callout" or "heading".
  bool calloutLabels() const;
};

// The caption script: meta.script when it reads non-empty (else a warning,
// when warnings is given); without meta.script a non-empty script.txt
// beside the film, which then becomes the script path; else the script kept
// in the word list (possibly empty).
std::string readCaptionScript(World& film, std::vector<std::string>* warnings);

// After reading: every sound's, action's and shot's start (and a sound's
// until time, an action's length until its "until"), then actions and shots
// stably sorted by start. An action until a word lasts to that word's end.
void resolveStartTimes(World& film);

// The keys of the film's sections; any other key is warned about.
const std::set<std::string>& filmKeys();        // the top level
const std::set<std::string>& metaKeys();
const std::set<std::string>& metaFinishKeys();
const std::set<std::string>& labelsKeys();
const std::set<std::string>& modelKeys();
const std::set<std::string>& soundKeys();
const std::set<std::string>& musicKeys();
const std::set<std::string>& setupKeys();
const std::set<std::string>& setupLayerKeys();  // an entry of a set-up's "layers"

}  // namespace sl
