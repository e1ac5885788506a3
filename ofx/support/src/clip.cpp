// Clip instances and the images they hand out.

#include "ofxsClip.h"
#include "ofxsInternal.h"

namespace OFX {

namespace {

// Size of one component in bytes, or 0 for a missing depth or one the host names its own way. The
// 0 is a signal, not an error: it makes pixelBytes_ zero in Image's constructor, which then works
// the pixel size out from the row length.
int bytesPerComponent(BitDepthEnum depth) {
  switch (depth) {
    case eBitDepthUByte: return 1;
    case eBitDepthUShort:
    case eBitDepthHalf: return 2;
    case eBitDepthFloat: return 4;
    default: return 0;
  }
}

}  // namespace

// Reads the host's property set once, up front. The data pointer, bounds and row bytes are
// required, so a failed read of them throws; the other reads have throwing off and give zero
// values instead. When this constructor throws, ~Image does not run, so the caller still has to
// release the property set, as fetchImage does.
Image::Image(OfxPropertySetHandle imageProps) : props_(imageProps) {
  data_ = props_.propGetPointer(kOfxImagePropData);
  bounds_ = OfxRectI{props_.propGetInt(kOfxImagePropBounds, 0), props_.propGetInt(kOfxImagePropBounds, 1),
                     props_.propGetInt(kOfxImagePropBounds, 2), props_.propGetInt(kOfxImagePropBounds, 3)};
  rowBytes_ = props_.propGetInt(kOfxImagePropRowBytes);
  depth_ = mapBitDepthStringToEnum(props_.propGetString(kOfxImageEffectPropPixelDepth, 0, false));
  // The raw text is kept beside the enum because a name outside the table maps to
  // ePixelComponentCustom, which no longer tells which name it was.
  componentsText_ = props_.propGetString(kOfxImageEffectPropComponents, 0, false);
  components_ = mapPixelComponentStringToEnum(componentsText_);
  premult_ = mapPreMultiplicationStringToEnum(props_.propGetString(kOfxImageEffectPropPreMultiplication, 0, false));
  // Without a region of definition the bounds stand in for it. Reading the property anyway would
  // give a rectangle of zeros, that is, an empty region.
  if (props_.propExists(kOfxImagePropRegionOfDefinition)) {
    rod_ = OfxRectI{props_.propGetInt(kOfxImagePropRegionOfDefinition, 0, false),
                    props_.propGetInt(kOfxImagePropRegionOfDefinition, 1, false),
                    props_.propGetInt(kOfxImagePropRegionOfDefinition, 2, false),
                    props_.propGetInt(kOfxImagePropRegionOfDefinition, 3, false)};
  } else {
    rod_ = bounds_;
  }
  // Asked for first because a non-throwing read of a missing property returns 0, which would
  // overwrite the member with a zero scale.
  if (props_.propExists(kOfxImageEffectPropRenderScale)) {
    renderScale_.x = props_.propGetDouble(kOfxImageEffectPropRenderScale, 0, false);
    renderScale_.y = props_.propGetDouble(kOfxImageEffectPropRenderScale, 1, false);
  }
  if (props_.propExists(kOfxImagePropPixelAspectRatio))
    pixelAspectRatio_ = props_.propGetDouble(kOfxImagePropPixelAspectRatio, 0, false);
  field_ = mapFieldStringToEnum(props_.propGetString(kOfxImagePropField, 0, false));
  uniqueId_ = props_.propGetString(kOfxImagePropUniqueIdentifier, 0, false);

  const int count = getPixelComponentCount();
  // RGBA float gives 4 * 4 = 16 bytes and RGB half gives 3 * 2 = 6. An unknown component set or
  // depth makes either factor 0, and so the product.
  pixelBytes_ = count * bytesPerComponent(depth_);
  const int width = bounds_.x2 - bounds_.x1;
  // Components the host names its own way: take the pixel size from the rows.
  if (pixelBytes_ == 0 && width > 0 && rowBytes_ != 0) {
    // Row bytes can be negative when rows run downwards in memory, so only the magnitude counts. A
    // row of -1664 bytes over 100 pixels gives 1664 / 100 = 16; the integer division drops the 64
    // bytes of padding because they are fewer than the width.
    const int rowAbs = rowBytes_ < 0 ? -rowBytes_ : rowBytes_;
    pixelBytes_ = rowAbs / width;
  }
}

// Hands the image back to the host, so the data pointer and any address from getPixelAddress must
// not be used after this.
Image::~Image() {
  const OfxImageEffectSuiteV1* suite = getHostSuites().imageEffect;
  if (suite && props_.getHandle()) suite->clipReleaseImage(props_.getHandle());
}

int Image::getPixelComponentCount() const {
  switch (components_) {
    case ePixelComponentRGBA: return 4;
    case ePixelComponentRGB: return 3;
    case ePixelComponentAlpha: return 1;
    default: return 0;
  }
}

// The bounds are half-open: x2 and y2 lie just outside the image. Callers must check for null,
// which also covers an image without data or with an unknown pixel size.
void* Image::getPixelAddress(int x, int y) const {
  if (!data_ || x < bounds_.x1 || x >= bounds_.x2 || y < bounds_.y1 || y >= bounds_.y2 || pixelBytes_ <= 0)
    return nullptr;
  char* base = static_cast<char*>(data_);
  // With x1 = 10, y1 = 20, 16-byte pixels and rows of -1600 bytes, pixel (12, 23) lies at 3 *
  // -1600 + 2 * 16 = -4768 from the data pointer. The casts widen before multiplying, so large
  // images do not overflow int.
  const std::ptrdiff_t offset = static_cast<std::ptrdiff_t>(y - bounds_.y1) * rowBytes_ +
                                static_cast<std::ptrdiff_t>(x - bounds_.x1) * pixelBytes_;
  return base + offset;
}

Clip::Clip(const std::string& name, OfxImageClipHandle handle, OfxPropertySetHandle props)
    : name_(name), handle_(handle), props_(props) {}

bool Clip::isConnected() const { return props_.propGetInt(kOfxImageClipPropConnected) != 0; }

// Unlike Image, a clip reads this with throwing on, so a failed read raises an exception rather
// than giving eBitDepthNone.
BitDepthEnum Clip::getPixelDepth() const {
  return mapBitDepthStringToEnum(props_.propGetString(kOfxImageEffectPropPixelDepth));
}

BitDepthEnum Clip::getUnmappedPixelDepth() const {
  return mapBitDepthStringToEnum(props_.propGetString(kOfxImageClipPropUnmappedPixelDepth));
}

PixelComponentEnum Clip::getPixelComponents() const {
  return mapPixelComponentStringToEnum(props_.propGetString(kOfxImageEffectPropComponents));
}

PixelComponentEnum Clip::getUnmappedPixelComponents() const {
  return mapPixelComponentStringToEnum(props_.propGetString(kOfxImageClipPropUnmappedComponents));
}

// Returns the host's own text, which getPixelComponents would reduce to ePixelComponentCustom when
// the name is not in the table.
std::string Clip::getPixelComponentsProperty() const { return props_.propGetString(kOfxImageEffectPropComponents); }

PreMultiplicationEnum Clip::getPreMultiplication() const {
  return mapPreMultiplicationStringToEnum(props_.propGetString(kOfxImageEffectPropPreMultiplication));
}

FieldEnum Clip::getFieldOrder() const {
  return mapFieldStringToEnum(props_.propGetString(kOfxImageClipPropFieldOrder));
}

double Clip::getPixelAspectRatio() const { return props_.propGetDouble(kOfxImagePropPixelAspectRatio); }

double Clip::getFrameRate() const { return props_.propGetDouble(kOfxImageEffectPropFrameRate); }

double Clip::getUnmappedFrameRate() const { return props_.propGetDouble(kOfxImageEffectPropUnmappedFrameRate); }

OfxRangeD Clip::getFrameRange() const {
  return OfxRangeD{props_.propGetDouble(kOfxImageEffectPropFrameRange, 0),
                   props_.propGetDouble(kOfxImageEffectPropFrameRange, 1)};
}

OfxRangeD Clip::getUnmappedFrameRange() const {
  return OfxRangeD{props_.propGetDouble(kOfxImageEffectPropUnmappedFrameRange, 0),
                   props_.propGetDouble(kOfxImageEffectPropUnmappedFrameRange, 1)};
}

bool Clip::hasContinuousSamples() const { return props_.propGetInt(kOfxImageClipPropContinuousSamples) != 0; }

OfxRectD Clip::getRegionOfDefinition(double time) const {
  OfxRectD rod{0.0, 0.0, 0.0, 0.0};
  throwSuiteStatusException(Private::effectSuite().clipGetRegionOfDefinition(handle_, time, &rod));
  return rod;
}

// The caller owns the returned image and must delete it, which releases it to the host. Null is a
// normal result meaning there is no image at this time.
Image* Clip::fetchImage(double t, const OfxRectD* bounds) const {
  OfxPropertySetHandle imageProps = nullptr;
  const OfxStatus status = Private::effectSuite().clipGetImage(handle_, t, bounds, &imageProps);
  // Failed means "no image here", which callers handle; other errors are real.
  if (status == kOfxStatFailed) return nullptr;
  throwSuiteStatusException(status);
  // A good status without a property set also counts as no image.
  if (!imageProps) return nullptr;
  try {
    // Either the allocation or Image's constructor can throw here. In both cases ~Image has not
    // run, so the release in the handler is the only one.
    return new Image(imageProps);
  } catch (...) {
    // The image never got an owner: give it back before passing the error on.
    Private::effectSuite().clipReleaseImage(imageProps);
    // A bare throw keeps the exception's type, from which currentExceptionStatus picks the status
    // for the host.
    throw;
  }
}

}  // namespace OFX
