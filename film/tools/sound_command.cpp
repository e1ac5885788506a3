// vellora-film sound export FILM [--out DIR]: mixes the film's voice, music
// and effects and writes voice.wav, music.wav, sfx-1.wav, sfx-2.wav and
// sound-cues.txt, with its record sound-export.sha256 (beside the film
// without --out), printing the cue sheet;
// exits 1 when a file fails to write or the voice or music can't be read.
// A long export reports how far it has come on stderr.
// vellora-film sound info FILE: what the film's sound reader makes of a file.
// vellora-film sound render NAME|bed:NAME|loop:NAME [SECONDS] --out FILE: one
// built-in sound, a music bed for SECONDS (four bars without), or an ambience
// loop for SECONDS (10 without) as a film plays it, as a 24-bit WAV written
// as it is made (FILE must end in .wav); a long bed or loop reports how far
// it has come on stderr.
// vellora-film sound list: the built-in sounds, then the beds as bed:NAME
// and the ambience loops as loop:NAME, one a line with its length and
// description.
// vellora-film open FILM: starts the film editor on the film's folder.
#include "sound_command.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "command_line.h"
#include "film/document/editor_start.h"
#include "film/document/film_sounds.h"
#include "film/frames/sound_clock.h"
#include "film/sound/ambience.h"
#include "film/sound/builtin_sounds.h"
#include "film/sound/music_beds.h"
#include "film/sound/sound_export.h"
#include "film/sound/sound_file.h"
#include "film/sound/sound_names.h"
#include "platform/command_line.h"

namespace sl {
namespace {

const char* const kSoundUsage =
    "usage: vellora-film sound export FILM [--out DIR]\n"
    "       vellora-film sound info FILE\n"
    "       vellora-film sound render NAME|bed:NAME|loop:NAME [SECONDS] --out FILE.wav\n"
    "                          (SECONDS: a bed's length, four bars without; a loop's, 10 without)\n"
    "       vellora-film sound list\n"
    "       vellora-film open FILM\n";

int soundUsage(const std::string& what) { return usageMistake(what, kSoundUsage); }

// Frames of a bed made and written at once.
constexpr std::size_t kBlockFrames = 32768;

// A long run says how far it has come on stderr, a line every few seconds
// once it has run for a few; a short one says nothing.
class Progress {
 public:
  explicit Progress(const char* command) : command_(command) {}
  void operator()(const char* what, double seconds, double total) {
    const auto now = std::chrono::steady_clock::now();
    if (now - start_ < std::chrono::seconds(3) || now - last_ < std::chrono::seconds(3)) return;
    last_ = now;
    std::fprintf(stderr, "%s: %s, %.0f of %.0f s\n", command_, what, seconds, total);
  }

