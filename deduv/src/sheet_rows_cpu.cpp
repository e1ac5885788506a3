// The CPU scene pass of frames that are the sheet alone, the sheet under
// pieces or pieces over nothing: which frames each takes, and the copy of
// its row loops (sheet_rows_loops.h) this CPU runs.
#include "deduv/isa_copies.h"
#include "scene_rows.h"

namespace deduv::rows {

#define VELLORA_SHEET_ROWS(ns)                                        \
  namespace ns {                                                      \
  void drawSheetRows(const SceneRows& job, int32_t lo, int32_t hi);      \
  void drawSheetSceneRows(const SceneRows& job, int32_t lo, int32_t hi); \
  void drawBareSceneRows(const SceneRows& job, int32_t lo, int32_t hi);  \
  }
VELLORA_SHEET_ROWS(isa_base)
VELLORA_SHEET_ROWS(isa_avx2)
VELLORA_SHEET_ROWS(isa_avx512)
#undef VELLORA_SHEET_ROWS

bool sheetOnly(const pk::SceneU& sc) {
  return sc.deduvOn != 0 && sc.pieceCount == 0 && sc.transitionMode == 0 && !(sc.lightStrength > 0.0f) &&
         !(sc.labelSlot > 0) && !(sc.deduvParallax != 0.0f);
}

bool sheetUnder(const pk::SceneU& sc) {
  return sc.deduvOn != 0 && sc.transitionMode == 0 && !(sc.deduvParallax != 0.0f);
}

bool bareScene(const pk::SceneU& sc) { return sc.deduvOn == 0 && sc.transitionMode == 0; }

// sceneFramePixel for sheetOnly frames.
void drawSheetRows(const SceneRows& job, int32_t lo, int32_t hi) {
  static const auto draw = VELLORA_ISA_PICK(deduv::rows, drawSheetRows);
  draw(job, lo, hi);
}

// sceneFramePixel for sheetUnder frames.
void drawSheetSceneRows(const SceneRows& job, int32_t lo, int32_t hi) {
  static const auto draw = VELLORA_ISA_PICK(deduv::rows, drawSheetSceneRows);
  draw(job, lo, hi);
}

// sceneFramePixel for bareScene frames.
void drawBareSceneRows(const SceneRows& job, int32_t lo, int32_t hi) {
  static const auto draw = VELLORA_ISA_PICK(deduv::rows, drawBareSceneRows);
  draw(job, lo, hi);
}

}  // namespace deduv::rows
