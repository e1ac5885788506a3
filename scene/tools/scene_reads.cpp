#include "scene_reads.h"

#include <filesystem>
#include <system_error>

#include "platform/printable.h"

namespace vellora_scene_tool {
namespace {

void addReads(const deduv::World& world, platform::KeptFiles& kept, int depth) {
  // Named for what they are first: a file known twice keeps its first name.
  kept.add({world.path, "the scene itself"});
  if (!world.wordsPath.empty()) kept.add({world.wordsPath, "its words file"});
  if (!world.voiceoverPath.empty()) kept.add({world.voiceoverPath, "its voice-over"});
  for (const deduv::Piece& piece : world.pieces)
    if (!piece.pictureFile.empty())
      kept.add({piece.pictureFile, "the picture \"" + platform::printable(piece.picture) + "\""});
  for (const std::string& file : world.files) {
    std::error_code ec;
    if (!std::filesystem::is_directory(file, ec)) {
      kept.add({file, "a file it reads"});
      continue;
    }
    // A clip's frames folder: each frame in it.
    for (std::filesystem::directory_iterator it(file, ec), end; !ec && it != end; it.increment(ec))
      kept.add({it->path().string(), "a frame of \"" + platform::printable(file) + "\""});
  }
  // A stage's scenes are read with it; depth is bounded all the same.
  if (depth < 8)
    for (const auto& sub : world.subWorlds)
      if (sub) addReads(*sub, kept, depth + 1);
}

}  // namespace

platform::KeptFiles sceneReads(const deduv::World& world) {
  platform::KeptFiles kept;
  addReads(world, kept, 0);
  return kept;
}

}  // namespace vellora_scene_tool
