// vellora-scene check FILE: reads a scene file as the World effect would and
// prints its errors and warnings and a summary of what was read.
// vellora-scene view FILE --times A:B:STEP: prints the camera's view, the
// depth in focus and the stage shown at each of those times.
// Both exit 1 when the scene has errors, 2 on a usage mistake.
#include <cstdio>
#include <cstring>
#include <string>

#include "scene/scene.h"
#include "scene/summary.h"
#include "scene/view_report.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: vellora-scene check FILE\n"
               "       vellora-scene view FILE --times FROM:TO:STEP\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "check") == 0) {
    const auto world = deduv::loadWorld(argv[2]);
    const std::string report = deduv::checkReport(*world);
    std::fwrite(report.data(), 1, report.size(), stdout);
    return world->errors.empty() ? 0 : 1;
  }
  if (argc == 5 && std::strcmp(argv[1], "view") == 0 && std::strcmp(argv[3], "--times") == 0) {
    double from = 0, to = 0, step = 0;
    std::string error;
    if (!deduv::parseViewTimes(argv[4], from, to, step, error)) {
      std::fprintf(stderr, "vellora-scene: %s\n", error.c_str());
      return 2;
    }
    const auto world = deduv::loadWorld(argv[2]);
    for (const auto& e : world->errors) std::fprintf(stderr, "error: %s\n", e.c_str());
    const std::string report = deduv::cameraViewReport(*world, from, to, step);
    std::fwrite(report.data(), 1, report.size(), stdout);
    return world->errors.empty() ? 0 : 1;
  }
  return usage();
}
