// The overlay interact: drawing through the host's draw suite, picking and
// dragging. All of it runs on the host's interface thread, one action at a
// time, so the overlay's own state needs no lock.
#include "overlay/scene_overlay.h"

#include <cmath>

#include "diagnostics.h"
#include "ofxsDrawSuite.h"
#include "ofxsInteract.h"
#include "platform/clock.h"
#include "scene_base.h"

namespace {

constexpr double kDegrees = 3.14159265358979 / 180.0;
constexpr int kOverlayDrawCounter = 16;  // "overlay draws" in the statistics file

// Scales the layout size so that its longer side becomes item.size of the project height, then
// adds the edge on every side. A 400 x 200 layout at size 0.5 and H = 1080 gives k = 540 / 400 =
// 1.35, so half sizes of 270 and 135 before the edge. Pictures without a layout size use their
// pixel size, and the floor of 1 keeps the division defined.
PieceBox boxFor(const deduv::FlatItem& item, const deduv::FlatFrame& flat, double W, double H) {
  const deduv::Picture& p = *item.picture;
  const double w = p.layoutWidth > 0 ? p.layoutWidth : p.width;
  const double h = p.layoutHeight > 0 ? p.layoutHeight : p.height;
  const double k = H * item.size / std::max(std::max(w, h), 1.0);
  PieceBox b;
  b.index = item.pieceIndex;
  b.centreX = item.x * W;
  b.centreY = item.y * H;
  b.halfWidth = w * 0.5 * k + H * flat.edgeThickness;
  b.halfHeight = h * 0.5 * k + H * flat.edgeThickness;
  b.cosR = std::cos(item.rotation * kDegrees);
  b.sinR = std::sin(item.rotation * kDegrees);
  const double signs[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  for (int i = 0; i < 4; ++i) {
    const double ox = signs[i][0] * b.halfWidth, oy = signs[i][1] * b.halfHeight;
    b.corners[size_t(i)] = {b.centreX + ox * b.cosR - oy * b.sinR, b.centreY + ox * b.sinR + oy * b.cosR};
  }
  return b;
}

}  // namespace

// Offset from the camera centre, scaled, rotated, then moved to the middle of the frame. With zoom
// 2, no rotation and the centre at 960 in a 1920 wide frame, canvas x 1060 lands at 100 * 2 + 960
// = 1160.
std::array<double, 2> OverlayView::toViewer(double x, double y) const {
  const double dx = (x - centreX) * zoom, dy = (y - centreY) * zoom;
  return {dx * cosA - dy * sinA + width / 2, dx * sinA + dy * cosA + height / 2};
}

// The exact inverse of toViewer, its steps undone in reverse order: change both together, or picks
// and drags will miss what is drawn. It divides by zoom, so zoom must not be zero.
std::array<double, 2> OverlayView::toCanvas(double x, double y) const {
  const double dx = x - width / 2, dy = y - height / 2;
  return {(dx * cosA + dy * sinA) / zoom + centreX, (-dx * sinA + dy * cosA) / zoom + centreY};
}

OverlayView makeOverlayView(const deduv::FlatFrame& flat, double time, double duration, double W, double H) {
  OverlayView v;
  v.width = W;
  v.height = H;
  // The whole move is kept beside the interpolated view because the start and end frames are drawn
  // and picked from it at any time.
  v.cameraMove.from = {flat.viewFrom[0], flat.viewFrom[1], flat.viewFrom[2], flat.viewFrom[3]};
  v.cameraMove.to = {flat.viewTo[0], flat.viewTo[1], flat.viewTo[2], flat.viewTo[3]};
  v.cameraMove.ease = flat.viewEase;
  v.cameraMove.start = flat.viewStart;
  v.cameraMove.end = flat.viewEnd;
  const deduv::View at = deduv::interpolateView(v.cameraMove, time, duration);
  v.centreX = at.x * W;
  v.centreY = at.y * H;
  v.zoom = std::max(at.zoom, 0.02);
  v.cosA = std::cos(at.rotation * kDegrees);
  v.sinA = std::sin(at.rotation * kDegrees);
  for (const deduv::FlatItem& item : flat.items)
    if (item.picture && item.pieceIndex >= 0) v.boxes.push_back(boxFor(item, flat, W, H));
  return v;
}

namespace {

// The camera frame i (0 start, 1 end): its centre in canvas pixels and zoom.
void cameraFrame(const OverlayView& v, int i, double& cx, double& cy, double& z) {
  const deduv::View& f = i == 0 ? v.cameraMove.from : v.cameraMove.to;
  cx = f.x * v.width;
  cy = f.y * v.height;
  z = std::max(f.zoom, 0.02);
}

// Turns the offset back by the box's rotation, so a plain comparison with the half sizes works for
// rotated boxes too. A point exactly on an edge counts as inside.
bool boxHolds(const PieceBox& b, double x, double y) {
  const double dx = x - b.centreX, dy = y - b.centreY;
  return std::fabs(dx * b.cosR + dy * b.sinR) <= b.halfWidth && std::fabs(dy * b.cosR - dx * b.sinR) <= b.halfHeight;
}

}  // namespace

// The camera centres are tested in viewer coordinates, so their reach stays the same on screen at
// any camera zoom; with px = 2 it is 24 units each way. They win over any box, and the start wins
// where both centres meet.
int32_t pickOverlayIndex(const OverlayView& v, double x, double y, double px, bool cameraFrames) {
  if (cameraFrames) {
    for (int i = 0; i < 2; ++i) {
      double cx = 0, cy = 0, z = 1;
      cameraFrame(v, i, cx, cy, z);
      const auto c = v.toViewer(cx, cy);
      if (std::fabs(c[0] - x) < 12 * px && std::fabs(c[1] - y) < 12 * px) return kCameraStartIndex + i;
    }
  }
  const auto p = v.toCanvas(x, y);
  // Boxes are stored bottom first, so walking backwards finds the topmost hit. The result is the
  // piece's own index, not its position in the vector.
  for (auto it = v.boxes.rbegin(); it != v.boxes.rend(); ++it)
    if (boxHolds(*it, p[0], p[1])) return it->index;
  return -1;
}

namespace {

// Only the horizontal scale is used; a zero or negative one falls back to 1, so handles and text
// offsets never collapse.
double pixelUnit(const OfxPointD& scale) { return scale.x > 0 ? scale.x : 1.0; }

// Draw-suite calls of one draw action; setLineWidth and drawText only when
// the host has them.
struct Pen {
  const OfxDrawSuiteV1* suite;
  OfxDrawContextHandle context;
  double px;

