#pragma once
// What the Element and Emoji effects share after their picture is made: the
// settings read from the shared page, and the flat frame through the common
// scene render with the transition, deduv colour and move.
#include <memory>

#include "deduv/element_settings.h"
#include "deduv/picture.h"
#include "element/element_move.h"
#include "element/element_params.h"
#include "element/keyer.h"
#include "scene_base.h"

struct ElementHandles {
  ElementDeduvParams deduv{};
  ElementKeyerParams keyer{};
  ElementMoveParams move{};
  ElementTransitionParams transition{};
  ElementColorParams color{};
};

ElementHandles readElementHandles(OFX::ImageEffect& effect);
ElementSettings readElementSettings(const ElementDeduvParams& p, double t);
KeySettings readKeySettings(const ElementKeyerParams& p, double t);
MoveSettings readMoveSettings(const ElementMoveParams& p, double t, const ElementSettings& e);

// Draws the picture (may be null: the bare deduv) as the element does, then
// moves the output. fps is the clip's frame rate; W, H the render size.
void renderElementScene(SceneBase& effect, const OFX::RenderArguments& args, OFX::Image& output,
                        const ElementHandles& h, const ElementSettings& settings, const deduv::PicturePtr& picture,
                        double fps, int W, int H, const FrameHook& hook = {});
