#pragma once
// The tearing transitions on the GPU: edgeWipeKernel over a window, with the
// plan's block and the device copies of its seven pictures.
#include <array>

#include "deduv/edge_wipe_block.h"
#include "deduv/img_desc.h"
#include "deduv/picture.h"

namespace deduv::cu {

// False with lastError set ("launch edge wipe: ..." or "edge wipe: a bake
// isn't on the GPU"); an empty window is a success that launches nothing.
bool launchEdgeWipe(void* stream, const pk::EdgeWipeU& block, const std::array<PicturePtr, pk::kWipeSlots>& pictures,
                    const float* from, const pk::ImgDesc& fromDesc, const float* to, const pk::ImgDesc& toDesc,
                    float* out, const pk::ImgDesc& outDesc, int x0, int y0, int x1, int y1, bool sync);

}  // namespace deduv::cu
