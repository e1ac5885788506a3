#pragma once
// Clips (descriptors and instances) and the images fetched from them.

#include <string>

#include "ofxImageEffect.h"
#include "ofxsCore.h"
#include "ofxsPropertySet.h"

namespace OFX {

class ClipDescriptor {
 public:
  ClipDescriptor(const std::string& name, OfxPropertySetHandle props);
  ClipDescriptor(const ClipDescriptor&) = delete;
  ClipDescriptor& operator=(const ClipDescriptor&) = delete;

  const std::string& getName() const { return name_; }
  PropertySet& getPropertySet() { return props_; }

  void setLabel(const std::string& label);
  void setLabels(const std::string& label, const std::string& shortLabel, const std::string& longLabel);
  // The first call replaces the host's default list; later calls append.
  void addSupportedComponent(PixelComponentEnum components);
  void addSupportedComponent(const std::string& components);
  void setTemporalClipAccess(bool access);
  void setSupportsTiles(bool supports);
  void setOptional(bool optional);
  void setIsMask(bool mask);
  void setFieldExtraction(FieldExtractionEnum extraction);

 private:
  std::string name_;
  PropertySet props_;
  int nComponents_ = 0;
};

// An image held from a clip; the destructor gives it back to the host.
class Image {
 public:
  explicit Image(OfxPropertySetHandle imageProps);
  ~Image();
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;

  PropertySet& getPropertySet() { return props_; }
  OfxPropertySetHandle getHandle() const { return props_.getHandle(); }

  void* getPixelData() const { return data_; }
  const OfxRectI& getBounds() const { return bounds_; }
  const OfxRectI& getRegionOfDefinition() const { return rod_; }
  int getRowBytes() const { return rowBytes_; }
  BitDepthEnum getPixelDepth() const { return depth_; }
  PixelComponentEnum getPixelComponents() const { return components_; }
  const std::string& getPixelComponentsProperty() const { return componentsText_; }
  int getPixelComponentCount() const;
  PreMultiplicationEnum getPreMultiplication() const { return premult_; }
  PreMultiplicationEnum getPremultiplication() const { return premult_; }
  const OfxPointD& getRenderScale() const { return renderScale_; }
  double getPixelAspectRatio() const { return pixelAspectRatio_; }
  FieldEnum getField() const { return field_; }
  const std::string& getUniqueIdentifier() const { return uniqueId_; }

  // Address of pixel (x, y) in image coordinates; null outside the bounds.
  void* getPixelAddress(int x, int y) const;

 private:
  PropertySet props_;
  void* data_ = nullptr;
  OfxRectI bounds_{0, 0, 0, 0};
  OfxRectI rod_{0, 0, 0, 0};
  int rowBytes_ = 0;
  BitDepthEnum depth_ = eBitDepthNone;
  PixelComponentEnum components_ = ePixelComponentNone;
  std::string componentsText_;
  PreMultiplicationEnum premult_ = eImageOpaque;
  OfxPointD renderScale_{1.0, 1.0};
  double pixelAspectRatio_ = 1.0;
  FieldEnum field_ = eFieldNone;
  std::string uniqueId_;
  int pixelBytes_ = 0;
};

// A clip of an effect instance. Every query goes to the host.
class Clip {
 public:
  Clip(const std::string& name, OfxImageClipHandle handle, OfxPropertySetHandle props);
  Clip(const Clip&) = delete;
  Clip& operator=(const Clip&) = delete;

  const std::string& name() const { return name_; }
  const std::string& getName() const { return name_; }
  OfxImageClipHandle getHandle() const { return handle_; }
  PropertySet& getPropertySet() { return props_; }

  bool isConnected() const;
  BitDepthEnum getPixelDepth() const;
  BitDepthEnum getUnmappedPixelDepth() const;
  PixelComponentEnum getPixelComponents() const;
  PixelComponentEnum getUnmappedPixelComponents() const;
  std::string getPixelComponentsProperty() const;
  PreMultiplicationEnum getPreMultiplication() const;
  FieldEnum getFieldOrder() const;
  double getPixelAspectRatio() const;
  double getFrameRate() const;
  double getUnmappedFrameRate() const;
  OfxRangeD getFrameRange() const;
  OfxRangeD getUnmappedFrameRange() const;
  bool hasContinuousSamples() const;
  OfxRectD getRegionOfDefinition(double time) const;

  // The image at time t (optionally only the given region), or null when
  // the host has none; the caller deletes it.
  Image* fetchImage(double t) const { return fetchImage(t, nullptr); }
  Image* fetchImage(double t, const OfxRectD& bounds) const { return fetchImage(t, &bounds); }
  Image* fetchImage(double t, const OfxRectD* bounds) const;

 private:
  std::string name_;
  OfxImageClipHandle handle_;
  PropertySet props_;
};

}  // namespace OFX
