#pragma once
// A tearing transition frame: the plan (the style's macro evaluated for one
// frame into the shader's block and seven pictures) and its CPU render.
#include <array>
#include <cstdint>
#include <string>

#include "deduv/edge_wipe_block.h"
#include "deduv/image_window.h"
#include "deduv/picture.h"

namespace deduv {

class WorkerPool;

// What the transition effect passes in; each value feeds the macro control of
// the same name.
struct EdgeWipeParams {
  int32_t family = 0;  // 0 Edge Wipe, 1 Center Punch, 2 Curtain, 3 Roll
  int32_t style = 0;
  bool mirror = false;
  double shadowAmount = 0.75;
  double shadowBlur = 0;
  double tearTexture = 0.5;
  double backgroundTexture = 0.75;
  double tearTint[3] = {1, 1, 1};
  double tintAmount = 0;
  double rippleAmount = 0.5;
  int32_t rippleShape = 0;
  int32_t rippleMap = 0;
  int32_t rippleDir = 0;
  double rippleSpeed = 1;
  bool rippleStepped = true;
};

struct EdgeWipePlan {
  pk::EdgeWipeU block{};
  std::array<PicturePtr, pk::kWipeSlots> pictures;  // held for the plan's life
  int32_t pose = 0;   // the paper pose chosen (-1: no poses)
  bool valid = false;
  std::string text;   // why the plan is not valid
};

// Frame k of a transition L frames long, for a W x H output. Holds
// stylesMutex throughout; never throws for bad styles or files.
EdgeWipePlan planEdgeWipe(const EdgeWipeParams& params, int32_t k, int32_t L, int32_t W, int32_t H);

// Draws a valid plan into the output's window, rows on the pool.
void renderEdgeWipeCpu(const EdgeWipePlan& plan, const float* from, const pk::ImgDesc& fromDesc, const float* to,
                       const pk::ImgDesc& toDesc, const ImageWindow& out, const RenderRect& window, WorkerPool& pool);

}  // namespace deduv
