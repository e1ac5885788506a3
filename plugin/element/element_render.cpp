/*
 * Samples the page's parameters into plain settings and draws one frame from them. An instance's
 * handles come from readElementHandles, and the other read functions take their values at a given
 * time. renderElementScene builds a flat frame from the settings, adds the fold and the colour,
 * works out the move, and then renders. applyElementMove comes last, because it works on what
 * renderFlatFrame has drawn.
 */
#include "element/element_render.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "deduv/flat_frame.h"
#include "render_dispatch.h"

namespace {

struct TransitionSettings {
  int32_t kind = 0;  // 0 none, 1..7 the photographed folds
  double angle = 0;
  bool flipH = false, flipV = false;
};

// Doubles as the fallback for a colour index outside the table.
const std::array<double, 3> kAutoDeduv = {1, 0.9803921568627, 0.956862745098};
// Indexed directly by the Dorud Color choice. The Custom slot is never shown as it stands, but it
// keeps the later colours aligned with their labels.
const std::array<std::array<double, 3>, 11> kDeduvColors = {{
    kAutoDeduv,
    kAutoDeduv,  // Custom: replaced by the parameter
    {1, 1, 1},
    {0.9647, 0.9333, 0.8627},
    {0.9843, 0.8863, 0.4784},
    {0.9686, 0.7765, 0.8157},
    {0.7882, 0.8667, 0.949},
    {0.8118, 0.9098, 0.7686},
    {0.7882, 0.6549, 0.4863},
    {0.8235, 0.8235, 0.8157},
    {0.149, 0.149, 0.149},
}};

void setElementTransition(deduv::FlatFrame& frame, const TransitionSettings& tr, double deduvSize, int W,
                          double first) {
  // For None, an unknown index or a frame without items, the frame stays as it was.
  if (tr.kind < 1 || tr.kind > 7 || frame.items.empty()) return;
  deduv::FlatItem& item = frame.items.front();
  item.enterAt = first;
  // The page counts folds from 1 because 0 is None, while the item counts from 0: "Crumpled" is
  // index 4 and becomes fold 3.
  item.foldIn = tr.kind - 1;
  item.foldMode = 0;
  item.foldInPace = 5;
  item.foldRotation = tr.angle;
  item.foldFlipX = tr.flipH;
  item.foldFlipY = tr.flipV;
  // The fold grows with the card and the frame width: size 0.69 at W = 1920 gives 0.69 * 1.4 *
  // 1920 = 1854.72. A negative size counts as 0.
  item.foldSize = std::max(deduvSize, 0.0) * 1.4 * W;
}

void setElementDeduvColor(deduv::FlatFrame& frame, int choice, const OfxRGBColourD& custom) {
  // The range is tested before the cast, since a negative index turned into size_t would become
  // huge.
  std::array<double, 3> rgb = choice >= 0 && choice <= 10 ? kDeduvColors[size_t(choice)] : kAutoDeduv;
  if (choice == 1) rgb = {custom.r, custom.g, custom.b};
  // Colours every item, whereas the transition touches only the first.
  for (deduv::FlatItem& item : frame.items) item.deduvColor = rgb;
}

}  // namespace

ElementHandles readElementHandles(OFX::ImageEffect& effect) {
  ElementHandles h;
  h.deduv = readElementDeduvGroup(effect);
  h.keyer = readElementKeyerGroup(effect);
  h.move = readElementMoveGroup(effect);
  h.transition = readElementTransitionGroup(effect);
  h.color = readElementColorGroup(effect);
  return h;
}

ElementSettings readElementSettings(const ElementDeduvParams& p, double t) {
  ElementSettings s;
  s.deduvSize = p.deduvSize->getValueAtTime(t);
  s.positionX = p.positionX->getValueAtTime(t);
  s.positionY = p.positionY->getValueAtTime(t);
  s.deduvAngle = p.deduvAngle->getValueAtTime(t);
  s.edgeThickness = p.edgeThickness->getValueAtTime(t);
  s.edgeRoughness = p.edgeRoughness->getValueAtTime(t);
  s.edgeWaviness = p.edgeWaviness->getValueAtTime(t);
  // Rounding, not truncating, matters here: 0.29 * 100 comes out just under 29 in binary and would
  // otherwise give seed 28.
  s.edgeSeed = int32_t(std::nearbyint(p.edgeRandomize->getValueAtTime(t) * 100.0));  // ties to even
  // The choice is zero-based and the crinkle number starts at 1.
  s.crinkle = p.deduvTexture->getValueAtTime(t) + 1;
  s.textureAmount = p.textureAmount->getValueAtTime(t);
  s.grain = p.grain->getValueAtTime(t);
  s.textureSize = p.textureSize->getValueAtTime(t);
  s.textureFlicker = p.textureFlicker->getValueAtTime(t);
  s.shadowStrength = p.shadowStrength->getValueAtTime(t);
  s.shadowAngle = p.shadowAngle->getValueAtTime(t);
  s.shadowDistance = p.shadowDistance->getValueAtTime(t);
  s.shadowBlur = p.shadowBlur->getValueAtTime(t);
  s.wiggle = p.wiggle->getValueAtTime(t);
  s.wander = p.wander->getValueAtTime(t);
  s.variation = p.variation->getValueAtTime(t);
  s.deduvStopMotion = p.deduvStopMotion->getValueAtTime(t);
  s.clipStopMotion = p.clipStopMotion->getValueAtTime(t);
  s.canvasMode = p.canvasMode->getValueAtTime(t);
  s.draft = p.draft->getValueAtTime(t);
  return s;
}

