// The image effect suite: effects, clips, images and image memory.

#include <cmath>
#include <cstdio>
#include <new>

#include "objects.h"
#include "profile.h"

namespace vh::detail {

// The suite functions below treat a null result as a bad handle and return before touching the
// object.
EffectObject* effectFrom(const void* h) { return checked<EffectObject>(h); }
ClipObject* clipFrom(const void* h) { return checked<ClipObject>(h); }

namespace {

OfxStatus getPropertySet(OfxImageEffectHandle h, OfxPropertySetHandle* props) {
  EffectObject* e = effectFrom(h);
  if (!e || !props) return kOfxStatErrBadHandle;
  *props = e->props.handle();
  return kOfxStatOK;
}

// The handle is the address of the effect's own params member, so it must not be used after the
// effect is gone.
OfxStatus getParamSet(OfxImageEffectHandle h, OfxParamSetHandle* set) {
  EffectObject* e = effectFrom(h);
  if (!e || !set) return kOfxStatErrBadHandle;
  *set = reinterpret_cast<OfxParamSetHandle>(&e->params);
  return kOfxStatOK;
}

OfxStatus clipDefine(OfxImageEffectHandle h, const char* name, OfxPropertySetHandle* props) {
  EffectObject* e = effectFrom(h);
  if (!e || !name) return kOfxStatErrBadHandle;
  if (e->isInstance) return kOfxStatErrBadHandle;  // clips are defined while describing only
  // Names identify clips in later lookups, so a second definition is refused and the first stays
  // untouched.
  if (e->clip(name)) return kOfxStatErrExists;
  auto c = std::make_unique<ClipObject>();
  c->name = name;
  c->effect = e;
  defineClipDescriptor(c->props, name);
  // The owner is a raw pointer to the heap object. Moving the unique_ptr into clips below doesn't
  // change that address, so it stays valid.
  c->props.setOwner(c.get(), kKindClip);
  c->props.setHook(e->bundle, std::string("clip ") + name + " descriptor");
  if (props) *props = c->props.handle();
  e->clips.push_back(std::move(c));
  return kOfxStatOK;
}

OfxStatus clipGetHandle(OfxImageEffectHandle h, const char* name, OfxImageClipHandle* clip,
                        OfxPropertySetHandle* props) {
  EffectObject* e = effectFrom(h);
  if (!e || !name || !clip) return kOfxStatErrBadHandle;
  // A nonzero status from failure() replaces the real answer before the lookup happens.
  // Descriptors have no instance and skip this step.
  if (e->inst)
    if (OfxStatus f = e->inst->failure("clipGetHandle", name)) return f;
  ClipObject* c = e->clip(name);
  if (!c) return kOfxStatErrBadIndex;
  *clip = reinterpret_cast<OfxImageClipHandle>(c);
  if (props) *props = c->props.handle();
  return kOfxStatOK;
}

OfxStatus clipGetPropertySet(OfxImageClipHandle h, OfxPropertySetHandle* props) {
  ClipObject* c = clipFrom(h);
  if (!c || !props) return kOfxStatErrBadHandle;
  *props = c->props.handle();
  return kOfxStatOK;
}

// Rounds halves upward on both sides of zero: 2.5 gives 3 and -2.5 gives -2.
int toPixel(double v) { return static_cast<int>(std::floor(v + 0.5)); }

// Picks the pixels first (render output or input, then scaled, then padded), describes them in a
// fresh property set, and parks the object in liveImages until clipReleaseImage is called.
OfxStatus clipGetImage(OfxImageClipHandle h, OfxTime time, const OfxRectD* region, OfxPropertySetHandle* out) {
  ClipObject* c = clipFrom(h);
  if (!c || !out) return kOfxStatErrBadHandle;
  InstanceState* inst = c->effect->inst;
  if (!inst) return kOfxStatErrBadHandle;
  if (OfxStatus f = inst->failure("clipGetImage", c->name)) return f;
  // Null when this thread isn't rendering; inputs can still be fetched then, at scale 1 and with
  // no field.
  RenderContext* rc = inst->renderForThisThread();
  OfxPointD scale = rc ? rc->scale : OfxPointD{1, 1};
  std::shared_ptr<Image> img;
  OfxRectD rod = inst->clipRod(*c, time);
  // Strict profile: what the plug-in really gets, padded and guarded.
  std::shared_ptr<GuardedImage> guarded;
  if (c->isOutput()) {
    if (!rc) return kOfxStatFailed;  // the output exists only while rendering
    img = rc->output;
    guarded = rc->guardedOutput;
  } else {
    if (!c->props.intOr(kOfxImageClipPropConnected)) return kOfxStatFailed;
    img = inst->inputImage(c->name, time);
    if (!img) return kOfxStatFailed;
    if (rc && (scale.x != 1.0 || scale.y != 1.0)) {
      // The cache is keyed by clip and time, so repeated fetches in one render scale the input
      // once. The lock covers the scaling too, which keeps two threads from doing the same work.
      std::lock_guard lock(rc->mu);
      auto& cached = rc->scaledInputs[{c->name, time}];
      if (!cached) cached = std::make_shared<Image>(scaleImage(*img, scale.x, scale.y));
      img = cached;
    }
    if (rc && isStrict(*inst->bundle)) {
      std::lock_guard lock(rc->mu);
      // Keyed by the image after scaling, so the padded copy matches what would otherwise be
      // handed out. The map entry, not obj, keeps that copy alive after this function returns.
      auto& padded = rc->guardedInputs[img.get()];
      if (!padded) padded = GuardedImage::copyOf(*img);
      guarded = padded;
    }
  }
  auto obj = std::make_unique<ImageObject>();
  obj->image = img;
  obj->inst = inst;
  obj->render = rc;
  PropertySet& ps = obj->props;
  defineImageProps(ps);
  std::string depth = c->props.stringOr(kOfxImageEffectPropPixelDepth), components = kOfxImageComponentRGBA;
  // These settings change only the reported depth and components; the pixels are not converted.
  if (auto it = inst->settings.clips.find(c->name); it != inst->settings.clips.end()) {
    if (it->second.imagePixelDepth) depth = *it->second.imagePixelDepth;
    if (it->second.imageComponents) components = *it->second.imageComponents;
  }
  ps.setString(kOfxImageEffectPropPixelDepth, 0, depth.c_str());
  ps.setString(kOfxImageEffectPropComponents, 0, components.c_str());
  ps.setString(kOfxImageEffectPropPreMultiplication, 0,
               c->props.stringOr(kOfxImageEffectPropPreMultiplication, kOfxImagePreMultiplied).c_str());
  ps.setDouble(kOfxImageEffectPropRenderScale, 0, scale.x);
  ps.setDouble(kOfxImageEffectPropRenderScale, 1, scale.y);
  ps.setDouble(kOfxImagePropPixelAspectRatio, 0, c->props.doubleOr(kOfxImagePropPixelAspectRatio, 1));
  // Bounds, data pointer and row bytes must all come from the same buffer. Mixing the padded
  // copy's pointer with the plain image's row bytes would make row addressing wrong.
  const OfxRectI bounds = guarded ? guarded->bounds() : img->bounds;
  if (guarded)
    ps.setPointer(kOfxImagePropData, 0, guarded->data());
  else
    ps.setPointer(kOfxImagePropData, 0, img->pixels.empty() ? nullptr : img->pixels.data());
  int b[4] = {bounds.x1, bounds.y1, bounds.x2, bounds.y2};
  ps.setIntN(kOfxImagePropBounds, 4, b);
  // The region is scaled to pixels and rounded per edge: an x2 of 101 at scale 0.5 is 50.5, which
  // becomes 51.
  int r[4] = {toPixel(rod.x1 * scale.x), toPixel(rod.y1 * scale.y), toPixel(rod.x2 * scale.x),
              toPixel(rod.y2 * scale.y)};
  ps.setIntN(kOfxImagePropRegionOfDefinition, 4, r);
  ps.setInt(kOfxImagePropRowBytes, 0, guarded ? guarded->rowBytes() : img->rowBytes());
  ps.setString(kOfxImagePropField, 0, rc ? rc->field.c_str() : kOfxImageFieldNone);
  char id[96];
  // The atomic counter gives each fetch its own number even across threads, as in Source@12#3.
  std::snprintf(id, sizeof id, "%s@%g#%d", c->name.c_str(), time, inst->imageIds.fetch_add(1) + 1);
  ps.setString(kOfxImagePropUniqueIdentifier, 0, id);
  ps.setOwner(obj.get(), kKindImage);
  ps.setHook(inst, "image of clip " + c->name);
  *out = ps.handle();
  std::lock_guard lock(inst->liveMu);
  // Keyed by the property set's address, which is how release finds the object again. std::move is
  // only a cast, so taking that address in the same call is fine.
  inst->liveImages.emplace(&obj->props, std::move(obj));
  return kOfxStatOK;
}

OfxStatus clipReleaseImage(OfxPropertySetHandle h) {
  PropertySet* ps = PropertySet::fromHandle(h);
  if (!ps || ps->ownerKind() != kKindImage) return kOfxStatErrBadHandle;
  auto* obj = static_cast<ImageObject*>(ps->owner());
  InstanceState* inst = obj->inst;
  // Declared before the lock, so it is destroyed after the mutex is released and image memory
  // isn't freed while other threads wait.
  std::unique_ptr<ImageObject> gone;
  std::lock_guard lock(inst->liveMu);
  auto it = inst->liveImages.find(ps);
  if (it == inst->liveImages.end()) return kOfxStatErrBadHandle;
  gone = std::move(it->second);
  inst->liveImages.erase(it);
  return kOfxStatOK;
}

// Returns the region without the render scale, unlike the pixel region attached to a fetched
// image.
OfxStatus clipGetRegionOfDefinition(OfxImageClipHandle h, OfxTime time, OfxRectD* bounds) {
  ClipObject* c = clipFrom(h);
  if (!c || !bounds) return kOfxStatErrBadHandle;
  InstanceState* inst = c->effect->inst;
  if (!inst) return kOfxStatErrBadHandle;
  if (OfxStatus f = inst->failure("clipGetRegionOfDefinition", c->name)) return f;
  *bounds = inst->clipRod(*c, time);
  return kOfxStatOK;
}

// Has no status to return, so a bad handle or a descriptor simply reads as not aborted.
int abortFn(OfxImageEffectHandle h) {
  EffectObject* e = effectFrom(h);
  return e && e->inst && e->inst->abort.load() ? 1 : 0;
}

OfxStatus imageMemoryAlloc(OfxImageEffectHandle h, size_t n, OfxImageMemoryHandle* out) {
  if (!out) return kOfxStatErrBadHandle;
  // A handle that leads to no instance skips the failure check and still gets memory.
  if (InstanceState* inst = instanceOf(h))
    if (OfxStatus f = inst->failure("imageMemoryAlloc")) return f;
  try {
    auto* m = new ImageMemory;
    m->bytes.resize(n);
    *out = reinterpret_cast<OfxImageMemoryHandle>(m);
  } catch (const std::bad_alloc&) {
    return kOfxStatErrMemory;
  }
  return kOfxStatOK;
}

OfxStatus imageMemoryFree(OfxImageMemoryHandle h) {
  auto* m = checked<ImageMemory>(h);
  if (!m) return kOfxStatErrBadHandle;
  delete m;
  return kOfxStatOK;
}

// Locking only counts; the buffer was sized at allocation, so nested locks yield the same pointer.
OfxStatus imageMemoryLock(OfxImageMemoryHandle h, void** ptr) {
  auto* m = checked<ImageMemory>(h);
  if (!m || !ptr) return kOfxStatErrBadHandle;
  ++m->locks;
  *ptr = m->bytes.data();
  return kOfxStatOK;
}

OfxStatus imageMemoryUnlock(OfxImageMemoryHandle h) {
  auto* m = checked<ImageMemory>(h);
  if (!m) return kOfxStatErrBadHandle;
  // An extra unlock leaves the count at 0 and still succeeds.
  if (m->locks > 0) --m->locks;
  return kOfxStatOK;
}

// Entries are positional and must follow the member order of the OpenFX struct, since plug-ins
// call through it.
const OfxImageEffectSuiteV1 kImageEffectSuite = {
    getPropertySet,   getParamSet,       clipDefine,       clipGetHandle,
    clipGetPropertySet, clipGetImage,    clipReleaseImage, clipGetRegionOfDefinition,
    abortFn,          imageMemoryAlloc,  imageMemoryFree,  imageMemoryLock,
    imageMemoryUnlock,
};

}  // namespace

const OfxImageEffectSuiteV1* imageEffectSuite() { return &kImageEffectSuite; }

}  // namespace vh::detail
