// Sound files read from a path (readSoundFile, through its windowed file
// source) against the same bytes decoded in memory: the input is written to
// a temp file and read both ways. Both succeed or fail alike, with the same
// message (the file's ends in " (<path>)"), and give the same samples; the
// length from the header alone (soundFileFrames) is the length read.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "film/sound/sound_file.h"
#include "fuzz_folder.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string path = vellora_fuzz::writeFuzzFile("sound.wav", bytes);

  sl::SoundTrack fromFile, fromMemory;
  std::string fileError, memoryError;
  const bool fileOk = sl::readSoundFile(path, fromFile, &fileError);
  const bool memoryOk = sl::decodeSoundBytes(bytes, fromMemory, &memoryError);
  check(fileOk == memoryOk);
  if (!fileOk) {
    check(fileError == memoryError + " (" + path + ")");
  } else {
    check(fromFile.rate == fromMemory.rate);
    check(fromFile.left == fromMemory.left && fromFile.right == fromMemory.right);
  }

  std::uint64_t frames = 0;
  std::string framesError;
  const bool measured = sl::soundFileFrames(path, frames, &framesError);
  if (fileOk) check(measured && frames == fromFile.left.size());
  if (!measured) check(!fileOk && !framesError.empty());
  return 0;
}
