// The scene frame bake: everything that does not depend on the pixel is
// decided here, once per frame, into fixed-size blocks.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <span>

#include "deduv/background.h"
#include "deduv/maths.h"
#include "deduv/noise.h"
#include "deduv/piece_bake.h"
#include "deduv/print_params.h"
#include "deduv/scene_frame.h"
#include "deduv/text_picture.h"
#include "deduv/transition_textures.h"
#include "angles.h"

namespace deduv {

namespace {

// The background blur's sigma scale from the environment, read once.
double blurSigmaScale() {
  // The lambda runs on the first call, so a later change of the variable has no effect. Unset,
  // unparsable, non-finite or non-positive text gives 1; text after a leading number is ignored.
  static const double scale = [] {
    const char* text = std::getenv("VELLORA_BG_BLUR_SIGMA");
    if (!text) return 1.0;
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    return end != text && v > 0 && std::isfinite(v) ? v : 1.0;
  }();
  return scale;
}

// Slots fill upward from 0. The return is the 0-based index, or -1 for a null picture or a full
// table; fields such as textureSlot store it plus one, so that their 0 means none.
int takeSceneSlot(SceneFrame& frame, const PicturePtr& picture) {
  if (!picture || frame.pictureCount >= kSceneSlots) return -1;
  frame.pictures[std::size_t(frame.pictureCount)] = picture;
  return frame.pictureCount++;
}

// Step 9: the chapter transition. Fills the scene block's transition fields
// and tells the piece bake whether the next view is visible.
void bakeTransition(SceneFrame& f, const FlatFrame& flat, double step, int width, int height, PieceView& view,
                    const BakeSources& sources) {
  const int kind = flat.transition;
  const TransitionTable* table = transitionTable(kind);
  // Of the kinds without a table, just the wipe goes on; the others leave the scene block and the
  // piece view untouched.
  if (!table && kind != kTransitionWipe) return;
  const double W = width, H = height;
  pk::SceneU& sc = f.scene;

  // 1. The next screen's view.
  const double tx = W * flat.transitionView[0], ty = H * flat.transitionView[1];
  const double tzoom = std::max(flat.transitionView[2], 0.02);
  double trot = flat.transitionView[3];
  // Same step, seed and amplitude as the camera boil in bakeSceneFrame, so both views wobble by
  // the same angle and do not jump when one replaces the other.
  if (flat.cameraBoil) trot += sinHashNoise(step, 3) * flat.wiggle * 0.708;
  // Half the frame's diagonal over the zoom: a circle of this radius holds the next view at
  // whatever rotation. 1920 by 1080 at zoom 1 gives about 1101.
  const double tr = std::sqrt(W * W / 4 + H * H / 4) / tzoom;
  const auto showNext = [&] {
    view.next = true;
    view.nextX = tx;
    view.nextY = ty;
    view.nextRadius = tr;
  };
  const auto writeNext = [&] {
    sc.toViewX = float(tx);
    sc.toViewY = float(ty);
    sc.toViewCos = float(std::cos(trot * kDeg));
    sc.toViewSin = float(std::sin(trot * kDeg));
    sc.toViewScale = float(1 / tzoom);
    showNext();
  };

  // 2. Which frame of the sequence shows, and the zoom of the next view.
  const double p = flat.transitionProgress;
  // Progress falls into 26 equal steps, 0 to 25: p = 0.5 gives 13, and p = 1 is clamped from 26 to
  // 25. The 1e-9 keeps a product rounded just below a whole number from falling back a step.
  int idx = int(std::clamp(std::floor(p * 26 + 1e-9), 0.0, 25.0));
  int frame = -1;
  double scale = 1;
  if (table) {
    if (kind == kTransitionFlyThrough) {
      // The first 45 % of progress runs through steps 0 to 22, then step 22 holds while scale
      // grows from 1 towards 4: p = 0.725 gives c = 0.5 and scale 1.75. From 0.985 the frame
      // number is one past the sequence, which the finished case below picks up.
      idx = p < 0.45 ? int(std::clamp(std::floor(p / 0.45 * 23 + 1e-9), 0.0, 22.0)) : 22;
      frame = p >= 0.985 ? table->frameCount + 1 : table->stepFrame[idx];
      const double c = std::clamp((p - 0.45) / 0.55, 0.0, 1.0);
      scale = 1 + 3 * c * c;
    } else {
      frame = table->stepFrame[idx];
      scale = table->stepScale[idx];
    }
  }

  // 3. A soft wipe when there is no sequence to show.
  const TransitionTextures* tex = nullptr;
  if (table) tex = sources.transitions ? &sources.transitions(kind) : &transitionTextures(kind);
  // Also the fallback for a kind that has a table but whose frames did not load, so the next
  // screen still appears.
  if (kind == kTransitionWipe || !tex || tex->frames.empty()) {
    sc.transitionMode = 2;
    sc.wipeProgress = float(p);
    writeNext();
    return;
  }
  // 4. Finished: the camera is on the next screen.
  if (frame >= table->frameCount + 1) {
    // transitionMode stays 0, so a single view is shaded: the next screen's, written over the
    // camera's. The caller reads these fields afterwards to place the sheet.
    sc.viewX = float(tx);
    sc.viewY = float(ty);
    sc.viewCos = float(std::cos(trot * kDeg));
    sc.viewSin = float(std::sin(trot * kDeg));
    sc.viewScale = float(1 / tzoom);
    showNext();
    // Frame numbers count from 1, hence the minus one. A number beyond the loaded frames is
    // treated like one that has not started, which also keeps the index below in range.
    return;
  }
  // 5. Not started.
  if (frame < 1 || std::size_t(frame - 1) >= tex->frames.size()) return;

  // 6. A frame of the sequence.
  const TransitionFrame& F = tex->frames[std::size_t(frame - 1)];
  sc.transitionMode = 1;
  writeNext();
  // The larger ratio to 1920 by 1080 wins: a 1080 by 1920 output takes 1.78 from its height, not
  // 0.56 from its width.
  sc.frameScale = float(std::max(H / 1080, W / 1920) * scale);
  sc.frameX = float(W * table->stepOffsetX[idx]);
  sc.frameY = float(H * 0.5);
  // Kept without the plus one, so -1 marks a missing matte here and in frameOverSlot.
  sc.frameSlot = takeSceneSlot(f, F.matte);
  sc.frameUvScale = F.matte ? float(F.matte->width / 1920.0) : 0.0f;
  sc.frameShadow = 1;
  sc.frameOverX = float(F.cropX);
  sc.frameOverY = float(F.cropY);
  sc.frameOverSlot = F.deduv ? takeSceneSlot(f, F.deduv) : -1;

  // The free slot is checked first because takeSceneSlot's -1 plus one would leave the amount and
  // tint set with no picture behind them.
  if (tex->relief && f.pictureCount < kSceneSlots) {
    // The relief builds up from the first step that shows this frame.
    int k = idx;
    while (k > 0 && table->stepFrame[k - 1] == table->stepFrame[idx]) --k;
    // k is now the earliest step of the run that shows this frame, so the relief holds still as
    // long as the frame does. If steps 5 to 7 share a frame, a is 0.2 in all three.
    const double a = k / 25.0;
    if (kind == kTransitionCentrePunch || kind == kTransitionFlyThrough) {
      sc.textureMultiply = 1;
      sc.textureAmount = float(std::min(a * a, 1.0));
      sc.textureTintR = 1.42903f;
      sc.textureTintG = 1.4281f;
      sc.textureTintB = 1.45601f;
    } else {
      sc.textureMultiply = 0;
      const double b = std::min(a / 0.6, 1.0);
      // A smoothstep scaled to 0.75: b = 0.5 gives 0.375, and from k = 15 on the amount stays at
      // about 0.75.
      sc.textureAmount = float((3 - 2 * b) * 0.75 * b * b);
      sc.textureTintR = sc.textureTintG = sc.textureTintB = 1;
    }
    sc.textureSlot = takeSceneSlot(f, tex->relief) + 1;
    sc.textureScale = 0.5f;
  }

  if (kind == kTransitionCurtain && tex->displace && f.pictureCount < kSceneSlots) {
    // The displacement moves in coarser holds than the frames: m is the last listed step not above
    // idx. For idx = 10, m = 9, r = 0.36 and v is about 0.028. Below step 3 v is 0 and no slot is
    // spent.
    static constexpr int kSteps[] = {3, 6, 9, 13, 15, 18, 20, 22, 25};
    int m = 0;
    for (int s : kSteps)
      if (s <= idx) m = s;
    if (idx >= 25) m = 25;
    const double r = std::min(m, idx) / 25.0;
    const double a = r * r;
    const double v = a * 0.5 * 0.4286;
    if (v > 0) {
      // A slot of 1 or more also makes the CPU draw list each piece for each run, since its bounds
      // do not allow for displaced points.
      sc.displaceSlot = takeSceneSlot(f, tex->displace) + 1;
      sc.displaceX = float(W * v);
      sc.displaceY = float(W * v * 0.35);
      sc.displaceCx = float(W * 0.48);
      sc.displaceCy = float(H * 0.5);
      sc.displaceScale = float(0.5 / ((a * 1.3 + 0.35) * std::max(H, W) / 1920));
      sc.displaceBias = float(126.0 / 255.0);
    }
  }
}

}  // namespace

void SceneFrame::bake(const FlatFrame& flat, double t, double fps, int w, int h) {
  bakeSceneFrame(*this, flat, t, fps, w, h, BakeSources{});
}

// The order matters. The transition may replace the scene's view, which the sheet then follows;
// the blur takes over the vignette before the hash sees it; pictures claim slots first come, first
// served, so the draft label is the one to go without; descriptors and hash come last because they
// read what the other steps left.
void bakeSceneFrame(SceneFrame& f, const FlatFrame& flat, double t, double fps, int width, int height,
                    const BakeSources& sources) {
  // 1. Reset.
  f.scene = pk::SceneU{};
  // Later steps fill many fields on some branches only, so a reused frame must start from cleared
  // blocks or it would keep, and hash, the last frame's lamp or transition.
  f.background = pk::BackgroundU{};
  f.tables = Tables{};
  f.pictureCount = 0;
  f.contentHash = 0;
  f.keyWords[0] = f.keyWords[1] = f.keyWords[2] = 0;
  f.keyTime = 0;
  f.print = pk::PrintU{};
  f.blur = pk::BlurU{};
  f.pieces.clear();
  f.links.clear();
  for (PicturePtr& p : f.pictures) p.reset();
  f.width = width;
  f.height = height;
  const double W = width, H = height;
  PieceView view;
  view.hs = H / 1080;

  // 2. Stop-motion holds. The Background effect's sheet boils on an unrounded hold.
  const double hold = std::max(1.0, std::floor(flat.stopMotion * fps / 24 + 1e-6));
  // With stopMotion 2 at 30 fps, hold is floor(2.5) = 2 and t = 7 falls in step 3; the unrounded
  // case divides by 2.5 and gets step 2. That step then drives the camera boil and the pieces too,
  // while view.hold keeps the rounded value.
  double step = std::floor(t / hold + 1e-9);
  const bool unrounded = flat.deduvOn && flat.style.fromBackground;
  if (unrounded) step = std::floor(t / (std::max(1.0, flat.stopMotion) * fps / 24) + 1e-9);
  view.step = step;
  view.hold = hold;
  view.textureStep =
      flat.textureFlicker < 1 ? 0 : std::floor(t / std::max(flat.textureFlicker * fps / 24, 1e-6) + 1e-9);

  // 3. Camera move.
  ViewMove move;
  move.from = View{flat.viewFrom[0], flat.viewFrom[1], flat.viewFrom[2], flat.viewFrom[3]};
  move.to = View{flat.viewTo[0], flat.viewTo[1], flat.viewTo[2], flat.viewTo[3]};
  move.ease = flat.viewEase;
  move.start = flat.viewStart;
  move.end = flat.viewEnd;
  const View cam = interpolateView(move, t, flat.duration);
  double rotation = cam.rotation, zoom = cam.zoom;
  // View positions are fractions of the frame; the scene works in pixels, while fracX and fracY
  // keep the fractions as they were before the boil.
  double vx = cam.x * W, vy = cam.y * H;
  view.fracX = cam.x;
  view.fracY = cam.y;

  // 4. Camera boil.
  if (flat.cameraBoil) {
    rotation += sinHashNoise(step, 3) * flat.wiggle * 0.708;
    // Dividing by the zoom keeps the wander the same size on screen: at zoom 2 the scene offset
    // halves, but each scene unit covers twice the pixels.
    double amp = flat.wander * 0.06849706666666666 * H / std::max(zoom, 0.05);
    if (unrounded) amp = -amp;
    vx += std::sin(step * 12.9898 + 1) * amp;
    vy += std::sin(step * 12.9898 + 2) * amp;
  }
  // The floor keeps the divisions by zoom below finite.
  zoom = std::max(zoom, 0.02);
  view.zoom = zoom;
  view.x = vx;
  view.y = vy;

  // 5-7. Scene block, lamp, vignette.
  pk::SceneU& sc = f.scene;
  sc.width = float(W);
  sc.height = float(H);
  sc.viewX = float(vx);
  sc.viewY = float(vy);
  sc.viewCos = float(std::cos(rotation * kDeg));
  sc.viewSin = float(std::sin(rotation * kDeg));
  sc.viewScale = float(1 / zoom);
  sc.deduvParallax = float(flat.deduvParallax * 0.1);
  sc.deduvParallaxMin = float(1.0 / 3.0);
  // When skipped, the lamp fields keep the zeros of the reset. An id matte likewise drops the
  // vignette, the sheet, the blur and the draft label.
  if (flat.lightStrength > 0 && !flat.idMatte) {
    sc.lightX = float(W * flat.lightX);
    sc.lightY = float(H * flat.lightY);
    sc.lightRadius = float(std::max(flat.lightRadius, 0.01) * H);
    sc.lightStrength = float(std::min(flat.lightStrength, 1.0));
    sc.lightWarmth = float(std::clamp(flat.lightWarmth, 0.0, 1.0));
  }
  sc.vignette = flat.idMatte ? 0.0f : float(flat.vignette * 0.8);
  sc.vignetteSoftness = float(flat.vignetteSoftness);
  sc.deduvOn = flat.deduvOn && !flat.idMatte ? 1 : 0;

  // 8. View circle.
  view.radius = std::hypot(W / 2 / zoom, H / 2 / zoom);

  // 9-10. Transition, then the sheet (which follows the final view).
  bakeTransition(f, flat, step, width, height, view, sources);
  // Cosine, sine and scale come from the scene block, not the local camera values, because a
  // finished transition has overwritten them. The piece view still holds the old camera, with the
  // new one in its next fields.
  BackgroundView bgView;
  bgView.step = step;
  bgView.cosA = sc.viewCos;
  bgView.sinA = sc.viewSin;
  bgView.scale = sc.viewScale;
  bakeBackground(f.background, std::span<PicturePtr>(f.pictures), f.pictureCount, flat, bgView, t, fps, width,
                 height, sources.background);

  // 11. Background blur; the vignette moves to after the blur.
  if (flat.deduvOn && !flat.idMatte && !flat.draft && flat.style.backgroundBlur > 0) {
    pk::BlurU& b = f.blur;
    // Sized for 1080 rows: a blur of 4 at 2160 rows gives sigma 8 and radius 24, with an unset
    // environment scale. The 0.05 floor keeps sigma above zero, which is what switches the blur
    // passes on.
    b.sigma = float(std::max(blurSigmaScale() * flat.style.backgroundBlur * H / 1080, 0.05));
    b.radius = std::max(1, int(std::ceil(3 * double(b.sigma))));
    b.vignette = sc.vignette;
    b.vignetteSoftness = sc.vignetteSoftness;
    b.width = float(W);
    b.height = float(H);
    // Cleared after the copy above, or the vignette would darken the picture twice.
    sc.vignette = 0;
  }

  // 12-13. Pieces.
  bakePieces(f, flat, view, t, fps, width, height, sources);

  // 14. Draft label, centred at 92.5 % of the width and 93 % of the height.
  if (flat.draft && flat.draftLabel && !flat.idMatte && f.pictureCount < kSceneSlots) {
    if (PicturePtr label = makeTextPicture("DRAFT", W * 0.045 * 0.716, 1.0, 0.12, 0.1, 0)) {
      // Cannot be -1: the free slot and the label were both checked above. Half the label's size
      // is taken off to turn its centre into a corner.
      const int slot = takeSceneSlot(f, label);
      sc.labelSlot = slot + 1;
      sc.labelX = float(W * 0.925 - label->width / 2.0);
      sc.labelY = float(H * 0.93 - label->height / 2.0);
    }
  }

  // 15. Descriptor tables; unused slots read as one transparent texel.
  for (int i = 0; i < kSceneSlots; ++i) {
    const PicturePtr& pic = f.pictures[std::size_t(i)];
    if (i < f.pictureCount && pic) {
      f.tables.pics[i] = pic->desc();
      if (const auto& o = pic->outline)
        f.tables.outlines[i] =
            pk::OutlineDesc{o->cellsX, o->cellsY, o->valid, o->kind, o->originX, o->originY, o->cellSize, o->invCellSize};
    } else {
      f.tables.pics[i] = pk::PicDesc{1, 1, 4, 0};
    }
  }

  // 16. Print pass.
  f.print = makePrintParams(flat.print, width, height);

  // 17. Content hash: every byte the pixels depend on.
  uint64_t hash = fnv1a64(&f.scene, sizeof f.scene, kHashStart);
  hash = fnv1a64(&f.background, sizeof f.background, hash);
  if (!f.pieces.empty()) hash = fnv1a64(f.pieces.data(), f.pieces.size() * sizeof(pk::PieceU), hash);
  for (int i = 0; i < f.pictureCount; ++i) {
    // Pictures enter by id, not by pixels, so a changed picture needs a new id for the hash to
    // change.
    const int64_t id = f.pictures[std::size_t(i)] ? f.pictures[std::size_t(i)]->id : 0;
    hash = fnv1a64(&id, sizeof id, hash);
  }
  // Print and blur count only when on, so settings of a pass that does not run leave the hash
  // alone.
  if (f.print.on != 0) hash = fnv1a64(&f.print, sizeof f.print, hash);
  if (f.blur.sigma > 0) hash = fnv1a64(&f.blur, sizeof f.blur, hash);
  f.contentHash = hash;
}

}  // namespace deduv
