// One thread a cell of the coverage grid (Picture::coverageGrid's loop body).
#include "deduv/coverage_cell.h"
#include "gpu/kernel.h"
#include "outline_kernels.h"

namespace deduv::cu {

VELLORA_KERNEL outlineGridKernel(const float* pixels, pk::PicDesc d, pk::OutlineGridU g, uint8_t* cells) {
  const int32_t i = int32_t(blockIdx.x * blockDim.x + threadIdx.x);
  const int32_t j = int32_t(blockIdx.y * blockDim.y + threadIdx.y);
  if (i >= g.cellsX || j >= g.cellsY) return;
  cells[size_t(j) * size_t(g.cellsX) + size_t(i)] = coverageCell(pixels, d, g, i, j);
}
VELLORA_KERNEL_ENTRY(outlineGridKernel)

}  // namespace deduv::cu
