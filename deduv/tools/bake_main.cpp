// vellora-bake: bakes a flat frame described in a small JSON file and prints
// the baked blocks and the content hash, to see what the bake decided for a
// frame without a host. --threads N bakes it on N threads at once and checks
// that every bake comes out the same.
#include <array>
#include <atomic>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bake_input.h"
#include "deduv/asset_root.h"
#include "deduv/flat_frame.h"
#include "deduv/picture.h"
#include "deduv/scene_frame.h"
#include "platform/command_line.h"
#include "platform/printable.h"

namespace {

using bakeinput::Input;
using bakeinput::readInput;

// Shown for help and passed along with command-line mistakes. The key names it refers to are the
// record members that bake_input.cpp turns into JSON keys.
const char* const kUsage =
               "usage: vellora-bake [--threads N] [--resources DIR] FRAME.json\n"
               "  FRAME.json: {\"width\": W, \"height\": H, \"fps\": 24, \"time\": T,\n"
               "               \"style\": {...}, \"frame\": {...}, \"print\": {...}, \"items\": [{...}, ...]}\n"
               "  field names are those of SceneStyle, FlatFrame, PrintLook and FlatItem; an item's\n"
               "  \"picture\" is a file path relative to FRAME.json, or \"resources:PATH\" inside DIR.\n";

// For a command line that is itself wrong, so the usage text goes with it; failed() below is for a
// well-formed one whose file or folder won't do. Both results become the exit status.
int mistake(const std::string& what) { return platform::cli::usageMistake("vellora-bake", what, kUsage); }
int failed(const std::string& what) { return platform::cli::failed("vellora-bake", what); }


// ---- Output ----

void printScene(const pk::SceneU& s) {
  // This and the functions below print the baked values as they are, without recomputing them. %g
  // drops trailing digits, so two bakes can print alike and still differ in their hash.
  std::printf("scene:\n");
  std::printf("  size %g x %g, view (%g, %g) cos %g sin %g scale %g\n", s.width, s.height, s.viewX, s.viewY, s.viewCos,
              s.viewSin, s.viewScale);
  std::printf("  vignette %g softness %g, pieces %d, deduvOn %d, parallax %g min %g\n", s.vignette, s.vignetteSoftness,
              s.pieceCount, s.deduvOn, s.deduvParallax, s.deduvParallaxMin);
  std::printf("  transition mode %d, frame slot %d over %d, wipe %g\n", s.transitionMode, s.frameSlot,
              s.frameOverSlot, s.wipeProgress);
  // The next view, frame, relief and displacement lines are printed for a nonzero transition mode
  // only, so their absence means mode 0 and not zero values.
  if (s.transitionMode != 0) {
    std::printf("  next view (%g, %g) cos %g sin %g scale %g\n", s.toViewX, s.toViewY, s.toViewCos, s.toViewSin,
                s.toViewScale);
    std::printf("  frame scale %g at (%g, %g) uv %g, overlay (%g, %g), shadow %g\n", s.frameScale, s.frameX, s.frameY,
                s.frameUvScale, s.frameOverX, s.frameOverY, s.frameShadow);
    std::printf("  relief slot %d multiply %d scale %g amount %g tint (%g, %g, %g)\n", s.textureSlot,
                s.textureMultiply, s.textureScale, s.textureAmount, s.textureTintR, s.textureTintG, s.textureTintB);
    std::printf("  displace slot %d (%g, %g) centre (%g, %g) scale %g bias %g\n", s.displaceSlot, s.displaceX,
                s.displaceY, s.displaceCx, s.displaceCy, s.displaceScale, s.displaceBias);
  }
  std::printf("  label slot %d at (%g, %g)\n", s.labelSlot, s.labelX, s.labelY);
  std::printf("  lamp (%g, %g) radius %g strength %g warmth %g\n", s.lightX, s.lightY, s.lightRadius, s.lightStrength,
              s.lightWarmth);
}

void printBackground(const pk::BackgroundU& b) {
  // The slot numbers printed here and for the pieces are best read next to the list printSlots()
  // gives.
  std::printf("background:\n");
  std::printf("  deduv (%g, %g, %g) dark %g, grain base %g gain %g, tile %d crinkle tile %d amount %g\n", b.deduvR,
              b.deduvG, b.deduvB, b.darkDeduv, b.grainBase, b.grainGain, b.deduvTile, b.crinkleTile, b.crinkleAmount);
  std::printf("  tile scale (%g, %g), crinkle scale (%g, %g), cells (%g, %g) x (%d, %d), mottle %g\n",
              b.deduvTileScaleX, b.deduvTileScaleY, b.crinkleScaleX, b.crinkleScaleY, b.cellScaleX, b.cellScaleY,
              b.cellsX, b.cellsY, b.mottle);
  std::printf("  lines kind %g spacing %g opacity %g, margin kind %g, stains %g scratches %g dust %g style %d\n",
              b.lineKind, b.lineSpacing, b.lineOpacity, b.marginKind, b.stains, b.scratches, b.dust, b.stainStyle);
  std::printf("  canvas %d, texture slot %d scale (%g, %g) tint (%g, %g, %g), overlay slot %d scale (%g, %g) amount %g\n",
              b.canvasMode, b.textureSlot, b.textureScaleX, b.textureScaleY, b.textureTintR, b.textureTintG,
              b.textureTintB, b.overlaySlot, b.overlayScaleX, b.overlayScaleY, b.overlayAmount);
  std::printf("  wear slots %d %d %d %d amounts %g %g %g %g, grain shift (%g, %g), flicker (%g, %g)\n",
              b.wearSlots[0], b.wearSlots[1], b.wearSlots[2], b.wearSlots[3], b.wearAmounts[0], b.wearAmounts[1],
              b.wearAmounts[2], b.wearAmounts[3], b.grainShiftX, b.grainShiftY, b.flickerX, b.flickerY);
}

void printPieces(const deduv::SceneFrame& f) {
  std::printf("pieces: %zu\n", f.pieces.size());
  for (std::size_t i = 0; i < f.pieces.size(); ++i) {
    const pk::PieceU& p = f.pieces[i];
    // The piece holds its rotation as a sine and cosine, so the angle is recovered in the range
    // -180 to 180: sine 1 with cosine 0 prints 90.00, and a turn of 270 degrees prints as -90.00.
    const double deg = std::atan2(double(p.sinA), double(p.cosA)) * 180 / 3.14159265358979323846;
    std::printf("  %zu: centre (%.2f, %.2f) %.2f deg, half (%.2f, %.2f) margin %.2f, kind %d slot %d flags 0x%x\n", i,
                p.cx, p.cy, deg, p.halfW, p.halfH, p.margin, p.kind, p.pictureSlot, unsigned(p.flags));
    std::printf("     opacity %g radius %.2f, shadow %g (%.2f, %.2f) soft %.2f, tear %.2f curve %g, defocus %g\n",
                p.opacity, p.radius, p.shadowOpacity, p.shadowDx, p.shadowDy, p.shadowSoftness, p.tearWidth,
                p.curveAmount, p.defocus);
    // Printed only for a piece with an animation mode, to keep the list short for plain ones.
    if (p.animMode != 0)
      std::printf("     fold mode %d slots %d/%d map [%g %g; %g %g] + (%g, %g), fold scale %g\n", p.animMode,
                  p.animSlotA, p.animSlotB, p.animXX, p.animXY, p.animYX, p.animYY, p.animX0, p.animY0, p.foldScale);
    // links runs parallel to pieces: entry i belongs to piece i. The ids come from the link, while
    // the two children come from the piece, and the line is left out when all four are zero.
    const deduv::SceneLink& l = f.links[i];
    if (l.linkId || l.parentId || p.childA || p.childB)
      std::printf("     link %d parent %d children %d %d\n", l.linkId, l.parentId, p.childA, p.childB);
  }
}

void printSlots(const deduv::SceneFrame& f) {
  // One index reaches the picture, its descriptor and its outline, so the three have to be kept in
  // the same order.
  std::printf("slots: %d\n", f.pictureCount);
  for (int i = 0; i < f.pictureCount; ++i) {
    const deduv::PicturePtr& p = f.pictures[std::size_t(i)];
    const pk::PicDesc& d = f.tables.pics[i];
    const pk::OutlineDesc& o = f.tables.outlines[i];
    // A slot may hold no picture: it then prints id 0 and an empty source, while its sizes still
    // come from the descriptor. PRId64 matches the 64-bit id on platforms where long differs in
    // size.
    std::printf("  %d: %dx%d stride %d %s, outline %s, id %" PRId64 " %s\n", i, d.width, d.height, d.stride,
                d.isFloat ? "float" : "8-bit", o.valid ? "yes" : "no", p ? p->id : int64_t(0),
                p && !p->source.empty() ? platform::printable(p->source).c_str() : "");
  }
}

void printPrintAndBlur(const deduv::SceneFrame& f) {
  const pk::PrintU& p = f.print;
  std::printf("print: on %d inks %d levels %d strength %g dot %g mottle %g grain %g curve %g\n", p.on, p.inkCount,
              p.levels, p.strength, p.dotSize, p.mottle, p.grain, p.dotCurve);
  // Stops at inkCount, so ink entries past the count in use are not shown.
  for (int j = 0; j < p.inkCount; ++j)
    std::printf("  ink %d: transmittance (%g, %g, %g) shift (%g, %g) screen (%g, %g)\n", j, p.inkR[j], p.inkG[j],
                p.inkB[j], p.shiftX[j], p.shiftY[j], p.screenCos[j], p.screenSin[j]);
  const pk::BlurU& b = f.blur;
  std::printf("blur: sigma %g radius %d vignette %g softness %g size %g x %g\n", b.sigma, b.radius, b.vignette,
              b.vignetteSoftness, b.width, b.height);
}

}  // namespace

