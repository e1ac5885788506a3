// The scene pass's general row loop: sceneFramePixelOf at every pixel, for
// frames none of the sheet's or the bare scene's loops take (transitions,
// parallax). Built once for each instruction set (scene_rows_base.cpp,
// _avx2.cpp, _avx512.cpp; see deduv/isa_copies.h); not a header of its own.
#include <algorithm>

#include "deduv/isa_copies.h"
#include "deduv/scene_pixel.h"
#include "scene_rows.h"

#if VELLORA_ISA_BUILT
VELLORA_ISA_BEGIN
namespace deduv::rows::VELLORA_ISA_NS {

void drawSceneRows(const SceneRows& job, int32_t lo, int32_t hi) {
  // Local copies: the stores into the image cannot alias them, so their
  // fields stay in registers across pixels.
  const pk::SceneU sc = *job.scene;
  const pk::BackgroundU bg = *job.background;
  const void* const* slots = job.slots;
  const RenderRect rect = job.rect;
  int32_t ids[kMaxScenePieces], rowIds[kMaxScenePieces];
  for (int32_t y = lo; y < hi; ++y) {
    const float py = float(y) + 0.5f;
    const int32_t rowN = listRowPieces(sc, job.pieces, rect.x0, rect.x1, y, rowIds);
    for (int32_t x0 = rect.x0; x0 < rect.x1; x0 += kRun) {
      const int32_t x1 = std::min(x0 + kRun, rect.x1);
      const RunPieces list{ids, listRunPiecesOf(sc, job.pieces, rowIds, rowN, x0, x1, y, ids)};
      float* o = pixelAt(*job.out, x0, y);
      for (int32_t x = x0; x < x1; ++x, o += 4) {
        const Rgba c = sceneFramePixelOf(sc, bg, job.pieces, list, *job.tables, slots, job.tiles, job.tileDescs,
                                         float(x) + 0.5f, py);
        o[0] = c.r;
        o[1] = c.g;
        o[2] = c.b;
        o[3] = c.a;
      }
    }
  }
}

}  // namespace deduv::rows::VELLORA_ISA_NS
VELLORA_ISA_END
#endif
