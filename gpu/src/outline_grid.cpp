// The outline grid on the GPU: one launch over the cells, then a read-back.
#include "gpu/outline_grid.h"

#include "deduv/picture.h"
#include "gpu/cuda_services.h"
#include "gpu/device.h"
#include "outline_kernels.h"

namespace deduv::cu {

bool launchOutlineGrid(void* stream, const void* devicePixels, const pk::PicDesc& desc, OutlineGrid& grid) {
  if (!devicePixels || grid.cellsX <= 0 || grid.cellsY <= 0 || desc.isFloat == 0 || desc.width <= 0 ||
      desc.height <= 0)
    return false;
  Device& dev = device();
  const size_t count = size_t(grid.cellsX) * size_t(grid.cellsY);
  void* cells = nullptr;
  if (!check(dev.mallocAsync(&cells, count, stream), "cudaMallocAsync grid")) return false;
  const pk::OutlineGridU g{grid.cellsX, grid.cellsY, grid.layoutW, grid.layoutH,
                           grid.cellSize, grid.margin, grid.scaleX, grid.scaleY};
  const Dim3 blocks{uint32_t((grid.cellsX + 15) / 16), uint32_t((grid.cellsY + 15) / 16), 1};
  bool ok = launchKernel(outlineGridKernelRef(), blocks, Dim3{16, 16, 1}, stream, "launch grid",
                         static_cast<const float*>(devicePixels), desc, g, static_cast<uint8_t*>(cells));
  grid.coverage.assign(count, 0);
  ok = ok && check(dev.copyAsync(grid.coverage.data(), cells, count, CopyKind::deviceToHost, stream), "grid readback");
  dev.freeAsync(cells, stream);
  return check(dev.streamSynchronize(stream), "grid sync") && ok;
}

}  // namespace deduv::cu
