#pragma once
// What the export and its guard share of the five files: their names, the
// tracks' header, the first line of the cue sheet, and the record of what
// an export wrote.
#include <cstdint>
#include <string>

namespace sl::export_files {

inline constexpr const char* kNames[] = {"voice.wav", "music.wav", "sfx-1.wav", "sfx-2.wav", "sound-cues.txt"};
inline constexpr int kTracks = 4;
inline constexpr int kCueSheet = 4;
inline constexpr int kFiles = 5;

// The first line of every cue sheet.
inline constexpr char kCueSheetHead[] = "# sound cues: time (s) \xC2\xB7 track \xC2\xB7 sound \xC2\xB7 word\n";

// Beside the five, the SHA-256 of each as the export wrote it, one
// "DIGEST  NAME" line each after this first line (sha256sum -c reads it).
// The five formats are fixed, so what tells an export's files from a
// user's lives here; the first line tells this record from a user's file
// of the same name.
inline constexpr const char* kRecordName = "sound-export.sha256";
inline constexpr char kRecordHead[] =
    "# sound export: the SHA-256 of each file it wrote in this folder; it replaces only these\n";

// The 44-byte header of a stereo WAV of frames at 48000 Hz, b bytes a
// sample.
std::string wavHeader(std::uint64_t frames, unsigned b);

}  // namespace sl::export_files
