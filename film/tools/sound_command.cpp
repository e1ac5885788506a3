// vellora-film sound export FILM [--out DIR]: mixes the film's voice, music
// and effects and writes voice.wav, music.wav, sfx-1.wav, sfx-2.wav and
// sound-cues.txt (beside the film without --out), printing the cue sheet.
// vellora-film sound info FILE: what the film's sound reader makes of a file.
// vellora-film open FILM: starts the film editor on the film's folder.
#include "sound_command.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "film/document/editor_start.h"
#include "film/document/film_sounds.h"
#include "film/sound/sound_export.h"
#include "film/sound/sound_file.h"

namespace sl {
namespace {

int usage() {
  std::fprintf(stderr,
               "usage: vellora-film sound export FILM [--out DIR]\n"
               "       vellora-film sound info FILE\n"
               "       vellora-film open FILM\n");
  return 2;
}

int exportCommand(int argc, char** argv) {
  std::string out;
  for (int i = 4; i < argc; i += 2) {
    if (i + 1 >= argc || std::strcmp(argv[i], "--out") != 0) return usage();
    out = argv[i + 1];
  }
  if (!out.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(out, ec);
  }
  FilmSound film;
  std::vector<std::string> errors;
  if (!loadFilmSound(argv[3], film, errors)) {
    for (const std::string& e : errors) std::fprintf(stderr, "E: %s\n", e.c_str());
    std::fprintf(stderr, "vellora-film: the film has errors; no sound written\n");
    return 1;
  }
  std::string text, error;
  const bool ok = exportFilmSound(film, out, &text, &error);
  std::fwrite(text.data(), 1, text.size(), stdout);
  if (!ok) {
    std::fprintf(stderr, "vellora-film: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

int infoCommand(const char* path) {
  SoundTrack t;
  std::string error;
  if (!readSoundFile(path, t, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  float peak = 0;
  double sum = 0;
  for (std::size_t i = 0; i < t.left.size(); ++i) {
    peak = std::max({peak, std::fabs(t.left[i]), std::fabs(t.right[i])});
    sum += (double(t.left[i]) * t.left[i] + double(t.right[i]) * t.right[i]) * 0.5;
  }
  const double rms = t.left.empty() ? 0 : std::sqrt(sum / double(t.left.size()));
  std::printf("%s: %.3f s at %d Hz (%zu frames), peak %.1f dB, RMS %.1f dB\n", path,
              double(t.left.size()) / kSoundRate, kSoundRate, t.left.size(), soundDb(peak), soundDb(rms));
  return 0;
}

}  // namespace

int soundCommand(int argc, char** argv) {
  if (argc >= 4 && std::strcmp(argv[2], "export") == 0) return exportCommand(argc, argv);
  if (argc == 4 && std::strcmp(argv[2], "info") == 0) return infoCommand(argv[3]);
  return usage();
}

int openCommand(int argc, char** argv) {
  if (argc != 3) return usage();
  if (!openInEditor(argv[2])) {
    std::fprintf(stderr, "Couldn't find the Storyloom editor (%s).\n", editorProgram().c_str());
    return 1;
  }
  std::printf("Opening the editor...\n");
  return 0;
}

}  // namespace sl