  void colour(float r, float g, float b, float a) const {
    const OfxRGBAColourF c{r, g, b, a};
    suite->setColour(context, &c);
  }
  void width(float w) const {
    if (suite->setLineWidth) suite->setLineWidth(context, w);
  }
  void loop(const std::array<std::array<double, 2>, 4>& p) const {
    const OfxPointD points[4] = {{p[0][0], p[0][1]}, {p[1][0], p[1][1]}, {p[2][0], p[2][1]}, {p[3][0], p[3][1]}};
    suite->draw(context, kOfxDrawPrimitiveLineLoop, points, 4);
  }
  // The half size is given in screen pixels; px turns it into canonical units, so the handle keeps
  // its size when the viewer zooms.
  void square(const std::array<double, 2>& c, double half) const {
    const double h = half * px;
    loop({{{c[0] - h, c[1] - h}, {c[0] + h, c[1] - h}, {c[0] + h, c[1] + h}, {c[0] - h, c[1] + h}}});
  }
  bool canWrite() const { return suite->drawText != nullptr; }
  void text(const std::string& s, double x, double y) const {
    if (!canWrite()) return;
    const OfxPointD at{x, y};
    suite->drawText(context, s.c_str(), &at, kOfxDrawTextAlignmentLeft);
  }
};

// Draws the scene's boxes and turns pen actions into edits. Film effects handle all of it
// themselves. For the others a press follows one of two paths: effects that drag pieces go through
// grabPiece and dropPiece, the rest write a position parameter inside one undo group. An effect
// that is not a SceneBase leaves effect_ null, and the actions then do nothing.
class SceneOverlay : public OFX::OverlayInteract {
 public:
  SceneOverlay(OfxInteractHandle handle, OFX::ImageEffect* effect)
      : OFX::OverlayInteract(handle), effect_(dynamic_cast<SceneBase*>(effect)) {
    _effect = effect;
  }

  bool draw(const OFX::DrawArgs& args) override {
    if (!effect_ || !effect_->overlayActive(args)) return false;
    const OfxDrawSuiteV1* suite = OFX::getDrawSuite();
    if (!suite || !args.drawContext || !suite->draw || !suite->setColour) {
      diagLog("overlay: no DrawSuite context (suite %p ctx %p)", static_cast<const void*>(suite),
              static_cast<void*>(args.drawContext));
      return false;
    }
    countRender(kOverlayDrawCounter);
    if (effect_->isFilm()) return effect_->drawOverlay(args, suite, args.drawContext);
    const OverlayView v = buildView(args.time);
    const Pen pen{suite, args.drawContext, pixelUnit(args.pixelScale)};
    pen.width(1.5f);
    const int32_t selected = effect_->selectedIndex();
    // Camera frames come before the boxes, so boxes are drawn over them.
    for (int i = 0; i < 2 && effect_->showsCameraMarkers(); ++i) drawCameraFrame(pen, v, i, selected);
    if (pen.canWrite()) {
      const std::vector<std::string> lines = effect_->sceneFileText();
      pen.colour(1.0f, 0.75f, 0.2f, 1.0f);
      // At most six lines, going down from the top left: at px = 1 in a 1080 high frame they sit
      // at y 1056, 1038 and so on to 966.
      for (size_t i = 0; i < lines.size() && i < 6; ++i)
        pen.text(lines[i], 12 * pen.px, v.height - (24 + 18 * double(i)) * pen.px);
    }
    for (const PieceBox& b : v.boxes) drawBox(pen, v, b, b.index == selected);
    return true;
  }

