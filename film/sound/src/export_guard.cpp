// What the export may write over: only its own earlier files, told by their
// bytes against the record it keeps beside them, and none the film reads. A
// user's file of one of the five names (another film's narration, a words
// file called sound-cues.txt) is theirs.
#include "export_guard.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "film/sound/sound_export.h"
#include "film/sound/sound_file.h"
#include "platform/files.h"
#include "platform/printable.h"

namespace sl {

// Adds to the files the film already lists its voice, music and sounds, resolved against the
// film's folder, each with the words that tell its part. Empty names are skipped, and a music file
// counts only while hasMusic is set.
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

namespace export_files {

Standing::Standing(const std::string& path, const std::string& name, const std::string& shown) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return;  // nothing there (or the write says why)
  kind_ = S_ISDIR(st.st_mode) ? folder : other;
  if (S_ISREG(st.st_mode)) {
    // The name may have changed hands since the lstat: O_NOFOLLOW fails on a link put there,
    // O_NONBLOCK keeps a pipe from holding up the open, and the fstat looks at what was really
    // opened.
    fd_ = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd_ >= 0 && ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode)) {
      kind_ = file;
      return;
    }
    // Saved first, since close may set errno itself.
    const int err = errno;
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    // The file went away between the lstat and the open, so the name counts as free.
    if (err == ENOENT) {
      kind_ = nothing;
      return;
    }
    // The kind stays other, so the survey reports this obstacle and doesn't try to judge the file.
    if (err == EACCES) {
      obstacle_ = name + " can't be read to tell whether an export wrote it (" + shown + ")";
      return;
    }
  }
  obstacle_ = name + " is " + (S_ISLNK(st.st_mode) ? std::string("a link") : platform::notRegularFileKind(st.st_mode)) +
              " (" + shown + ")";
}

Standing::~Standing() {
  if (fd_ >= 0) ::close(fd_);
}

// The match goes by accepted alone; the record decides the early refusals and the wording. With no
// record, or with no digest for this name in either, the answer comes before a byte is read.
std::string judgeFile(int fd, int file, const Record* record, const std::vector<std::string>& accepted,
                      const std::string& shown, std::string* matched, bool remembered) {
  const std::string notOurs = std::string(kNames[file]) + " is not an export's file: ";
  const std::string at = " (" + shown + ")";
  if (!record) return notOurs + "no record of an export here" + at;
  if (accepted.empty() && record->digests[file].empty()) return notOurs + "not in the export's record" + at;
  Digests digests;
  if (!digestOf(fd, file == kCueSheet, digests, remembered))
    return std::string(kNames[file]) + " can't be read to tell whether an export wrote it" + at;
  // The second digest gives the cue sheet another chance when only its line ends or byte-order
  // mark changed. For a track it is empty, and Record::add stores no empty digest, so it can't
  // match one taken from a record.
  for (const std::string* d : {&digests.bytes, &digests.text})
    for (const std::string& a : accepted)
      if (*d == a) {
        if (matched) *matched = a;
        return {};
      }
  const bool listed = !record->digests[file].empty();
  return notOurs + (listed ? "changed since the export wrote it" : "not in the export's record") + at;
}

// Parses into a local, so the caller's record is untouched on refusal. A failed read and a file
// over kRecordMaxBytes get the same words as a bad line.
std::string judgeRecord(int fd, const std::string& shown, Record* record) {
  std::string bytes;
  Record parsed;
  if (!readAtMost(fd, kRecordMaxBytes, bytes) || !parseRecord(bytes, parsed))
    return std::string(kRecordName) + " is not an export's record" + " (" + shown + ")";
  if (record) *record = std::move(parsed);
  return {};
}

Survey surveyFolder(const platform::KeptFiles& kept, const std::string& dir) {
  Survey survey;
  // Slots 0 to 4 are the five files and slot 5 is the record, the numbering path and name use too.
  // A name refused here gets this one obstacle and no second one from the judging below.
  bool taken[kFiles + 1] = {};
  const auto path = [&](int i) { return dir + "/" + (i < kFiles ? kNames[i] : kRecordName); };
  const auto name = [](int i) { return std::string(i < kFiles ? kNames[i] : kRecordName); };
  for (int i = 0; i <= kFiles; ++i) {
    const std::string refused = kept.refusal(path(i), name(i));
    if (!refused.empty()) survey.obstacles.push_back(refused);
    taken[i] = !refused.empty();
  }
  // The record first: the five are judged by it. A folder there is left to
  // the export, which fails at it and says so.
  std::string recordObstacle;
  {
    const Standing record(path(kFiles), name(kFiles), platform::printable(path(kFiles)));
    if (record.kind() == Standing::file)
      recordObstacle = judgeRecord(record.fd(), platform::printable(path(kFiles)), &survey.record);
    else if (record.kind() == Standing::other)
      recordObstacle = record.obstacle();
    // False for a missing, unreadable or foreign record alike; the files below are then judged
    // against null, and any regular file not already refused is reported as having no record.
    survey.recorded = record.kind() == Standing::file && recordObstacle.empty();
  }
  for (int i = 0; i < kFiles; ++i) {
    if (taken[i]) continue;
    const std::string shown = platform::printable(path(i));
    const Standing standing(path(i), name(i), shown);
    if (standing.kind() == Standing::other) survey.obstacles.push_back(standing.obstacle());
    if (standing.kind() != Standing::file) continue;
    // All the digests listed for the name are accepted, so either of two listed for music.wav will
    // do, and matched tells which it was. Remembered digests are allowed here because the survey
    // itself moves nothing.
    const std::string why = judgeFile(standing.fd(), i, survey.recorded ? &survey.record : nullptr,
                                      survey.record.digests[i], shown, &survey.matched[i], true);
    if (!why.empty()) survey.obstacles.push_back(why);
  }
  if (!taken[kFiles] && !recordObstacle.empty()) survey.obstacles.push_back(recordObstacle);
  return survey;
}

}  // namespace export_files

// The folder given wins, then the film's own, then the current one. A name refused because of the
// film's files is an obstacle even when the record lists its digest.
std::vector<std::string> soundExportObstacles(const FilmSound& film, const std::string& folder) {
  const std::string dir = !folder.empty() ? folder : !film.folder.empty() ? film.folder : std::string(".");
  return export_files::surveyFolder(platform::KeptFiles(filmReadFiles(film)), dir).obstacles;
}

// Obstacles "a" and "b" give "a; b: nothing was written; rename or move those files" and then
// wayOn. Call it with at least one obstacle, or the text starts at the colon.
std::string soundExportRefusal(const std::vector<std::string>& obstacles, const std::string& wayOn) {
  std::string out;
  for (const std::string& o : obstacles) out.append(out.empty() ? "" : "; ").append(o);
  return out + ": nothing was written; rename or move " + (obstacles.size() > 1 ? "those files" : "that file") + wayOn;
}

}  // namespace sl