// Checks the command line, reads the input, bakes once and prints the result, then repeats the
// bake on threads if asked. It returns 1 when the input has problems or a repeated bake differs,
// and 0 when the run is good.
int main(int argc, char** argv) {
  if (platform::cli::helpAsked(argc, argv, kUsage)) return 0;
  std::string path, resources = VELLORA_DEFAULT_RESOURCES;
  int threads = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool hasValue = i + 1 < argc;
    // An option without a value fails both tests and falls to the branch for unknown options,
    // which is told through hasValue whether something followed.
    if (a == "--threads" && hasValue) {
      char* end = nullptr;
      const long n = std::strtol(argv[++i], &end, 10);
      // *end catches trailing text such as "4x". An empty argument converts to 0 and an
      // overflowing one to the limit of long, so the range test refuses both.
      if (!end || *end || n < 1 || n > 256)
        return mistake(std::string("--threads ") + argv[i] + ": a whole number from 1 to 256");
      threads = int(n);
    } else if (a == "--resources" && hasValue) {
      resources = argv[++i];
    } else if (platform::cli::isHelp(argv[i]) || !path.empty() || a.rfind("-", 0) == 0) {
      // Also reached by a second file name, since path is already filled by the first.
      return platform::cli::unknownOption("vellora-bake", argv[i], hasValue, kUsage);
    } else {
      path = a;
    }
  }
  if (path.empty()) return mistake("FRAME.json is needed");
  if (const std::string why = platform::cli::inputFileMistake(path); !why.empty()) return failed(why);
  if (const std::string why = platform::cli::inputFolderMistake(resources); !why.empty()) return failed(why);
  // Set before the input is read and before the first bake, and left alone afterwards, so the
  // threads further down all run with the same root.
  deduv::setAssetRoot(resources + "/tiles");

  // What is wrong inside the file is the file's, as a film's errors are.
  Input in;
  // Everything found wrong is printed, one line for each problem with the path in front, so an
  // input can be mended in one go.
  std::vector<std::string> problems;
  if (!readInput(path, resources, in, problems)) {
    // The path is the command line's: written out with the message.
    for (const std::string& p : problems) platform::cli::printLine(stderr, "", path + ": " + p);
    return 1;
  }

  deduv::SceneFrame frame;
  // This bake on the main thread is the one printed, and the one the threaded bakes are measured
  // against.
  frame.bake(in.frame, in.time, in.fps, in.width, in.height);
  std::printf("frame %dx%d at t %g, %g fps, %zu items\n", in.width, in.height, in.time, in.fps,
              in.frame.items.size());
  printScene(frame.scene);
  printBackground(frame.background);
  printPieces(frame);
  printSlots(frame);
  printPrintAndBlur(frame);
  // Padded to 16 hex digits, the full width of 64 bits, so hashes of different runs line up and
  // compare as text.
  std::printf("content hash: %016" PRIx64 "\n", frame.contentHash);

  if (threads > 0) {
    // Sized before any thread starts, so the storage doesn't move. Each thread writes its own
    // element, which needs no lock.
    std::vector<uint64_t> hashes(std::size_t(threads), 0);
    std::vector<std::thread> pool;
    std::atomic<bool> go{false};
    for (int k = 0; k < threads; ++k) {
      // k is captured by value because the loop changes it while threads run. The rest is by
      // reference, which holds as the threads are joined before these locals go away.
      pool.emplace_back([&, k] {
        while (!go.load()) std::this_thread::yield();  // start together
        // Each thread bakes into a frame of its own; the input is shared, and nothing here changes
        // it after readInput().
        deduv::SceneFrame mine;
        mine.bake(in.frame, in.time, in.fps, in.width, in.height);
        hashes[std::size_t(k)] = mine.contentHash;
      });
    }
    go = true;
    // Joining comes before the hashes are read: it makes sure they are written and visible to this
    // thread.
    for (auto& t : pool) t.join();
    int differ = 0;
    // Adds 1 for each hash unlike the main bake's: with 4 threads and one odd result this prints
    // "1 of 4 bakes differ" and the exit status is 1.
    for (uint64_t h : hashes) differ += h != frame.contentHash;
    if (differ) {
      std::printf("threads: %d of %d bakes differ\n", differ, threads);
      return 1;
    }
    std::printf("threads: %d bakes agree\n", threads);
  }
  return 0;
}
