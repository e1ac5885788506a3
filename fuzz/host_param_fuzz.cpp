// The host's --param values: the text after NAME= parsed for each kind of
// parameter, the first byte picking the type and the choice options.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "vellora_host/param_value.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 4096) return 0;
  static const char* const kTypes[] = {"Boolean", "Integer", "Double",   "Choice",   "Integer2D", "Double2D",
                                       "Double3D", "RGB",     "RGBA",     "String",   "Integer3D", "PushButton",
                                       "Custom",   "Group",   "Page",     "StrChoice", "Camera",   "Bogus"};
  const size_t count = sizeof kTypes / sizeof kTypes[0];
  const vh::ParamTypeInfo* type = vh::paramTypeInfo(kTypes[data[0] % count]);
  if (!type) return 0;
  const std::vector<std::string> options = {"Soft", "Hard edge", "3", ""};
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  vh::ParamValue value;
  std::string error;
  if (vh::parseParamValue(*type, options, text, value, error)) {
    if (!value.isText && int(value.numbers.size()) != type->dims) std::abort();
    for (double v : value.numbers)
      if (!std::isfinite(v)) std::abort();
    (void)value.toString();
  } else if (error.empty()) {
    std::abort();
  }
  return 0;
}
