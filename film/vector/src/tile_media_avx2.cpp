// The row loops of wide marker and chalk strokes for CPUs with AVX2: the
// steps of tile_media_rows.h, eight pixels a step.
#include "tile_media_rows.h"

namespace sl::media {

void winnersRowAvx2(const MediaPixels& p, Winners& out, int x0, int x1, int y, const Candidate* cand, int n) {
  winnersRow(p, out, x0, x1, y, cand, n);
}

void coverageRowAvx2(const TileCmd& c, const MediaPixels& p, const Winners& wins, int X0, int Y0, int x0, int x1,
                     int y, float* cov) {
  coverageSteps(c, p, wins, X0, Y0, x0, x1, y, cov);
}

}  // namespace sl::media
