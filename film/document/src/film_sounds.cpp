/*
 * Turns the "sounds" and "music" of a film's JSON into entries of the World, and later copies what
 * a mix needs out of the World into a FilmSound. Reading doesn't stop at a bad entry: it adds to
 * film.errors or film.warnings and goes on. Names in "follow" are looked up in layerIndex, so the
 * layers have to be indexed before readFilmSounds runs. filmSound takes start and end times that
 * the reading here leaves unset, so it belongs after they are worked out. loadFilmSound goes
 * through the film cache and hands out sound only for a film without errors.
 */
#include "film/document/film_sounds.h"

#include <algorithm>
#include <cmath>

#include "film/document/drawing.h"
#include "film/document/drawing_look.h"
#include "film/document/film_cache.h"
#include "film/document/film_folder.h"
#include "film/document/film_small.h"
#include "film/document/frame_folder.h"
#include "film/document/kit_lookup.h"
#include "film/document/picture_source.h"
#include "film/document/reader_checks.h"
#include "film/document/whole_number.h"
#include "film/sound/sound_file.h"
#include "film/sound/sound_names.h"
#include "platform/printable.h"

namespace sl {

// Filled on the first call, in the order of ambienceLoops(), and kept until the program ends, so
// callers may hold on to the reference.
const std::vector<std::string>& soundLoopNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    for (const SoundInfo& loop : ambienceLoops()) out.push_back(loop.name);
    return out;
  }();
  return names;
}

namespace {

// What a warning adds of a gain the mix holds (sound_mix.h): the film keeps
// the number, the mix takes the bound.
std::string heldGainNote(double gain) {
  // The comparison is negated so that NaN, which compares false, gets no note. An empty result
  // also tells readSound that the gain is within the bound.
  if (!(std::fabs(gain) > kMaxSoundGain)) return "";
  return ": mixed as " + formatJsonNumber(heldSoundGain(gain)) + " (" + (gain < 0 ? "-" : "+") +
         "120 dB), the most the mix takes";
}

bool isLoopName(const std::string& name) {
  for (const std::string& n : soundLoopNames())
    if (n == name) return true;
  return false;
}

// An entry that is not an object reads as one without members.
void readSound(World& film, const Json& entry, int i) {
  // Shared, so that o can refer to either object without a copy. Each lookup below then falls back
  // to its default, and the entry ends at the "needs play" error.
  static const Json kEmpty = Json::object();
  const Json& o = entry.isObject() ? entry : kEmpty;
  const std::string where = "sounds[" + std::to_string(i) + "]";
  warnUnknownKeys(o, soundKeys(), where, film.warnings);
  Sound s;
  readWordTime(o, "on", s.on, where, film.errors, false);
  // Added to the offset readWordTime left in s.on, not put in its place.
  if (const Json* offset = o.find("offset"); offset && offset->isNumber())
    s.on.offset = addSeconds(s.on.offset, offset->number);
  s.play = jsonString(o, "play", "");
  s.file = jsonString(o, "file", "");
  // Noted before s.file is handed to warnOfSoundFile, so the checks below go by what the film
  // wrote, whatever that call does with the string.
  const bool fileGiven = !s.file.empty();
  warnOfSoundFile(film, s.file, where, "the sound file");
  s.gain = jsonNumber(o, "gain", 1.0);
  s.track = truncatedInt(jsonNumber(o, "track", 0.0));
  s.loop = jsonString(o, "loop", "");
  s.follow = jsonString(o, "follow", "");
  s.teeth = jsonNumber(o, "teeth", 0.0);
  // An "until" that can't be parsed is put back to a blank TimeRef, so nothing half read stays in
  // it.
  if (const Json* until = o.find("until"); until && !parseTimeRef(*until, s.until)) s.until = TimeRef();
  // "loop" decides the kind of entry: with it, "play" and "file" are stored but not checked, and
  // "follow" is checked only here.
  if (!s.loop.empty()) {
    if (!isLoopName(s.loop)) {
      std::string names;
      for (const std::string& n : soundLoopNames()) names += (names.empty() ? "" : ", ") + n;
      film.errors.push_back(where + ": no loop \"" + s.loop + "\" (loops: " + names + ")");
    }
    if (!s.follow.empty() && !film.layerIndex.count(s.follow))
      film.errors.push_back(where + ": \"follow\": no layer \"" + s.follow + "\"");
  } else {
    // A file takes the place of a built-in sound: once "file" is given, the name in "play" is not
    // looked up.
    if (s.play.empty() && !fileGiven)
      film.errors.push_back(where + ": needs \"play\": a built-in sound, or \"file\": a sound file in the film's folder");
    else if (!fileGiven && !findBuiltinSound(s.play))
      film.errors.push_back(where + ": no built-in sound \"" + s.play + "\" (sounds: " +
                            joinedSoundNames(builtinSounds()) + ")");
    // The warning leaves s.gain as written. The note about the bound is added only when the gain
    // is past that too, so a gain of 5 gets the range alone.
    if (!usualSoundGain(s.gain))
      film.warnings.push_back(where + ": gain " + formatJsonNumber(s.gain) + " (0..4; 1 = as made)" +
                              heldGainNote(s.gain));
  }
  // A loop's gain has no usual range to keep to, only the mix's bound.
  if (!s.loop.empty() && !heldGainNote(s.gain).empty())
    film.warnings.push_back(where + ": gain " + formatJsonNumber(s.gain) + heldGainNote(s.gain));
  // The place in the JSON list. Entries with errors are pushed as well, so a skipped entry never
  // shifts the ones after it.
  s.index = i;
  film.sounds.push_back(std::move(s));
}

}  // namespace

