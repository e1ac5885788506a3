// The host's command line: NUL-separated arguments through the parser, and
// every accepted frame range within the bound one command may render.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "vellora_host/cli.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  std::vector<std::string> args(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) args.emplace_back();
    else args.back().push_back(char(data[i]));
  }
  vh::CliOptions o;
  std::string error;
  if (vh::parseCli(args, o, error)) {
    if (o.frames && (o.frames->first > o.frames->second ||
                     int64_t(o.frames->second) - o.frames->first + 1 > vh::kMaxFramesPerCommand))
      std::abort();
  } else if (error.empty()) {
    std::abort();
  }
  return 0;
}