  bool penDown(const OFX::PenArgs& args) override {
    if (!effect_ || !effect_->overlayActive(args)) return false;
    if (effect_->isFilm()) {
      const bool used = effect_->pickOverlay(args);
      redraw();
      return used;
    }
    // A press may arrive while the undo group of an earlier one is still open; it is closed first
    // so that two drags never share a group.
    closeEdit();
    // The view is frozen for the whole drag. If motion were mapped through a fresh view, moving a
    // camera frame would change the mapping under the pen.
    pressView_ = buildView(args.time);
    const double px = pixelUnit(args.pixelScale);
    const int32_t index =
        pickOverlayIndex(pressView_, args.penPosition.x, args.penPosition.y, px, effect_->showsCameraMarkers());
    // A miss is stored as well: -1 clears the selection before the press is declined.
    effect_->setSelectedIndex(index);
    redraw();
    if (index < 0) return false;
    dragging_ = true;
    const auto p = pressView_.toCanvas(args.penPosition.x, args.penPosition.y);
    grabX_ = p[0];
    grabY_ = p[1];
    if (effect_->dragsPieces()) {
      if (!effect_->grabPiece(index, startX_, startY_)) dragging_ = false;
      // The current position starts at the grabbed one, so a click without motion drops the piece
      // where it was.
      currentX_ = startX_;
      currentY_ = startY_;
      throttle_.arm(platform::steadyNowNs());
      return true;
    }
    startX_ = startY_ = 0.5;
    if (OFX::Double2DParam* param = effect_->positionParam(index)) {
      try {
        param->getValueAtTime(args.time, startX_, startY_);
      } catch (...) {
        // Both are reset together, since a failed read could have filled in just one of them.
        startX_ = startY_ = 0.5;
      }
    }
    // Collects all parameter writes of one drag into a single undo step. The flag is set only
    // after the host accepted the begin, so closeEdit never ends a group that was not opened.
    try {
      effect_->beginEditBlock("Move");
      editOpen_ = true;
    } catch (...) {
    }
    return true;
  }

  bool penMotion(const OFX::PenArgs& args) override {
    if (effect_ && effect_->isFilm()) {
      const bool used = effect_->dragFilmItem(args);
      if (used) redraw();
      return used;
    }
    if (!dragging_ || !effect_) return false;
    const auto p = pressView_.toCanvas(args.penPosition.x, args.penPosition.y);
    // The offset is measured from the grab point and added to the start position. The piece keeps
    // its distance to the pen instead of jumping to it, and rounding does not build up over many
    // motions.
    const double dx = p[0] - grabX_, dy = p[1] - grabY_;
    const int32_t index = effect_->selectedIndex();
    if (effect_->dragsPieces()) {
      // The scene file measures both offsets in frame widths.
      currentX_ = startX_ + dx / pressView_.width;
      currentY_ = startY_ + dy / pressView_.width;
      // Moves the throttle holds back are not lost: currentX_ and currentY_ keep the latest
      // position, and penUp sends it as final.
      if (throttle_.due(platform::steadyNowNs())) effect_->dropPiece(index, currentX_, currentY_, false);
      effect_->notePieceDrag(index, currentX_, currentY_);
    } else if (OFX::Double2DParam* param = effect_->positionParam(index)) {
      // The parameter takes fractions of width and height: in a 1920 x 1080 frame a drag of 192
      // across and 108 up adds 0.1 to each.
      const double x = startX_ + dx / pressView_.width, y = startY_ + dy / pressView_.height;
      try {
        // An animated parameter gets a key at the current time; one without keys stays constant,
        // so a drag does not start an animation.
        if (param->getNumKeys() > 0)
          param->setValueAtTime(args.time, x, y);
        else
          param->setValue(x, y);
      } catch (...) {
      }
    }
    redraw();
    return true;
  }

  bool penUp(const OFX::PenArgs& args) override {
    if (effect_ && effect_->isFilm()) {
      const bool used = effect_->dropFilmItem(args);
      redraw();
      return used;
    }
    if (dragging_ && effect_ && effect_->dragsPieces()) {
      // The last argument marks the final drop; the throttled calls during motion pass false.
      effect_->dropPiece(effect_->selectedIndex(), currentX_, currentY_, true);
      dragging_ = false;
      return true;
    }
    closeEdit();
    dragging_ = false;
    return true;
  }

