// What the export may write over: only its own earlier files, and none the
// film reads. A user's file of one of the five names (another film's
// narration, a words file called sound-cues.txt) is theirs.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "export_files.h"
#include "film/sound/sound_export.h"
#include "film/sound/sound_file.h"
#include "platform/files.h"
#include "platform/kept_files.h"
#include "platform/printable.h"

namespace sl {

std::vector<FilmFile> filmReadFiles(const FilmSound& film) {
  std::vector<FilmFile> out = film.files;
  if (!film.voice.empty()) out.push_back({resolveSoundPath(film.folder, film.voice), "its voice"});
  if (film.hasMusic && !film.musicFile.empty())
    out.push_back({resolveSoundPath(film.folder, film.musicFile), "its music"});
  for (std::size_t i = 0; i < film.sounds.size(); ++i)
    if (!film.sounds[i].file.empty())
      out.push_back({resolveSoundPath(film.folder, film.sounds[i].file),
                     "the sound of sounds[" + std::to_string(i) + "]"});
  return out;
}

namespace {

using export_files::kNames;
using export_files::kTracks;

// What stands at one of the five names.
struct Found {
  enum Kind { nothing, folder, exported, other } kind = nothing;
  std::string what;          // for other: "a file no export wrote", "a link" ...
  std::uint64_t frames = 0;  // for a track in the export's form: its length
  struct timespec written {};
};

bool later(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

bool readAt(int fd, char* p, std::size_t n, off_t at) {
  while (n > 0) {
    const ssize_t got = ::pread(fd, p, n, at);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    p += got;
    n -= std::size_t(got);
    at += got;
  }
  return true;
}

// The file at path, opened as it stands (a link is not followed, a pipe
// never waited on) when it is a regular file; -1 with found set otherwise.
int openAsItStands(const std::string& path, Found& found, struct stat& st) {
  if (::lstat(path.c_str(), &st) != 0) return -1;  // nothing there (or the write says why)
  found.kind = Found::other;
  if (S_ISDIR(st.st_mode)) found.kind = Found::folder;
  if (S_ISLNK(st.st_mode)) found.what = "a link";
  if (!S_ISREG(st.st_mode)) {
    if (found.what.empty()) found.what = platform::notRegularFileKind(st.st_mode);
    return -1;
  }
  found.what = "a file no export wrote";
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// A track in the export's own form: its 44-byte header for 24-bit stereo at
// 48000 Hz, then the samples and nothing else. Whether an export wrote it is
// told from the set (see soundExportObstacles).
Found lookAtTrack(const std::string& path) {
  Found found;
  struct stat st {};
  const int fd = openAsItStands(path, found, st);
  if (fd < 0) return found;
  const std::uint64_t size = std::uint64_t(st.st_size);
  char head[44];
  if (size >= 44 && (size - 44) % 6 == 0 && readAt(fd, head, 44, 0) &&
      std::string_view(head, 44) == export_files::wavHeader((size - 44) / 6, 3)) {
    found.kind = Found::exported;
    found.frames = (size - 44) / 6;
    found.written = st.st_mtim;
  }
  ::close(fd);
  return found;
}

// A cue sheet begins with its own first line.
Found lookAtCueSheet(const std::string& path) {
  Found found;
  struct stat st {};
  const int fd = openAsItStands(path, found, st);
  if (fd < 0) return found;
  constexpr std::size_t n = sizeof export_files::kCueSheetHead - 1;
  char head[n];
  if (std::uint64_t(st.st_size) >= n && readAt(fd, head, n, 0) &&
      std::memcmp(head, export_files::kCueSheetHead, n) == 0) {
    found.kind = Found::exported;
    found.written = st.st_mtim;
  }
  ::close(fd);
  return found;
}

}  // namespace

std::vector<std::string> soundExportObstacles(const FilmSound& film, const std::string& folder) {
  const std::string dir = !folder.empty() ? folder : !film.folder.empty() ? film.folder : std::string(".");
  std::vector<std::string> out;
  const platform::KeptFiles kept(filmReadFiles(film));
  bool taken[5] = {};
  for (int i = 0; i < 5; ++i) {
    const std::string refused = kept.refusal(dir + "/" + kNames[i], kNames[i]);
    if (!refused.empty()) out.push_back(refused);
    taken[i] = !refused.empty();
  }
  Found found[5];
  for (int i = 0; i < kTracks; ++i) found[i] = lookAtTrack(dir + "/" + kNames[i]);
  found[4] = lookAtCueSheet(dir + "/" + kNames[4]);
  // The tracks are an earlier export's only as the set it writes: of one
  // length, none changed after the cue sheet it wrote last beside them. A
  // track without that cue sheet, or one re-recorded since, may be anyone's.
  // A folder is no one's file: the renames stop there, and say so.
  const bool sheetFolder = found[4].kind == Found::folder;
  bool set = found[4].kind == Found::exported || sheetFolder;
  std::uint64_t frames = 0;
  for (int i = 0; i < kTracks && set; ++i) {
    if (found[i].kind == Found::folder || found[i].kind == Found::nothing) continue;
    if (frames == 0) frames = found[i].frames;
    set = found[i].kind == Found::exported && found[i].frames == frames &&
          (sheetFolder || !later(found[i].written, found[4].written));
  }
  for (int i = 0; i < 5; ++i) {
    const Found& f = found[i];
    if (taken[i] || f.kind == Found::nothing || f.kind == Found::folder) continue;
    if (f.kind == Found::exported && (i == 4 || set)) continue;
    out.push_back(std::string(kNames[i]) + " is " + (f.kind == Found::exported ? "a file no export wrote" : f.what) + " (" +
        platform::printable(dir + "/" + kNames[i]) + ")");
  }
  return out;
}

std::string soundExportRefusal(const std::vector<std::string>& obstacles, const std::string& wayOn) {
  std::string out;
  for (const std::string& o : obstacles) out.append(out.empty() ? "" : "; ").append(o);
  return out + ": nothing was written; rename or move " + (obstacles.size() > 1 ? "those files" : "that file") + wayOn;
}

}  // namespace sl
