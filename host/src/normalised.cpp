// Normalised double parameters, converted to canonical coordinates as the
// OpenFX standard asks: a size is a fraction of the project size, a
// position also adds the project offset.

#include "normalised.h"

#include <cstring>

namespace vh::detail {

namespace {

struct Shape {
  const char* type;
  bool x, y, absolute;
};

// Old types: values normalised for good.
const Shape kNormalisedTypes[] = {
    {kOfxParamDoubleTypeNormalisedX, true, false, false},
    {kOfxParamDoubleTypeNormalisedXAbsolute, true, false, true},
    {kOfxParamDoubleTypeNormalisedY, false, true, false},
    {kOfxParamDoubleTypeNormalisedYAbsolute, false, true, true},
    {kOfxParamDoubleTypeNormalisedXY, true, true, false},
    {kOfxParamDoubleTypeNormalisedXYAbsolute, true, true, true},
};

// Spatial types: canonical values, defaults normalised when the effect says so.
const Shape kSpatialTypes[] = {
    {kOfxParamDoubleTypeX, true, false, false},  {kOfxParamDoubleTypeXAbsolute, true, false, true},
    {kOfxParamDoubleTypeY, false, true, false},  {kOfxParamDoubleTypeYAbsolute, false, true, true},
    {kOfxParamDoubleTypeXY, true, true, false},  {kOfxParamDoubleTypeXYAbsolute, true, true, true},
};

template <size_t N>
const Shape* find(const Shape (&table)[N], const std::string& type) {
  for (const Shape& s : table)
    if (type == s.type) return &s;
  return nullptr;
}

CanonicalMap mapFor(const Shape& shape, const InstanceState& inst) {
  const InstanceSettings& s = inst.settings;
  CanonicalMap m;
  m.active = true;
  // A 1D Y parameter has its one value on the Y axis.
  int i = 0;
  if (shape.x) {
    m.scale[i] = s.width;
    m.offset[i] = shape.absolute ? s.offset.x : 0.0;
    ++i;
  }
  if (shape.y) {
    m.scale[i] = s.height;
    m.offset[i] = shape.absolute ? s.offset.y : 0.0;
  }
  return m;
}

bool isDouble(const ParamObject& p) { return p.info && p.info->kind == ValueKind::Double; }

}  // namespace

CanonicalMap valueMapOf(const ParamObject& p, const InstanceState& inst) {
  if (!isDouble(p)) return {};
  const Shape* shape = find(kNormalisedTypes, p.props.stringOr(kOfxParamPropDoubleType));
  return shape ? mapFor(*shape, inst) : CanonicalMap{};
}

ParamValue instanceDefault(const ParamObject& p, const InstanceState& inst) {
  ParamValue v = defaultOf(p);
  if (!isDouble(p) || p.props.stringOr(kOfxParamPropDefaultCoordinateSystem) != kOfxParamCoordinatesNormalised)
    return v;
  const Shape* shape = find(kSpatialTypes, p.props.stringOr(kOfxParamPropDoubleType));
  if (!shape) return v;
  const CanonicalMap m = mapFor(*shape, inst);
  for (size_t i = 0; i < v.numbers.size() && i < 3; ++i) v.numbers[i] = m.toCanonical(static_cast<int>(i), v.numbers[i]);
  return v;
}

}  // namespace vh::detail