// "music" of another kind than a text or an object is ignored.
void readFilmSounds(World& film, const Json& root) {
  // A "sounds" that is not a list is passed over without a message.
  if (const Json* sounds = root.find("sounds"); sounds && sounds->isArray())
    for (std::size_t i = 0; i < sounds->items.size(); ++i) readSound(film, sounds->items[i], int(i));

  const Json* music = root.find("music");
  // The short form names a bed and nothing else; file, gain and duck keep the values the World
  // came with.
  if (music && music->isString()) {
    film.musicGiven = true;
    film.musicBed = music->text;
  } else if (music && music->isObject()) {
    warnUnknownKeys(*music, musicKeys(), "music", film.warnings);
    // Set for any object, even one without members, so the bed lookup below still applies to it.
    film.musicGiven = true;
    film.musicBed = jsonString(*music, "bed", "");
    film.musicFile = jsonString(*music, "file", "");
    film.musicGain = jsonNumber(*music, "gain", 1.0);
    film.musicDuck = jsonNumber(*music, "duck", 12.0);
  }
  const bool musicFileGiven = !film.musicFile.empty();
  warnOfSoundFile(film, film.musicFile, "music", "the music file");
  if (film.musicGiven && !musicFileGiven && !findMusicBed(film.musicBed))
    film.errors.push_back("music: no built-in bed \"" + film.musicBed + "\" (beds: " + joinedSoundNames(musicBeds()) +
                          "; or \"file\": your own)");
  // This and the duck check run without music too; they then test the World's own values.
  if (!usualSoundGain(film.musicGain))
    film.warnings.push_back("music: gain " + formatJsonNumber(film.musicGain) + " (0..4; 1 = as made)" +
                            heldGainNote(film.musicGain));
  // Duck is how far the voice sits above the music, so a negative one lifts the music. With the
  // bound at 120 dB, a duck of -130 is reported as mixed as -120. A duck that is too high gets the
  // warning without that note.
  if (!usualMusicDuck(film.musicDuck))
    film.warnings.push_back("music: duck " + formatJsonNumber(film.musicDuck) +
                            " (how many dB the voice sits above the music: 6..20 is usual)" +
                            (film.musicDuck < -kMaxMusicLift ? ": mixed as " + formatJsonNumber(-kMaxMusicLift) +
                                                                   ", the music 120 dB above the voice at most"
                                                             : std::string()));
}

namespace {

// The pictures and video frames a film (or one of its set-ups) shows, named
// as the picture reader resolves them.
void addPictureFiles(const World& film, std::vector<FilmFile>& out) {
  for (const Layer& layer : film.layers) {
    if (layer.image.empty()) continue;
    // The path is resolved from the raw name; the printable form is only for the message.
    const std::string& name = layer.image;
    out.push_back({pictureSourcePath(film, name), "the picture \"" + platform::printable(name) + "\""});
  }
  for (const auto& [key, drawing] : film.drawings) {
    // Video drawings are keyed by "video:" and a name. The prefix is six characters, so substr(6)
    // turns "video:walk" into "walk".
    if (key.rfind("video:", 0) != 0) continue;
    // A part may have no frames, and a FrameFolder that holds its pictures in memory gives an
    // empty path for each; neither adds a file.
    for (const DPart& part : drawing.parts)
      if (part.frames)
        for (std::size_t i = 0; i < part.frames->size(); ++i)
          if (!part.frames->path(i).empty())
            out.push_back({part.frames->path(i), "a frame of \"" + platform::printable(key.substr(6)) + "\""});
  }
}

// The files the film is read from besides its sounds, as the reader finds them.
std::vector<FilmFile> filmFiles(const World& film) {
  // Not a set: a picture shown by two layers, or again in a set-up, is listed each time.
  std::vector<FilmFile> out;
  if (!film.path.empty()) out.push_back({film.path, "the film itself"});
  if (!film.wordsPath.empty()) out.push_back({film.wordsPath, "its words file"});
  // Without a script of its own the film reads script.txt beside it.
  out.push_back({!film.scriptPath.empty() ? film.scriptPath : joinPath(film.folder, "script.txt"), "its script"});
  if (std::string kit = kitFilePath(film.kitName, film.folder); !kit.empty()) out.push_back({kit, "its kit file"});
  addPictureFiles(film, out);
  // A set-up with a World of its own can show pictures the main film doesn't, so these are
  // gathered as well.
  for (const SetupChange& change : film.setupChanges)
    if (change.world) addPictureFiles(*change.world, out);
  return out;
}

}  // namespace

