/*
 * Keeps one RenderState per thread, so evalDepth is counted separately in each.
 */
#include "film/frames/render_state.h"

namespace sl {

RenderState& renderState() {
  thread_local RenderState state;
  return state;
}

void adjustEvalDepth(int n) { renderState().evalDepth += n; }

}  // namespace sl
