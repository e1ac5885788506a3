#pragma once
// What the export and its guard share of the five files: their names, the
// tracks' header and the first line of the cue sheet.
#include <cstdint>
#include <string>

namespace sl::export_files {

inline constexpr const char* kNames[] = {"voice.wav", "music.wav", "sfx-1.wav", "sfx-2.wav", "sound-cues.txt"};
inline constexpr int kTracks = 4;

// The first line of every cue sheet.
inline constexpr char kCueSheetHead[] = "# sound cues: time (s) \xC2\xB7 track \xC2\xB7 sound \xC2\xB7 word\n";

// The 44-byte header of a stereo WAV of frames at 48000 Hz, b bytes a
// sample.
std::string wavHeader(std::uint64_t frames, unsigned b);

}  // namespace sl::export_files