// Canvas mode, position and size are copied from settings already read, so the move and the drawn
// card agree. Pass the t that e was read at.
MoveSettings readMoveSettings(const ElementMoveParams& p, double t, const ElementSettings& e) {
  MoveSettings m;
  m.moveIn = p.moveIn->getValueAtTime(t);
  m.moveOut = p.moveOut->getValueAtTime(t);
  m.moveTime = p.moveTime->getValueAtTime(t);
  m.moveStopMotion = p.moveStopMotion->getValueAtTime(t);
  m.canvasMode = e.canvasMode;
  m.positionX = e.positionX;
  m.positionY = e.positionY;
  m.deduvSize = e.deduvSize;
  return m;
}

KeySettings readKeySettings(const ElementKeyerParams& p, double t) {
  KeySettings k;
  k.mode = p.keyer->getValueAtTime(t);
  const OfxRGBColourD c = p.keyColor->getValueAtTime(t);
  k.keyColor = {c.r, c.g, c.b};
  k.gain = p.screenGain->getValueAtTime(t);
  k.balance = p.screenBalance->getValueAtTime(t);
  k.erode = p.screenErode->getValueAtTime(t);
  return k;
}

void renderElementScene(SceneBase& effect, const OFX::RenderArguments& args, OFX::Image& output,
                        const ElementHandles& h, const ElementSettings& settings, const deduv::PicturePtr& picture,
                        double fps, int W, int H, const FrameHook& hook) {
  const double t = args.time;
  deduv::FlatFrame frame = deduv::elementFlatFrame(settings, picture, W, H);
  // Begins as a 120-frame span, 0 to 119, before clipTimeSpan is given both ends. The transition
  // and the move both use the resulting values, so this has to come first.
  double first = 0, last = 119;
  clipTimeSpan(&effect, effect.outputClip(), first, last);
  TransitionSettings tr;
  tr.kind = h.transition.transition->getValueAtTime(t);
  tr.angle = h.transition.transitionAngle->getValueAtTime(t);
  tr.flipH = h.transition.transitionFlipH->getValueAtTime(t);
  tr.flipV = h.transition.transitionFlipV->getValueAtTime(t);
  setElementTransition(frame, tr, settings.deduvSize, W, first);
  setElementDeduvColor(frame, h.color.deduvColorChoice->getValueAtTime(t), h.color.customDeduvColor->getValueAtTime(t));
  // While the card moves, only the part of the frame the move reads is drawn.
  const pka::MoveU move = elementMoveAt(args, first, last, readMoveSettings(h.move, t, settings), fps, W, H);
  const OfxRectI b = output.getBounds();
  // The overlap of the output's bounds and the requested window: bounds 0..1920 with a window of
  // 960..2000 leave 960..1920.
  const OfxRectI window{std::max(b.x1, args.renderWindow.x1), std::max(b.y1, args.renderWindow.y1),
                        std::min(b.x2, args.renderWindow.x2), std::min(b.y2, args.renderWindow.y2)};
  const OfxRectI reads = moveReads(move, window);
  // On the CPU the part the move reads is drawn straight into the move's copy.
  std::unique_ptr<deduv::MoveSource> source = moveSourceFor(args, output, move, reads);
  // Without a source this stays empty and the render call gets null in its place.
  const deduv::ImageWindow into = source ? drawWindow(*source) : deduv::ImageWindow{};
  // Goes to renderFlatFrame only when the drawing lands in the move's source, and then to
  // applyElementMove with the effect's frame hold, so it must outlive both calls.
  deduv::FrameHoldPending pending;
  // The region limit is passed only when there is a move; with move.count at 0 the pointer is
  // null.
  const bool drawn = renderFlatFrame(effect, args, output, frame, 0, -1e30, hook, move.count > 0 ? &reads : nullptr,
                                     source ? &into : nullptr, source ? &pending : nullptr);
  // Ownership of the source passes on here. The window in into was made from it, so into must not
  // be used after this call.
  applyElementMove(args, output, move, reads, std::move(source), drawn, &effect.frameHold(), &pending);
}
