#pragma once
// A film's sound as four stereo tracks at 48000 Hz: the voice-over, the music
// ducked under the speech, and two effect tracks; with the levels met and
// every problem as a note. The mix reads only a FilmSound, which the film
// reader fills from a loaded film.
#include <functional>
#include <string>
#include <vector>

#include "film/sound/sound_track.h"
#include "platform/kept_files.h"

namespace sl {

// One entry of a film's "sounds", times resolved to seconds.
struct FilmSoundEntry {
  std::string play;
  std::string file;
  double gain = 1.0;
  int track = 0;
  double start = 0;
  std::string loop;
  std::string follow;
  double end = -1;  // -1: no "until"
  int followLayer = -1;  // the layer "follow" names; -1 for none
  double teeth = 0;      // a clack loop's; 0 or less: 8
};

// One stretch of a drawing being drawn on, as the frame compositor gives it.
struct DrawSoundEvent {
  double start = 0, end = 0;  // seconds
  double length = 0;          // drawn in the stretch, film units
  double weight = 1;
  int layer = -1;             // the layer drawn; -1 none
  int kind = 1;               // 0 and 4 sound softer; 7 is an erase
  std::string name;           // what is drawn
};

// One of the film's actions, as cue placement reads it.
struct FilmSoundAction {
  int index = 0;            // position in "actions"; -1 - n for label item n
  std::string verb;         // canonical "do"
  std::string how;
  double forSeconds = -1;   // -1: not given
  bool toIsNumber = false;  // "to" was a number
  double toNumber = 0;
  std::string by;
  double start = 0;         // resolved seconds
  bool signTarget = false;  // the target names a layer drawn as a sign
};

// A shot's entrance.
struct FilmSoundShot {
  std::string enter;  // "push", "whip", "page-turn" ...; empty for a cut or move
  double start = 0;   // resolved seconds
};

// One spoken word of the voice.
struct FilmSoundWord {
  std::string text;
  double start = 0;  // seconds
};

// A file the film itself is read from, besides its sounds: its path as the
// film resolves its name, and what it is to the film ("the film itself",
// "its words file" ...).
using FilmFile = platform::ReadFile;

// What the mix reads of a film.
struct FilmSound {
  std::string folder;  // relative sound files resolve against it
  double duration = 10.0;
  std::string voice;   // the voice file as the film names it
  bool hasMusic = false;
  std::string musicBed;
  std::string musicFile;
  double musicGain = 1.0;
  double musicDuck = 12.0;  // dB the voice sits above the music
  std::vector<FilmSoundEntry> sounds;
  // The kit's drawing style: drawing and page-turn sounds only when it is on
  // and its sound level is above 0.
  bool drawingOn = false;
  std::string drawingTool = "none";
  double drawingSound = 1;
  std::vector<DrawSoundEvent> drawEvents;
  std::vector<double> pageTurns;  // starts of the shots that enter by "page-turn"
  // Automatic cues ("autoSounds") come from the actions, in list order, and
  // the shots; the kit's appear style decides which appears pop.
  bool autoSounds = false;
  std::string appearStyle = "pop";
  std::vector<FilmSoundAction> actions;
  std::vector<FilmSoundShot> shots;
  std::vector<FilmSoundWord> words;  // in spoken order; a cue names the word it follows
  // The film file, its words and script files, the pictures and video frames
  // it shows and its kit file: the export writes over none of them, nor
  // over its sounds.
  std::vector<FilmFile> files;
  // How fast a layer's clock runs at film time t (1 when it runs normally);
  // empty: every layer runs normally. Set by whoever holds the loaded film.
  std::function<double(int layer, double t)> layerTimeRate;
};

// One placed effect cue.
struct SoundCue {
  int source = -1;    // position in the film's sounds; -1 for an automatic cue
  double time = 0;    // seconds, never negative
  double length = 0;  // seconds it may sound: the whole sound, or less when cut short
  double gain = 1.0;
  int track = 0;      // wanted (0: either); once placed, the effects track used, 1 or 2
  std::string sound;  // the entry's file when it has one, else the built-in name
  std::string word;   // the spoken word the cue follows
  std::string note;   // why it was cut short
  bool automatic = false;
};

struct SoundMix {
  SoundTrack voice;
  SoundTrack music;
  SoundTrack effects1;  // sfx-1.wav
  SoundTrack effects2;  // sfx-2.wav
  std::vector<SoundCue> cues;
  std::vector<std::string> notes;
  double voicePeak = -200;  // dB
  double musicPeak = -200;
  double effectsPeak = -200;
  double mixPeak = -200;
  double speechLevel = -200;
  double musicUnderVoice = -200;
  // The voice or music file the mix went on without, each as its note reads
  // ("the music: can't read the sound file (<path>)").
  std::vector<std::string> unreadable;
};

// The longest film the mix takes: an hour, well inside what a 24-bit WAV
// file can hold (about 4 h 8 min).
constexpr double kMaxMixSeconds = 3600;

// 20 log10(x) for x above 1e-10, else -200 (NaN too); never infinite.
double soundDb(double x);

// A gain (music, a cue, a loop) past +-kMaxSoundGain (+120 dB) is mixed as
// that: every sound a film can name peaks within full scale, so a larger
// gain only lifts one track over the rest further than the ceiling's
// factor can be told from silence, and an unbounded one overflows the
// samples. The film keeps the number as written; the reader warns of it.
constexpr double kMaxSoundGain = 1e6;
// The gain the mix takes: held to +-kMaxSoundGain; not a number gives 1.
double heldSoundGain(double gain);
// Music more than kMaxMusicLift dB above the voice (a "duck" below
// -kMaxMusicLift) is mixed at that lift, for the same reason; not a number
// gives the default 12.
constexpr double kMaxMusicLift = 120;
double heldMusicDuck(double duck);

// The gains the film reader warns of: a music or one-shot cue gain outside
// 0..4, a duck outside 0..40.
bool usualSoundGain(double gain);
bool usualMusicDuck(double duck);
// Whether the film has a gain past the usual: a music gain or duck, or a
// one-shot cue's gain, the reader warns of, or a loop's gain past
// kMaxSoundGain. Only such a film may take the ceiling past its twelve steps.
bool hasFarGain(const FilmSound& film);

// Fills mix. False, with one note and silent empty tracks, only for a
// duration that is not finite or longer than kMaxMixSeconds (checked before
// anything is allocated); every other problem is a note and the mix goes on
// without that part. Effect cues are placed by placeSoundCues (sound_cues.h)
// and added onto the two effects tracks, a cut cue fading over its last 15 ms.
bool mixFilmSound(const FilmSound& film, SoundMix& mix);

}  // namespace sl
