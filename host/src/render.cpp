// The render path: clip preferences, region of definition, regions of
// interest, frames needed, begin/end sequence and the render action, one
// output picture per render.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <thread>

#include "ofxGPURender.h"
#include "objects.h"
#include "profile.h"
#include "vellora_host/capabilities.h"
#include "vellora_host/instance.h"

namespace vh {

using detail::InstanceState;
using detail::RenderContext;

namespace {

// kOfxStatReplyDefault means the plug-in left the action to the host, which is a normal answer and
// not a failure.
bool failed(OfxStatus st) { return st != kOfxStatOK && st != kOfxStatReplyDefault; }

// Makes the instance the hook of an argument set, so that names the plug-in reads or sets there
// without a definition reach it, with the text saying which set it was.
void argsOwner(PropertySet& ps, InstanceState& s, const char* what) {
  ps.setOwner(nullptr, detail::kKindArgs);
  ps.setHook(&s, std::string(what) + " arguments");
}

// Fills the out set with the host's own choices before the call. A plug-in that replies default or
// changes only some values therefore leaves usable answers in the rest, and the code after the
// call need not tell the cases apart.
OfxStatus clipPreferences(InstanceState& s) {
  PropertySet out;
  auto* output = s.effect->clip(kOfxImageEffectOutputClipName);
  std::string premult = output ? output->props.stringOr(kOfxImageEffectPropPreMultiplication, kOfxImagePreMultiplied)
                               : kOfxImagePreMultiplied;
  for (auto& c : s.effect->clips) {
    out.defineString(kOfxImageClipPropComponents_ + c->name, {kOfxImageComponentRGBA});
    out.defineString(kOfxImageClipPropDepth_ + c->name, {kOfxBitDepthFloat});
    out.defineDouble(kOfxImageClipPropPAR_ + c->name, {c->props.doubleOr(kOfxImagePropPixelAspectRatio, 1)});
  }
  out.defineDouble(kOfxImageEffectPropFrameRate, {s.settings.frameRate});
  out.defineString(kOfxImageClipPropFieldOrder, {kOfxImageFieldNone});
  out.defineString(kOfxImageEffectPropPreMultiplication, {premult});
  out.defineInt(kOfxImageClipPropContinuousSamples, {0});
  out.defineInt(kOfxImageEffectFrameVarying, {0});
  argsOwner(out, s, "clip preferences out");
  OfxStatus st = s.callAction(kOfxImageEffectActionGetClipPreferences, nullptr, &out);
  // On failure the clips keep the properties they had, as nothing has been written back yet.
  if (failed(st)) return st;
  for (auto& c : s.effect->clips) {
    std::string comps = out.stringOr(kOfxImageClipPropComponents_ + c->name);
    std::string depth = out.stringOr(kOfxImageClipPropDepth_ + c->name);
    // Only float RGBA is ever handed out; other wishes are noted and ignored.
    if (comps != kOfxImageComponentRGBA)
      s.bundle->diagnose("clip " + c->name + " asked for " + comps + "; the host supplies " + kOfxImageComponentRGBA);
    if (depth != kOfxBitDepthFloat)
      s.bundle->diagnose("clip " + c->name + " asked for " + depth + "; the host supplies " + kOfxBitDepthFloat);
    // Unlike components and depth, the pixel aspect ratio the plug-in chose is taken over into the
    // clip, where later actions can read it.
    c->props.setDouble(kOfxImagePropPixelAspectRatio, 0,
                       out.doubleOr(kOfxImageClipPropPAR_ + c->name, c->props.doubleOr(kOfxImagePropPixelAspectRatio, 1)));
  }
  if (output) {
    // A premultiplication given in the settings for the output clip wins over the plug-in's
    // choice; only without one is the answer stored. alphaOf later reads this property to label
    // the rendered image.
    auto it = s.settings.clips.find(kOfxImageEffectOutputClipName);
    if (it == s.settings.clips.end() || !it->second.premultiplication)
      output->props.setString(kOfxImageEffectPropPreMultiplication, 0,
                              out.stringOr(kOfxImageEffectPropPreMultiplication, premult).c_str());
    output->props.setDouble(kOfxImageEffectPropFrameRate, 0, out.doubleOr(kOfxImageEffectPropFrameRate, s.settings.frameRate));
  }
  return st;
}

// The region when the plug-in gives none: that of the source clip if it is connected, else the
// project rectangle.
OfxRectD defaultRod(InstanceState& s, double t) {
  if (auto* src = s.effect->clip(kOfxImageEffectSimpleSourceClipName))
    if (src->props.intOr(kOfxImageClipPropConnected)) return s.clipRod(*src, t);
  return s.projectRect();
}

OfxStatus regionOfDefinition(InstanceState& s, double t, OfxPointD scale, OfxRectD& rod) {
  OfxRectD def = defaultRod(s, t);
  PropertySet in, out;
  in.defineDouble(kOfxPropTime, {t});
  in.defineDouble(kOfxImageEffectPropRenderScale, {scale.x, scale.y});
  out.defineDouble(kOfxImageEffectPropRegionOfDefinition, {def.x1, def.y1, def.x2, def.y2});
  argsOwner(in, s, "region of definition in");
  argsOwner(out, s, "region of definition out");
  OfxStatus st = s.callAction(kOfxImageEffectActionGetRegionOfDefinition, &in, &out);
  // Only kOfxStatOK means the plug-in answered. A default reply and a failure both fall back to
  // the host's region, so rod and lastRod are set in either case, and the caller must look at the
  // status to see a failure.
  if (st == kOfxStatOK) {
    auto v = out.doubles(kOfxImageEffectPropRegionOfDefinition);
    rod = OfxRectD{v[0], v[1], v[2], v[3]};
  } else {
    rod = def;
  }
  s.lastRod = rod;
  return st;
}

OfxStatus regionsOfInterest(InstanceState& s, double t, OfxPointD scale, const OfxRectI& window,
                            std::map<std::string, OfxRectD>* answers = nullptr) {
  // Dividing by the scale turns the pixel window back into full-scale coordinates: an x2 of 960 at
  // scale 0.5 becomes 1920. Neither part of scale may be zero.
  OfxRectD roi{window.x1 / scale.x, window.y1 / scale.y, window.x2 / scale.x, window.y2 / scale.y};
  PropertySet in, out;
  in.defineDouble(kOfxPropTime, {t});
  in.defineDouble(kOfxImageEffectPropRenderScale, {scale.x, scale.y});
  in.defineDouble(kOfxImageEffectPropRegionOfInterest, {roi.x1, roi.y1, roi.x2, roi.y2});
  for (auto& c : s.effect->clips)
    if (!c->isOutput()) out.defineDouble(kOfxImageClipPropRoI_ + c->name, {roi.x1, roi.y1, roi.x2, roi.y2});
  argsOwner(in, s, "regions of interest in");
  argsOwner(out, s, "regions of interest out");
  const OfxStatus st = s.callAction(kOfxImageEffectActionGetRegionsOfInterest, &in, &out);
  // A render passes no map and needs only the status. When a map is given, a clip the plug-in did
  // not touch reports the region asked for, since out was filled with it before the call.
  if (answers)
    for (auto& c : s.effect->clips)
      if (!c->isOutput()) {
        auto v = out.doubles(kOfxImageClipPropRoI_ + c->name);
        // An answer without exactly four values is left out of the map.
        if (v.size() == 4) (*answers)[c->name] = OfxRectD{v[0], v[1], v[2], v[3]};
      }
  return st;
}

OfxStatus framesNeeded(InstanceState& s, double t) {
  // The action is only sent to effects that declare access to other frames; for the others there
  // is nothing to ask, and that counts as success.
  if (!s.effect->props.intOr(kOfxImageEffectPropTemporalClipAccess)) return kOfxStatOK;
  PropertySet in, out;
  in.defineDouble(kOfxPropTime, {t});
  for (auto& c : s.effect->clips)
    if (!c->isOutput()) out.defineDouble(kOfxImageClipPropFrameRange_ + c->name, {t, t}, 0);
  // The ranges were defined with dimension 0, so a plug-in may answer with more than one pair per
  // clip. The answers are dropped here and only the status is used.
  argsOwner(in, s, "frames needed in");
  argsOwner(out, s, "frames needed out");
  return s.callAction(kOfxImageEffectActionGetFramesNeeded, &in, &out);
}

void gpuArgs(PropertySet& in, const RenderRequest& r, const InstanceState& s) {
  if (detail::isStrict(*s.bundle)) return;  // no GPU render in that profile
  in.defineInt(kOfxImageEffectPropCudaEnabled, {r.cudaEnabled ? 1 : 0});
  in.definePointer(kOfxImageEffectPropCudaStream, {r.cudaStream});
  in.defineInt(kOfxImageEffectPropMetalEnabled, {r.metalEnabled ? 1 : 0});
  in.definePointer(kOfxImageEffectPropMetalCommandQueue, {nullptr});
  // OpenGL and OpenCL are reported as off whatever the request says.
  in.defineInt(kOfxImageEffectPropOpenGLEnabled, {0});
  in.defineInt(kOfxImageEffectPropOpenCLEnabled, {0});
}

// Serves both the begin and the end action, so the plug-in sees the same arguments at either end.
// The frame step of 1 matches the loop in renderSequence.
OfxStatus sequence(InstanceState& s, const char* action, double first, double last, const RenderRequest& r) {
  PropertySet in;
  in.defineDouble(kOfxImageEffectPropFrameRange, {first, last});
  in.defineDouble(kOfxImageEffectPropFrameStep, {1});
  in.defineInt(kOfxPropIsInteractive, {r.interactive ? 1 : 0});
  in.defineDouble(kOfxImageEffectPropRenderScale, {r.scale.x, r.scale.y});
  in.defineInt(kOfxImageEffectPropSequentialRenderStatus, {r.sequential ? 1 : 0});
  in.defineInt(kOfxImageEffectPropInteractiveRenderStatus, {r.interactive ? 1 : 0});
  gpuArgs(in, r, s);
  argsOwner(in, s, action);
  return s.callAction(action, &in, nullptr);
}

OfxRectI frameRect(InstanceState& s, OfxPointD scale) {
  OfxRectD p = s.projectRect();
  // A ratio that is zero or negative counts as 1, which also avoids a division by zero. Floor and
  // ceil round outwards so that a partly covered pixel is kept: a height of 1081 at scale 0.5 is
  // 540.5 and gives 541 rows.
  double par = s.settings.pixelAspectRatio > 0 ? s.settings.pixelAspectRatio : 1.0;
  return OfxRectI{static_cast<int>(std::floor(p.x1 * scale.x / par)), static_cast<int>(std::floor(p.y1 * scale.y)),
                  static_cast<int>(std::ceil(p.x2 * scale.x / par)), static_cast<int>(std::ceil(p.y2 * scale.y))};
}

// What the plug-in can take: without multi-resolution support only full
// scale, without tile support only whole frames.
RenderRequest allowed(InstanceState& s, const RenderRequest& asked) {
  // Works on a copy, and every later step must use that copy. A property the effect does not have
  // counts as support, through the fallback of 1. Without a window, windowOf takes the whole frame
  // at the resulting scale.
  RenderRequest r = asked;
  if (!s.effect->props.intOr(kOfxImageEffectPropSupportsMultiResolution, 1) && (r.scale.x != 1 || r.scale.y != 1)) {
    s.bundle->diagnose(s.plugin->info.id + " does not support multi-resolution: rendered at scale 1");
    r.scale = {1, 1};
  }
  if (!s.effect->props.intOr(kOfxImageEffectPropSupportsTiles, 1) && r.window) {
    s.bundle->diagnose(s.plugin->info.id + " does not support tiles: rendered the whole frame");
    r.window.reset();
  }
  return r;
}

OfxRectI windowOf(InstanceState& s, const RenderRequest& r) { return r.window.value_or(frameRect(s, r.scale)); }

// Runs the three per-frame actions in order and stops at the first that fails, leaving its status
// and name in res. False tells the caller not to render this frame. With preActions off nothing is
// called and res stays as it was.
bool preActions(InstanceState& s, const RenderRequest& r, double t, RenderResult& res) {
  if (!r.preActions) return true;
  OfxStatus st = regionOfDefinition(s, t, r.scale, res.regionOfDefinition);
  if (failed(st)) {
    res.status = st;
    res.failedAction = kOfxImageEffectActionGetRegionOfDefinition;
    return false;
  }
  st = regionsOfInterest(s, t, r.scale, windowOf(s, r));
  if (failed(st)) {
    res.status = st;
    res.failedAction = kOfxImageEffectActionGetRegionsOfInterest;
    return false;
  }
  st = framesNeeded(s, t);
  if (failed(st)) {
    res.status = st;
    res.failedAction = kOfxImageEffectActionGetFramesNeeded;
    return false;
  }
  return true;
}

// Anything but the opaque and unpremultiplied names, a missing output clip included, counts as
// premultiplied.
Alpha alphaOf(InstanceState& s) {
  auto* out = s.effect->clip(kOfxImageEffectOutputClipName);
  std::string p = out ? out->props.stringOr(kOfxImageEffectPropPreMultiplication) : kOfxImagePreMultiplied;
  if (p == kOfxImageOpaque) return Alpha::Opaque;
  if (p == kOfxImageUnPreMultiplied) return Alpha::Straight;
  return Alpha::Premultiplied;
}

// Nothing goes to an effect the host would render wrongly.
bool refused(InstanceState& s, RenderResult& res) {
  res.refusal = refusalFor(*s.plugin->description, s.plugin->contexts[s.context]);
  if (res.refusal.empty()) return false;
  res.status = kOfxStatErrUnsupported;
  return true;
}

// What the strict profile saw of one render, as results and faults.
void strictFindings(InstanceState& s, const RenderContext& rc, double t, RenderResult& res) {
  // The check needs res.status and res.imagesNotReleased already filled in, so renderOne calls
  // this after setting both.
  const detail::GuardedImage::Findings f = rc.guardedOutput->check(rc.window);
  res.pixelsUnwritten = f.unwritten;
  res.writesOutside = f.outsideWindow + f.outsideBounds;
  char at[64];
  std::snprintf(at, sizeof at, " (frame %g)", t);
  const std::string who = s.plugin->info.id;
  // Unwritten pixels are a fault only after a successful render, as a failed one need not have
  // filled its window. Writes outside are reported whatever the status.
  if (res.status == kOfxStatOK && f.unwritten)
    s.bundle->fault(who + " left " + std::to_string(f.unwritten) + " pixel(s) of the render window unwritten" + at);
  if (f.outsideWindow)
    s.bundle->fault(who + " wrote " + std::to_string(f.outsideWindow) + " pixel(s) outside the render window" + at);
  if (f.outsideBounds)
    s.bundle->fault(who + " wrote " + std::to_string(f.outsideBounds) + " pixel(s) outside the image bounds" + at);
  for (const auto& [image, guarded] : rc.guardedInputs) {
    // Input images are checked against their own bounds, and only writes beyond those are
    // reported.
    const detail::GuardedImage::Findings in = guarded->check(guarded->bounds());
    if (in.outsideBounds)
      s.bundle->fault(who + " wrote " + std::to_string(in.outsideBounds) + " value(s) around an input image" + at);
  }
  if (res.imagesNotReleased)
    s.bundle->fault(who + " did not release " + std::to_string(res.imagesNotReleased) + " image(s)" + at);
}

// The most buffers recycle keeps for an instance; when full, it drops the oldest.
constexpr std::size_t kSpareOutputs = 4;

// An output image for bounds: a given-back buffer of the right size when there
// is one (only what lies outside the window is cleared: the effect writes the
// window), else a fresh transparent one.
Image pooledOutput(InstanceState& s, const OfxRectI& bounds, const OfxRectI& window) {
  Image img;
  img.bounds = bounds;
  if (img.empty()) return img;
  // Four floats per pixel: 1920 by 1080 needs 8294400. The cast comes first so the product is not
  // computed in int. Buffers are matched by this number alone, so one from a 100 by 50 image also
  // serves 50 by 100.
  const std::size_t floats = static_cast<std::size_t>(img.width()) * img.height() * 4;
  {
    std::lock_guard lock(s.spareMu);
    for (auto it = s.spareOutputs.begin(); it != s.spareOutputs.end(); ++it)
      if (it->size() == floats) {
        // The buffer leaves the list under the lock, so two concurrent renders cannot get the same
        // one.
        img.pixels = std::move(*it);
        s.spareOutputs.erase(it);
        break;
      }
  }
  if (img.pixels.empty()) return Image::make(bounds);
  const bool windowCovers = window.x1 <= bounds.x1 && window.y1 <= bounds.y1 && window.x2 >= bounds.x2 &&
                            window.y2 >= bounds.y2;
  // A reused buffer still holds an earlier picture. With bounds 0 to 100 and a window 0 to 50 in
  // x, columns 50 to 99 are cleared here; a window covering the bounds skips the loop.
  if (!windowCovers) {
    for (int y = bounds.y1; y < bounds.y2; ++y)
      for (int x = bounds.x1; x < bounds.x2; ++x)
        if (x < window.x1 || x >= window.x2 || y < window.y1 || y >= window.y2) {
          float* p = img.at(x, y);
          p[0] = p[1] = p[2] = p[3] = 0.0f;
        }
  }
  return img;
}

// Renders one frame into res and leaves the region of definition alone. renderConcurrent calls it
// from several threads for one instance, so the shared lists are touched only under liveMu and
// spareMu.
void renderOne(InstanceState& s, const RenderRequest& r, double t, RenderResult& res) {
  RenderContext rc;
  rc.inst = &s;
  rc.time = t;
  rc.scale = r.scale;
  rc.window = windowOf(s, r);
  rc.field = r.field;
  // The output image may be larger than the window, but the plug-in is still told to write only
  // the window.
  const OfxRectI outBounds = r.fullFrameOutput ? frameRect(s, r.scale) : rc.window;
  const bool strict = detail::isStrict(*s.bundle);
  if (strict)
    rc.guardedOutput = std::make_shared<detail::GuardedImage>(outBounds);
  else
    rc.output = std::make_shared<Image>(pooledOutput(s, outBounds, rc.window));
  PropertySet in;
  in.defineDouble(kOfxPropTime, {t});
  in.defineString(kOfxImageEffectPropFieldToRender, {r.field});
  in.defineInt(kOfxImageEffectPropRenderWindow, {rc.window.x1, rc.window.y1, rc.window.x2, rc.window.y2});
  in.defineDouble(kOfxImageEffectPropRenderScale, {r.scale.x, r.scale.y});
  in.defineInt(kOfxImageEffectPropSequentialRenderStatus, {r.sequential ? 1 : 0});
  in.defineInt(kOfxImageEffectPropInteractiveRenderStatus, {r.interactive ? 1 : 0});
  in.defineInt(kOfxImageEffectPropRenderQualityDraft, {r.draft ? 1 : 0});
  gpuArgs(in, r, s);
  argsOwner(in, s, "render in");
  {
    std::lock_guard lock(s.liveMu);
    // rc is a local, so its address must be out of activeRenders again before this function
    // returns.
    s.activeRenders.push_back(&rc);
  }
  // The declared thread safety picks the lock: unsafe holds one belonging to the plug-in, so its
  // instances take turns; fully safe holds none; anything else, a missing value included, holds
  // the instance's own, so only renders of the same instance wait.
  std::string safety = s.effect->props.stringOr(kOfxImageEffectPluginRenderThreadSafety, kOfxImageEffectRenderInstanceSafe);
  OfxStatus st;
  if (safety == kOfxImageEffectRenderUnsafe) {
    std::lock_guard lock(s.plugin->unsafeRender);
    st = s.callAction(kOfxImageEffectActionRender, &in, nullptr, &rc);
  } else if (safety == kOfxImageEffectRenderFullySafe) {
    st = s.callAction(kOfxImageEffectActionRender, &in, nullptr, &rc);
  } else {
    std::lock_guard lock(s.instanceRender);
    st = s.callAction(kOfxImageEffectActionRender, &in, nullptr, &rc);
  }
  int leaked = 0;
  {
    std::lock_guard lock(s.liveMu);
    std::erase(s.activeRenders, &rc);
    // Images still listed for this render were not released by the plug-in. They are dropped here
    // because they refer to rc, which is about to go away; images of other renders running at the
    // same time stay.
    for (auto it = s.liveImages.begin(); it != s.liveImages.end();) {
      if (it->second->render == &rc) {
        ++leaked;
        it = s.liveImages.erase(it);
      } else {
        ++it;
      }
    }
  }
  if (leaked) s.bundle->diagnose(std::to_string(leaked) + " image(s) of a render were not released");
  res.imagesNotReleased = leaked;
  res.status = st;
  if (strict) {
    strictFindings(s, rc, t, res);
    // The findings are taken first; then the guarded picture becomes a plain image, so both
    // profiles end with rc.output set.
    rc.output = std::make_shared<Image>(rc.guardedOutput->toImage());
  }
  // Stricter than failed: a default reply to the render action also counts as a failure, since the
  // host has no picture of its own to offer.
  if (st != kOfxStatOK) {
    res.failedAction = kOfxImageEffectActionRender;
    // A failed render hands back no stale pixels of a reused buffer.
    if (!strict) std::fill(rc.output->pixels.begin(), rc.output->pixels.end(), 0.0f);
  }
  res.image = std::move(*rc.output);
  res.image.alpha = alphaOf(s);
}

}  // namespace

OfxStatus Instance::clipPreferences() {
  state_->applySettings();
  // The vh:: is needed, as the plain name would find this member function and not the helper
  // above.
  return vh::clipPreferences(*state_);
}

OfxStatus Instance::regionOfDefinition(double t, OfxPointD scale, OfxRectD& rod) {
  state_->applySettings();
  return vh::regionOfDefinition(*state_, t, scale, rod);
}

OfxStatus Instance::regionsOfInterest(double t, OfxPointD scale, const OfxRectI& window,
                                      std::map<std::string, OfxRectD>& rois) {
  state_->applySettings();
  // Clearing first keeps entries of an earlier call from mixing with the new answers.
  rois.clear();
  return vh::regionsOfInterest(*state_, t, scale, window, &rois);
}

// Renders one frame as a sequence of its own. Settings are applied before anything reads
// properties, and a refused effect sees no action at all. A failure before or in the begin action
// returns early, without an end action.
RenderResult Instance::render(const RenderRequest& asked) {
  InstanceState& s = *state_;
  s.applySettings();
  const RenderRequest r = allowed(s, asked);
  RenderResult res;
  if (refused(s, res)) return res;
  if (r.preActions) {
    OfxStatus st = vh::clipPreferences(s);
    if (failed(st)) {
      res.status = st;
      res.failedAction = kOfxImageEffectActionGetClipPreferences;
      return res;
    }
  }
  if (!preActions(s, r, r.time, res)) return res;
  OfxStatus st = sequence(s, kOfxImageEffectActionBeginSequenceRender, r.time, r.time, r);
  if (failed(st)) {
    res.status = st;
    res.failedAction = kOfxImageEffectActionBeginSequenceRender;
    return res;
  }
  OfxRectD rod = res.regionOfDefinition;
  renderOne(s, r, r.time, res);
  res.regionOfDefinition = rod;
  // Once the begin action has succeeded the end action is sent, even if the frame failed. Its
  // status is not looked at.
  sequence(s, kOfxImageEffectActionEndSequenceRender, r.time, r.time, r);
  s.deliverPending();
  return res;
}

void Instance::recycle(Image&& image) {
  if (image.pixels.empty()) return;
  // Takes the buffer and leaves the caller an empty image, so the caller cannot go on writing to
  // pixels that a later pooledOutput hands out again.
  std::vector<float> pixels = std::move(image.pixels);
  image = Image{};
  InstanceState& s = *state_;
  std::lock_guard lock(s.spareMu);
  if (s.spareOutputs.size() >= kSpareOutputs) s.spareOutputs.erase(s.spareOutputs.begin());
  s.spareOutputs.push_back(std::move(pixels));
}

// Runs the pre-render actions and the begin action once, then renders the same frame on n threads
// at the same time. How far they really overlap depends on the lock renderOne chooses.
std::vector<RenderResult> Instance::renderConcurrent(const RenderRequest& asked, int n) {
  InstanceState& s = *state_;
  s.applySettings();
  const RenderRequest r = allowed(s, asked);
  // A count below one is raised to one, so the result holds at least one entry.
  n = std::max(1, n);
  RenderResult pre;
  if (refused(s, pre)) return std::vector<RenderResult>(n, pre);
  // A failure before the threads start is copied into all n results, so the caller gets the same
  // number of entries either way.
  auto failAll = [&](OfxStatus st, const char* action) {
    pre.status = st;
    pre.failedAction = action;
    return std::vector<RenderResult>(n, pre);
  };
  if (r.preActions) {
    OfxStatus st = vh::clipPreferences(s);
    if (failed(st)) return failAll(st, kOfxImageEffectActionGetClipPreferences);
  }
  if (!preActions(s, r, r.time, pre)) return std::vector<RenderResult>(n, pre);
  OfxStatus st = sequence(s, kOfxImageEffectActionBeginSequenceRender, r.time, r.time, r);
  if (failed(st)) return failAll(st, kOfxImageEffectActionBeginSequenceRender);
  // Sized before any thread starts, so no element moves while a thread holds a reference to it,
  // and each thread writes only its own.
  std::vector<RenderResult> results(n);
  std::vector<std::thread> threads;
  for (int i = 0; i < n; ++i)
    threads.emplace_back([&, i] {
      renderOne(s, r, r.time, results[i]);
      results[i].regionOfDefinition = pre.regionOfDefinition;
    });
  // The threads hold references to locals of this function and must be done before the end action
  // is sent.
  for (auto& t : threads) t.join();
  sequence(s, kOfxImageEffectActionEndSequenceRender, r.time, r.time, r);
  return results;
}

OfxStatus Instance::renderSequence(double first, double last, const RenderRequest& asked,
                                   const std::function<void(double, RenderResult&)>& onFrame) {
  InstanceState& s = *state_;
  s.applySettings();
  const RenderRequest r = allowed(s, asked);
  if (RenderResult no; refused(s, no)) {
    // A refusal is reported once, under the first frame's time, and also returned.
    if (onFrame) onFrame(first, no);
    return no.status;
  }
  // Clip preferences are asked once for the whole sequence, while preActions runs again for each
  // frame.
  OfxStatus st = vh::clipPreferences(s);
  if (failed(st)) return st;
  st = sequence(s, kOfxImageEffectActionBeginSequenceRender, first, last, r);
  if (failed(st)) return st;
  OfxStatus result = kOfxStatOK;
  // Steps by whole frames from first; the small margin keeps last from being lost to rounding. A
  // range of 0 to 2.5 gives 0, 1 and 2, and a last below first renders nothing yet still sends
  // begin and end.
  for (double t = first; t <= last + 1e-9; t += 1.0) {
    RenderResult res;
    if (preActions(s, r, t, res)) {
      OfxRectD rod = res.regionOfDefinition;
      renderOne(s, r, t, res);
      res.regionOfDefinition = rod;
    }
    // The callback also gets a frame whose pre-render actions failed, with no picture in it. It
    // runs before the status test and has res by reference, so a status it writes decides whether
    // the loop goes on.
    if (onFrame) onFrame(t, res);
    if (res.status != kOfxStatOK) {
      result = res.status;
      break;
    }
  }
  // Reached after a break as well, so a begun sequence is closed; the result stays that of the
  // frame that stopped it.
  sequence(s, kOfxImageEffectActionEndSequenceRender, first, last, r);
  s.deliverPending();
  return result;
}

}  // namespace vh