FilmSound filmSound(const World& film) {
  FilmSound out;
  out.folder = film.folder;
  out.duration = film.duration;
  out.voice = film.voice;
  out.hasMusic = film.musicGiven;
  out.musicBed = film.musicBed;
  out.musicFile = film.musicFile;
  out.musicGain = film.musicGain;
  out.musicDuck = film.musicDuck;
  for (const Sound& s : film.sounds) {
    FilmSoundEntry e;
    e.play = s.play;
    e.file = s.file;
    e.gain = s.gain;
    e.track = s.track;
    // The worked-out times go over, here and in e.end; the "on" and "until" they were written as
    // do not.
    e.start = s.start;
    e.loop = s.loop;
    e.follow = s.follow;
    e.end = s.untilTime;
    e.teeth = s.teeth;
    // The reader checks "follow" only on loops, so the name may still miss here. followLayer then
    // keeps its default.
    if (!s.follow.empty())
      if (auto it = film.layerIndex.find(s.follow); it != film.layerIndex.end()) e.followLayer = it->second;
    out.sounds.push_back(std::move(e));
  }
  out.drawingOn = film.kit.drawing.on;
  out.drawingTool = film.kit.drawing.tool;
  out.drawingSound = film.kit.drawing.sound;
  for (const Shot& shot : film.shots)
    if (shot.enter == "page-turn") out.pageTurns.push_back(shot.start);

  out.autoSounds = film.autoSounds;
  out.appearStyle = film.kit.appear;
  for (const Action& a : film.actions) {
    FilmSoundAction s;
    s.index = a.index;
    s.verb = a.verb;
    s.how = a.how;
    s.forSeconds = a.forSeconds;
    s.toIsNumber = a.toIsNumber;
    s.toNumber = a.toNumber;
    s.by = a.by;
    s.start = a.start;
    // The index is signed: the test for below zero must come before the cast, which would turn -1
    // into a huge number.
    if (auto it = film.layerIndex.find(refHead(a.target)); it != film.layerIndex.end())
      s.signTarget = it->second >= 0 && std::size_t(it->second) < film.layers.size() &&
                     !film.layers[std::size_t(it->second)].signStyle.empty();
    out.actions.push_back(std::move(s));
  }
  // The film's order, not the start order the reader sorts them into: the
  // entries of "actions", then the label items' appears and leaves.
  std::stable_sort(out.actions.begin(), out.actions.end(), [](const FilmSoundAction& a, const FilmSoundAction& b) {
    // Indexes from 0 up come first, rising; negative ones follow, falling. So 2, -1, 0, -2, 1
    // becomes 0, 1, 2, -1, -2.
    if ((a.index >= 0) != (b.index >= 0)) return a.index >= 0;
    return a.index >= 0 ? a.index < b.index : a.index > b.index;
  });
  // Pointers are sorted because the film is const. pageTurns above keeps the order of film.shots,
  // while out.shots goes by index.
  std::vector<const Shot*> shots;
  for (const Shot& shot : film.shots) shots.push_back(&shot);
  std::stable_sort(shots.begin(), shots.end(), [](const Shot* a, const Shot* b) { return a->index < b->index; });
  for (const Shot* shot : shots) out.shots.push_back({shot->enter, shot->start});
  for (const Word& w : film.words) out.words.push_back({w.text, w.start});
  out.files = filmFiles(film);
  return out;
}

// On failure only errors is written; out and *world stay as they were. On success errors is
// emptied, and world, which may be null, receives a share of the same World.
bool loadFilmSound(const std::string& path, FilmSound& out, std::vector<std::string>& errors,
                   std::shared_ptr<const World>* world) {
  const std::shared_ptr<const World> film = loadWorldCached(path, "", nullptr);
  errors = film->errors;
  if (!errors.empty()) return false;
  out = filmSound(*film);
  if (world) *world = film;
  return true;
}

}  // namespace sl