 private:
  const char* command_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point last_ = start_;
};

SoundExportProgress exportProgress() {
  return [progress = Progress("sound export")](const char* stage, double seconds, double total) mutable {
    const char* what = std::strcmp(stage, "music") == 0    ? "measuring the voice and music"
                       : std::strcmp(stage, "levels") == 0 ? "finding the levels"
                                                           : "writing the tracks";
    progress(what, seconds, total);
  };
}

int exportCommand(int argc, char** argv) {
  std::string out;
  for (int i = 4; i < argc; i += 2) {
    if (i + 1 >= argc || std::strcmp(argv[i], "--out") != 0) return unknownOption(argv[i], i + 1 < argc, kSoundUsage);
    out = argv[i + 1];
  }
  // Said before the mix, which may take minutes, and before a folder is made.
  if (const std::string mistake = inputMistake(argv[3]); !mistake.empty()) return commandFailed(mistake);
  if (!out.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    if (ec) return commandFailed("can't make the folder " + out + ": " + ec.message());
    if (!std::filesystem::is_directory(out, ec)) return commandFailed(out + " is not a folder");
    if (::access(out.c_str(), W_OK | X_OK) != 0)
      return commandFailed("can't write in the folder " + out + ": " + std::strerror(errno));
  }
  FilmSound film;
  std::vector<std::string> errors;
  std::shared_ptr<const World> world;
  if (!loadFilmSound(argv[3], film, errors, &world)) {
    sayLines("E: ", errors);
    return commandFailed("the film has errors; no sound written");
  }
  attachLayerClocks(film, world);
  // Without --out the tracks go beside the film file itself: a saved version
  // in "versions" reads its files from the main folder, but writes nothing
  // there.
  if (out.empty()) {
    const std::string path = argv[3];
    const std::size_t cut = path.find_last_of('/');
    out = cut == std::string::npos ? "." : cut == 0 ? "/" : path.substr(0, cut);
  }
  // Said before the mix; the export looks again before its files take their places.
  if (const std::vector<std::string> obstacles = soundExportObstacles(film, out); !obstacles.empty())
    return commandFailed(soundExportRefusal(obstacles, ", or export into another folder with --out DIR"));
  std::string text, error;
  std::vector<std::string> unreadable;
  bool silent = false;
  const bool ok = exportFilmSound(film, out, &text, &error, &unreadable, &silent, exportProgress());
  // The cue sheet describes tracks that were written, so only then.
  if (ok) std::fwrite(text.data(), 1, text.size(), stdout);
  // Silence is the sound of a silent film, not a failure: the tracks are
  // written all the same, so a batch export of many films goes through.
  if (silent) sayLine("vellora-film: ", std::string(argv[3]) + " has no sound; the tracks are silent");
  // The mix goes on without a voice or music it can't read, but a script must
  // not take such tracks for the film's sound.
  for (const std::string& why : unreadable)
    sayLine("vellora-film: ", why + (ok ? "; the tracks were written without it" : ""));
  if (!ok) sayLine("vellora-film: ", error);
  return ok && unreadable.empty() ? 0 : 1;
}

// Peak and mean power of frames handed over a block at a time.
struct Levels {
  float peak = 0;
  double sum = 0;
  std::size_t frames = 0;
  void add(const float* left, const float* right, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      peak = std::max({peak, std::fabs(left[i]), std::fabs(right[i])});
      sum += (double(left[i]) * left[i] + double(right[i]) * right[i]) * 0.5;
    }
    frames += n;
  }
};

// "<what>: 0.160 s at 48000 Hz (7680 frames), peak -6.0 dB, RMS -17.2 dB".
void describe(const std::string& what, const Levels& l) {
  const double rms = l.frames == 0 ? 0 : std::sqrt(l.sum / double(l.frames));
  char levels[160];
  std::snprintf(levels, sizeof levels, ": %.3f s at %d Hz (%zu frames), peak %.1f dB, RMS %.1f dB",
                double(l.frames) / kSoundRate, kSoundRate, l.frames, soundDb(l.peak), soundDb(rms));
  platform::cli::printLine(stdout, "", what + levels);
}

// A file is measured as it streams past: an hour of sound is 1.4 GB at
// 48000 Hz, and nothing here needs it whole.
int infoCommand(const char* path) {
  Levels levels;
  std::string error;
  bool clipped = false;
  if (const std::string mistake = inputMistake(path); !mistake.empty()) return commandFailed(mistake);
  if (!streamSoundFile(path, [&](const float* l, const float* r, std::size_t n) { levels.add(l, r, n); }, &error,
                       &clipped)) {
    // What stands there, when it is no file the reader can take at all.
    std::string why;
    if (soundFileState(path, &why) != SoundFileState::readable) error += ": it " + why;
    return commandFailed(error);
  }
  describe(path, levels);
  if (clipped) platform::cli::printLine(stdout, "", std::string(path) + ": " + kSoundClipped);
  return 0;
}

// A loop rendered without SECONDS.
constexpr double kLoopSeconds = 10;

const SoundInfo* findAmbienceLoop(const std::string& name) {
  for (const SoundInfo& s : ambienceLoops())
    if (s.name == name) return &s;
  return nullptr;
}

// A length on the command line: a plain decimal number of seconds.
bool parseSeconds(const char* text, double& seconds) {
  char* end = nullptr;
  seconds = std::strtod(text, &end);
  return end != text && *end == '\0' && std::isfinite(seconds);
}

// The file sound render writes is named .wav, as render's picture is named
// .png: a slip of the hand (--out world.json) then never replaces a film.
std::string wavOutMistake(const std::string& path) {
  return platform::cli::endingMistake(path, "--out", ".wav", "sound is a WAV");
}

int listCommand() {
  for (const SoundInfo& s : builtinSounds())
    std::printf("%-14s %6.3f s  %s\n", s.name.c_str(), s.seconds, s.description.c_str());
  for (const SoundInfo& s : musicBeds())
    std::printf("%-14s %6.3f s  %s\n", ("bed:" + s.name).c_str(), s.seconds, s.description.c_str());
  for (const SoundInfo& s : ambienceLoops())
    std::printf("%-14s %8s  %s\n", ("loop:" + s.name).c_str(), "as cued", s.description.c_str());
  return 0;
}

int soundRenderCommand(int argc, char** argv) {
  std::string name, out, length;
  for (int i = 3; i < argc; ++i) {
    if (std::strcmp(argv[i], "--out") == 0) {
      if (i + 1 >= argc) return soundUsage("--out needs a value");
      out = argv[++i];
    } else if (argv[i][0] == '-' && !(argv[i][1] >= '0' && argv[i][1] <= '9')) {
      return unknownOption(argv[i], true, kSoundUsage);
    } else if (name.empty()) {
      name = argv[i];
    } else if (length.empty()) {
      length = argv[i];
    } else {
      return soundUsage(std::string("one NAME and SECONDS at most: ") + argv[i] + " is one too many");
    }
  }
  if (name.empty()) return soundUsage("sound render needs a NAME");
  if (out.empty()) return soundUsage("--out FILE.wav is needed");
  if (const std::string mistake = wavOutMistake(out); !mistake.empty()) return soundUsage(mistake);
  // The name and length are the command line's, said before the file's folder.
  const bool isBed = name.rfind("bed:", 0) == 0, isLoop = name.rfind("loop:", 0) == 0;
  const std::string bed = isBed ? name.substr(4) : "", loop = isLoop ? name.substr(5) : "";
  const SoundInfo* bedInfo = isBed ? findMusicBed(bed) : nullptr;
  if (isBed && !bedInfo) return soundUsage("no bed \"" + bed + "\" (beds: " + joinedSoundNames(musicBeds()) + ")");
  if (isLoop && !findAmbienceLoop(loop))
    return soundUsage("no loop \"" + loop + "\" (loops: " + joinedSoundNames(ambienceLoops()) + ")");
  SoundTrack track;
  if (!isBed && !isLoop) {
    if (!length.empty()) return soundUsage("a built-in sound has its own length; SECONDS is for a bed or a loop");
    if (!builtinSoundSamples(name, track))
      return soundUsage("no built-in sound \"" + name + "\" (sounds: " + joinedSoundNames(builtinSounds()) + ")");
  }
  double seconds = isBed ? bedInfo->seconds : kLoopSeconds;
  if (!length.empty() && !parseSeconds(length.c_str(), seconds))
    return soundUsage("SECONDS " + length + ": a number of seconds");
  const double most = isBed ? kMaxBedSeconds : kMaxMixSeconds;
  if ((isBed || isLoop) && !(seconds > 0 && seconds <= most)) {
    char range[96];
    std::snprintf(range, sizeof range, "a %s is from above 0 to %.0f seconds long", isBed ? "bed" : "loop", most);
    return soundUsage("SECONDS " + length + ": " + range);
  }
  if (const std::string mistake = folderMistake(out); !mistake.empty()) return commandFailed(mistake);
  // The sound goes to the file a block at a time as it is made: an hour's
  // bed would be 1.4 GB held whole.
  WavWriter file;
  Levels levels;
  std::string error;
  auto failed = [&] { return commandFailed(error); };
  if (isBed) {
    MusicBedStream stream;
    if (!stream.open(bed, seconds)) return commandFailed("bed:" + bed + " could not be made");
    if (!file.create(out, stream.frames(), 24, &error)) return failed();
    Progress progress("sound render");
    const std::string what = "making " + name;
    const double total = double(stream.frames()) / kSoundRate;
    std::vector<float> left(kBlockFrames), right(kBlockFrames);
    while (const std::size_t n = stream.next(kBlockFrames, left.data(), right.data())) {
      levels.add(left.data(), right.data(), n);
      if (!file.write(left.data(), right.data(), n, &error)) return failed();
      progress(what.c_str(), double(levels.frames) / kSoundRate, total);
    }
  } else if (isLoop) {
    // As the loop plays in a film of that length that cues it from start to
    // end: at gain 1, without a voice, and following no layer, so at normal
    // speed.
    FilmSound film;
    film.duration = seconds;
    FilmSoundEntry entry;
    entry.loop = loop;
    film.sounds.push_back(entry);
    const std::size_t frames = std::max<std::size_t>(1, std::size_t(std::floor(seconds * kSoundRate)));
    AmbienceStream stream(film, 1.0, frames, false);
    if (!file.create(out, frames, 24, &error)) return failed();
    Progress progress("sound render");
    const std::string what = "making " + name;
    std::vector<float> left, right;
    for (std::size_t from = 0; from < frames; from += kBlockFrames) {
      const std::size_t n = std::min(kBlockFrames, frames - from);
      left.assign(n, 0.0f);
      right.assign(n, 0.0f);
      stream.add(from, from + n, left.data(), right.data());
      levels.add(left.data(), right.data(), n);
      if (!file.write(left.data(), right.data(), n, &error)) return failed();
      progress(what.c_str(), double(from + n) / kSoundRate, seconds);
    }
  } else {
    levels.add(track.left.data(), track.right.data(), track.left.size());
    if (!file.create(out, track.left.size(), 24, &error) ||
        !file.write(track.left.data(), track.right.data(), track.left.size(), &error))
      return failed();
  }
  if (!file.finish(&error)) return failed();
  describe(name + " -> " + out, levels);
  return 0;
}

}  // namespace

