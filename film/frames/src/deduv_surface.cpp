// The film's deduv and crease texture on the filled ops of a frame. The
// texture is fixed to the stage: its transform takes output pixels back to
// film units, so it moves with the camera.
#include <algorithm>
#include <cmath>
#include <string>

#include "film/document/crease.h"
#include "film/document/deduv_texture.h"
#include "film/document/world.h"
#include "film/frames/pass_hooks.h"
#include "film/frames/stage_reach.h"

namespace sl {

namespace {

// One texture repeat spans this many stage heights.
constexpr double kDeduvRepeat = 1.8963;

bool takesSurface(const World& film, const DrawOp& op) {
  if (op.stroke || !op.path || op.paintClass == kPaintFrameOverlay) return false;
  if (op.paint != kPaintPicture) return true;
  // Pictures only where their layer asks for the deduv.
  return op.tag >= 0 && std::size_t(op.tag) < film.layers.size() && film.layers[std::size_t(op.tag)].deduv;
}

}  // namespace

void applyDeduvSurface(const World& film, DrawList& list, bool refreshOnly) {
  const double amount = film.lookDeduvAmount;
  const double creaseAmount = film.lookTextureAmount;
  if (!(amount > 0) && !(creaseAmount > 0)) return;
  const std::string crease = creaseAmount > 0 && film.lookTexture != "none" ? film.lookTexture : std::string();
  int side = 0;
  DeduvPixels picture;
  if (!deduvTexture(film.lookDeduv, amount, crease, side, picture) || !picture || side <= 0) return;
  list.deduv = picture;
  list.deduvSize = side;

  const StageBox stage = drawnStageBox(film);
  const double stageHeight = std::max(stage.y1 - stage.y0, 1.0);
  const double s = side;
  const double textureScale = s / (stageHeight * kDeduvRepeat);
  const bool creased = !crease.empty();
  const double creaseScaleValue = creased ? s / (stageHeight * creaseScale(crease)) : 0.0;
  const double creaseAmountValue = creased ? creaseStrength(crease) * creaseAmount : 0.0;
  const int creaseModeValue = creased ? creaseMode(crease) : 0;
  const Affine m = list.view.inverse();
  const double rows[9] = {m.a, m.c, m.e, m.b, m.d, m.f, 0, 0, 1};

  for (DrawOp& op : list.ops) {
    if (!takesSurface(film, op)) continue;
    if (refreshOnly) {
      if (op.texKind != 2) continue;
    } else {
      op.texKind = 2;
      std::copy(rows, rows + 9, op.texMatrix);
      op.texAnchored = true;
    }
    op.texAmount = amount > 0 ? amount : 0.0;
    op.texScale = textureScale;
    op.creaseAmount = creaseAmountValue;
    op.creaseScale = creaseScaleValue;
    op.creaseMode = creaseModeValue;
  }
}

}  // namespace sl
