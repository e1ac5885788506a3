// A transition style macro: the .setting reader over any bytes, then every
// input it found compiled and evaluated (literal, point or expression), and
// the bytes once more as one expression. Nothing may crash or recurse without
// bound; a compiled input evaluates to something, a failed one says where.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "macro/expression.h"
#include "macro/fusion_macro.h"

namespace {

deduv::ExprEnv fuzzEnv() {
  deduv::ExprEnv env;
  env.time = 12;
  env.renderEnd = 29;
  env.width = 1920;
  env.height = 1080;
  for (int i = 0; i < deduv::kControlCount; ++i) env.controls[i] = 0.5 * i;
  return env;
}

void checkCompiled(const deduv::CompiledInput& in, bool ok, const std::string& error) {
  if (!ok && (error.find(" at ") == std::string::npos || in.root != -1 || !in.nodes.empty())) std::abort();
  if (ok) (void)deduv::evalInput(in, fuzzEnv());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 18)) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);

  deduv::FusionMacro macro;
  deduv::readSettingText(text, "fuzz.setting", macro);
  for (const auto& [toolName, tool] : macro.tools)
    for (const auto& [inputName, input] : tool.inputs) {
      deduv::CompiledInput in;
      std::string error;
      if (deduv::compileInput(in, macro, toolName, inputName, 0.5, error)) {
        (void)deduv::evalInput(in, fuzzEnv());
      } else if (error.rfind(toolName + "." + inputName + ": ", 0) != 0) {
        std::abort();
      }
    }

  deduv::CompiledInput whole;
  std::string error;
  const bool ok = deduv::compileExpression(text, whole, error);
  checkCompiled(whole, ok, error);
  return 0;
}
