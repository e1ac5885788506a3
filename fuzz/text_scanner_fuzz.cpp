// The text macro's line scanner, spline keys and literals on any bytes.
#include <cstdint>
#include <string>

#include "macro/scanner.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  macro::MacroTools tools;
  std::string error;
  macro::scanSettingText(text, "fuzz.setting", tools, error);
  for (const auto& [name, tool] : tools)
    for (const auto& [input, in] : tool.inputs) {
      macro::LuaValue v;
      macro::parseLiteral(in.literal, v);
    }
  macro::SplineKeys keys;
  macro::scanMacroSplineText(text, keys);
  for (const auto& [name, list] : keys) macro::splineValue(keys, name, double(size), 0.0);
  return 0;
}
