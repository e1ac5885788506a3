#pragma once
// Double parameters given as fractions of the project. The older normalised
// types keep their values normalised and the host converts at every get and
// set; spatial types with normalised defaults get a canonical default.

#include "objects.h"

namespace vh::detail {

// canonical = stored * scale + offset, per dimension.
struct CanonicalMap {
  bool active = false;
  double scale[3] = {1, 1, 1};
  double offset[3] = {0, 0, 0};
  double toCanonical(int i, double v) const { return v * scale[i] + offset[i]; }
  double fromCanonical(int i, double v) const { return scale[i] != 0 ? (v - offset[i]) / scale[i] : v; }
};

// Active for a parameter of a normalised type.
CanonicalMap valueMapOf(const ParamObject& p, const InstanceState& inst);
// The parameter's starting value in the instance.
ParamValue instanceDefault(const ParamObject& p, const InstanceState& inst);

}  // namespace vh::detail
