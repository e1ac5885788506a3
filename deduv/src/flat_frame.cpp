/*
 * Builds the frame settings for two cases: a whole background, taken from a scene's style, and a
 * single element, taken from its own settings and picture. Both start from a default FlatFrame and
 * overwrite fields, keep no state between calls and leave the drawing to whoever receives the
 * frame.
 */
#include "deduv/flat_frame.h"

#include <algorithm>

namespace deduv {

FlatFrame backgroundFlatFrame(const SceneStyle& style) {
  FlatFrame f;
  f.style = style;
  f.deduvOn = true;
  f.draft = style.draft;
  // A canvas holds still; a sheet boils with the camera.
  f.cameraBoil = !style.canvasMode;
  f.wiggle = style.wiggle;
  f.wander = style.wander;
  f.stopMotion = style.stopMotion;
  // The floor of 0.02 keeps a zero or negative zoom out of the view, and both ends get the same
  // value.
  const double zoom = std::max(style.zoom, 0.02);
  f.viewFrom[2] = zoom;
  f.viewTo[2] = zoom;
  f.vignette = style.canvasMode ? 0.0 : style.vignette;
  f.vignetteSoftness = style.vignetteSoftness;
  return f;
}

FlatFrame elementFlatFrame(const ElementSettings& s, const PicturePtr& picture, int width, int height) {
  FlatFrame f;
  f.deduvOn = false;
  f.draft = s.draft;
  f.vignette = 0;
  // The parameter is measured against the width of a 16:9 frame.
  f.edgeThickness = s.edgeThickness * 0.5333333333333333 * width / std::max(height, 1);
  f.edgeRoughness = s.edgeRoughness;
  f.edgeWaviness = s.edgeWaviness;
  f.textureAmount = s.textureAmount;
  f.grain = s.grain;
  f.textureSize = s.textureSize;
  f.shadowStrength = s.shadowStrength;
  f.shadowAngle = s.shadowAngle;
  f.shadowDistance = s.shadowDistance;
  f.shadowBlur = s.shadowBlur;
  f.textureFlicker = s.textureFlicker;
  f.deduvTexture = s.crinkle;
  f.stopMotion = s.deduvStopMotion * 24.0 / 30.0;  // counted at 30 fps
  f.wiggle = s.canvasMode ? 0.0 : s.wiggle;
  f.wander = s.canvasMode ? 0.0 : s.wander;
  f.cameraBoil = false;
  // Without a picture the frame is returned with no item.
  if (picture) {
    FlatItem item;
    item.picture = picture;
    item.x = s.positionX;
    item.y = s.positionY;
    item.rotation = s.deduvAngle;
    item.seed = s.variation;
    item.seedMix = s.edgeSeed;
    // A layout size below 1 falls back to the pixel size. A 400 x 200 picture in a 1920 x 1080
    // frame at deduvSize 1 gets min(5.4, 4.8) * 400 / 1080 = 1.78 frame heights, the full width.
    const double w = std::max(picture->layoutWidth >= 1 ? picture->layoutWidth : picture->width, 1);
    const double h = std::max(picture->layoutHeight >= 1 ? picture->layoutHeight : picture->height, 1);
    // deduvSize 1 fits the picture's longest side into the frame.
    item.size = std::min(double(height) / h, double(width) / w) * std::max(s.deduvSize, 0.01) * std::max(h, w) /
                std::max(height, 1);
    f.items.push_back(std::move(item));
  }
  return f;
}

}  // namespace deduv