int soundCommand(int argc, char** argv) {
  if (argc >= 4 && std::strcmp(argv[2], "export") == 0) return exportCommand(argc, argv);
  if (argc == 4 && std::strcmp(argv[2], "info") == 0) return infoCommand(argv[3]);
  if (argc >= 4 && std::strcmp(argv[2], "render") == 0) return soundRenderCommand(argc, argv);
  if (argc == 3 && std::strcmp(argv[2], "list") == 0) return listCommand();
  // A known command here has too few arguments, or (info, list) too many.
  const bool list = std::strcmp(argv[2], "list") == 0, info = std::strcmp(argv[2], "info") == 0;
  if (list || (info && argc > 4)) return unknownOption(argv[list ? 3 : 4], true, kSoundUsage);
  if (info || std::strcmp(argv[2], "export") == 0 || std::strcmp(argv[2], "render") == 0)
    return soundUsage(std::string("missing arguments to sound ") + argv[2]);
  return soundUsage(std::string("unknown sound command: ") + argv[2]);
}

int openCommand(int argc, char** argv) {
  if (argc != 3) return unknownOption(argv[3], true, kSoundUsage);
  if (const std::string mistake = inputMistake(argv[2]); !mistake.empty()) return commandFailed(mistake);
  if (!openInEditor(argv[2])) return commandFailed("Couldn't find the Storyloom editor (" + editorProgram() + ").");
  std::printf("Opening the editor...\n");
  return 0;
}

}  // namespace sl
