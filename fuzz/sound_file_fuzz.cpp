// Sound files: any bytes end in a track at 48000 Hz with two channels of one
// length and every sample within full scale, or one of the reader's
// messages; a track read back from the WAV the export writes of it has the
// same length.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "film/sound/sound_export.h"
#include "film/sound/sound_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  sl::SoundTrack track;
  std::string error;
  if (!sl::decodeSoundBytes(bytes, track, &error)) {
    if (error != sl::kSoundUnreadable && error != sl::kSoundNotWav && error != sl::kSoundNotPlainPcm &&
        error != sl::kSoundTooLong && error != sl::kSoundNotFinite)
      std::abort();
    return 0;
  }
  if (track.rate != sl::kSoundRate || track.left.size() != track.right.size()) std::abort();
  if (track.left.size() > sl::kMaxSoundFrames) std::abort();
  for (const auto* channel : {&track.left, &track.right})
    for (float x : *channel)
      if (!(std::fabs(x) <= 1.0f)) std::abort();
  const std::string wav = sl::wavBytes(track, 24);
  sl::SoundTrack again;
  if (!sl::decodeSoundBytes(wav, again, &error) || again.left.size() != track.left.size()) std::abort();
  return 0;
}