 private:
  // Never fails for want of host data: an unknown or empty project size becomes 1920 x 1080, and a
  // scene that cannot be built becomes a default frame.
  OverlayView buildView(double time) {
    double W = 1920, H = 1080;
    try {
      const OfxPointD size = effect_->getProjectSize();
      if (size.x > 0 && size.y > 0) {
        W = size.x;
        H = size.y;
      }
    } catch (...) {
    }
    deduv::FlatFrame flat;
    try {
      flat = effect_->buildScene(time, int(H));
    } catch (...) {
      flat = deduv::FlatFrame{};
    }
    return makeOverlayView(flat, time, effect_->durationFrames(), W, H);
  }

  void closeEdit() {
    if (!editOpen_) return;
    // Cleared before the call, so a host that throws on the end is not asked a second time.
    editOpen_ = false;
    try {
      effect_->endEditBlock();
    } catch (...) {
    }
  }

  static void drawCameraFrame(const Pen& pen, const OverlayView& v, int i, int32_t selected) {
    double cx = 0, cy = 0, z = 1;
    cameraFrame(v, i, cx, cy, z);
    // The camera sees the frame size divided by its zoom: at zoom 2 in 1920 x 1080 the half sizes
    // are 480 and 270. A zoom below 1 gives a rectangle larger than the frame.
    const double hw = v.width * 0.5 / z, hh = v.height * 0.5 / z;
    const std::array<std::array<double, 2>, 4> corners = {
        v.toViewer(cx - hw, cy - hh), v.toViewer(cx + hw, cy - hh), v.toViewer(cx + hw, cy + hh),
        v.toViewer(cx - hw, cy + hh)};
    const float alpha = selected == kCameraStartIndex + i ? 1.0f : 0.7f;
    if (i == 0)
      pen.colour(0.3f, 0.95f, 0.45f, alpha);
    else
      pen.colour(1.0f, 0.6f, 0.15f, alpha);
    pen.loop(corners);
    pen.square(v.toViewer(cx, cy), 6);
    pen.text(i == 0 ? "camera start" : "camera end", corners[3][0] + 6 * pen.px, corners[3][1] - 18 * pen.px);
  }

  // Each box sets both colour and width, because the draw context keeps the values of the box
  // before it.
  void drawBox(const Pen& pen, const OverlayView& v, const PieceBox& b, bool selected) const {
    if (selected) {
      pen.colour(1.0f, 0.9f, 0.2f, 1.0f);
      pen.width(2.5f);
    } else {
      pen.colour(1.0f, 1.0f, 1.0f, 0.85f);
      pen.width(1.0f);
    }
    std::array<std::array<double, 2>, 4> mapped;
    for (size_t i = 0; i < 4; ++i) mapped[i] = v.toViewer(b.corners[i][0], b.corners[i][1]);
    pen.loop(mapped);
    pen.square(v.toViewer(b.centreX, b.centreY), 5);
    if (!selected || !pen.canWrite()) return;
    // Rotation of the piece or camera can bring any corner to the top, so the label looks for the
    // highest mapped one. On a tie the earlier corner stays: an upright box is labelled at its
    // (+,+) corner.
    size_t top = 0;
    for (size_t i = 1; i < 4; ++i)
      if (mapped[i][1] > mapped[top][1]) top = i;
    pen.text(effect_->statusText(b.index), mapped[top][0], mapped[top][1] + 10 * pen.px);
  }

  SceneBase* effect_;
  // Filled by penDown and used for every motion until the next press.
  OverlayView pressView_;
  bool dragging_ = false;
  bool editOpen_ = false;  // the Scene's "Move" undo group
  // Canvas pixels, unlike the start and current positions, which are in the units of the parameter
  // or the scene file.
  double grabX_ = 0, grabY_ = 0;
  double startX_ = 0, startY_ = 0;
  double currentX_ = 0, currentY_ = 0;
  DropThrottle throttle_;
};

class SceneOverlayDescriptor : public OFX::DefaultEffectOverlayDescriptor<SceneOverlayDescriptor, SceneOverlay> {};

}  // namespace

void registerSceneOverlay(OFX::ImageEffectDescriptor& desc) {
  // Must come first: it sets the V1 entry point that is read back below and registered as V2 too.
  // A host that refuses the V2 property keeps the V1 registration.
  desc.setOverlayInteractDescriptor(new SceneOverlayDescriptor);
  try {
    OFX::PropertySet& props = desc.getPropertySet();
    props.propSetPointer("OfxImageEffectPluginPropOverlayInteractV2",
                         props.propGetPointer(kOfxImageEffectPluginPropOverlayInteractV1));
  } catch (...) {
  }
}
