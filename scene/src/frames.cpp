// Picture and frames pieces: the picture file check (type from the first
// bytes, size from the header only) and clips of numbered PNG frames.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "assets/emoji_frame_folder.h"
#include "platform/file_read.h"
#include "platform/picture_codec.h"
#include "scene/fields.h"
#include "scene/pieces.h"
#include "scene/scene.h"

namespace deduv {
namespace {

// A clip longer than this is not a clip; the listing stops there.
constexpr std::size_t kMaxFrames = 100000;

}  // namespace

static bool isRegularFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool sniffPictureType(const std::string& path) {
  // Only a regular file's first bytes, and none past its size: a pipe or a
  // device is never opened, and a /proc file (size 0) is no picture.
  std::string head;
  if (!platform::readFileHead(path, 8, head)) return false;
  const auto* b = reinterpret_cast<const unsigned char*>(head.data());
  if (head.size() == 8 && b[0] == 0x89 && b[1] == 0x50 && b[2] == 0x4E && b[3] == 0x47) return true;
  return head.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF;
}

double readFramesFolder(const std::string& folder) {
  std::string text;
  if (!readFileText(folder + "/frames.json", text)) return 0;
  JsonReader reader(text);
  JsonValue root;
  if (!reader.readValue(root, 0)) return 0;
  reader.skipSpace();
  if (reader.pos < text.size() || root.kind != JsonObject) return 0;
  const JsonValue* rate = root.find("rate");
  if (!rate || rate->kind != JsonNumber || !(rate->number > 0) || !std::isfinite(rate->number)) return 0;
  return rate->number;
}

bool listFrameFolder(const std::string& folder, FrameListing& out) {
  out = FrameListing{};
  DIR* dir = opendir(folder.c_str());
  if (!dir) {
    out.message = "the folder isn't there";
    return false;
  }
  // Numbered by the last run of digits (shot12.png, take9_0005.png and
  // 0007_final.png too), the same rule the frame cache lists by, so the
  // reader's count and the frames drawn agree.
  std::vector<std::pair<int32_t, std::string>> frames;
  while (const dirent* e = readdir(dir)) {
    int32_t number = 0;
    if (!frameNumber(e->d_name, number)) continue;
    std::string path = folder + "/" + e->d_name;
    if (isRegularFile(path)) frames.emplace_back(number, std::move(path));
    if (frames.size() >= kMaxFrames) break;
  }
  closedir(dir);
  if (frames.empty()) {
    out.message = "no numbered PNG frames in it (0001.png, 0002.png, ...)";
    return false;
  }
  // Equal numbers (0001.png and 1.png) go in path order.
  std::sort(frames.begin(), frames.end());
  for (auto& f : frames) out.files.push_back(std::move(f.second));
  codec::PictureInfo info;
  std::string error;
  if (codec::probeFile(out.files.front(), &info, &error)) {
    out.width = info.width;
    out.height = info.height;
  }
  return true;
}

namespace {

// A file whose folder can't be looked up can't be there either, so a scene
// of many pictures in a missing folder asks once, not once a picture. Few
// folders are kept (found or not); past those, each picture is looked up
// on its own.
bool pictureFileExists(const std::string& path, std::vector<std::pair<std::string, bool>>& folders) {
  const std::size_t cut = path.find_last_of('/');
  if (cut == std::string::npos || cut == 0) return fileExists(path);
  const std::string_view folder(path.data(), cut);
  for (const auto& [name, found] : folders)
    if (name == folder) return found && fileExists(path);
  if (fileExists(path)) return true;
  constexpr std::size_t kKept = 32;
  if (folders.size() < kKept) folders.emplace_back(std::string(folder), fileExists(std::string(folder)));
  return false;
}

}  // namespace

void checkPictureFile(World& w, const std::string& P, Piece& piece,
                      std::vector<std::pair<std::string, bool>>& folders) {
  if (piece.pictureFile.empty()) piece.pictureFile = resolveScenePath(w.folder, piece.picture);
  if (!pictureFileExists(piece.pictureFile, folders)) {
    piece.missing = true;
    // Put together in one allocation, as addWarning would: a scene may
    // miss every picture.
    static constexpr std::string_view kMissing = "\" isn't there (drawn as a labelled card)";
    const std::string shown = isPlainName(piece.picture) ? std::string() : printableText(piece.picture);
    const std::string_view name = shown.empty() ? std::string_view(piece.picture) : shown;
    if (P.empty()) addWarningLine(w, {"picture \"", name, kMissing});
    else addWarningLine(w, {P, ": picture \"", name, kMissing});
    return;
  }
  if (!sniffPictureType(piece.pictureFile)) {
    piece.missing = true;
    addWarning(w, P, "picture \"" + printableText(piece.picture) + "\" isn't a PNG or JPEG (drawn as a labelled card)");
    return;
  }
  codec::PictureInfo info;
  std::string error;
  if (!codec::probeFile(piece.pictureFile, &info, &error)) {
    // Its first bytes promise a picture its header then breaks: say so; the
    // drawing shows the labelled card when it can't decode it either.
    addWarning(w, P,
               "picture \"" + printableText(piece.picture) + "\" can't be read (" + error + "; drawn as a labelled card)");
    return;
  }
  piece.pictureWidth = info.width;
  piece.pictureHeight = info.height;
}

// The frames step; false when the item is dropped.
bool readPictureAndFrames(World& w, const JsonValue& item, const std::string& P, Piece& piece) {
  if (!item.find("frames")) {
    if (item.find("in") || item.find("out") || item.find("loop") || item.find("step"))
      addWarning(w, P, "\"in\", \"out\", \"loop\" and \"step\" are for a frames piece");
    return true;
  }
  std::string F;
  readText(w, item, "frames", F, P);
  if (!piece.picture.empty() || !piece.text.empty()) {
    addError(w, P, "has \"frames\" and a \"picture\", \"emoji\" or \"text\"; use one per piece");
    return false;
  }
  while (F.size() > 1 && (F.back() == '/' || F.back() == '\\')) F.pop_back();
  if (F.empty()) {
    addError(w, P + ".frames", "should name a folder of numbered PNG frames, or a video file (.mp4 / .mov)");
    return false;
  }
  PieceClip& clip = piece.editClip();
  const std::string low = lowerCase(F);
  piece.video = endsWith(low, ".mp4") || endsWith(low, ".mov") || endsWith(low, ".m4v");
  piece.picture = F;
  piece.animation = 2;
  piece.loop = !piece.video;
  clip.framesFolder = resolveScenePath(w.folder, F) + (piece.video ? ".frames" : "");
  const double rate = readFramesFolder(clip.framesFolder);
  FrameListing listing;
  if (!listFrameFolder(clip.framesFolder, listing)) {
    piece.missing = true;
    if (piece.video)
      addWarning(w, P,
                 "video \"" + printableText(F) +
                     "\" hasn't been turned into frames yet (drawn as a labelled card): drop it into the editor, or "
                     "run tools/frames.py on it");
    else
      addWarning(w, P, "frames \"" + printableText(F) + "\": " + listing.message + " (drawn as a labelled card)");
  } else {
    piece.pictureFile = listing.files.front();
    piece.pictureWidth = listing.width;
    piece.pictureHeight = listing.height;
    clip.frameCount = int32_t(listing.files.size());
    w.files.push_back(clip.framesFolder);
  }
  readNumber(w, item, "in", clip.clipIn, P, 0, 1000000, " (seconds into the clip)");
  readNumber(w, item, "out", clip.clipOut, P, 0, 1000000, " (seconds into the clip)");
  if (clip.clipOut >= 0 && clip.clipIn >= clip.clipOut) addError(w, P + ".out", "comes before \"in\"");
  readBool(w, item, "loop", piece.loop, P);
  double step = 0;
  const bool hasStep = readNumber(w, item, "step", step, P, 1, 24, " (frames at 24 fps each drawing is held)");
  if (hasStep) clip.framesRate = 24 / step;
  if (rate > 0) {
    if (item.find("step"))
      addWarning(w, P + ".step", "is ignored for a video (its frames were made at " + numberText(rate) + " a second)");
    clip.framesRate = rate;
  }
  return true;
}

}  // namespace deduv
